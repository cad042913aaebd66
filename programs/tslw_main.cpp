// Entry of tslw, the desktop editor.
#include "config/fault_handler.h"
#include "config/startup.h"
#include "config/switches.h"
#include "foundation/file_system.h"
#include "foundation/strings.h"

namespace {

// The editors' shared switches, then tslw's own; tslw has no monochrome switch.
const tsl::EditorSwitches editor_switches;
const tsl::SwitchRegistration single_window_switch(tsl::SwitchKind::kDefinition, 'u', "SingleWindow=1",
                                                   "-u  open files in existing window");
const tsl::SwitchRegistration new_window_switch(tsl::SwitchKind::kDefinition, 'm', "SingleWindow=0",
                                                "-m  open files in new window");

char messages[2000];

class DesktopFrontEnd final : public tsl::FrontEnd {
public:
    tsl::Ref<tsl::Display> CreateDisplay(tsl::Config*) override
    {
        tsl::BoundedAppend(messages, sizeof messages, "ERROR:  the desktop front end is not part of this build\n");
        return nullptr;
    }
    // Without the desktop front end there is no window to show text in; the
    // message buffer goes to standard output instead.
    bool ShowTextWindow(const char*, const char*) override { return false; }
};

}  // namespace

int main(int argc, char** argv)
{
    tsl::SetBanner("tslw " TSL_VERSION " - programmer's text editor for the desktop");
    tsl::SetFaultTextSink(tsl::ConsoleFaultSink);
    DesktopFrontEnd front_end;
    tsl::StartResult result = tsl::Startup(argc, argv, messages, sizeof messages, &front_end);
    bool written = !messages[0] || tsl::WriteStdout(messages);
    return written && (result == tsl::StartResult::kHelp || result == tsl::StartResult::kDisplay) ? 0 : 1;
}
