// The widgets of an editor window: TextArea, the central scroll area that
// shows the text, and EditorWindow, the top-level main window around it.
// Neither knows about documents: every event they get goes to their
// WindowEvents (the view), on the window thread and under the run token,
// and the view paints, scrolls and answers.
//
// The scroll bars work in bar units (see scroll_geometry.h); Qt's own
// reactions to keys, wheel and bar clicks are replaced by the hooks, so the
// view decides every move. The caret is drawn by the view in its paint.
#pragma once

#include <QAbstractScrollArea>
#include <QMainWindow>
#include <QRect>
#include <QVariant>

#include <cstdint>

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QFocusEvent;
class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class QPainter;
class QResizeEvent;
class QWheelEvent;

namespace tsl {

// The events of an editor window. The defaults ignore input, so that a
// view implements what it needs.
class WindowEvents {
public:
    // Paints `rect` (client pixels of the text area's viewport).
    virtual void PaintText(QPainter& painter, const QRect& rect) = 0;
    // The viewport's size changed.
    virtual void TextAreaResized() = 0;
    // A scroll bar asks for a move (QAbstractSlider::SliderAction); for
    // kSliderMove `bar_value` is the tracked position. Returns the bar
    // value the bar is to show afterwards.
    virtual int ScrollBarAction(Qt::Orientation orientation, int action, int bar_value) = 0;
    virtual void FocusChanged(bool focused) = 0;
    // The window's close button or the window manager asks to close; the
    // window stays until the view destroys it.
    virtual void CloseRequested() = 0;

    // Input (keys, mouse, wheel, input method, dropped files).
    virtual void KeyPressed(QKeyEvent*) {}
    virtual void KeyReleased(QKeyEvent*) {}
    // Press, release, move and double click; event->type() tells which.
    virtual void MouseEvent(QMouseEvent*) {}
    virtual void WheelTurned(QWheelEvent*) {}
    virtual void InputMethod(QInputMethodEvent*) {}
    // The caret's rectangle for the input method, in viewport pixels.
    virtual QRect CaretRectangle() const { return QRect(); }
    virtual bool AcceptsDrop(QDragEnterEvent*) { return false; }
    virtual void Dropped(QDropEvent*) {}
    // The window was moved or resized as a whole (placement tracking).
    virtual void WindowGeometryChanged() {}

protected:
    ~WindowEvents() = default;
};

class TextArea final : public QAbstractScrollArea {
public:
    TextArea(WindowEvents* events, QWidget* parent);
    // The view goes before the widget: no event reaches it afterwards.
    void Detach() { events_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int, int) override {}
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool focusNextPrevChild(bool) override { return false; }  // Tab is a key of the editor

private:
    void ConnectBar(Qt::Orientation orientation);

    WindowEvents* events_;
};

class EditorWindow final : public QMainWindow {
public:
    // The window with its text area as the central widget.
    explicit EditorWindow(WindowEvents* events);
    TextArea* Area() const { return area_; }
    void Detach();
    // Sets the title only when it differs from the one shown.
    void SetTitle(const char* title);
    // Times the title was actually changed (tests).
    std::uint64_t TitleChanges() const { return title_changes_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    WindowEvents* events_;
    TextArea* area_;
    QString title_;
    std::uint64_t title_changes_ = 0;
};

}  // namespace tsl
