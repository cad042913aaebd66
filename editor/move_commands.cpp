// The movement, selection and scroll commands, and the edit view's
// selection reading, mouse clicks and Go To.
#include "editor/move_commands.h"

#include <algorithm>
#include <limits>

#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "editor/movement.h"
#include "editor/selection.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// The commands below work on this copy; the view changes only when a state is handed back through
// SetCursor.
CursorState ReadCursor(View* view)
{
    CursorState s;
    s.mode = view->GetCursor(&s.cursor, &s.anchor);
    return s;
}

void WriteCursor(View* view, const CursorState& s, bool follow)
{
    view->SetCursor(s.cursor, s.anchor, s.mode, follow);
}

ViewFrame FrameOf(View* view)
{
    const Range visible = view->GetVisibleRange();
    ViewFrame frame;
    frame.first_visible = visible.begin;
    frame.last_visible = visible.end;
    frame.page_lines = view->PageLines();
    return frame;
}

// A signed decimal text of a - b, saturated to the 64-bit range.
void FormatDifference(std::uint64_t a, std::uint64_t b, char* buffer, std::size_t size)
{
    buffer[0] = '\0';
    constexpr std::uint64_t kLimit = std::numeric_limits<std::int64_t>::max();
    // Compares before subtracting, since an unsigned difference would wrap. The magnitude is
    // capped at 2^63 - 1 for both signs, so the text fits a signed 64-bit number: a = 3 and b = 5
    // give "-2".
    if (a >= b) {
        AppendNumber(buffer, size, std::min(a - b, kLimit));
    } else {
        BoundedAppend(buffer, size, "-");
        AppendNumber(buffer, size, std::min(b - a, kLimit));
    }
}

void SelectMode(const CommandContext& context, SelectionMode mode)
{
    const CursorState s = ReadCursor(context.view);
    context.view->SetCursor(s.cursor, s.cursor, mode, false);
}

}  // namespace

namespace commands {

// One handler serves many commands: the name of the running command picks the table entry, first
// among the plain movements, then among those that take arguments. The movement gets copies of the
// cursor and the frame, and the view is written once at the end, so an unknown name or a refused
// argument leaves the cursor where it was.
void Move(const CommandContext& context)
{
    if (context.text == nullptr)
        return;
    const CursorState from = ReadCursor(context.view);
    const ViewFrame frame = FrameOf(context.view);
    MoveResult result;
    if (const Movement* movement = FindMovement(context.command->name)) {
        result = RunMovement(context.text, from, frame, *movement);
    } else if (const ArgumentMove* move = FindArgumentMove(context.command->name)) {
        if (!RunArgumentMove(context.text, from, frame, *move, context.Arg(1), context.Arg(2),
                             &result))
            return;
    } else {
        return;
    }
    WriteCursor(context.view, result.state, result.follow);
}

void SelectStream(const CommandContext& context) { SelectMode(context, kSelectStream); }
void SelectColumn(const CommandContext& context) { SelectMode(context, kSelectColumn); }
void SelectLine(const CommandContext& context) { SelectMode(context, kSelectLine); }
void SelectWord(const CommandContext& context) { SelectMode(context, kSelectWord); }
// The queueing leaves the sticky selection pending for these.
void SelectStreamSticky(const CommandContext& context) { SelectMode(context, kSelectStream); }
void SelectColumnSticky(const CommandContext& context) { SelectMode(context, kSelectColumn); }
void SelectLineSticky(const CommandContext& context) { SelectMode(context, kSelectLine); }
void SelectWordSticky(const CommandContext& context) { SelectMode(context, kSelectWord); }

void SelectAll(const CommandContext& context)
{
    if (context.text == nullptr)
        return;
    WriteCursor(context.view, SelectAllState(context.text), false);
}

void Unselect(const CommandContext& context)
{
    // Judges by the selection that GetSelection works out, not by s.mode, and leaves the view
    // alone when that is kSelectNone.
    const CursorState s = ReadCursor(context.view);
    if (GetSelection(context.text, s).mode != kSelectNone)
        context.view->SetCursor(s.cursor, s.cursor, kSelectNone, false);
}

namespace {

// The cap keeps the cast from turning negative and lets ScrollPageUp negate the result without
// overflow.
std::int64_t Page(View* view)
{
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(view->PageLines(), std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

void ScrollUp(const CommandContext& context) { context.view->Scroll(-1, 0); }
void ScrollDown(const CommandContext& context) { context.view->Scroll(1, 0); }
void ScrollLeft(const CommandContext& context) { context.view->Scroll(0, -10); }
void ScrollRight(const CommandContext& context) { context.view->Scroll(0, 10); }
void ScrollHome(const CommandContext& context) { context.view->Scroll(kScrollToStart, 0); }
void ScrollEnd(const CommandContext& context) { context.view->Scroll(kScrollToEnd, 0); }
void ScrollPageUp(const CommandContext& context) { context.view->Scroll(-Page(context.view), 0); }
void ScrollPageDown(const CommandContext& context) { context.view->Scroll(Page(context.view), 0); }
void ScrollCursorTop(const CommandContext& context) { context.view->ScrollCursorToTop(); }
void ScrollCursorCenter(const CommandContext& context) { context.view->ScrollCursorToCenter(); }
void ScrollCursorBottom(const CommandContext& context) { context.view->ScrollCursorToBottom(); }

// Only opens the dialog with the last line as its starting value; the move is queued once a line
// reaches EditView::GotoLine.
void QueryGoto(const CommandContext& context)
{
    context.view->GotoLineDialog(context.edit_view->LastGotoLine());
}

}  // namespace commands

SelectionMode EditView::GetSelection(Range* selection)
{
    Ref<EditText> text = QueryAs<EditText>(view_.Get(), kTextStreamName);
    const Selection s = tsl::GetSelection(text.Get(), ReadCursor(view_.Get()));
    if (selection)
        *selection = s.AsRange();
    return s.mode;
}

namespace {

// What a click does: move or extend, then maybe a selection command.
struct MouseAction {
    bool extend;
    bool select;
    CommandId selection;  // when `select`
};
// kUnselect only fills the field here and in kExtend; MouseEvent does not read selection while
// select is false.
constexpr MouseAction kMoveOnly{false, false, CommandId::kUnselect};
constexpr MouseAction kExtend{true, false, CommandId::kUnselect};
constexpr MouseAction MoveThen(CommandId selection) { return {false, true, selection}; }

MouseAction Decide(std::uint32_t flags, bool toggle)
{
    const bool shift = flags & kKeyShift;
    const bool control = flags & kKeyControl;
    const bool alt = flags & kKeyAlt;
    const bool twice = flags & kMouseDoubleClick;
    if (flags & kMouseDrag)
        return kExtend;
    if (toggle)
        return MoveThen(CommandId::kSelectColumn);
    if (!shift) {
        if (control || twice)
            return MoveThen(CommandId::kSelectWord);
        if (alt)
            return MoveThen(CommandId::kSelectColumn);
        return kMoveOnly;
    }
    if (twice)
        return MoveThen(CommandId::kSelectColumn);
    if (control || alt)
        return MoveThen(CommandId::kSelectLine);
    return kExtend;
}

}  // namespace

void EditView::MouseEvent(const TextPointer& pointer)
{
    const Position position = pointer.position;
    std::uint32_t flags = pointer.state;
    const KeyState::MouseTaken keys = keys_.TakeForMouse();
    const bool toggle = keys.column_toggle;
    // Terminals keep Shift+click for their own selection: a pending sticky
    // Shift or sticky selection counts as Shift, and the click uses it up.
    if (keys.sticky_shift || sticky_pending_)
        flags |= kKeyShift;
    const MouseAction action = Decide(flags, toggle);

    char line[24];
    char column[24];
    const CommandRecord* move;
    if (pending_ == 0 && !running_) {
        // Relative, so that a macro replays the click where its cursor is.
        const CursorState s = ReadCursor(view_.Get());
        FormatDifference(position.line.Get(), s.cursor.line.Get(), line, sizeof line);
        FormatDifference(position.column.Get(), s.cursor.column.Get(), column, sizeof column);
        move = Command(action.extend ? CommandId::kMoveSelectRel : CommandId::kMoveRel);
    } else {
        line[0] = column[0] = '\0';
        AppendNumber(line, sizeof line, position.line.Get());
        AppendNumber(column, sizeof column, position.column.Get());
        move = Command(action.extend ? CommandId::kMoveSelectAbs : CommandId::kMoveAbs);
    }
    Queue(move, line, column);
    if (action.select)
        Queue(Command(action.selection));
}

void EditView::GotoLine(Line line)
{
    // Kept so that the last line can be offered again. The move gets the line as its only
    // argument, without a column.
    last_goto_line_ = line;
    char text[24] = "";
    AppendNumber(text, sizeof text, line.Get());
    Queue(Command(CommandId::kMoveAbsLock), text);
}

}  // namespace tsl
