// Entry of tsl, the full-screen terminal editor.
#include "config/fault_handler.h"
#include "config/startup.h"
#include "console/console_driver.h"
#include "console/console_view.h"
#include "console/event_loop.h"
#include "console/terminal.h"
#include "console/text_screen.h"
#include "editor/text_file.h"
#include "foundation/strings.h"
#include "foundation/text_encoding.h"

namespace {

// tsl's own switch, after the editors' shared ones.
constexpr tsl::SwitchEntry kConsoleSwitches[] = {
    {tsl::SwitchKind::kDefinition, 'm', "ForceMono=1", "-m  force monochrome display", nullptr},
};

constexpr char kBanner[] = "tsl " TSL_VERSION " - programmer's text editor for the terminal";

// The terminal was closed, or SIGHUP or SIGTERM came: every modified
// document is salvaged to its ".chk" without a question, then the view
// closes, which ends the loop (the terminal is restored on the way out).
void CloseRequest(void* context)
{
    tsl::SalvageAll();
    auto* view = static_cast<tsl::Ref<tsl::ConsoleView>*>(context);
    if (*view)
        (*view)->Close();
    // A question or dialog that was open goes too (a command waiting in it
    // sees a cancel), so that the loop ends.
    for (int i = 0; i < 1000; ++i) {
        tsl::Ref<tsl::TextWindow> screen = tsl::GetScreen();
        tsl::Ref<tsl::TextWindow> front = screen ? screen->GetFrontChild() : nullptr;
        if (!front)
            break;
        front->Close();
    }
}

class ConsoleFrontEnd final : public tsl::FrontEnd {
public:
    tsl::Ref<tsl::Display> CreateDisplay(tsl::Config* config) override
    {
        view_ = tsl::ConsoleView::Create(config);
        if (!view_)
            return nullptr;
        tsl::SetCloseRequestHandler(CloseRequest, &view_);
        return tsl::Ref<tsl::Display>(view_);
    }
    // tsl's text reaches the user through the message buffer.
    bool ShowTextWindow(const char*, const char*) override { return false; }
    void RunDisplay() override
    {
        tsl::RunWindow(nullptr);
        tsl::SetCloseRequestHandler(nullptr, nullptr);
        view_.Reset();
        tsl::ConsoleView::ReleaseRetired();
        // The messages go to the terminal as the user had it.
        tsl::ConShutdown();
    }

private:
    tsl::Ref<tsl::ConsoleView> view_;
};

}  // namespace

int main(int argc, char** argv)
{
    const tsl::EditorProgram program{kBanner, tsl::MakeSwitchTable(kConsoleSwitches), 1200, tsl::ConsoleFaultSink};
    ConsoleFrontEnd front_end;
    // Texts whose "TextEncoding" is "auto" are UTF-8 in a UTF-8 locale.
    tsl::SetFrontEndUsesUtf8(tsl::LocaleIsUtf8());
    // The terminal goes back to the user before the text of a fatal fault.
    tsl::SetFaultScreenRestore(tsl::ConFaultRestore);
    int status = tsl::RunEditor(program, &front_end, argc, argv);
    // Closed by a signal (after the salvage): the caller must not go on as
    // if the edit had finished.
    if (int signal = tsl::terminal::CloseSignal())
        return 128 + signal;
    return status;
}
