// The shared start-up routine, the title and the banner.
#include "config/startup.h"

#include <cstdlib>

#include "config/fault_handler.h"
#include "config/switches.h"
#include "foundation/file_system.h"
#include "foundation/heap.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Process-wide state of the start, never freed: constant texts and fixed
// buffers that the exit routine may still read.
char title[kTitleSize] = "Tslw";
const char* banner_text = nullptr;
char messages[kMaxMessageSize];

// Writes and empties the message buffer; false when standard output did not
// take it.
bool FlushMessages()
{
    if (!messages[0])
        return true;
    bool written = WriteStdout(messages);
    messages[0] = '\0';
    return written;
}

// The messages of a process that ends through exit() before RunEditor
// returns.
void FlushMessagesAtExit()
{
    if (!FlushMessages())
        std::_Exit(1);
}

}  // namespace

const char* Title() { return title; }

void SetBanner(const char* banner) { banner_text = banner; }

const char* Banner() { return banner_text; }

StartResult Startup(int argc, char** argv, const SwitchList* switches, char* buffer, std::size_t size,
                    FrontEnd* front_end)
{
    // Editing without it would lose the salvage of a crash: refuse to start.
    if (!InstallFaultHandler(EditorFaultText)) {
        BoundedAppend(buffer, size, "ERROR:  unable to install the fatal-fault handler\n");
        return StartResult::kNoFaultHandler;
    }
    // A closed pipe or a file-size limit must fail a write, not end the
    // editor with unsaved text.
    file::IgnoreWriteSignals();

    // Every name of the command line is kept: a shell's "*.c" often gives
    // more than the fixed list held.
    HeapArray<const char*> files;
    const std::size_t capacity = argc > 0 ? static_cast<std::size_t>(argc) + 1 : 2;
    if (!files.Allocate(capacity < kFileListCapacity ? kFileListCapacity : capacity)) {
        BoundedAppend(buffer, size, "ERROR:  Unable to complete operation due to low memory.\n");
        return StartResult::kNoConfig;
    }
    std::size_t count = 0;
    ArgumentProblems problems;
    ConfigBuild build;
    build.argc = argc;
    build.argv = argv;
    build.switches = switches;
    build.files = files.Get();
    build.capacity = files.Count();
    build.count = &count;
    build.problems = &problems;
    Ref<Config> config = BuildConfig(build);
    if (!config) {
        BoundedAppend(buffer, size, "ERROR:  unable to locate or process config file(s)\n");
        return StartResult::kNoConfig;
    }
    if (problems.missing_parameter) {
        const char text[] = {'-', problems.missing_parameter, '\0'};
        BoundedAppend(buffer, size, "ERROR:  switch ");
        BoundedAppend(buffer, size, text);
        BoundedAppend(buffer, size, " needs a parameter\n");
        return StartResult::kBadSwitch;
    }
    if (problems.refused) {
        BoundedAppend(buffer, size, "ERROR:  invalid switch ");
        BoundedAppend(buffer, size, problems.refused);
        BoundedAppend(buffer, size, "\n");
        AppendSyntaxLine(argc > 0 ? argv[0] : nullptr, kSyntaxText, buffer, size);
        return StartResult::kRefusedSwitch;
    }
    if (problems.version) {
        BoundedAppend(buffer, size, banner_text ? banner_text : "");
        BoundedAppend(buffer, size, "\n");
        return StartResult::kHelp;
    }
    if (config->UnusedUserPath()[0]) {
        // Not fatal, but the user must learn where changes go.
        BoundedAppend(buffer, size, "ERROR:  user configuration \"");
        BoundedAppend(buffer, size, config->UnusedUserPath());
        BoundedAppend(buffer, size, "\" ");
        BoundedAppend(buffer, size, config->UnusedUserProblem() ? config->UnusedUserProblem() : "cannot be used");
        if (config->UserPath()[0]) {
            BoundedAppend(buffer, size, "; settings are written to \"");
            BoundedAppend(buffer, size, config->UserPath());
            BoundedAppend(buffer, size, "\"\n");
        } else {
            BoundedAppend(buffer, size, "; settings are not saved\n");
        }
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
        AppendSwitchHelp(config.Get(), switches, argc > 0 ? argv[0] : nullptr, kSyntaxText, buffer, size);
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
    display->OpenFiles(files.Get(), count);
    return StartResult::kDisplay;
}

int RunEditor(const EditorProgram& program, FrontEnd* front_end, int argc, char** argv)
{
    SetBanner(program.banner);
    SetFaultTextSink(program.fault_sink);
    std::atexit(FlushMessagesAtExit);
    const SwitchList switches{kEditorSwitches, program.switches};
    std::size_t size = program.message_size < sizeof messages ? program.message_size : sizeof messages;
    messages[0] = '\0';
    StartResult result = Startup(argc, argv, &switches, messages, size, front_end);
    if (result == StartResult::kDisplay) {
        if (messages[0] && front_end->ShowStartMessages(messages))
            messages[0] = '\0';
        front_end->RunDisplay();
    }
    bool written = FlushMessages();
    if (!written)
        return 1;
    if (result == StartResult::kRefusedSwitch)
        return 2;
    return result == StartResult::kHelp || result == StartResult::kDisplay ? 0 : 1;
}

}  // namespace tsl
