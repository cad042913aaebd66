// tslw's front end: display detection, windows of the start, the loop, and
// the salvage on signals and on a lost display.
#include "windowed/desktop_front_end.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

#include "editor/text_file.h"
#include "foundation/file_system.h"
#include "foundation/path.h"
#include "foundation/run_token.h"
#include "foundation/strings.h"
#include "windowed/instance.h"
#include "windowed/qt_view.h"
#include "windowed/text_window.h"

namespace tsl {
namespace {

// The platform Qt falls back on when it cannot open the display: no
// windows can be shown then.
constexpr char kNoDisplayPlatform[] = "minimal";

int signal_pipe[2] = {-1, -1};
// Set while the loop runs: an exit() from inside it (Qt's reaction to a
// broken display connection) salvages first.
bool loop_running = false;
bool salvaged = false;

void OnCloseSignal(int)
{
    const int saved = errno;
    const char byte = 1;
    (void)!write(signal_pipe[1], &byte, 1);
    errno = saved;
}

void SalvageOnce()
{
    if (salvaged)
        return;
    salvaged = true;
    SalvageAll();
}

void SalvageAtExit()
{
    if (!loop_running)
        return;
    TokenScope scope;
    SalvageOnce();
}

bool InstallCloseSignals()
{
    if (pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGHUP, &action, nullptr) == 0;
}

// A window of the start counts for the live count while it is open.
void KeepAliveWhileOpen(QWidget* window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    IncreaseLiveCount();
    QObject::connect(window, &QObject::destroyed, [] { DecreaseLiveCount(); });
}

bool HasValue(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0];
}

}  // namespace

DesktopFrontEnd::DesktopFrontEnd(int argc, char** argv, const char* banner) : argc_(argc), argv_(argv), banner_(banner)
{
}

DesktopFrontEnd::~DesktopFrontEnd() = default;

bool DesktopFrontEnd::StartApplication()
{
    if (tried_)
        return application_ != nullptr;
    tried_ = true;
    if (!HasValue("QT_QPA_PLATFORM")) {
        if (!HasValue("DISPLAY") && !HasValue("WAYLAND_DISPLAY"))
            return false;
        // Qt ends the process when its platform cannot start; a list ending
        // in a platform that always starts lets the editor see the failure.
        char platforms[64] = {};
        if (HasValue("WAYLAND_DISPLAY"))
            BoundedAppend(platforms, sizeof platforms, "wayland;");
        if (HasValue("DISPLAY"))
            BoundedAppend(platforms, sizeof platforms, "xcb;");
        BoundedAppend(platforms, sizeof platforms, kNoDisplayPlatform);
        setenv("QT_QPA_PLATFORM", platforms, 1);
    }
    application_.reset(new (std::nothrow) WindowApplication(argc_, argv_));
    if (application_ && QGuiApplication::platformName() == QLatin1String(kNoDisplayPlatform)) {
        application_.reset();
        return false;
    }
    if (!application_ || !application_->Ok()) {
        application_.reset();
        return false;
    }
    if (InstallCloseSignals()) {
        auto* notifier = new (std::nothrow) QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, application_.get());
        if (notifier)
            QObject::connect(notifier, &QSocketNotifier::activated, [] {
                char bytes[16];
                while (read(signal_pipe[0], bytes, sizeof bytes) > 0) {
                }
                // Nothing is asked: the documents are in their ".chk" files.
                SalvageOnce();
                QtView::CloseAll();
                for (QWidget* window : QApplication::topLevelWidgets())
                    if (window->testAttribute(Qt::WA_DeleteOnClose))
                        window->close();
            });
    }
    std::atexit(SalvageAtExit);
    return true;
}

Ref<Display> DesktopFrontEnd::CreateDisplay(Config* config)
{
    if (!StartApplication())
        return nullptr;
    // "-u" (SingleWindow) reuses the first window and brings it forward.
    QtView* first = QtView::First();
    if (ReadBoolean(config, nullptr, "SingleWindow", false) && first && !first->IsClosing() && first->Window()) {
        first->Window()->raise();
        first->Window()->activateWindow();
        return Ref<Display>(Ref<QtView>::Share(first));
    }
    return Ref<Display>(QtView::Create(config));
}

bool DesktopFrontEnd::ShowTextWindow(const char* title, const char* text)
{
    if (!StartApplication())
        return false;
    return tsl::ShowTextWindow(title, text);
}

bool DesktopFrontEnd::ShowStartMessages(const char* text)
{
    if (!application_)
        return false;
    QMessageBox* box = new (std::nothrow) QMessageBox;
    if (!box)
        return false;
    char caption[kPathSize] = {};
    if (!file::ProgramPath(caption, sizeof caption))
        caption[0] = '\0';
    box->setWindowTitle(QString::fromUtf8(caption));
    box->setText(QString::fromUtf8(text));
    box->setIcon(QMessageBox::Information);
    box->setStandardButtons(QMessageBox::Ok);
    // Beside the editor, not in its way (message boxes are modal unless
    // told otherwise).
    box->setWindowModality(Qt::NonModal);
    KeepAliveWhileOpen(box);
    box->show();
    return true;
}

void DesktopFrontEnd::RunDisplay()
{
    if (!application_)
        return;
    if (instance_)
        instance_->Serve();
    loop_running = true;
    // The instance ends only once no later start is left to serve.
    do
        application_->Run();
    while (instance_ && !instance_->MayEnd());
    loop_running = false;
    QtView::ReleaseRetired();
}

void DesktopFrontEnd::RunLeftOver()
{
    if (application_ && LiveCount() > 0)
        RunDisplay();
}

}  // namespace tsl
