// DesktopFrontEnd: what the start-up routine needs of tslw. It starts Qt
// only when a display can be had (DISPLAY or WAYLAND_DISPLAY, and Qt could
// open it), so that without one the start reports "unable to initialize
// display" and the help goes to standard output as tsl does. With a
// display it makes the editor windows, shows the help and the start's
// messages in windows of their own, and runs the window thread's loop.
//
// Session end and lost displays lose no work: SIGTERM and SIGHUP, and Qt
// ending the process when its display connection breaks, write every
// modified document to its ".chk" first; the signals then close every
// window without questions.
#pragma once

#include <memory>

#include "config/startup.h"
#include "windowed/window_thread.h"

namespace tsl {

class Instance;

class DesktopFrontEnd final : public FrontEnd {
public:
    DesktopFrontEnd(int argc, char** argv, const char* banner);
    ~DesktopFrontEnd();

    Ref<Display> CreateDisplay(Config* config) override;
    bool ShowTextWindow(const char* title, const char* text) override;
    bool ShowStartMessages(const char* text) override;
    void RunDisplay() override;

    // Runs the loop once more when a window of the start (the help) is
    // still open after the start-up routine returned without a display.
    void RunLeftOver();
    // The instance that serves later starts while the loop runs (none: a
    // process of its own).
    void SetInstance(Instance* instance) { instance_ = instance; }

private:
    // The application, made on first need; false without a usable display.
    bool StartApplication();

    int argc_;
    char** argv_;
    const char* banner_;
    bool tried_ = false;
    std::unique_ptr<WindowApplication> application_;
    Instance* instance_ = nullptr;
};

}  // namespace tsl
