// QtView ("QTVIEW"): one editor window of tslw. It derives from ViewBase,
// which keeps the view's state (ring, cursor, selection, scrolling, status
// text), and supplies the platform half: an EditorWindow whose TextArea
// shows the text on a fixed-pitch cell grid, both scroll bars in 64-bit
// pixels, the caret, the window title as the status line, the boxes and
// dialogs, and the input events, which go to the core's EditView.
//
// Threads: the core calls the view from its worker and from the window
// thread, always under the run token. Operations that touch the window run
// on the window thread: ring, cursor and scroll operations are forwarded
// with call-and-wait (window_thread.h); ViewBase's hooks called from another
// thread only note what changed and post one sync call, which repaints,
// moves the bars, places the caret and sets the title. Boxes are opened on
// the window thread without a nested loop; the calling thread waits for the
// answer with the token given up. Messages and questions queue in one
// MessageDialog; Find, Goto Line, Command Progress and the status popup are
// the window's own dialogs (find_window.h, progress_window.h,
// status_popup.h), closed with it.
//
// Lifetime: the creator's reference, one held for the window while it
// exists, and the EditView's. Close sets closing and destroys the window;
// the EditView is retired then and released by a thread of its own once
// its worker has left, so the window thread never waits for a worker.
#pragma once

#include <QCursor>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "config/config.h"
#include "editor/command_tracker.h"
#include "editor/edit_view.h"
#include "editor/view_base.h"
#include "foundation/object.h"
#include "foundation/path.h"
#include "windowed/cell_painter.h"
#include "windowed/color_table.h"
#include "windowed/dirty_lines.h"
#include "windowed/find_window.h"
#include "windowed/message_dialog.h"
#include "windowed/mouse_tracking.h"
#include "windowed/progress_window.h"
#include "windowed/qt_keys.h"
#include "windowed/qt_menus.h"
#include "windowed/scroll_geometry.h"
#include "windowed/scroll_pointers.h"
#include "windowed/status_popup.h"
#include "windowed/system_dialogs.h"
#include "windowed/text_area.h"
#include "windowed/window_placement.h"

namespace tsl {

inline constexpr char kQtViewName[] = "QTVIEW";

class QtView final : public Object<ViewBase>, private WindowEvents, private ProgressSink, private DialogClient,
                     private ProgressClient {
public:
    // A new editor window (window thread); none when the window or the
    // EditView could not be made.
    static Ref<QtView> Create(Config* config);
    // The open views, oldest first (the process-wide list).
    static QtView* First();
    QtView* Next() const { return next_; }
    // Closes every view without asking about changes (after a salvage):
    // session end, SIGTERM, SIGHUP, a lost display.
    static void CloseAll();
    // After the loop: waits until every retired EditView has been released
    // (their workers have left) and releases those no thread took.
    static void ReleaseRetired();

    // --- View: the platform half ---------------------------------------------
    Interface* Query(const char* name) override;
    void OpenFiles(const char* const* names, std::size_t count) override;
    void Close() override;
    void SetCaretShape(int shape) override;
    int GetCaretShape() override { return caret_shape_; }
    void ShowMessage(const char* title, const char* text) override;
    void ShowError(const char* title, const char* text) override;
    Answer Ask(const char* title, const char* text, Answer default_answer) override;
    void OpenFileDialog() override;
    Answer SaveAsDialog(char* buffer, std::size_t size) override;
    void FindDialog(const char* search, const char* replace, std::uint32_t options) override;
    void GotoLineDialog(Line line) override;
    void SetStatusText(const char* text) override;
    void CancelCommands() override;
    void SetProgressLevel(std::uint64_t value) override;
    Ref<Configuration> GetConfiguration() override;
    void ShowMenu() override;
    bool IsMenuBarShown() override;
    void ShowAbout() override;

    // --- View: the state half, forwarded to the window thread ---------------
    bool ShowDocument(Document* document) override;
    void CloseDocument() override;
    void PreviousDocument() override;
    void NextDocument() override;
    bool SelectDocumentByName(const char* name) override;
    void Refresh() override;
    void SetCursor(Position cursor, Position anchor, SelectionMode mode, bool follow) override;
    void Scroll(std::int64_t lines, std::int64_t columns) override;
    void ScrollCursorToTop() override;
    void ScrollCursorToCenter() override;
    void ScrollCursorToBottom() override;

    // --- For the other parts of the front end ----------------------------------
    EditView* Edit() const override { return edit_view_.Get(); }
    EditorWindow* Window() const { return window_.data(); }
    CommandTracker* Tracker() { return &tracker_; }
    CellSize Cell() const { return cell_; }
    const WindowColors& Colors() const { return colors_; }
    // Pixel scroll states of the two bars.
    const ScrollState& VerticalScroll() const { return vertical_; }
    const ScrollState& HorizontalScroll() const { return horizontal_; }
    // Rows of a dialog over the text (the Find dialog), in client pixels:
    // the text moves so that no line is hidden under it.
    void SetDialogMargins(std::int64_t top_pixels, std::int64_t bottom_pixels);
    // The cell under a client point of the text area (line, column), for
    // the mouse; the column is at least 0.
    Position CellAt(std::int64_t x, std::int64_t y) const;
    // The folder the file dialogs start in.
    const char* LastDirectory() const { return last_directory_; }

    // --- State for tests --------------------------------------------------------
    // Text rows invalidated so far by dirty-line flushes.
    std::uint64_t InvalidatedRows() const { return invalidated_rows_; }
    // Glyph runs drawn so far.
    std::uint64_t RunsDrawn() const { return painter_ ? painter_->RunsDrawn() : 0; }
    // Cells of UTF-8 text drawn as shaped text so far.
    std::uint64_t ShapedCells() const { return painter_ ? painter_->ShapedCells() : 0; }
    // Times the window's title changed so far.
    std::uint64_t TitleChanges() const { return window_ ? window_->TitleChanges() : 0; }
    const DirtyLines& PendingLines() const { return dirty_; }
    // A message or question is on screen, or a file dialog is open.
    bool BoxOpen() const { return messages_ && messages_->Head(); }
    MessageDialog* Messages() const { return messages_.data(); }
    FindWindow* FindBox() const { return find_.data(); }
    GotoWindow* GotoBox() const { return goto_.data(); }
    ProgressWindow* Progress() const { return progress_.data(); }
    StatusPopup* Popup() const { return popup_.data(); }
    // A key press or a click: the status popup may hide.
    void CheckStatusPopup();
    WindowMenus& Menus() { return menus_; }
    unsigned WindowNumber() const { return window_number_; }
    // Makes `font` the window's font and writes its measured keys.
    void ApplyFont(const QFont& font);
    const Placement& TrackedPlacement() const { return placement_; }
    // Key events as the key handlers take them (tests).
    void KeyInput(const QtKeyInput& input);
    // A dropped "text/uri-list": each local file opens in this view.
    void DropUriList(const QByteArray& list);

private:
    explicit QtView(Config* config);
    ~QtView() override;

    // ViewBase hooks.
    void OnLinesChanged(Line first, Line last) override;
    void OnScrolled() override;
    void OnLayoutChanged() override;
    void OnCaretMoved() override;
    void OnStatusChanged(const char* text) override;

    // Window events.
    void PaintText(QPainter& painter, const QRect& rect) override;
    void TextAreaResized() override;
    int ScrollBarAction(Qt::Orientation orientation, int action, int bar_value) override;
    void FocusChanged(bool focused) override;
    void CloseRequested() override;
    void KeyPressed(QKeyEvent* event) override;
    void KeyReleased(QKeyEvent* event) override;
    void MouseEvent(QMouseEvent* event) override;
    void WheelTurned(QWheelEvent* event) override;
    void InputMethod(QInputMethodEvent* event) override;
    QRect CaretRectangle() const override;
    void WindowGeometryChanged() override;
    bool AcceptsDrop(QDragEnterEvent* event) override;
    void Dropped(QDropEvent* event) override;

    // Progress sink of the tracker.
    void ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position) override;
    void ShowCommandError(const char* name, const char* message) override;

    bool MakeWindow();
    // The window went (or never came): dialogs closed, the EditView
    // retired, the window's reference released. Window thread.
    void Cleanup();
    // Work noted by hooks off the window thread, done on it in one call.
    enum Pending : std::uint32_t {
        kPendingLayout = 1,
        kPendingScrolled = 2,
        kPendingCaret = 4,
        kPendingStatus = 8,
        kPendingFlush = 16,
    };
    void Note(std::uint32_t work);
    static void SyncCall(void* view);
    void Sync();
    // Page, margins and scroll states from the viewport's size; true when
    // the top line or left column moved.
    bool LayOut();
    void ApplyBars();
    // Dirty lines into invalidated bands of the viewport.
    void FlushDirty();
    void PlaceCaret();
    std::int64_t VerticalPixels() const;
    std::int64_t HorizontalPixels() const;
    TextViewport Viewport() const;
    // Boxes: one at a time, answered into the frame of the waiting caller.
    struct BoxFrame;
    static void OpenBox(void* frame);
    void EndBox(Answer answer);
    Answer RunBox(const char* title, const char* text, bool question, Answer default_answer);
    // The message box, made on first use (window thread); none without memory.
    MessageDialog* MessageBoxOf();
    static void EnqueueMessage(void* frame);
    // Command Progress and the status popup, made hidden with the window;
    // false without memory.
    bool MakeDialogs();
    // The dialogs go with the window (window thread).
    void CloseDialogs();
    static void ProgressCall(void* view);
    static void PopupCall(void* view);
    void ProgressCancelled() override;
    void ProgressTicked() override;
    // The Find and Goto Line windows' requests.
    void FindRequested(const char* search, const char* replace, std::uint32_t bits) override;
    void FindPlaced() override;
    void GotoRequested(Line line) override;

    Ref<Config> config_;
    CommandTracker tracker_;
    Ref<EditView> edit_view_;
    QPointer<EditorWindow> window_;
    std::unique_ptr<CellPainter> painter_;  // made and dropped on the window thread
    QPointer<QTimer> blink_;
    QPointer<ProgressWindow> progress_;
    QPointer<StatusPopup> popup_;
    bool progress_posted_ = false;  // a ProgressCall is queued and holds a reference
    bool popup_posted_ = false;  // a PopupCall is queued and holds a reference
    CellSize cell_;
    WindowColors colors_;
    bool has_window_ = false;  // the window's reference is held
    bool cleaned_up_ = false;

    QtView* next_ = nullptr;  // process-wide list of views, oldest first
    QtView* previous_ = nullptr;

    // Pixel scroll states, kept at the ViewState's top line and left column
    // (positions are whole lines and columns).
    ScrollState vertical_;
    ScrollState horizontal_;
    std::int64_t top_margin_pixels_ = 0;
    std::int64_t bottom_margin_pixels_ = 0;
    bool laying_out_ = false;  // a bar's coming or going resizes the viewport inside LayOut

    DirtyLines dirty_;
    std::uint64_t invalidated_rows_ = 0;
    std::uint32_t pending_ = 0;  // Pending bits waiting for Sync
    bool sync_posted_ = false;  // a SyncCall is queued and holds a reference
    bool suspended_ = false;  // commands are pending: flushes wait for SetProgressLevel(0)

    int caret_shape_ = kCaretInsert;
    bool focused_ = false;
    bool caret_on_ = true;  // the blink phase
    QRect caret_rect_;  // where the caret was last drawn (viewport pixels)

    QPointer<MessageDialog> messages_;
    QPointer<FindWindow> find_;
    QPointer<GotoWindow> goto_;
    // The outstanding Open request of a helper process (0: none).
    std::uint32_t open_request_ = 0;
    static void OpenReply(void* view, const DialogReply& reply);
    // The Save As request of a helper and the caller waiting for it.
    std::uint32_t save_request_ = 0;
    BoxFrame* save_frame_ = nullptr;
    static void SaveReply(void* view, const DialogReply& reply);

    // Mouse (qt_view_input.cpp): the tracked button and its timer.
    MouseTrack mouse_;
    QPointer<QTimer> mouse_timer_;
    // The automatic-scroll pointers by direction index, made on first use.
    QCursor scroll_cursors_[kScrollPointerCount];
    bool scroll_cursors_made_ = false;
    void SetScrollPointer(int index);
    // The mark of automatic scrolling where the middle button was pressed.
    void PaintScrollOrigin(QPainter& painter);
    QRect ScrollOriginRect() const;
    void EndTracking();
    void TrackingTick();
    // The last point to the core as a press or drag (flags: kMouse bits).
    void SendPointer(std::uint32_t flags);
    // Scrolls whole lines and columns out of pixel accumulators (units of
    // `scale` per pixel); true when something moved.
    bool ScrollAccumulated(std::int64_t* vertical, std::int64_t* horizontal, std::int64_t scale);

    // Keys and menus (qt_view_input.cpp, qt_view_menus.cpp).
    KeyReader keys_;
    // Whether the shown document's text is UTF-8 (typed text as code points).
    bool ShownTextIsUtf8() const;
    WindowMenus menus_;
    static void EndTrackingCall(void* view);
    // The Font item: the request, and its answer (qt_view_placement.cpp).
    static void FontCall(void* view);
    static void FontChosen(void* view, const QFont& font);
    QPointer<QWidget> font_dialog_;
    // The outstanding font request of a helper process (0: none).
    std::uint32_t font_request_ = 0;
    static void FontReply(void* view, const DialogReply& reply);

    // Placement (qt_view_placement.cpp): the window's number among the open
    // views and what it writes when it goes.
    unsigned window_number_ = 0;
    Placement placement_;
    bool placing_ = false;  // moves and resizes are tracked once the window shows
    // Reads the placement, sizes and places the window and shows it.
    void PlaceAndShow(int default_width, int default_height);
    // The lowest number no open view has.
    static unsigned FreeWindowNumber();
    void SavePlacement();
    // Whether what the window keeps by itself (placement, measured font)
    // may be written: not when the user's own file could not be used and
    // writes would go to the default file beside the program, which every
    // user shares.
    bool OwnSettingsFile() const { return !config_->UnusedUserPath()[0]; }

    char last_directory_[kPathSize] = {};
};

}  // namespace tsl
