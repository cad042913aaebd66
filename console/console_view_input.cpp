// The console view's input: keys, pasted text, the mouse with its tracking
// and automatic scrolling, the menus, the scroll bars and the close box.
#include "console/console_view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "console/console_driver.h"
#include "console/status_popup.h"
#include "console/text_screen.h"
#include "editor/command_table.h"
#include "editor/pasted_text.h"

namespace tsl {
namespace {

// Turns keys, pastes, mouse events and scroll bar calls into edit view events, menu choices and
// scrolling. While holding_ is set, keys and pastes queue in held_ and held_text_ instead, and
// Timer replays them in order through ReleaseHeld once the state has an entry. Mouse sets
// tracking_ and the speeds, from which Timer scrolls whole cells until EndTracking. Tracking, held
// input and the delayed title share the window's one timer, so code that ends one use must keep it
// running for the others.
constexpr std::int64_t kEdgeSpeed = 75;
constexpr std::int32_t kWheelLines = 3;

}  // namespace

// --- Keys, mouse and paste --------------------------------------------------

void ConsoleView::Key(const KeyStroke& stroke)
{
    if (closing_)
        return;
    // Held before anything else looks at the stroke, so the popup, the tracking and the menus
    // react to it only when ReleaseHeld passes it to Key again.
    if (holding_) {
        // The zero paste_size marks this record as a key; ReleaseHeld tells the two kinds apart by
        // it.
        HeldInput held{};
        held.key = stroke;
        (void)Hold(held, nullptr);  // without memory the key is lost, as a key without a view
        return;
    }
    const std::uint32_t key = stroke.virtual_key;
    const std::uint32_t flags = stroke.state;
    const bool down = !(flags & kKeyReleased);
    if (down && Popup())
        Popup()->HideIfExpired();
    SetScrollLock((flags & kKeyScrollLock) != 0);
    // A fresh press ends the tracking and then goes on as a normal key. Repeats are dropped, so a
    // key already held down when the drag began does not end it.
    if (down && tracking_ != Tracking::kNone) {
        if (flags & kKeyRepeat)
            return;
        EndTracking();
    }
    bool consumed = false;
    // The edit view sees releases too; the menu code below gets only presses that it did not
    // consume.
    if (edit_view_)
        consumed = edit_view_->KeyEvent(stroke);
    if (consumed || !down)
        return;
    // A stroke without a character falls back on its virtual key, whose codes for letters and
    // digits equal the ASCII capitals and digits. Other keys cannot be hot keys.
    std::uint32_t c = StrokeByte(stroke);
    if (c == 0) {
        if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
            c = key;
        else
            return;
    }
    // Alt alone with a letter or digit opens the menu it is the hot key of.
    if ((flags & (kKeyControl | kKeyAlt | kKeyReleased)) == kKeyAlt && menus_.MainMenu())
        RunMenu(menus_.MainMenu(), static_cast<char>(c), 0, 0);
}

void ConsoleView::Paste(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t flags)
{
    if (closing_ || !edit_view_)
        return;
    const PasteStep step = paste_.Piece(edit_view_.Get(), reinterpret_cast<const char*>(bytes), size,
                                        (flags & kConPasteBegin) != 0, (flags & kConPasteEnd) != 0);
    // Nothing is held or queued before the last piece, so a paste becomes one record or one
    // QueuePastedText call, however many pieces it came in.
    if (step != PasteStep::kComplete)
        return;
    // holding_ counts even when an entry exists by now: a paste that went straight through would
    // overtake the input still waiting.
    if (paste_.Size() && (holding_ || !State().Entry())) {
        // No document to paste into yet (the files are still opening):
        // the text waits for the first one, and keys after it wait too.
        HeldInput held{};
        held.paste_size = paste_.Size();
        // If Hold fails, this paste is lost and holding_ keeps its value, so earlier held input
        // still waits its turn.
        if (Hold(held, paste_.Text()))
            holding_ = true;
        if (holding_ && window_)
            window_->SetTimer(kHeldInputPollMs);
    } else if (paste_.Size()) {
        QueuePastedText(edit_view_.Get(), paste_.Text(), paste_.Size());
    }
    // Done comes last because both branches read paste_.Text().
    paste_.Done();
}

// Appends the text first and the record second, and takes the text back if the record fails. The
// paste sizes in held_ therefore add up to the size of held_text_, which ReleaseHeld needs to find
// each paste. A key adds no text.
bool ConsoleView::Hold(const HeldInput& input, const char* paste)
{
    if (!held_text_.Append(paste, input.paste_size))
        return false;
    if (!held_.Append(&input, sizeof input)) {
        held_text_.SetSize(held_text_.Size() - input.paste_size);
        return false;
    }
    return true;
}

void ConsoleView::ReleaseHeld()
{
    // Both buffers are moved out and holding_ cleared before the replay; otherwise Key would put
    // each stroke back into the queue being read. Input held again during the loop goes into the
    // emptied members, still in order.
    GrowBuffer records = std::move(held_);
    GrowBuffer text = std::move(held_text_);
    holding_ = false;
    std::size_t offset = 0;
    for (std::size_t at = 0; at + sizeof(HeldInput) <= records.Size(); at += sizeof(HeldInput)) {
        HeldInput input;
        std::memcpy(&input, records.Data() + at, sizeof input);
        if (input.paste_size) {
            // An earlier replayed key may have taken the entry away. Once this paste is held
            // again, holding_ makes the keys after it wait too.
            if (holding_ || !State().Entry() || !edit_view_) {
                // The document went again: what is left waits once more.
                if (Hold(input, text.Chars() + offset))
                    holding_ = true;
            } else {
                QueuePastedText(edit_view_.Get(), text.Chars() + offset, input.paste_size);
            }
            // Advances whether the paste was queued, held again or lost, so the next one is read
            // from its own start: with pastes of 5 and 3 bytes, the second starts at 5. Keys do
            // not move it.
            offset += input.paste_size;
        } else {
            Key(input.key);
        }
    }
}

void ConsoleView::Mouse(const PointerEvent& pointer)
{
    std::int32_t column = pointer.column;
    std::int32_t row = pointer.row;
    const std::uint8_t changed = pointer.changed;
    const std::uint8_t down = pointer.down;
    const std::uint32_t flags = pointer.state;
    const std::int64_t rows = static_cast<std::int64_t>(State().Rows().Get());
    const std::int64_t width = static_cast<std::int64_t>(State().Width().Get());
    // Without rows or columns there is no cell to clamp to, as the upper bounds below would be -1.
    if (closing_ || !window_ || rows <= 0 || width <= 0)
        return;
    // A pointer outside the window counts as being on the nearest edge cell, which is where
    // TrackPointer starts scrolling.
    column = static_cast<std::int32_t>(Clamp(column, 0, width - 1));
    row = static_cast<std::int32_t>(Clamp(row, 0, rows - 1));
    SetScrollLock((flags & kKeyScrollLock) != 0);
    // The wheel leaves any tracking as it is. One step up is Scroll(-3, 0), or Scroll(0, -3) with
    // Shift.
    if (flags & (kMouseWheelUp | kMouseWheelDown)) {
        const std::int64_t step = (flags & kMouseWheelUp) ? -kWheelLines : kWheelLines;
        if (flags & kKeyShift)
            Scroll(0, step);
        else
            Scroll(step, 0);
        return;
    }
    if ((changed & down) && Popup())
        Popup()->HideIfExpired();
    if (changed & kMouseButtonLeft) {
        EndTracking();
        if (down & kMouseButtonLeft) {
            tracking_ = Tracking::kSelect;
            window_->Activate();
            window_->SetCapture();
            window_->SetTimer(20);
            // Set before TrackPointer, which calls Timer: an old tick would count the time since
            // the last tracking as scrolling time.
            last_tick_ = ConTickCount();
            pressed_without_moving_ = true;
            TrackPointer(column, row, flags & (kKeyModifiers | kMouseDoubleClick));
        }
        return;
    }
    if (changed & kMouseButtonRight) {
        if (down & kMouseButtonRight) {
            window_->Activate();
            // Capture and timer are given up before the menu runs.
            EndTracking();
            if (edit_view_) {
                if (const MenuItem* menu = edit_view_->ContextMenu()) {
                    std::int32_t ox = 0;
                    std::int32_t oy = 0;
                    // The menu is placed in screen cells, while the pointer's are the window's
                    // own.
                    window_->GetScreenOrigin(&ox, &oy);
                    RunMenu(menu, 0, ox + column, oy + row);
                }
            }
        }
        EndTracking();
        return;
    }
    // A press starts automatic scrolling if nothing is tracked and otherwise ends the tracking. A
    // release ends it only if the pointer has moved since the press, so both click and drag work.
    if (changed & kMouseButtonMiddle) {
        if (tracking_ == Tracking::kNone && (down & kMouseButtonMiddle)) {
            tracking_ = Tracking::kAutoScroll;
            pressed_without_moving_ = true;
            window_->Activate();
            window_->SetCapture();
            window_->SetTimer(20);
            last_tick_ = ConTickCount();
            press_column_ = column;
            press_row_ = row;
            speed_x_ = speed_y_ = 0;
            accumulator_x_ = accumulator_y_ = 0;
            // Repaints the pressed cell, as EndTracking does when the scrolling ends.
            window_->Invalidate(column, row, 1, 1);
        } else if (!(down & kMouseButtonMiddle) && tracking_ == Tracking::kAutoScroll && pressed_without_moving_) {
            // A click starts automatic scrolling that the next press ends.
        } else {
            EndTracking();
        }
        return;
    }
    if (changed)
        return;
    if (tracking_ == Tracking::kNone)
        return;
    // In automatic scrolling this is the pressed cell, the fixed point that the speeds are
    // measured from; in a selection TrackPointer moves it along with the pointer.
    if (column != press_column_ || row != press_row_)
        pressed_without_moving_ = false;
    if (tracking_ == Tracking::kSelect && (down & kMouseButtonLeft)) {
        TrackPointer(column, row, kMouseDrag);
    } else if (tracking_ == Tracking::kAutoScroll) {
        // Slow near the pressed cell and steep further out: a distance of 2 gives 10, 10 gives
        // 150, and 50 or more gives 12750, in thousandths of a cell per tick.
        auto speed = [](std::int64_t d) {
            d = Clamp(d, -50, 50);
            return d * d * d / 10 + 5 * d;
        };
        speed_x_ = speed(column - press_column_);
        speed_y_ = speed(row - press_row_);
        Timer(ConTickCount());
    }
}

void ConsoleView::TrackPointer(std::int32_t column, std::int32_t row, std::uint32_t flags)
{
    speed_x_ = speed_y_ = 0;
    // In a window of one row the top test wins, so the speed is upwards; one column likewise goes
    // left.
    if (row == 0)
        speed_y_ = -kEdgeSpeed;
    else if (row == static_cast<std::int64_t>(State().Rows().Get()) - 1)
        speed_y_ = kEdgeSpeed;
    if (column == 0)
        speed_x_ = -kEdgeSpeed;
    else if (column == static_cast<std::int64_t>(State().Width().Get()) - 1)
        speed_x_ = kEdgeSpeed;
    // Only at the document's edges does the speed stay: a pointer on an
    // edge row of a short document does not scroll.
    press_column_ = column;
    press_row_ = row;
    if (State().Entry() && edit_view_)
        edit_view_->MouseEvent(TextPointer{Position{State().Top() + static_cast<std::uint64_t>(row),
                                                    State().Left() + static_cast<std::uint64_t>(column)},
                                           flags});
    Timer(ConTickCount());
}

void ConsoleView::EndTracking()
{
    if (tracking_ == Tracking::kNone)
        return;
    if (tracking_ == Tracking::kAutoScroll && window_)
        window_->Invalidate(press_column_, press_row_, 1, 1);
    tracking_ = Tracking::kNone;
    speed_x_ = speed_y_ = 0;
    if (window_) {
        window_->ReleaseCapture();
        // The shared timer is stopped and then set again for what still waits. Held input goes
        // first; its polls also reach FlushTitle, so the title is not forgotten.
        window_->KillTimer();
        if (holding_)
            window_->SetTimer(kHeldInputPollMs);
        else if (title_pending_)
            window_->SetTimer(kTitleDelayMs);
    }
}

void ConsoleView::Timer(std::uint32_t time)
{
    if (holding_ && State().Entry() && !closing_)
        ReleaseHeld();
    // FlushTitle stands first because `||` would skip it while holding_ is set. holding_ is read
    // after ReleaseHeld, which may have set it again.
    const bool waiting = FlushTitle(time) || holding_;
    if (tracking_ == Tracking::kNone) {
        if (!waiting && window_)
            window_->KillTimer();
        return;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
    std::uint32_t elapsed = time - last_tick_;
    if (elapsed > 10000)
        elapsed = 10000;
    // Updated even when there is no entry, so that time is not made up for later by a jump.
    last_tick_ = time;
    if (elapsed < 1 || !State().Entry())
        return;
    accumulator_x_ += speed_x_ * elapsed;
    accumulator_y_ += speed_y_ * elapsed;
    // Takes the whole cells out, rounding down, and leaves a rest of 0 to 999 for the next tick.
    // At 75 for 20 ticks, 1500 gives 1 cell and leaves 500; -1500 gives -2 and also leaves 500.
    auto whole = [](std::int64_t* accumulator) {
        std::int64_t cells = *accumulator / 1000;
        if (*accumulator % 1000 < 0)
            --cells;
        *accumulator -= cells * 1000;
        return cells;
    };
    const std::int64_t dy = whole(&accumulator_y_);
    const std::int64_t dx = whole(&accumulator_x_);
    if (dy || dx)
        Scroll(dy, dx);
}

// --- Menus -------------------------------------------------------------------

void ConsoleView::RunMenu(const MenuItem* menu, char hot_key, std::int32_t x, std::int32_t y)
{
    MenuResult(PopupMenu(&menus_, menu, hot_key, x, y));
}

void ConsoleView::MenuResult(const MenuChoice& choice)
{
    // Tested again here because the view may have begun to close while the menu was open.
    if (closing_)
        return;
    if (choice == MenuChoice::Act(MenuAction::kAbout))
        ShowAbout();
    else if (choice == MenuChoice::Act(MenuAction::kGettingStarted))
        ShowMessage(kGettingStartedTitle, kGettingStartedText);
    else if (choice.kind == MenuChoice::Kind::kCommand && edit_view_)
        edit_view_->RunCommandNumber(CommandNumber(choice.command));
}

void ConsoleView::ShowMenu()
{
    if (closing_ || !menus_.MainMenu())
        return;
    RunMenu(menus_.MainMenu(), 0, 0, 0);
}


// --- Scroll bars and the close box -------------------------------------------

void ConsoleView::CloseBox(TitleBar*)
{
    // The box only queues the command; it does not close the view itself.
    if (!closing_ && edit_view_)
        edit_view_->QueueCommand(FindCommand("QueryClose"));
}

void ConsoleView::ThumbMoved(ScrollBar* bar, std::uint64_t position)
{
    if (closing_)
        return;
    const ViewState& state = State();
    if (bar == vbar_.Get()) {
        // The bar's range holds the margins' rows above and below the text.
        const std::uint64_t margin = state.TopMargin().Get();
        Mutable().SetScrollPositionClamped(Line{position > margin ? position - margin : 0}, state.Left());
    } else {
        Mutable().SetScrollPositionClamped(state.Top(), Column{position});
    }
    PlaceCaret();
    RepaintAll();
    RequestScreenUpdate(window_.Get());
}

std::int64_t ConsoleView::PageAmount(ScrollBar* bar) const
{
    const std::uint64_t page = bar == vbar_.Get() ? State().Rows().Get() : State().Width().Get();
    // The cap keeps the page a positive value that PageBack can negate.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(page, 0x7FFFFFFF));
}

void ConsoleView::ScrollBy(ScrollBar* bar, std::int64_t amount)
{
    if (bar == vbar_.Get())
        Scroll(amount, 0);
    else
        Scroll(0, amount);
}

void ConsoleView::LineBack(ScrollBar* bar) { ScrollBy(bar, -1); }
void ConsoleView::LineForward(ScrollBar* bar) { ScrollBy(bar, 1); }
void ConsoleView::PageBack(ScrollBar* bar) { ScrollBy(bar, -PageAmount(bar)); }
void ConsoleView::PageForward(ScrollBar* bar) { ScrollBy(bar, PageAmount(bar)); }
void ConsoleView::ToStart(ScrollBar* bar) { ScrollBy(bar, kScrollToStart); }
void ConsoleView::ToEnd(ScrollBar* bar) { ScrollBy(bar, kScrollToEnd); }

}  // namespace tsl
