// The shared start-up routine, the title and the banner.
#include "config/startup.h"

#include "config/fault_handler.h"
#include "config/switches.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

char title[kTitleSize] = "Tslw";
const char* banner_text = nullptr;

}  // namespace

const char* Title() { return title; }

void SetBanner(const char* banner) { banner_text = banner; }

StartResult Startup(int argc, char** argv, char* buffer, std::size_t size, FrontEnd* front_end)
{
    // Editing without it would lose the salvage of a crash: refuse to start.
    if (!InstallFaultHandler(EditorFaultText)) {
        BoundedAppend(buffer, size, "ERROR:  unable to install the fatal-fault handler\n");
        return StartResult::kNoFaultHandler;
    }

    const char* files[kFileListCapacity];
    std::size_t count = 0;
    Ref<Config> config = BuildConfig(argc, argv, 0, files, kFileListCapacity, &count);
    if (!config) {
        BoundedAppend(buffer, size, "ERROR:  unable to locate or process config file(s)\n");
        return StartResult::kNoConfig;
    }

    char value[kTitleSize];
    if (config->GetString(nullptr, "Title", nullptr, value, sizeof value))
        BoundedCopy(title, sizeof title, value);

    // Only the command line asks for help: a ShowHelp in a file has no effect.
    if (ReadBoolean(config->OverrideLayer(), nullptr, "ShowHelp", false)) {
        if (banner_text) {
            BoundedAppend(buffer, size, banner_text);
            BoundedAppend(buffer, size, "\n");
        }
        AppendSwitchHelp(config.Get(), argc > 0 ? argv[0] : nullptr, kSyntaxText, buffer, size);
        if (front_end && front_end->ShowTextWindow("Command Line Help", buffer) && size > 0)
            buffer[0] = '\0';
        return StartResult::kHelp;
    }

    Ref<Display> display = front_end ? front_end->CreateDisplay(config.Get()) : nullptr;
    if (!display) {
        BoundedAppend(buffer, size, "ERROR:  unable to initialize display\n");
        return StartResult::kNoDisplay;
    }
    if (count == 0) {
        // One unnamed document.
        files[0] = "";
        files[1] = nullptr;
        count = 1;
    }
    display->OpenFiles(files, count);
    return StartResult::kDisplay;
}

}  // namespace tsl
