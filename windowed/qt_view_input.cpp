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
#include "foundation/file_system.h"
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
    // Every key is the editor's, whatever it makes of it.
    event->accept();
    KeyInput(ReadKeyEvent(*event));
}

void QtView::KeyReleased(QKeyEvent* event)
{
    event->accept();
    KeyInput(ReadKeyEvent(*event));
}

void QtView::KeyInput(const QtKeyInput& input)
{
    if (closing_ || !edit_view_)
        return;
    KeyStroke stroke;
    if (!keys_.Translate(input, static_cast<std::uint32_t>(TickCount()), &stroke))
        return;
    Ref<QtView> hold = Ref<QtView>::Share(this);
    SetScrollLock(keys_.ScrollLock());
    const bool down = !(stroke.state & kKeyReleased);
    if (down) {
        EndTrackingCall(this);
        CheckStatusPopup();
    }
    // One call with the typed character: a key the key map takes does not
    // type its text.
    if (edit_view_->KeyEvent(stroke) || !down || closing_)
        return;
    // Alt with a key the core left opens the menu of that hot letter.
    if ((stroke.state & (kKeyControl | kKeyAlt | kKeyAltGr)) != kKeyAlt)
        return;
    const std::uint32_t vk = stroke.virtual_key;
    const bool letter_or_digit = (vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9');
    const char hot = letter_or_digit ? static_cast<char>(vk) : static_cast<char>(stroke.character);
    (void)menus_.OpenByHotLetter(hot);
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
    // Committed text types as keys do: each character as its byte by the
    // display table; characters without one type nothing.
    const std::uint32_t now = static_cast<std::uint32_t>(TickCount());
    for (const char32_t c : event->commitString().toUcs4()) {
        const std::uint8_t byte = ByteForCharacter(c);
        if (byte >= 0x20 && byte != 0x7F && edit_view_)
            (void)edit_view_->KeyEvent(KeyStroke{kVkPacket, 0, byte, now});
    }
    event->accept();
}

}  // namespace tsl
