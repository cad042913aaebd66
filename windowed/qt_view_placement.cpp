// The Qt view's placement and font: the window opens where it was, in
// sight, and writes its state, normal rectangle and menu bar once when it
// goes; the Font item asks for a font and makes it the window's.
#include <QGuiApplication>
#include <QFontInfo>
#include <QScreen>

#include <new>

#include "windowed/font_choice.h"
#include "windowed/font_request.h"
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
    if (OwnSettingsFile() && WritePlacement(config_.Get(), window_number_, placement_, CanPositionWindows()))
        (void)config_->Save();
    window_number_ = 0;  // free for the next window
}

void QtView::FontCall(void* argument)
{
    QtView* view = static_cast<QtView*>(argument);
    if (view->closing_ || !view->window_ || !view->painter_)
        return;
    if (view->font_dialog_) {
        // One request at a time: the open one comes forward.
        view->font_dialog_->raise();
        view->font_dialog_->activateWindow();
        return;
    }
    if (view->font_request_) {
        (void)RaiseDialog(view->font_request_);
        return;
    }
    const QFont current = view->painter_->Font();
    // The helper process shows the dialog where it can; else this process.
    if (!FontRequestReplaced()) {
        const QByteArray face = current.family().toUtf8();
        const int pixels = current.pixelSize() > 0 ? current.pixelSize() : QFontInfo(current).pixelSize();
        view->font_request_ =
            RequestFontDialog(face.constData(), static_cast<std::uint32_t>(pixels > 0 ? pixels : 0), FontReply, view);
        if (view->font_request_)
            return;
    }
    view->font_dialog_ = RequestFont(view->window_, current, FontChosen, view);
}

void QtView::FontReply(void* argument, const DialogReply& reply)
{
    QtView* view = static_cast<QtView*>(argument);
    view->font_request_ = 0;
    if (view->closing_ || !view->window_)
        return;
    if (const char* problem = OutcomeProblem(reply.outcome)) {
        view->ShowError(nullptr, problem);
        return;
    }
    if (reply.outcome != DialogOutcome::kAccepted)
        return;
    QFont font(QString::fromUtf8(reply.name));
    font.setPixelSize(static_cast<int>(reply.pixel_size));
    view->ApplyFont(font);
}

void QtView::FontChosen(void* argument, const QFont& font) { static_cast<QtView*>(argument)->ApplyFont(font); }

void QtView::ApplyFont(const QFont& chosen)
{
    if (closing_ || !window_)
        return;
    // The dialog's font at its own size, measured; its keys are written,
    // and the font is made again from them, as the next start will.
    QFont font = chosen;
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setKerning(false);
    const CellSize measured = CellPainter(font).Cell();
    if (WriteFontSettings(config_.Get(), font, measured.width, measured.height))
        (void)config_->Save();
    const FontChoice choice = ChooseEditorFont(config_.Get());
    std::unique_ptr<CellPainter> painter(new (std::nothrow) CellPainter(choice.font));
    if (!painter)
        return;
    painter_ = std::move(painter);
    cell_ = painter_->Cell();
    (void)LayOut();
    dirty_.AddAll();
    FlushDirty();
    PlaceCaret();
}

}  // namespace tsl
