// The Qt view's input: keys as the core's key strokes, the mouse on the
// text, the wheel and committed input-method text.
#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>

#include <new>

#include "editor/key_codes.h"
#include "foundation/file_system.h"
#include "foundation/text_encoding.h"
#include "windowed/mouse_tracking.h"
#include "windowed/qt_keys.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

// Qt's modifiers carry no lock keys, so MouseEvent adds those from keys_.LockBits().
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

// Tells Translate and TypedCharacter which form a typed character must take. A shown document
// decides by its own text, and one without text counts as not UTF-8. The settings are asked only
// when no document is shown.
bool QtView::ShownTextIsUtf8() const
{
    if (const Document* document = State().Shown())
        return document->Text() && document->Text()->IsUtf8();
    // Keys typed while the first file still loads go into it: they take the
    // encoding the settings give before any file type is known.
    char encoding[16] = {};
    if (!config_->GetString(nullptr, "TextEncoding", nullptr, encoding, sizeof encoding))
        encoding[0] = '\0';
    return EncodingIsUtf8(encoding);
}

// Turns one Qt key into a core stroke and offers it to the core first; the menus get only an Alt
// press the core did not take. When Translate yields no stroke, nothing below runs, so tracking
// and the status popup stay as they are.
void QtView::KeyInput(const QtKeyInput& input)
{
    if (closing_ || !edit_view_)
        return;
    KeyStroke stroke;
    if (!keys_.Translate(input, static_cast<std::uint32_t>(TickCount()), ShownTextIsUtf8(), &stroke))
        return;
    // The key may run a command that closes this view, yet closing_ and menus_ are still read
    // after KeyEvent returns. The reference keeps the object alive until then.
    Ref<QtView> hold = Ref<QtView>::Share(this);
    SetScrollLock(keys_.ScrollLock());
    const bool down = !(stroke.state & kKeyReleased);
    if (down) {
        // Only a press ends mouse tracking; letting go of a key during a drag or automatic
        // scrolling leaves it running.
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
    // Letters and digits go by virtual key, so Alt+Shift+F looks up 'F' just as Alt+F does. Other
    // keys have only their typed character to go by.
    const char hot = letter_or_digit ? static_cast<char>(vk) : static_cast<char>(stroke.character);
    (void)menus_.OpenByHotLetter(hot);
}

namespace {

// Other buttons map to kNone, which the press and release cases both ignore, so they neither start
// nor end tracking.
TrackedButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return TrackedButton::kLeft;
    case Qt::RightButton:
        return TrackedButton::kRight;
    case Qt::MiddleButton:
        return TrackedButton::kMiddle;
    default:
        return TrackedButton::kNone;
    }
}


}  // namespace

// Runs one track at a time in mouse_: a press starts it, moves update its position or speeds, and
// a release, another press or a key press ends it. Between events the timer goes on scrolling
// through TrackingTick.
void QtView::MouseEvent(QMouseEvent* event)
{
    if (closing_ || !edit_view_ || !window_)
        return;
    event->accept();
    if (event->type() == QEvent::MouseButtonPress)
        CheckStatusPopup();
    const QPoint point = event->position().toPoint();
    mouse_.modifiers = MouseFlags(event->modifiers()) | keys_.LockBits();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const TrackedButton pressed = ButtonOf(event->button());
        if (pressed == TrackedButton::kNone)
            return;
        // Read before EndTracking, which resets mouse_ and with it the button.
        const TrackedButton was = mouse_.button;
        EndTracking();
        // Pressing the tracked button again (a middle click's automatic
        // scrolling) only ends the tracking.
        if (was == pressed)
            return;
        mouse_.button = pressed;
        mouse_.press_x = mouse_.last_x = point.x();
        mouse_.press_y = mouse_.last_y = point.y();
        mouse_.pressed_without_moving = true;
        mouse_.last_tick = TickCount();
        // Made on the first press and then reused; window_ is its parent and deletes it. If the
        // allocation fails, drags still follow mouse moves, but nothing scrolls while the pointer
        // rests.
        if (!mouse_timer_) {
            mouse_timer_ = new (std::nothrow) QTimer(window_);
            if (mouse_timer_) {
                mouse_timer_->setInterval(kTrackingTickMs);
                QObject::connect(mouse_timer_, &QTimer::timeout, window_, [this] { TrackingTick(); });
            }
        }
        if (mouse_timer_)
            mouse_timer_->start();
        // A right press sends the core nothing; its menu waits for the release.
        if (pressed == TrackedButton::kLeft)
            SendPointer(event->type() == QEvent::MouseButtonDblClick ? kMouseDoubleClick : 0);
        else if (pressed == TrackedButton::kMiddle) {
            SetScrollPointer(0);
            window_->Area()->viewport()->update(ScrollOriginRect());
        }
        return;
    }
    case QEvent::MouseMove:
        mouse_.last_x = point.x();
        mouse_.last_y = point.y();
        if (mouse_.button == TrackedButton::kLeft) {
            SendPointer(kMouseDrag);
        } else if (mouse_.button == TrackedButton::kMiddle) {
            // Speed follows the distance from the press point, not from the last move, so holding
            // the pointer still keeps the text scrolling.
            mouse_.speed_x = AutoScrollSpeed(mouse_.last_x - mouse_.press_x);
            mouse_.speed_y = AutoScrollSpeed(mouse_.last_y - mouse_.press_y);
            // Once cleared, the flag stays cleared even if the pointer returns to the press point,
            // so the release will end the scrolling.
            if (mouse_.speed_x || mouse_.speed_y)
                mouse_.pressed_without_moving = false;
            SetScrollPointer(PointerIndex(mouse_.speed_x, mouse_.speed_y));
        }
        return;
    case QEvent::MouseButtonRelease:
        // Only the tracked button's release counts. After a second middle press has ended
        // automatic scrolling, the button is kNone and that press's own release stops here.
        if (ButtonOf(event->button()) != mouse_.button || mouse_.button == TrackedButton::kNone)
            return;
        // A middle click released without moving is the one case that keeps tracking: the text
        // then scrolls with the pointer until the next press or key. A middle button dragged far
        // enough to get a speed stops on release, as a left drag does.
        if (mouse_.button == TrackedButton::kRight) {
            EndTracking();
            menus_.ShowContextMenu(event->globalPosition().toPoint());
        } else if (mouse_.button != TrackedButton::kMiddle || !mouse_.pressed_without_moving) {
            EndTracking();
        }
        return;
    default:
        return;
    }
}

void QtView::SetScrollPointer(int index)
{
    if (!window_ || index < 0 || index >= kScrollPointerCount)
        return;
    // The cursors are built once, on first use, with the hot spot at the centre of each image.
    if (!scroll_cursors_made_) {
        scroll_cursors_made_ = true;
        for (int i = 0; i < kScrollPointerCount; ++i)
            scroll_cursors_[i] = QCursor(QPixmap::fromImage(ScrollPointerImage(i)), kScrollPointerSize / 2,
                                         kScrollPointerSize / 2);
    }
    window_->Area()->viewport()->setCursor(scroll_cursors_[index]);
}

QRect QtView::ScrollOriginRect() const
{
    return QRect(static_cast<int>(mouse_.press_x) - kScrollPointerSize / 2,
                 static_cast<int>(mouse_.press_y) - kScrollPointerSize / 2, kScrollPointerSize, kScrollPointerSize);
}

void QtView::PaintScrollOrigin(QPainter& painter)
{
    if (mouse_.button == TrackedButton::kMiddle)
        painter.drawImage(ScrollOriginRect().topLeft(), ScrollPointerImage(0));
}

void QtView::SendPointer(std::uint32_t flags)
{
    const TextViewport area = Viewport();
    const TextPoint point = ClampToText(cell_, area, mouse_.last_x, mouse_.last_y);
    // In a left drag the speeds come from the clamping, so TrackingTick can scroll on while the
    // pointer rests. In a middle track they belong to the MouseMove case and must not be
    // overwritten here.
    if (mouse_.button == TrackedButton::kLeft) {
        mouse_.speed_x = point.speed_x;
        mouse_.speed_y = point.speed_y;
    }
    if (!State().Shown() || !edit_view_)
        return;
    edit_view_->MouseEvent(
        TextPointer{CellForPoint(cell_, area, VerticalPixels(), HorizontalPixels(), point), flags | mouse_.modifiers});
}

// Scrolls by the whole cells gathered so far and reports whether the text moved. The scale is the
// number of accumulator units in a pixel: at 1000 and a cell height of 20, one line takes 20000
// units.
bool QtView::ScrollAccumulated(std::int64_t* vertical, std::int64_t* horizontal, std::int64_t scale)
{
    const std::int64_t lines = TakeWhole(vertical, scale * cell_.height);
    const std::int64_t columns = TakeWhole(horizontal, scale * cell_.width);
    if (!lines && !columns)
        return false;
    // Named with its class, so the base scrolling runs even if Scroll is overridden.
    ViewBase::Scroll(lines, columns);
    return true;
}

void QtView::TrackingTick()
{
    if (closing_ || mouse_.button == TrackedButton::kNone)
        return;
    const std::uint64_t now = TickCount();
    // Measured time rather than the nominal interval sets the distance, so late ticks do not slow
    // the scrolling. The cap keeps a long stall from turning into one huge jump.
    std::uint64_t elapsed = now - mouse_.last_tick;
    if (elapsed > 10000)
        elapsed = 10000;
    mouse_.last_tick = now;
    // Speeds are pixels per second and elapsed is in milliseconds, hence the scale of 1000 below.
    // A speed of 200 over 50 ms adds 10000, which is 10 pixels. After a scroll, a left drag is
    // sent again because other text now lies under the pointer.
    mouse_.accumulator_x += mouse_.speed_x * static_cast<std::int64_t>(elapsed);
    mouse_.accumulator_y += mouse_.speed_y * static_cast<std::int64_t>(elapsed);
    if (ScrollAccumulated(&mouse_.accumulator_y, &mouse_.accumulator_x, 1000) &&
        mouse_.button == TrackedButton::kLeft)
        SendPointer(kMouseDrag);
}

void QtView::EndTracking()
{
    const TrackedButton was = mouse_.button;
    // Wheel remainders belong to the wheel, not to the track; without this copy each key press or
    // click would drop a partly turned notch.
    const std::int64_t wheel_x = mouse_.wheel_x;
    const std::int64_t wheel_y = mouse_.wheel_y;
    mouse_ = MouseTrack{};
    mouse_.wheel_x = wheel_x;
    mouse_.wheel_y = wheel_y;
    if (mouse_timer_)
        mouse_timer_->stop();
    if (was == TrackedButton::kMiddle && window_) {
        window_->Area()->viewport()->setCursor(Qt::IBeamCursor);
        // The whole text: it may have scrolled under the mark.
        window_->Area()->viewport()->update();
    }
}

void QtView::WheelTurned(QWheelEvent* event)
{
    event->accept();
    if (closing_ || !window_)
        return;
    // Turning the wheel while the middle button is held counts as movement, so its release ends
    // the tracking.
    mouse_.pressed_without_moving = false;
    // A system setting of zero lines would leave the wheel dead, so the default takes its place.
    const int lines = QApplication::wheelScrollLines();
    const std::int64_t notch = WheelNotchPixels(lines == 0 ? kDefaultWheelLines : lines, cell_.height, Viewport().height);
    std::int64_t dy = event->angleDelta().y();
    std::int64_t dx = event->angleDelta().x();
    if (event->modifiers() & Qt::ShiftModifier) {
        // Sideways: a vertical wheel turns the text left and right.
        dx = dx ? dx : dy;
        // Cleared so that the turn does not also scroll vertically; a sideways delta that is
        // already present wins over the vertical one.
        dy = 0;
    }
    // Qt reports a turn away from the user as positive, while scrolling towards the start of the
    // text is negative, hence the subtraction. Small steps of a fine wheel add up here until they
    // make a whole line or column.
    mouse_.wheel_y -= dy * notch;
    mouse_.wheel_x -= dx * notch;
    if (ScrollAccumulated(&mouse_.wheel_y, &mouse_.wheel_x, kWheelNotch) && mouse_.button == TrackedButton::kLeft)
        SendPointer(kMouseDrag);
}

void QtView::InputMethod(QInputMethodEvent* event)
{
    if (closing_ || !edit_view_)
        return;
    // Committed text types as keys do: each character as its byte by the
    // display table (or its code point in UTF-8 text); characters 8-bit
    // text cannot hold type nothing.
    const std::uint32_t now = static_cast<std::uint32_t>(TickCount());
    const bool utf8 = ShownTextIsUtf8();
    // Going by code points keeps a character outside the 16-bit range in one piece. Each one goes
    // out as a single kVkPacket press with no release, and edit_view_ is tested every time because
    // an earlier character may have ended it.
    for (const char32_t c : event->commitString().toUcs4()) {
        std::uint32_t code = 0;
        std::uint32_t state = 0;
        if (TypedCharacter(c, utf8, &code, &state) && edit_view_)
            (void)edit_view_->KeyEvent(KeyStroke{kVkPacket, state, code, now});
    }
    event->accept();
}

}  // namespace tsl
