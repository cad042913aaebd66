// Entry of tslw, the desktop editor.
#include "config/startup.h"
#include "foundation/text_encoding.h"

namespace {

// tslw's own switches, after the editors' shared ones; it has no monochrome
// switch.
constexpr tsl::SwitchEntry kDesktopSwitches[] = {
    {tsl::SwitchKind::kDefinition, 'u', "SingleWindow=1", "-u  open files in existing window", nullptr},
    {tsl::SwitchKind::kDefinition, 'm', "SingleWindow=0", "-m  open files in new window", nullptr},
};

class DesktopFrontEnd final : public tsl::FrontEnd {
public:
    tsl::Ref<tsl::Display> CreateDisplay(tsl::Config*) override { return nullptr; }
    // Without the desktop front end there is no window to show text in; the
    // message buffer goes to standard output instead.
    bool ShowTextWindow(const char*, const char*) override { return false; }
};

}  // namespace

int main(int argc, char** argv)
{
    const tsl::EditorProgram program{"tslw " TSL_VERSION " - programmer's text editor for the desktop",
                                     tsl::MakeSwitchTable(kDesktopSwitches), 2000, tsl::ConsoleFaultSink};
    DesktopFrontEnd front_end;
    // The desktop draws UTF-8 text whatever the locale.
    tsl::SetFrontEndUsesUtf8(true);
    return tsl::RunEditor(program, &front_end, argc, argv);
}
