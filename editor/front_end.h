// The front-end contract: everything a new front end implements or hooks
// into, in one place.
//
// - `FrontEnd` (config/startup.h): the start-up routine asks it for the
//   display (CreateDisplay) and for a text window for the help.
// - `View`: the display object itself, extending the start-up's `Display`.
//   The core calls it from the worker thread and from the front end's own
//   threads, always under the run token. The view creates its `EditView`
//   (editor/edit_view.h) with itself and its embedded `CommandTracker`
//   (editor/command_tracker.h).
// - `ProgressSink`: the view's progress display, which the tracker tells
//   about progress, idleness and the first error of a failed command.
// - The desktop clipboard hook (`DesktopClipboard`, `SetDesktopClipboard` in
//   foundation/clipboard_store.h) and the fatal-fault text sink
//   (`SetFaultTextSink` in config/fault_handler.h).
//
// Units: positions are (line, display column), both from 0, as the strong
// types Line, Column and Position of foundation/units.h; a column is a
// display column after tab expansion, and the cursor may stand past a line's
// end (virtual space). Scroll amounts are signed counts of lines and columns,
// with the two named ends kScrollToStart and kScrollToEnd. Selection modes are
// SelectionMode (editor/selection_mode.h), answers of questions and dialogs
// Answer.
//
// Threads: every View operation is called under the run token, from the
// worker thread of the view's EditView (commands) or from the front end's own
// thread (its event loop, for keys, mouse and painting). Nothing here is
// called without the token. Calls marked "yields" give the token away while
// they wait, so other threads run meanwhile. A toolkit that draws only on a
// thread of its own has the caller wait while that thread does the work; the
// caller keeps the token for it.
//
// The state half of View (the document ring, cursor, selection, scrolling,
// visible range, status text) is implemented once in ViewBase
// (editor/view_base.h); a front end derives from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "config/configuration.h"
#include "config/fault_handler.h"
#include "config/startup.h"
#include "editor/selection_mode.h"
#include "foundation/clipboard_store.h"
#include "foundation/object.h"
#include "foundation/units.h"

namespace tsl {

// Defined by the documents (editor/document.h).
class Document;

// Answers of View::Ask and of the dialogs. kNone: no box could be shown
// (the view is closing); callers treat it as cancel.
enum class Answer : int { kNone = 0, kCancel = 1, kYes = 2, kNo = 3 };
// The same answers as plain numbers, for toolkits that carry them as the ids
// of their buttons.
inline constexpr int kAnswerCancel = static_cast<int>(Answer::kCancel);
inline constexpr int kAnswerYes = static_cast<int>(Answer::kYes);
inline constexpr int kAnswerNo = static_cast<int>(Answer::kNo);
// A number from a toolkit read as an answer: anything but yes and no cancels.
constexpr Answer AnswerOfNumber(int number)
{
    return number == kAnswerYes ? Answer::kYes : number == kAnswerNo ? Answer::kNo : Answer::kCancel;
}

// Caret shapes.
inline constexpr int kCaretInsert = 1;
inline constexpr int kCaretOverwrite = 2;

// In SetCursor: a line of Line::Max(), a column of Column::Max() or a mode
// of kKeepMode keeps that stored value.
inline constexpr SelectionMode kKeepMode = SelectionMode::kKeep;
inline constexpr Position kKeepPosition{Line::Max(), Column::Max()};

// Scroll amounts that name the ends instead of a count: the first line (or
// column 0), and the last page (or the widest line's end). Any other amount
// is a count of lines or columns, negative towards the start.
inline constexpr std::int64_t kScrollToStart = std::numeric_limits<std::int64_t>::min();
inline constexpr std::int64_t kScrollToEnd = std::numeric_limits<std::int64_t>::max();

// Interface name of a document and of its text (the latter is
// kTextStreamName in editor/edit_text.h).
inline constexpr const char kSourceName[] = "SOURCE";

// The progress display of a view.
class ProgressSink {
public:
    // `idle` is true when nothing needs showing (idle, failed or waiting for
    // the user); `pending` counts the commands queued behind the running
    // one; `total` and `position` are the combined progress of its levels
    // (both 0 without levels).
    virtual void ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total,
                                 std::uint64_t position) = 0;
    // The first error of a failed command (name may be empty).
    virtual void ShowCommandError(const char* name, const char* message) = 0;

protected:
    ~ProgressSink() = default;
};

// The view interface. Its 36 operations, declared in this order: AddRef,
// Release (Interface), Close, Query (Interface), OpenFiles (Display), then the
// rest in the order declared below.
//
// Calls that can give up the run token (marked "yields"): a caller must not
// trust offsets or positions it computed before such a call, since another
// thread may have changed the text meanwhile.
class View : public Display {
public:
    // Asked when the last document has been closed; the view then ends.
    // Called from a command on the worker thread: the view releases its
    // EditView later, from its own thread, since the EditView's destruction
    // waits for the worker to stop.
    virtual void Close() = 0;
    // Query answers "SOURCE" (the shown Document) and "TEXTSTREAM" (its
    // EditText), referenced, or none.
    // OpenFiles (Display) hands the names to EditView::OpenFiles.

    // Adds the document after the shown one and shows it; false if not done.
    virtual bool ShowDocument(Document* document) = 0;
    // Drops the shown document; the next one is shown.
    virtual void CloseDocument() = 0;
    virtual void PreviousDocument() = 0;
    virtual void NextDocument() = 0;
    virtual bool SelectDocumentByName(const char* name) = 0;
    // Redraws everything and the status line (also after the macro recording
    // state changed: the status line shows EditView::IsRecordingMacro).
    virtual void Refresh() = 0;
    // The document after `document` in the view's ring, borrowed (the ring
    // holds it); none if the document is not in the ring.
    virtual Document* DocumentAfter(Document* document) = 0;
    // Height of a page in lines (the text rows less one, at least 0).
    virtual std::uint64_t PageLines() = 0;
    // kCaretInsert or kCaretOverwrite; the insert/overwrite mode lives here.
    virtual void SetCaretShape(int shape) = 0;
    virtual int GetCaretShape() = 0;
    // Moves the cursor and the selection's anchor and sets the selection
    // mode; parts given as kKeepPosition's (or kKeepMode) keep what is
    // stored. With `follow` the view moves with the cursor. Without a shown
    // document nothing is stored.
    virtual void SetCursor(Position cursor, Position anchor, SelectionMode mode, bool follow) = 0;
    // Either pointer may be null; returns the selection mode.
    virtual SelectionMode GetCursor(Position* cursor, Position* anchor) = 0;
    // The first and the last visible line and column (both included), less
    // the rows a dialog covers.
    virtual Range GetVisibleRange() = 0;
    // Scrolls by counts of lines and columns, or to kScrollToStart or
    // kScrollToEnd; never moves the cursor.
    virtual void Scroll(std::int64_t lines, std::int64_t columns) = 0;
    virtual void ScrollCursorToTop() = 0;
    virtual void ScrollCursorToCenter() = 0;
    virtual void ScrollCursorToBottom() = 0;
    // Modal boxes (yield): a null title means the configured title. They
    // bracket the wait with BeginWait/EndWait of the calling thread's tracker.
    virtual void ShowMessage(const char* title, const char* text) = 0;
    virtual void ShowError(const char* title, const char* text) = 0;
    // Answer::kYes, Answer::kNo, or anything else for cancel.
    virtual Answer Ask(const char* title, const char* text, Answer default_answer) = 0;
    // Modeless: the choice comes back through EditView::OpenFile.
    virtual void OpenFileDialog() = 0;
    // Modal (yields); `buffer` holds the proposed name and gets the chosen
    // one; Answer::kYes when accepted.
    virtual Answer SaveAsDialog(char* buffer, std::size_t size) = 0;
    // Modeless: results come back through EditView::Find and GotoLine.
    virtual void FindDialog(const char* search, const char* replace, std::uint32_t options) = 0;
    virtual void GotoLineDialog(Line line) = 0;
    // One-line messages such as "file saved".
    virtual void SetStatusText(const char* text) = 0;
    // The Abort command: forwards to the embedded tracker's Fail. A modal
    // box or dialog that a command waits in must end as cancelled, so that
    // the command can see the failure (an EditView going away relies on it).
    virtual void CancelCommands() = 0;
    // The pending count: a non-zero value may suspend screen updates, 0
    // resumes them. The view hands it on to its tracker's SetPendingValue.
    virtual void SetProgressLevel(std::uint64_t value) = 0;
    // The configuration of the start, referenced.
    virtual Ref<Configuration> GetConfiguration() = 0;
    virtual void ShowMenu() = 0;
    virtual bool IsMenuBarShown() = 0;
    virtual void ShowAbout() = 0;

protected:
    ~View() = default;
};

}  // namespace tsl
