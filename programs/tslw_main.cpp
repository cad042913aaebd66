// Entry of tslw, the desktop editor.
#include "config/startup.h"
#include "windowed/desktop_front_end.h"
#include "windowed/dialog_helper.h"
#include "windowed/instance.h"

namespace {

// tslw's own switches, after the editors' shared ones; it has no monochrome
// switch.
constexpr tsl::SwitchEntry kDesktopSwitches[] = {
    {tsl::SwitchKind::kDefinition, 'u', "SingleWindow=1", "-u  open files in existing window", nullptr},
    {tsl::SwitchKind::kDefinition, 'm', "SingleWindow=0", "-m  open files in new window", nullptr},
};

constexpr char kBanner[] = "tslw " TSL_VERSION " - programmer's text editor for the desktop";

}  // namespace

int main(int argc, char** argv)
{
    // A copy started to show a system dialog for the running instance.
    if (tsl::IsHelperStart(argc, argv))
        return tsl::RunDialogHelper(argc, argv);
    const tsl::EditorProgram program{kBanner, tsl::MakeSwitchTable(kDesktopSwitches), 2000, tsl::ConsoleFaultSink};
    tsl::DesktopFrontEnd front_end(argc, argv, kBanner);
    // A later start hands its command line to the running instance and ends.
    tsl::Instance instance(program, &front_end);
    switch (instance.Settle(argc, argv)) {
    case tsl::StartRole::kHandedOver:
        return 0;
    case tsl::StartRole::kTooLong:
        return 1;
    case tsl::StartRole::kServe:
        front_end.SetInstance(&instance);
        break;
    case tsl::StartRole::kAlone:
        break;
    }
    const int status = tsl::RunEditor(program, &front_end, argc, argv);
    // The help shown in a window stays until the user closes it.
    front_end.RunLeftOver();
    return status;
}
