// The Qt view's input: keys as the core's key strokes, the mouse on the
// text, the wheel and committed input-method text.
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include "editor/key_codes.h"
#include "windowed/qt_keys.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

constexpr int kWheelLines = 3;
constexpr int kWheelNotch = 120;  // angle delta of one notch

std::uint32_t MouseFlags(Qt::KeyboardModifiers modifiers)
{
    std::uint32_t flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= kKeyShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kKeyControl;
    if (modifiers & Qt::AltModifier)
        flags |= kKeyAlt;
    return flags;
}

}  // namespace

void QtView::KeyPressed(QKeyEvent* event)
{
    if (closing_ || !edit_view_)
        return;
    CheckStatusPopup();
    KeyStroke stroke = TranslateKey(event->key(), event->modifiers(), event->text(),
                                    (event->modifiers() & Qt::KeypadModifier) != 0, false, event->isAutoRepeat());
    if (!stroke.virtual_key && !stroke.character)
        return;
    event->accept();
    stroke.time = static_cast<std::uint32_t>(event->timestamp());
    (void)edit_view_->KeyEvent(stroke);
}

void QtView::KeyReleased(QKeyEvent* event)
{
    if (closing_ || !edit_view_ || event->isAutoRepeat())
        return;
    KeyStroke stroke = TranslateKey(event->key(), event->modifiers(), QString(),
                                    (event->modifiers() & Qt::KeypadModifier) != 0, true, false);
    stroke.character = 0;
    stroke.time = static_cast<std::uint32_t>(event->timestamp());
    if (stroke.virtual_key)
        (void)edit_view_->KeyEvent(stroke);
}

void QtView::MouseEvent(QMouseEvent* event)
{
    if (closing_ || !edit_view_ || !State().Shown())
        return;
    if (event->type() == QEvent::MouseButtonPress)
        CheckStatusPopup();
    const QPoint point = event->position().toPoint();
    const Position cell = CellAt(point.x(), point.y());
    std::uint32_t flags = MouseFlags(event->modifiers());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton)
            return;
        selecting_ = true;
        break;
    case QEvent::MouseButtonDblClick:
        if (event->button() != Qt::LeftButton)
            return;
        selecting_ = true;
        flags |= kMouseDoubleClick;
        break;
    case QEvent::MouseMove:
        if (!selecting_ || !(event->buttons() & Qt::LeftButton))
            return;
        flags |= kMouseDrag;
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton)
            selecting_ = false;
        return;
    default:
        return;
    }
    edit_view_->MouseEvent(TextPointer{cell, flags});
}

void QtView::WheelTurned(QWheelEvent* event)
{
    if (closing_)
        return;
    const QPoint delta = event->angleDelta();
    const std::int64_t vertical = -static_cast<std::int64_t>(delta.y()) * kWheelLines / kWheelNotch;
    const std::int64_t horizontal = -static_cast<std::int64_t>(delta.x()) * kWheelLines / kWheelNotch;
    if (event->modifiers() & Qt::ShiftModifier)
        ViewBase::Scroll(0, vertical ? vertical : horizontal);
    else
        ViewBase::Scroll(vertical, horizontal);
    event->accept();
}

void QtView::InputMethod(QInputMethodEvent* event)
{
    if (closing_ || !edit_view_)
        return;
    for (const char32_t c : event->commitString().toUcs4()) {
        const std::uint8_t byte = ByteForCharacter(c);
        if (byte >= 0x20 && byte != 0x7F)
            (void)edit_view_->KeyEvent(KeyStroke{0, 0, byte, 0});
    }
    event->accept();
}

}  // namespace tsl
