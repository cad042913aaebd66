// Entry of tsl, the full-screen terminal editor.
#include "config/startup.h"
#include "foundation/strings.h"

namespace {

// tsl's own switch, after the editors' shared ones.
constexpr tsl::SwitchEntry kConsoleSwitches[] = {
    {tsl::SwitchKind::kDefinition, 'm', "ForceMono=1", "-m  force monochrome display", nullptr},
};

class ConsoleFrontEnd final : public tsl::FrontEnd {
public:
    tsl::Ref<tsl::Display> CreateDisplay(tsl::Config*) override { return nullptr; }
    // tsl's text reaches the user through the message buffer.
    bool ShowTextWindow(const char*, const char*) override { return false; }
};

}  // namespace

int main(int argc, char** argv)
{
    const tsl::EditorProgram program{"tsl " TSL_VERSION " - programmer's text editor for the terminal",
                                     tsl::MakeSwitchTable(kConsoleSwitches), 1200, tsl::ConsoleFaultSink};
    ConsoleFrontEnd front_end;
    return tsl::RunEditor(program, &front_end, argc, argv);
}
