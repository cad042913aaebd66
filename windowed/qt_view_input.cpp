// The Qt view's input: keys as the core's key strokes, the mouse on the
// text, the wheel and committed input-method text.
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QWheelEvent>

#include "editor/move_commands.h"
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
        flags |= kMouseShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMouseControl;
    if (modifiers & Qt::AltModifier)
        flags |= kMouseAlt;
    return flags;
}

}  // namespace

void QtView::KeyPressed(QKeyEvent* event)
{
    if (closing_ || !edit_view_)
        return;
    const KeyStroke stroke = TranslateKey(event->key(), event->modifiers(), event->text(),
                                          (event->modifiers() & Qt::KeypadModifier) != 0, false, event->isAutoRepeat());
    if (!stroke.virtual_key && !stroke.character)
        return;
    event->accept();
    (void)edit_view_->KeyEvent(stroke.virtual_key, stroke.state, stroke.character, event->timestamp());
}

void QtView::KeyReleased(QKeyEvent* event)
{
    if (closing_ || !edit_view_ || event->isAutoRepeat())
        return;
    const KeyStroke stroke = TranslateKey(event->key(), event->modifiers(), QString(),
                                          (event->modifiers() & Qt::KeypadModifier) != 0, true, false);
    if (stroke.virtual_key)
        (void)edit_view_->KeyEvent(stroke.virtual_key, stroke.state, 0, event->timestamp());
}

void QtView::MouseEvent(QMouseEvent* event)
{
    if (closing_ || !edit_view_ || !State().Shown())
        return;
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
        flags |= kMouseDouble;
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
    edit_view_->MouseEvent(cell, flags);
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
            (void)edit_view_->KeyEvent(0, 0, byte, 0);
    }
    event->accept();
}

}  // namespace tsl
