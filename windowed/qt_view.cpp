// The Qt view: construction and lifetime, forwarding to the window thread,
// ViewBase's hooks, layout with the scroll bars, dirty lines, painting and
// the caret. Boxes and dialogs are in qt_view_boxes.cpp, input in
// qt_view_input.cpp.
#include "windowed/qt_view.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QStyleHints>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "config/startup.h"
#include "editor/command_table.h"
#include "foundation/file_system.h"
#include "foundation/run_token.h"
#include "foundation/strings.h"
#include "windowed/cell_text.h"
#include "windowed/font_choice.h"
#include "windowed/window_thread.h"

namespace tsl {
namespace {

// The ends of the doubly linked list of views, in the order they were made. The constructor
// appends and the destructor unlinks.
QtView* first_view = nullptr;
QtView* last_view = nullptr;

// Threads releasing a retired EditView, and the thread waiting for them
// to end (none while nobody waits).
int reapers = 0;
ThreadRecord* reaper_waiter = nullptr;
// Retired EditViews no thread could be started for: released once the loop
// has ended.
constexpr std::size_t kMaxRetired = 16;
EditView* retired[kMaxRetired] = {};

// Far outside the window: where a caret that cannot be shown goes.
constexpr std::int64_t kCaretLimit = std::int64_t{1} << 30;

// Packs a color as 0xRRGGBB and drops its alpha: red 255, green 128, blue 0 gives 0xFF8000.
Rgb FromColor(const QColor& color)
{
    return (static_cast<Rgb>(color.red()) << 16) | (static_cast<Rgb>(color.green()) << 8) |
           static_cast<Rgb>(color.blue());
}

// Lines and columns are unsigned 64-bit numbers. One above INT64_MAX becomes INT64_MAX, so a "last
// possible" line stays a large positive number instead of turning negative.
std::int64_t Signed(std::uint64_t v)
{
    return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
}

// Multiplies without passing 2^62, for positions of absurdly far lines.
std::int64_t Times(std::int64_t a, std::int64_t b)
{
    // The division tests the product before it is made, so the multiplication cannot overflow for
    // non-negative factors. With a = 2^61 and b = 16 the bound for a is 2^58, and the answer is
    // 2^62.
    const std::int64_t limit = std::int64_t{1} << 62;
    return (b != 0 && a > limit / b) ? limit : a * b;
}

[[noreturn]] void FatalInternal(const char* where)
{
    std::fprintf(stderr, "tslw: internal error at %s\n", where);
    // The fault handler salvages the documents and tells the user.
    std::abort();
}

// Runs `work` on the window thread and waits for it; false when it could
// not be forwarded.
template <class Work>
bool OnWindow(Work& work)
{
    // The window thread runs the work directly, since it would otherwise wait for itself.
    if (OnWindowThread()) {
        work();
        return true;
    }
    // The work is passed by address. That holds because this call waits: the caller's locals,
    // which the work captures by reference, are still there when it runs.
    return CallOnWindowThread([](void* argument) { (*static_cast<Work*>(argument))(); }, &work);
}

void Reap(void* argument)
{
    // The EditView's release waits for its worker; this thread may wait, the
    // window thread may not.
    Ref<EditView> ending = Ref<EditView>::Adopt(static_cast<EditView*>(argument));
    ending.Reset();
    // Counted down only after the release is complete, so a count of zero tells ReleaseRetired
    // that no EditView is still ending in a reaper thread.
    --reapers;
    // The last action: the waiter runs again only after this thread has
    // left the token machinery.
    if (reaper_waiter)
        Wake(reaper_waiter);
}

}  // namespace

QtView::QtView(Config* config) : config_(Ref<Config>::Share(config))
{
    closing_ = true;  // until the window exists
    previous_ = last_view;
    if (last_view)
        last_view->next_ = this;
    else
        first_view = this;
    last_view = this;
    IncreaseLiveCount();
}

QtView::~QtView()
{
    // The EditView has gone before (it holds a reference on the view).
    ReleaseDocuments();
    // No progress call may reach the view while its parts are being taken down.
    tracker_.SetSink(nullptr);
    if (previous_)
        previous_->next_ = next_;
    else
        first_view = next_;
    if (next_)
        next_->previous_ = previous_;
    else
        last_view = previous_;
    DecreaseLiveCount();
}

QtView* QtView::First() { return first_view; }

void QtView::CloseAll()
{
    Ref<QtView> view = Ref<QtView>::Share(first_view);
    while (view) {
        // The next view is taken, with a reference, before Close: closing may drop the last other
        // reference to this view, and its destructor changes the links.
        Ref<QtView> next = Ref<QtView>::Share(view->next_);
        view->Close();
        view = std::move(next);
    }
}

Ref<QtView> QtView::Create(Config* config)
{
    Ref<QtView> view = Ref<QtView>::Adopt(new (std::nothrow) QtView(config));
    if (!view)
        return nullptr;
    view->ReadViewSettings(config);
    if (!file::CurrentDirectory(view->last_directory_, sizeof view->last_directory_))
        view->last_directory_[0] = '\0';
    if (!view->MakeWindow()) {
        // Close undoes whatever MakeWindow got done. Without it the reference held for the window
        // would keep the failed view alive and in the list.
        view->Close();
        return nullptr;
    }
    return view;
}

// Builds the view in order of need: the painter gives the cell size, the EditView comes before the
// menus that run its commands, and the size is computed last, when the menu bar is known. A false
// return leaves a half-built view for Create to close.
bool QtView::MakeWindow()
{
    const FontChoice font = ChooseEditorFont(config_.Get());
    painter_.reset(new (std::nothrow) CellPainter(font.font));
    if (!painter_)
        return false;
    cell_ = painter_->Cell();
    // A fallback font is written with its measured metrics, so that every
    // later window finds it.
    if (!font.from_settings && OwnSettingsFile() &&
        WriteFontSettings(config_.Get(), font.font, cell_.width, cell_.height))
        (void)config_->Save();

    char scheme[20] = {};
    if (!config_->GetString(nullptr, "ColorScheme", nullptr, scheme, sizeof scheme))
        scheme[0] = '\0';
    const QPalette palette = QApplication::palette();
    colors_ = ColorsForScheme(scheme, FromColor(palette.color(QPalette::Base)), FromColor(palette.color(QPalette::Text)));

    window_ = new (std::nothrow) EditorWindow(this);
    if (!window_)
        return false;
    AddRef();  // held for the window
    // Remembers that the window's reference is outstanding, so that Cleanup gives it back exactly
    // once, also when a later step here fails.
    has_window_ = true;
    window_->SetTitle(Title());

    blink_ = new (std::nothrow) QTimer(window_);
    if (blink_) {
        // Qt's flash time covers one full cycle of on and off, so the timer runs at half of it:
        // 1000 ms makes the caret change every 500 ms.
        const int flash = QGuiApplication::styleHints()->cursorFlashTime();
        blink_->setInterval(flash > 0 ? flash / 2 : 500);
        // The window is both parent of the timer and context of the connection, so no tick arrives
        // after it has gone. Only the caret's rectangle is repainted; PaintText reads caret_on_.
        QObject::connect(blink_, &QTimer::timeout, window_, [this] {
            caret_on_ = !caret_on_;
            if (window_ && !caret_rect_.isEmpty())
                window_->Area()->viewport()->update(caret_rect_);
        });
    }

    if (!MakeDialogs())
        return false;
    // Up to here the hooks and forwarded operations did nothing because of closing_. It is cleared
    // before the EditView is made, as that gets this view and may call it.
    closing_ = false;
    tracker_.SetSink(this);
    edit_view_ = EditView::Create(this, &tracker_);
    if (!edit_view_)
        return false;
    RouteKeysToEditor(window_, window_->Area());
    window_number_ = FreeWindowNumber();
    const Placement stored = ReadPlacement(config_.Get(), window_number_, Placement{});
    if (!menus_.Build(window_, this, edit_view_.Get(), stored.menu, EndTrackingCall, FontCall, this))
        return false;

    // 80 columns by 40 lines of text and the gutters, as the client area
    // (the window has no frame of its own around the text area); the menu
    // bar is outside the client area.
    TextArea* area = window_->Area();
    // A hidden bar takes no height. With cells of 8 by 16 pixels the text area is 640 by 640 plus
    // the gutters, and a shown bar is added on top of that.
    const int bar = menus_.BarShown() ? window_->menuBar()->sizeHint().height() : 0;
    PlaceAndShow(static_cast<int>(80 * cell_.width + 2 * kGutter),
                 static_cast<int>(40 * cell_.height + 2 * kGutter) + bar);
    area->setFocus();
    return true;
}

void QtView::Close()
{
    if (cleaned_up_)
        return;
    // Set before the cleanup is forwarded, so that operations coming from other threads in the
    // meantime are refused.
    closing_ = true;
    if (OnWindowThread()) {
        Cleanup();
        return;
    }
    // This reference belongs to the queued call, which releases it after the cleanup. If the call
    // cannot be queued, it is given back below.
    AddRef();
    if (!RunOnWindowThread(
            [](void* argument) {
                QtView* view = static_cast<QtView*>(argument);
                view->Cleanup();
                view->Release();
            },
            this)) {
        // Nothing serves the window thread any more; the window goes with
        // the application.
        Release();
    }
}

// Runs once, on the window thread, and takes the view apart from the outside in: open boxes and
// dialogs, the document, the stored placement, the menus, the window, and at last the EditView and
// the window's reference.
void QtView::Cleanup()
{
    if (cleaned_up_)
        return;
    // Set first, so that a Close reached from one of the steps below returns at once.
    cleaned_up_ = true;
    closing_ = true;
    EndBox(Answer::kCancel);
    CloseDialogs();
    CancelDialog(open_request_);
    open_request_ = 0;
    CancelDialog(font_request_);
    font_request_ = 0;
    DetachShown();
    // The placement is saved while the window still exists.
    SavePlacement();
    menus_.Detach();
    if (window_) {
        window_->Detach();
        DestroyWindow(window_.data());
        // From here on Sync, LayOut, FlushDirty and PlaceCaret find no window and return without
        // touching it.
        window_ = nullptr;
    }
    painter_.reset();
    if (edit_view_) {
        // The reference moves out of edit_view_ as a plain pointer and becomes the thread's, which
        // adopts it in Reap.
        EditView* ending = edit_view_.Detach();
        // Counted before the thread starts, so that ReleaseRetired cannot see zero while a release
        // is under way; taken back if no thread could be made.
        ++reapers;
        if (!CreateThread(Reap, ending)) {
            // Released after the loop, when no worker can wait for the
            // window thread any more.
            --reapers;
            std::size_t i = 0;
            while (i < kMaxRetired && retired[i])
                ++i;
            if (i < kMaxRetired)
                retired[i] = ending;
            else
                Ref<EditView>::Adopt(ending).Reset();
        }
    }
    if (has_window_) {
        // Cleared before Release, because the view may be deleted inside that call; nothing here
        // touches a member afterwards.
        has_window_ = false;
        Release();  // may be the last reference
    }
}

void QtView::ReleaseRetired()
{
    // Set before the count is read, so that a reaper ending from now on knows whom to wake.
    reaper_waiter = CurrentThreadRecord();
    // The count is tested again after each wake, since several reapers may be ending and each of
    // them wakes this thread.
    while (reapers > 0 && reaper_waiter)
        (void)Wait(kInfinite);
    reaper_waiter = nullptr;
    // Each slot is emptied as its reference is taken, so a second call cannot release the same
    // EditView twice.
    for (EditView*& edit_view : retired)
        Ref<EditView>::Adopt(std::exchange(edit_view, nullptr)).Reset();
}

// --- Forwarded state operations ---------------------------------------------

bool QtView::ShowDocument(Document* document)
{
    // A closing view refuses the work instead of forwarding it. The operations below begin with
    // the same test.
    if (closing_)
        return false;
    bool shown = false;
    // The qualified name calls the base version directly. A plain ShowDocument would come back to
    // this override and recurse without end.
    auto work = [&] { shown = ViewBase::ShowDocument(document); };
    // The caller relies on the result, so document changes that cannot reach the window thread end
    // the program, while the scroll operations below just drop their work.
    if (!OnWindow(work))
        FatalInternal("editor\\winview3 69");
    return shown;
}

void QtView::CloseDocument()
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::CloseDocument(); };
    if (!OnWindow(work))
        FatalInternal("editor\\winview3 113");
}

void QtView::PreviousDocument()
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::PreviousDocument(); };
    if (!OnWindow(work))
        FatalInternal("editor\\winview3 136");
}

void QtView::NextDocument()
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::NextDocument(); };
    if (!OnWindow(work))
        FatalInternal("editor\\winview3 158");
}

bool QtView::SelectDocumentByName(const char* name)
{
    if (closing_)
        return false;
    bool found = false;
    auto work = [&] { found = ViewBase::SelectDocumentByName(name); };
    if (!OnWindow(work))
        FatalInternal("editor\\winview3 220");
    return found;
}

void QtView::Refresh()
{
    if (closing_)
        return;
    if (OnWindowThread()) {
        ViewBase::Refresh();
        return;
    }
    // Queued without waiting; the reference keeps the view until it ran.
    AddRef();
    // When the call cannot be queued, its function does not run either, so the reference is given
    // back here.
    if (!RunOnWindowThread(
            [](void* argument) {
                QtView* view = static_cast<QtView*>(argument);
                view->ViewBase::Refresh();
                view->Release();
            },
            this))
        Release();
}

void QtView::SetCursor(Position cursor, Position anchor, SelectionMode mode, bool follow)
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::SetCursor(cursor, anchor, mode, follow); };
    // Line::Max and Column::Max in the anchor mean "as it is now", each on its own: an anchor of
    // line Max and column 5 keeps the old line and takes column 5. kKeep does the same for the
    // mode. `follow` has no effect on this path.
    if (!OnWindow(work)) {
        // Stored without the window: the values are not lost.
        Mutable().Place(Mutable().ResolveCursor(cursor),
                        Position{anchor.line == Line::Max() ? State().Anchor().line : anchor.line,
                                 anchor.column == Column::Max() ? State().Anchor().column : anchor.column},
                        mode == SelectionMode::kKeep ? State().Mode() : mode);
    }
}

void QtView::Scroll(std::int64_t lines, std::int64_t columns)
{
    if (closing_)
        return;
    // A scroll that cannot be forwarded is lost without a message; the position stays as it was.
    auto work = [&] { ViewBase::Scroll(lines, columns); };
    (void)OnWindow(work);
}

void QtView::ScrollCursorToTop()
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::ScrollCursorToTop(); };
    (void)OnWindow(work);
}

void QtView::ScrollCursorToCenter()
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::ScrollCursorToCenter(); };
    (void)OnWindow(work);
}

void QtView::ScrollCursorToBottom()
{
    if (closing_)
        return;
    auto work = [&] { ViewBase::ScrollCursorToBottom(); };
    (void)OnWindow(work);
}

void QtView::SetCaretShape(int shape)
{
    if (closing_ || shape == caret_shape_)
        return;
    // The shape decides the caret's width and offset, so the rectangle is computed anew, on the
    // thread that owns the window.
    auto work = [&] {
        caret_shape_ = shape;
        PlaceCaret();
    };
    // Without the window thread the shape is still kept, so GUI state and the caller's wish agree.
    if (!OnWindow(work))
        caret_shape_ = shape;
}

// --- View: the rest -------------------------------------------------------------

Interface* QtView::Query(const char* name)
{
    if (!name)
        return nullptr;
    // QueryShown is asked first; the view answers for its own name only when that gives nothing.
    if (Interface* answer = QueryShown(name))
        return answer;
    if (std::strcmp(name, kQtViewName) == 0)
        return Hand(static_cast<View*>(this));
    return nullptr;
}

void QtView::OpenFiles(const char* const* names, std::size_t count)
{
    if (!closing_ && count && edit_view_)
        edit_view_->OpenFiles(names, count);
}

void QtView::CancelCommands()
{
    // The tracker fails at once, on the calling thread. The box is a matter of widgets and is
    // ended on the window thread, possibly a little later.
    tracker_.Fail();
    // A command waiting in a box sees the cancel.
    if (OnWindowThread()) {
        EndBox(Answer::kCancel);
        return;
    }
    AddRef();
    if (!RunOnWindowThread(
            [](void* argument) {
                QtView* view = static_cast<QtView*>(argument);
                view->EndBox(Answer::kCancel);
                view->Release();
            },
            this))
        Release();
}

void QtView::SetProgressLevel(std::uint64_t value)
{
    // Any value but 0 holds repaints back while OnLinesChanged goes on collecting lines. Going
    // from 1 back to 0 then repaints lines changed in between in one flush.
    suspended_ = value != 0;
    if (!suspended_ && !closing_)
        Note(kPendingFlush);
    tracker_.SetPendingValue(value);
}

Ref<Configuration> QtView::GetConfiguration() { return Ref<Configuration>(config_); }

// --- Hooks ----------------------------------------------------------------------

void QtView::OnLinesChanged(Line first, Line last)
{
    // The lines are recorded even while updates are held back, so that the later flush knows them.
    dirty_.Add(Signed(first.Get()), Signed(last.Get()));
    if (!suspended_)
        Note(kPendingFlush);
}

void QtView::OnScrolled() { Note(kPendingScrolled); }
void QtView::OnLayoutChanged() { Note(kPendingLayout); }
void QtView::OnCaretMoved() { Note(kPendingCaret); }
void QtView::OnStatusChanged(const char*) { Note(kPendingStatus); }

// Collects work as bits. On the window thread it is done before the call returns; from other
// threads it is queued and the caller does not wait.
void QtView::Note(std::uint32_t work)
{
    pending_ |= work;
    if (OnWindowThread()) {
        Sync();
        return;
    }
    // One queued call serves many notes: ten changes before the window thread gets to run leave
    // their bits in pending_ and are handled by a single Sync.
    if (sync_posted_ || closing_)
        return;
    AddRef();
    if (RunOnWindowThread(SyncCall, this))
        sync_posted_ = true;
    else
        Release();
}

void QtView::SyncCall(void* argument)
{
    QtView* view = static_cast<QtView*>(argument);
    // Cleared before the work, so that a note arriving from now on queues a new call rather than
    // relying on this one.
    view->sync_posted_ = false;
    view->Sync();
    view->Release();
}

void QtView::Sync()
{
    const std::uint32_t work = pending_;
    // Taken and cleared before the work is done, so that bits noted by the steps below are not
    // wiped out.
    pending_ = 0;
    if (closing_ || !window_)
        return;
    if (work & (kPendingLayout | kPendingScrolled)) {
        // LayOut stands first on purpose: with the operands swapped, a scroll would skip it and
        // the bars would keep their old position.
        if (LayOut() || (work & kPendingScrolled))
            dirty_.AddAll();
    }
    // After a scroll the whole area shows other lines, so it is repainted even while updates are
    // held back.
    if (!suspended_ || (work & kPendingScrolled))
        FlushDirty();
    // Comes after the layout, because the caret's pixels depend on the top line and left column
    // that LayOut may have changed.
    if (work & (kPendingCaret | kPendingLayout | kPendingScrolled))
        PlaceCaret();
    if (work & kPendingStatus) {
        window_->SetTitle(StatusText());
    }
}

// --- Layout -----------------------------------------------------------------------

TextViewport QtView::Viewport() const
{
    TextViewport viewport;
    if (window_) {
        const QSize size = window_->Area()->viewport()->size();
        viewport.width = size.width();
        viewport.height = size.height();
    }
    viewport.top_margin = top_margin_pixels_;
    viewport.bottom_margin = bottom_margin_pixels_;
    return viewport;
}

std::int64_t QtView::VerticalPixels() const { return Times(Signed(State().Top().Get()), cell_.height); }
std::int64_t QtView::HorizontalPixels() const { return Times(Signed(State().Left().Get()), cell_.width); }

void QtView::SetDialogMargins(std::int64_t top_pixels, std::int64_t bottom_pixels)
{
    if (top_pixels == top_margin_pixels_ && bottom_pixels == bottom_margin_pixels_)
        return;
    top_margin_pixels_ = top_pixels < 0 ? 0 : top_pixels;
    bottom_margin_pixels_ = bottom_pixels < 0 ? 0 : bottom_pixels;
    (void)LayOut();
    // The top margin moves the text up or down as a whole, so single dirty lines would not be
    // enough.
    dirty_.AddAll();
    FlushDirty();
    PlaceCaret();
}

// Fits page size, margins and scroll bars to the viewport. True means that the scroll position
// itself had to change, and the caller then has to repaint everything.
bool QtView::LayOut()
{
    if (!window_ || laying_out_)
        return false;
    // Showing or hiding a bar resizes the viewport, which can call TextAreaResized in the middle
    // of this; the flag makes that call, and a nested LayOut, return.
    laying_out_ = true;
    QWidget* viewport = window_->Area()->viewport();
    // A new bar makes the viewport smaller, which may call for the other bar too. Three passes are
    // the limit, so that a bar that comes and goes by turns cannot keep the loop running.
    for (int pass = 0; pass < 3; ++pass) {
        const TextViewport area = Viewport();
        // Only whole rows count: 650 pixels between the gutters hold 40 rows of 16 pixels, and the
        // last 10 pixels are not part of the page.
        const std::int64_t rows = (area.height - 2 * kGutter) / cell_.height;
        const std::int64_t columns = (area.width - 2 * kGutter) / cell_.width;
        SetPage(Line{static_cast<std::uint64_t>(rows < 0 ? 0 : rows)},
                Column{static_cast<std::uint64_t>(columns < 0 ? 0 : columns)});
        const auto margin_rows = [this](std::int64_t pixels) {
            // Rounded up, so that a partly covered row counts as covered: 20 pixels with rows of
            // 16 give (20 + 15) / 16 = 2, and 0 pixels give 0.
            return Line{static_cast<std::uint64_t>((pixels + cell_.height - 1) / cell_.height)};
        };
        SetMargins(margin_rows(top_margin_pixels_), margin_rows(bottom_margin_pixels_));
        // Positions are whole lines and columns: the last position shows
        // the last line on the last whole row.
        const std::int64_t last_top = Times(Signed(State().MaxTop().Get()), cell_.height);
        (void)vertical_.Set(last_top > 0 ? last_top + area.height : area.height, area.height, VerticalPixels());
        std::int64_t width_range = HorizontalRange(Times(Signed(State().Extent().Get()), cell_.width));
        // The view may stand further right than the widest line needs. The range is widened to
        // hold it: position 1600 with a width of 640 needs at least 2240.
        if (HorizontalPixels() + area.width > width_range)
            width_range = HorizontalPixels() + area.width;
        (void)horizontal_.Set(width_range, area.width, HorizontalPixels());
        ApplyBars();
        // A bar that came or went changed the viewport: once more with it.
        if (viewport->width() == area.width && viewport->height() == area.height)
            break;
    }
    laying_out_ = false;
    const Line top{static_cast<std::uint64_t>(vertical_.position / cell_.height)};
    const Column left{static_cast<std::uint64_t>(horizontal_.position / cell_.width)};
    if (top == State().Top() && left == State().Left())
        return false;
    Mutable().SetScrollPosition(top, left);
    return true;
}

void QtView::ApplyBars()
{
    if (!window_)
        return;
    TextArea* area = window_->Area();
    const auto apply = [](QScrollBar* bar, const ScrollState& state) {
        const BarSetting setting = BarFor(state);
        // The range has to come before the value, since QScrollBar cuts a value to the range it
        // has at that moment.
        bar->setRange(0, setting.maximum);
        bar->setPageStep(setting.page_step);
        bar->setValue(setting.value);
    };
    apply(area->verticalScrollBar(), vertical_);
    apply(area->horizontalScrollBar(), horizontal_);
}

void QtView::TextAreaResized()
{
    if (closing_ || laying_out_ || !window_)
        return;
    (void)LayOut();
    // Moving the cursor onto the new page can change what the layout depends on, so it is laid out
    // once more, but only then.
    if (Mutable().KeepCursorOnPage())
        (void)LayOut();
    dirty_.AddAll();
    FlushDirty();
    PlaceCaret();
}

// Turns a slider action into a number of lines or columns, scrolls by it and answers with the
// value the bar should show afterwards.
int QtView::ScrollBarAction(Qt::Orientation orientation, int action, int bar_value)
{
    if (closing_)
        return bar_value;
    const bool vertical = orientation == Qt::Vertical;
    const ScrollState& state = vertical ? vertical_ : horizontal_;
    std::int64_t amount = 0;
    // A sideways step covers about as many pixels as a line is high: cells of 8 by 16 give 2
    // columns. It is at least 1, also for cells wider than high.
    const std::int64_t line_step = vertical ? 1 : (cell_.height / cell_.width > 0 ? cell_.height / cell_.width : 1);
    std::int64_t page_step = 1;
    if (vertical) {
        page_step = Signed(PageLines());
    } else {
        // A sideways page is the viewport's width, but no more than ten line heights: 160 pixels,
        // or 20 columns, with cells of 8 by 16.
        const std::int64_t pixels = Viewport().width < 10 * cell_.height ? Viewport().width : 10 * cell_.height;
        page_step = pixels / cell_.width;
    }
    // In a window too small for one whole row or column a page step still moves by one.
    if (page_step < 1)
        page_step = 1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        amount = line_step;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        amount = -line_step;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        amount = page_step;
        break;
    case QAbstractSlider::SliderPageStepSub:
        amount = -page_step;
        break;
    case QAbstractSlider::SliderToMinimum:
        amount = kScrollToStart;
        break;
    case QAbstractSlider::SliderToMaximum:
        amount = kScrollToEnd;
        break;
    case QAbstractSlider::SliderMove: {
        const std::int64_t unit = vertical ? cell_.height : cell_.width;
        const std::int64_t target = PositionForBar(state, bar_value) / unit;
        const std::int64_t current = vertical ? Signed(State().Top().Get()) : Signed(State().Left().Get());
        amount = target - current;
        break;
    }
    default:
        break;
    }
    if (amount != 0) {
        if (vertical)
            ViewBase::Scroll(amount, 0);
        else
            ViewBase::Scroll(0, amount);
    }
    // `state` is a reference, so this reads the position as the scroll left it, not as it was on
    // entry.
    return BarFor(state).value;
}

// --- Dirty lines and painting -------------------------------------------------------

void QtView::FlushDirty()
{
    if (dirty_.Empty() || !window_)
        return;
    QWidget* viewport = window_->Area()->viewport();
    const TextViewport area = Viewport();
    const LineBand shown = ShownLines(cell_, area, VerticalPixels());
    if (dirty_.Whole()) {
        viewport->update();
        invalidated_rows_ += static_cast<std::uint64_t>(shown.end - shown.first);
        dirty_.Clear();
        return;
    }
    for (std::size_t i = 0; i < dirty_.Count(); ++i) {
        const DirtySpan& span = dirty_.At(i);
        const std::int64_t first = span.start > shown.first ? span.start : shown.first;
        const std::int64_t end = span.end < shown.end ? span.end : shown.end;
        if (first >= end)
            continue;
        const std::int64_t y = CellY(cell_, area, VerticalPixels(), first);
        viewport->update(0, static_cast<int>(y), viewport->width(), static_cast<int>((end - first) * cell_.height));
        invalidated_rows_ += static_cast<std::uint64_t>(end - first);
    }
    dirty_.Clear();
}

void QtView::PaintText(QPainter& painter, const QRect& rect)
{
    const Rgb plain = colors_.background;
    if (!painter_ || closing_) {
        CellPainter::Fill(painter, rect.left(), rect.top(), rect.width(), rect.height(), plain);
        return;
    }
    // Lines still waiting because updates are held back are marked along with this paint.
    FlushDirty();
    painter.setFont(painter_->Font());
    const TextViewport area = Viewport();
    const std::int64_t vertical = VerticalPixels();
    const std::int64_t horizontal = HorizontalPixels();
    // The reference keeps the document alive until the paint is done.
    Ref<Document> document = Ref<Document>::Share(State().Shown());
    if (!document) {
        CellPainter::Fill(painter, rect.left(), rect.top(), rect.width(), rect.height(), plain);
        return;
    }
    // QRect's right and bottom are the last pixels inside the rectangle, so 1 is added to get
    // exclusive ends.
    CellSpan span = PaintSpan(cell_, area, vertical, horizontal, rect.left(), rect.top(), rect.right() + 1,
                              rect.bottom() + 1);
    // A UTF-8 row is drawn from the window's left column: a part of it
    // could cut a wide character that the window shows whole.
    EditText* utf8_text = document->Text() && document->Text()->IsUtf8() ? document->Text() : nullptr;
    const std::int64_t left = Signed(State().Left().Get());
    // The span grows to the left and keeps its end: left column 10 with a span of 20 columns from
    // 14 becomes 24 columns from 10, both ending before column 34.
    if (utf8_text && span.first_column > left) {
        span.column_count += span.first_column - left;
        span.first_column = left;
    }
    const std::int64_t text_x = CellX(cell_, horizontal, span.first_column);
    const std::int64_t right = rect.right() + 1;
    if (text_x > rect.left())
        CellPainter::Fill(painter, rect.left(), rect.top(), text_x - rect.left(), rect.height(), plain);
    Range selection{};
    const SelectionMode mode = edit_view_ ? edit_view_->GetSelection(&selection) : SelectionMode::kNone;
    // The row buffers below have a fixed size on the stack, so a wider span is cut to
    // kMaxRowCells; the fill after the text covers what is left of the row.
    const std::size_t count = static_cast<std::size_t>(span.column_count) < kMaxRowCells
                                  ? static_cast<std::size_t>(span.column_count)
                                  : kMaxRowCells;
    char characters[kMaxRowCells];
    std::uint8_t attributes[kMaxRowCells];
    char32_t shown[kMaxRowCells];
    ShownCell cells[kMaxRowCells];
    EditText::Cell text_cells[kMaxRowCells + 1];  // one more for a wide character cut at the left
    const std::int64_t line_count = Signed(State().LineCount().Get());
    bool grew = false;
    for (std::int64_t row = span.first_row; row < span.end_row; ++row) {
        const std::int64_t y = CellY(cell_, area, vertical, row);
        // Rows outside the document are plain background. Skipping them here also keeps the
        // conversion to an unsigned line number valid.
        if (row < 0 || row >= line_count) {
            CellPainter::Fill(painter, text_x, y, right - text_x, cell_.height, plain);
            continue;
        }
        const Line line{static_cast<std::uint64_t>(row)};
        // The attribute for the space after the line's end. RenderLine can change it, and the fill
        // at the end of the row uses it up to the right edge.
        std::uint8_t rest = kPlainAttribute;
        std::uint64_t produced = document->RenderLine(SpaceGlyphs(), line, Column{static_cast<std::uint64_t>(span.first_column)},
                                                      characters, attributes, count, selection.begin, selection.end,
                                                      static_cast<int>(ModeNumber(mode)), &rest);
        // This length is used for the buffers from here on, so it must not exceed what they hold.
        if (produced > count)
            produced = count;
        // Lines are measured as they are painted, so the widest known line, and with it the
        // sideways scroll range, can grow while the user scrolls.
        if (Mutable().SeeLineLength(document->LineLength(line)))
            grew = true;
        if (utf8_text) {
            const Column first{static_cast<std::uint64_t>(span.first_column)};
            // Asks for at most count + 1 cells, which is exactly what text_cells can take when
            // count is kMaxRowCells.
            const std::uint64_t n = utf8_text->Cells(line, first, text_cells, produced + 1);
            Utf8ShownCells(characters, static_cast<std::size_t>(produced), first, text_cells,
                           static_cast<std::size_t>(n), cells);
            painter_->DrawCells(painter, text_x, y, cells, attributes, static_cast<std::size_t>(produced), colors_);
        } else {
            DisplayCharacters(characters, static_cast<std::size_t>(produced), shown);
            painter_->DrawRow(painter, text_x, y, shown, attributes, static_cast<std::size_t>(produced), colors_);
        }
        const std::int64_t end_x = text_x + static_cast<std::int64_t>(produced) * cell_.width;
        CellPainter::Fill(painter, end_x, y, right - end_x, cell_.height, colors_.Background(rest));
    }
    if (focused_ && caret_on_ && !caret_rect_.isEmpty() && caret_rect_.intersects(rect)) {
        // XOR with white inverts the pixels beneath, so the caret is visible on text, selection
        // and background alike. The normal mode is restored for the drawing that follows.
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter.fillRect(caret_rect_, Qt::white);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    PaintScrollOrigin(painter);
    if (grew) {
        // The scroll range follows the widest line; laid out once the
        // paint is over.
        Ref<QtView> self = Ref<QtView>::Share(this);
        // The captured reference keeps the view until the timer fires, and with the window as
        // context the call is dropped if the window goes first.
        QTimer::singleShot(0, window_, [self] { self->Note(kPendingLayout); });
    }
    UpdateStatusIfStale();
}

// --- Caret ------------------------------------------------------------------------

void QtView::PlaceCaret()
{
    if (!window_)
        return;
    QRect placed;
    if (State().Shown()) {
        const TextViewport area = Viewport();
        // The insert caret is a quarter of a cell but at least 2 pixels: a cell of 12 gives 3 and
        // a cell of 6 gives 2. Other shapes cover the whole cell.
        const std::int64_t width = caret_shape_ == kCaretInsert ? (cell_.width / 4 > 2 ? cell_.width / 4 : 2) : cell_.width;
        // A cursor inside a wide character is drawn on its first cell.
        Position cursor = State().Cursor();
        if (ShownTextIsUtf8())
            cursor = State().Shown()->Text()->CharStart(cursor);
        std::int64_t x = CellX(cell_, HorizontalPixels(), Signed(cursor.column.Get()));
        // Centers the thin caret on the boundary between two characters: with a width of 3 it
        // starts 1 pixel to the left.
        if (caret_shape_ == kCaretInsert)
            x -= width / 2;
        const std::int64_t y = CellY(cell_, area, VerticalPixels(), Signed(State().Cursor().line.Get()));
        // Beyond the limit the rectangle stays empty, which painting and blinking take as "no
        // caret"; within it the casts to int cannot overflow.
        if (x > -kCaretLimit && x < kCaretLimit && y > -kCaretLimit && y < kCaretLimit)
            placed = QRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                           static_cast<int>(cell_.height));
    }
    QWidget* viewport = window_->Area()->viewport();
    // The old place is repainted to remove the caret and the new one to draw it. The input method
    // is told as well, so that its own window can follow the caret.
    if (placed != caret_rect_) {
        if (!caret_rect_.isEmpty())
            viewport->update(caret_rect_);
        caret_rect_ = placed;
        if (!caret_rect_.isEmpty())
            viewport->update(caret_rect_);
        if (focused_)
            QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
    }
    // A moved caret shows at once and blinks from there.
    caret_on_ = true;
    // Starting a running QTimer begins its interval anew, so a caret that keeps moving stays
    // visible.
    if (blink_ && focused_)
        blink_->start();
}

QRect QtView::CaretRectangle() const { return caret_rect_; }

void QtView::FocusChanged(bool focused)
{
    focused_ = focused;
    caret_on_ = true;
    if (blink_) {
        if (focused)
            blink_->start();
        else
            blink_->stop();
    }
    if (window_ && !caret_rect_.isEmpty())
        window_->Area()->viewport()->update(caret_rect_);
    // Releases that happen after the focus has gone are not seen here. A Shift let go elsewhere
    // would otherwise count as held, and its next press would be dropped as a repeat.
    if (!focused) {
        EndTracking();
        keys_.Reset();
    }
}

void QtView::CloseRequested()
{
    if (closing_)
        return;
    // With an EditView the request becomes a queued command and the window stays open for now;
    // only without one does the view close directly.
    if (edit_view_)
        edit_view_->QueueCommand(FindCommand("QueryClose"));
    else
        Close();
}

Position QtView::CellAt(std::int64_t x, std::int64_t y) const
{
    const TextViewport area = Viewport();
    // Undoes the layout of the paint: the gutter is taken off, the scroll position added and, for
    // lines, the top margin removed.
    const std::int64_t px = x - kGutter + HorizontalPixels();
    const std::int64_t py = y - kGutter + VerticalPixels() - area.top_margin;
    const std::int64_t column = px < 0 ? 0 : (px + cell_.width / 2) / cell_.width;
    const std::int64_t line = py < 0 ? 0 : py / cell_.height;
    return Position{Line{static_cast<std::uint64_t>(line)}, Column{static_cast<std::uint64_t>(column)}};
}

}  // namespace tsl
