// The Qt view's placement: the window opens where it was, in sight, and
// writes its state, normal rectangle and menu bar once when it goes.
#include <QGuiApplication>
#include <QScreen>

#include "windowed/qt_view.h"

namespace tsl {

unsigned QtView::FreeWindowNumber()
{
    for (unsigned number = 1;; ++number) {
        bool used = false;
        for (QtView* view = First(); view && !used; view = view->Next())
            used = view->window_number_ == number;
        if (!used)
            return number;
    }
}

void QtView::PlaceAndShow(int default_width, int default_height)
{
    Placement defaults;
    defaults.normal = WindowRect{50, 0, default_width, default_height};
    defaults.menu = menus_.BarShown();
    placement_ = ReadPlacement(config_.Get(), window_number_, defaults);
    placement_.menu = menus_.BarShown();
    placement_.state = OpeningState(placement_.state);
    const bool positioned = CanPositionWindows();
    QScreen* screen = positioned ? QGuiApplication::screenAt(QPoint(placement_.normal.x, placement_.normal.y)) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect desktop = screen->availableGeometry();
        const WindowRect area{desktop.x(), desktop.y(), desktop.width(), desktop.height()};
        WindowRect clamped = ClampIntoDesktop(placement_.normal, area);
        if (!positioned) {
            // Only the size is ours to choose.
            clamped.x = placement_.normal.x;
            clamped.y = placement_.normal.y;
        }
        placement_.normal = clamped;
    }
    window_->resize(placement_.normal.width, placement_.normal.height);
    if (positioned)
        window_->move(placement_.normal.x, placement_.normal.y);
    (void)LayOut();
    UpdateStatus();
    if (placement_.state == kWindowMaximised)
        window_->showMaximized();
    else
        window_->show();
    window_->raise();
    window_->activateWindow();
    placing_ = true;
}

void QtView::WindowGeometryChanged()
{
    if (!placing_ || !window_)
        return;
    if (window_->isMinimized()) {
        placement_.state = kWindowMinimised;
        return;
    }
    if (window_->isMaximized() || window_->isFullScreen()) {
        placement_.state = kWindowMaximised;
        return;
    }
    placement_.state = kWindowNormal;
    const QPoint at = window_->pos();
    placement_.normal = WindowRect{at.x(), at.y(), window_->width(), window_->height()};
}

void QtView::SavePlacement()
{
    if (!placing_ || !window_)
        return;
    WindowGeometryChanged();
    placing_ = false;
    placement_.menu = menus_.BarShown();
    // A settings file that cannot be written loses the placement only.
    if (WritePlacement(config_.Get(), window_number_, placement_, CanPositionWindows()))
        (void)config_->Save();
    window_number_ = 0;  // free for the next window
}

}  // namespace tsl
