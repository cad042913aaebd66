// The editor window's widgets: events handed to the view, scroll bar
// actions decided by it.
#include "windowed/text_area.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace tsl {

TextArea::TextArea(WindowEvents* events, QWidget* parent) : QAbstractScrollArea(parent), events_(events)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAcceptDrops(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The view paints every pixel of the viewport itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Mouse moves arrive without a pressed button as well.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    ConnectBar(Qt::Horizontal);
    ConnectBar(Qt::Vertical);
}

void TextArea::ConnectBar(Qt::Orientation orientation)
{
    QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
    bar->setSingleStep(1);
    // The bar's own step and page sizes are only a proposal: the view gets the action and the
    // proposed position, and its answer counts.
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar, orientation](int action) {
        if (!events_ || action == QAbstractSlider::SliderNoAction)
            return;
        // The bar has computed its own next position; the view's replaces
        // it before the bar applies it.
        const int wanted = events_->ScrollBarAction(orientation, action, bar->sliderPosition());
        if (wanted != bar->sliderPosition()) {
            // Blocked so that correcting the position sends out no further slider signals while
            // this one is being handled.
            const QSignalBlocker blocker(bar);
            bar->setSliderPosition(wanted);
        }
    });
}

void TextArea::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    // Once detached there is no view to paint. The viewport is marked opaque, so Qt does not clear
    // it and the area must be filled here.
    if (events_)
        events_->PaintText(painter, event->rect());
    else
        painter.fillRect(event->rect(), palette().base());
}

void TextArea::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (events_)
        events_->TextAreaResized();
}

void TextArea::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (events_)
        events_->FocusChanged(true);
}

void TextArea::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    if (events_)
        events_->FocusChanged(false);
}

// The base class is not called, because it would scroll on arrow and page keys by itself; what a
// key does is left to the view.
void TextArea::keyPressEvent(QKeyEvent* event)
{
    if (events_)
        events_->KeyPressed(event);
}

void TextArea::keyReleaseEvent(QKeyEvent* event)
{
    if (events_)
        events_->KeyReleased(event);
}

// Press, release, move and double click all reach the view through the same call, so it has to
// tell them apart by the event's type.
void TextArea::mousePressEvent(QMouseEvent* event)
{
    if (events_)
        events_->MouseEvent(event);
}

void TextArea::mouseReleaseEvent(QMouseEvent* event)
{
    if (events_)
        events_->MouseEvent(event);
}

void TextArea::mouseMoveEvent(QMouseEvent* event)
{
    if (events_)
        events_->MouseEvent(event);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (events_)
        events_->MouseEvent(event);
}

// Not passed to the base class, which would hand the wheel to the scroll bars; the view decides
// how far to scroll.
void TextArea::wheelEvent(QWheelEvent* event)
{
    if (events_)
        events_->WheelTurned(event);
}

void TextArea::inputMethodEvent(QInputMethodEvent* event)
{
    if (events_)
        events_->InputMethod(event);
}

QVariant TextArea::inputMethodQuery(Qt::InputMethodQuery query) const
{
    // Input methods use this rectangle to place their windows beside the caret. The other queries
    // get the base class's answers.
    if (query == Qt::ImCursorRectangle && events_)
        return events_->CaretRectangle();
    return QAbstractScrollArea::inputMethodQuery(query);
}

void TextArea::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag not accepted here brings no move or drop events to this widget.
    if (events_ && events_->AcceptsDrop(event))
        event->acceptProposedAction();
}

// Reached only after dragEnterEvent accepted the drag, so the view is not asked again.
void TextArea::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void TextArea::dropEvent(QDropEvent* event)
{
    if (events_)
        events_->Dropped(event);
}

EditorWindow::EditorWindow(WindowEvents* events) : events_(events), area_(new TextArea(events, this))
{
    setCentralWidget(area_);
    // Focus given to the window goes on to the text area, which handles the keys.
    setFocusProxy(area_);
}

void EditorWindow::Detach()
{
    // The window and the area each hold their own pointer to the view, so both must be detached
    // before the view goes away. Handlers that still run afterwards find null and skip the view.
    events_ = nullptr;
    area_->Detach();
}

void EditorWindow::SetTitle(const char* title)
{
    const QString text = QString::fromUtf8(title);
    // An unchanged title returns early, so title_changes_ counts real changes only.
    if (text == title_)
        return;
    title_ = text;
    ++title_changes_;
    setWindowTitle(text);
}

void EditorWindow::closeEvent(QCloseEvent* event)
{
    // The view decides ("QueryClose" may ask about changes first) and
    // destroys the window itself.
    event->ignore();
    // The close is ignored even when no view is attached; then the window stays until its owner
    // destroys it.
    if (events_)
        events_->CloseRequested();
}

void EditorWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // Moves and resizes are reported through the same call, which carries no values, so the view
    // has to read the geometry itself.
    if (events_)
        events_->WindowGeometryChanged();
}

void EditorWindow::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (events_)
        events_->WindowGeometryChanged();
}

}  // namespace tsl
