// The Qt view's menu operations: ShowMenu and IsMenuBarShown for the core
// (called from its worker as well), run on the window thread.
#include "windowed/qt_view.h"

#include <QMenuBar>

#include "windowed/window_thread.h"

namespace tsl {

void QtView::ShowMenu()
{
    if (closing_)
        return;
    if (!OnWindowThread()) {
        // Queued without waiting: the menu opens once the window thread
        // is free, and the worker goes on.
        AddRef();
        if (!RunOnWindowThread(
                [](void* argument) {
                    QtView* view = static_cast<QtView*>(argument);
                    view->ShowMenu();
                    view->Release();
                },
                this))
            Release();
        return;
    }
    if (!window_)
        return;
    EndTrackingCall(this);
    menus_.ShowMenu(window_->Area()->viewport()->mapToGlobal(QPoint(0, 0)));
}

// A plain flag kept on the window thread; reading it needs only the token.
bool QtView::IsMenuBarShown() { return menus_.BarShown(); }

void QtView::EndTrackingCall(void* view) { static_cast<QtView*>(view)->EndTracking(); }

}  // namespace tsl
