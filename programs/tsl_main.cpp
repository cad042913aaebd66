// Entry of tsl, the full-screen terminal editor.
#include <cstdlib>

#include "config/fault_handler.h"
#include "config/startup.h"
#include "config/switches.h"
#include "foundation/file_system.h"
#include "foundation/strings.h"

namespace {

// The editors' shared switches, then tsl's own.
const tsl::EditorSwitches editor_switches;
const tsl::SwitchRegistration mono_switch(tsl::SwitchKind::kDefinition, 'm', "ForceMono=1",
                                          "-m  force monochrome display");

char messages[1200];

// Writes and empties the message buffer; false when standard output did not
// take it.
bool FlushMessages()
{
    if (!messages[0])
        return true;
    bool written = tsl::WriteStdout(messages);
    messages[0] = '\0';
    return written;
}

// The messages of a process that ends through exit() elsewhere.
void WriteMessagesAtExit()
{
    if (!FlushMessages())
        std::_Exit(1);
}

class ConsoleFrontEnd final : public tsl::FrontEnd {
public:
    tsl::Ref<tsl::Display> CreateDisplay(tsl::Config*) override
    {
        tsl::BoundedAppend(messages, sizeof messages, "ERROR:  the console front end is not part of this build\n");
        return nullptr;
    }
    // tsl's text reaches the user through the message buffer.
    bool ShowTextWindow(const char*, const char*) override { return false; }
};

}  // namespace

int main(int argc, char** argv)
{
    std::atexit(WriteMessagesAtExit);
    tsl::SetBanner("tsl " TSL_VERSION " - programmer's text editor for the terminal");
    tsl::SetFaultTextSink(tsl::ConsoleFaultSink);
    ConsoleFrontEnd front_end;
    tsl::StartResult result = tsl::Startup(argc, argv, messages, sizeof messages, &front_end);
    // The toolkit's event loop runs here once the console front end exists.
    bool written = FlushMessages();
    return written && (result == tsl::StartResult::kHelp || result == tsl::StartResult::kDisplay) ? 0 : 1;
}
