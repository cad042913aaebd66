// Console menus: the provider over the core's description, the menu levels
// (one top-level window each) and the run that ends with the choice made.
#include "console/console_menu.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/event_loop.h"
#include "console/painter.h"
#include "console/text_screen.h"
#include "console/text_window.h"
#include "editor/command_table.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Runs a pop-up menu on the text screen and returns the item picked. PopupMenu builds the top
// level around a MenuRun on its own stack and hands that level's window to RunWindow. Keys and
// mouse presses come in through the window callbacks and lead to Choose, which either opens a
// further level or stores the result and closes the chain from the top. Levels own each other
// downwards through counted references and point back up with plain pointers. Labels are asked of
// the provider anew at each use, while a level takes its item count once, when it is built.
constexpr std::size_t kLabelSize = 200;
// Open levels a click is looked up in; menus nest far less deeply.
constexpr std::size_t kMaxLevels = 32;

struct MenuRun;

// The label as shown: a submenu item without a tab gets "\t>".
void ShownLabel(ConsoleMenuProvider* provider, const MenuItem* menu, std::size_t index, char* label,
                MenuChoice* result, const MenuItem** submenu, bool* is_submenu)
{
    const MenuItem* sub = nullptr;
    MenuChoice code;
    provider->ItemDetails(menu, index, label, kLabelSize, &code, &sub);
    // ItemDetails gives the whole main menu for a submenu item without one,
    // so a submenu is known by its pointer.
    *is_submenu = sub != nullptr;
    // An item that brings its own text after a tab keeps it and gets no arrow.
    if (*is_submenu && !std::strchr(label, '\t'))
        BoundedAppend(label, kLabelSize, "\t>");
    if (result)
        *result = code;
    if (submenu)
        *submenu = sub;
}

// Cells of a label: its tab counts two, its '&' none.
std::int32_t LabelWidth(const char* label, std::int32_t* before_tab)
{
    std::int32_t width = 0;
    *before_tab = -1;
    for (const char* p = label; *p; ++p) {
        // A doubled '&' stands for one visible '&' and counts one cell; a single one only marks
        // the letter after it. "&Open\tCtrl+O" gives 4 before the tab, 2 for the tab and 6 after
        // it: 12 in all, with `before_tab` 4.
        if (*p == '&') {
            if (p[1] == '&')
                ++p, ++width;
            continue;
        }
        if (*p == '\t') {
            if (*before_tab < 0)
                *before_tab = width;
            width += 2;
            continue;
        }
        ++width;
    }
    // Without a tab the whole label lies before it, so `before_tab` is never left at -1.
    if (*before_tab < 0)
        *before_tab = width;
    return width;
}

// Folded to upper case, ASCII letters only, so callers must compare it with a character that went
// through Upper.
char HotOf(const char* label)
{
    const char c = MenuHotLetter(label);
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

class MenuLevel;

// State shared by the levels of one menu. It lives in PopupMenu's frame, so the levels have to be
// closed before that function returns.
struct MenuRun {
    ConsoleMenuProvider* provider;
    MenuChoice result;  // none until an item is chosen
    MenuLevel* top = nullptr;  // referenced through its window while open
    bool ended = false;
};

// One open menu and the client of its window. It is kept alive by its parent's `next_`
// (PopupMenu's local reference for the top level) and by a reference taken in Created and given
// back in Closed.
class MenuLevel final : public Object<WindowClient> {
public:
    MenuLevel(MenuRun* run, const MenuItem* menu, MenuLevel* previous)
        : run_(run), menu_(menu), previous_(previous)
    {
        count_ = run->provider->ItemCount(menu);
    }

    bool Open(std::int32_t x, std::int32_t y)
    {
        char label[kLabelSize];
        std::int32_t width = 8;
        for (std::size_t i = 0; i < count_; ++i) {
            MenuChoice code;
            const MenuItem* sub = nullptr;
            bool is_sub = false;
            ShownLabel(run_->provider, menu_, i, label, &code, &sub, &is_sub);
            std::int32_t before = 0;
            const std::int32_t w = LabelWidth(label, &before);
            if (w > width)
                width = w;
        }
        // Two more columns for the left and right frame; the labels are drawn from column 1.
        width += 2;
        std::int32_t sw = 80;
        std::int32_t sh = 25;
        ConGetSize(&sw, &sh);
        std::int32_t height = static_cast<std::int32_t>(count_) + 2;
        if (height > sh)
            height = sh < 3 ? 3 : sh;
        if (width > sw)
            width = sw;
        // A menu that would run off the screen is shifted back rather than cut. Ten items at row
        // 20 of a 25-row screen need 12 rows, so the top moves to row 13.
        if (x + width > sw)
            x = sw - width;
        if (y + height > sh)
            y = sh - height;
        if (x < 0)
            x = 0;
        if (y < 0)
            y = 0;
        // The position after clamping is kept, because Choose places submenus relative to it.
        x_ = x;
        y_ = y;
        Ref<TextWindow> window =
            TextWindow::Create(nullptr, this, x, y, width, height, kWindowTakesKeys | kWindowModal | kWindowTopmost);
        if (!window || window->IsClosed())
            return false;
        // Start on the first item that is not a separator.
        selected_ = 0;
        // Besides selecting row 0, this puts the cursor on it; a separator is refused, and the
        // step of 1 below then looks further down.
        Move(0, 0);
        if (IsSeparator(0))
            Move(0, 1);
        return true;
    }

    // Closes this level and those after it.
    void CloseFrom()
    {
        // Deepest level first. The local reference keeps the child alive until its own close is
        // done, whatever happens to `next_` meanwhile.
        if (next_) {
            Ref<MenuLevel> next = next_;
            next->CloseFrom();
            next_.Reset();
        }
        if (window_ && !window_->IsClosed()) {
            // Closed resets `window_`, so a separate reference holds the window for the length of
            // the Close call.
            Ref<TextWindow> window = window_;
            window->Close();
        }
    }

    // Starts from the top level, not from this one, so the parents close too. `run_->result` is
    // left as it is: still empty when the menu was cancelled.
    void CloseAll()
    {
        run_->ended = true;
        if (run_->top)
            run_->top->CloseFrom();
    }

    TextWindow* Window() const { return window_.Get(); }
    MenuLevel* NextLevel() const { return next_.Get(); }

    bool Created(TextWindow* window) override
    {
        window_ = Ref<TextWindow>::Share(window);
        AddRef();  // held for the window
        window->SetCursor(1, 1, kConCursorBlock);
        return true;
    }
    void Closed() override
    {
        // The order matters: the capture is released while the window is still referenced, and
        // Release comes last because it may destroy this level.
        if (window_)
            window_->ReleaseCapture();
        window_.Reset();
        Release();
    }
    void Activated() override
    {
        // Mouse counts on the capture: it has to see presses outside this window to pass them to
        // other levels or to close the menu.
        if (window_)
            window_->SetCapture();
    }
    void Deactivated() override {}
    void Resized(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void Timer(std::uint32_t) override {}

    void Key(const KeyStroke& stroke) override
    {
        if (stroke.state & kKeyReleased)
            return;
        // Closing can drop both the parent's reference and the window's. This one keeps the level
        // valid until the handler returns, as `previous_` is still read after CloseFrom.
        Ref<MenuLevel> self = Ref<MenuLevel>::Share(this);
        switch (stroke.virtual_key) {
        case kVkEnter:
        case kVkSpace:
            Choose(selected_, false);
            return;
        case kVkEscape:
            // In a submenu Escape goes back one level; in the top level it cancels the whole menu.
            // Left goes back the same way but does nothing in the top level.
            if (previous_) {
                CloseFrom();
                if (previous_)
                    previous_->next_.Reset();
            } else {
                CloseAll();
            }
            return;
        case kVkLeft:
            if (previous_) {
                CloseFrom();
                previous_->next_.Reset();
            }
            return;
        case kVkRight:
            // Right opens a submenu but never picks a plain item.
            Choose(selected_, true);
            return;
        case kVkUp:
            Move(selected_, -1);
            return;
        case kVkDown:
            Move(selected_, 1);
            return;
        default:
            break;
        }
        char c = static_cast<char>(StrokeByte(stroke));
        const std::uint32_t key = stroke.virtual_key;
        // A stroke that yields no byte can still match a hot letter through its key code, which
        // for these keys equals the ASCII letter or digit.
        if (!c && ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')))
            c = static_cast<char>(stroke.virtual_key);
        if (!c)
            return;
        const std::int64_t index = FindHot(c);
        if (index >= 0)
            Choose(static_cast<std::size_t>(index), false);
    }

    void Mouse(const PointerEvent& pointer) override
    {
        // Acts only at the moment a left or right button goes down; moves, releases and other
        // buttons are ignored.
        if (!(pointer.changed & pointer.down & (kMouseButtonLeft | kMouseButtonRight)) || !window_)
            return;
        Ref<MenuLevel> self = Ref<MenuLevel>::Share(this);
        std::int32_t ox = 0;
        std::int32_t oy = 0;
        window_->GetScreenOrigin(&ox, &oy);
        // The pointer is relative to this window, while the press may belong to another level, so
        // it is compared in screen cells.
        const std::int32_t sx = ox + pointer.column;
        const std::int32_t sy = oy + pointer.row;
        // The deepest level first: a submenu stands in front of the level
        // it opened from and may cover part of it.
        MenuLevel* chain[kMaxLevels];
        std::size_t depth = 0;
        for (MenuLevel* level = run_->top; level && depth < kMaxLevels; level = level->next_.Get())
            chain[depth++] = level;
        while (depth > 0) {
            MenuLevel* level = chain[--depth];
            TextWindow* w = level->window_.Get();
            if (!w)
                continue;
            std::int32_t lx = 0;
            std::int32_t ly = 0;
            std::int32_t lw = 0;
            std::int32_t lh = 0;
            w->GetRect(&lx, &ly, &lw, &lh);
            if (sx < lx || sy < ly || sx >= lx + lw || sy >= ly + lh)
                continue;
            const std::int32_t cx = sx - lx;
            const std::int32_t cy = sy - ly;
            // A press on the frame is swallowed: it picks nothing, and neither closes the menu nor
            // reaches a level behind.
            if (cx == 0 || cx == lw - 1 || cy == 0 || cy == lh - 1)
                return;
            // Row 0 is the frame, and a scrolled menu starts at `first_`: with `first_` 4, a press
            // in window row 3 means item 6.
            const std::size_t index = static_cast<std::size_t>(cy - 1) + level->first_;
            if (index < level->count_)
                level->Choose(index, false);
            return;
        }
        // The press hit no open level, which cancels the menu.
        CloseAll();
    }

    void Paint(Painter* painter, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override
    {
        if (!window_)
            return;
        const ToolkitColors& colors = GetToolkitColors();
        const std::int32_t w = window_->Width();
        const std::int32_t h = window_->Height();
        painter->Fill(0, 0, w, h, ' ', colors.face);
        if (colors.three_d) {
            painter->RaisedBlock(0, 0, w, h);
            if (colors.light)
                painter->Fill(0, 0, 1, h, kConMediumShade, 0x7F);
        } else {
            painter->Frame(0, 0, w, h, colors.face);
        }
        char label[kLabelSize];
        for (std::int32_t row = 1; row < h - 1; ++row) {
            const std::size_t index = first_ + static_cast<std::size_t>(row - 1);
            if (index >= count_)
                break;
            if (IsSeparator(index)) {
                painter->Fill(1, row, w - 2, 1, kConHorizontal, colors.face);
                continue;
            }
            bool is_sub = false;
            ShownLabel(run_->provider, menu_, index, label, nullptr, nullptr, &is_sub);
            char cells[kLabelSize];
            std::int32_t hot = -1;
            const std::int32_t inside = w - 2;
            FormatRow(label, inside, cells, &hot);
            const bool selected = index == selected_;
            const std::uint16_t attribute = selected ? colors.focus : colors.face;
            // `cells` has no terminating NUL, so the length is passed. The hot letter is then
            // drawn again in its own colour, except on the selected row, which keeps the focus
            // colour throughout.
            painter->Text(1, row, cells, inside, attribute);
            if (!selected && hot >= 0)
                painter->Text(1 + hot, row, cells + hot, 1, colors.hot_key);
        }
    }

    // Moves the selection from `index` by `step` (-1, 0, +1), skipping
    // separators, without wrapping.
    void Move(std::size_t index, int step)
    {
        // Any open submenu belongs to the old selection, so it is closed first, even when the
        // selection then stays where it is.
        if (next_) {
            Ref<MenuLevel> next = next_;
            next->CloseFrom();
            next_.Reset();
        }
        if (count_ == 0)
            return;
        std::int64_t i = static_cast<std::int64_t>(index);
        if (step == 0) {
            if (i >= static_cast<std::int64_t>(count_) || IsSeparator(static_cast<std::size_t>(i)))
                return;
        } else {
            // The index is signed so that a step up from item 0 gives -1 and ends the loop. The
            // range is tested before IsSeparator, which needs a valid index. With a separator at
            // 1, a step down from 0 lands on 2; if no item is left in that direction, nothing
            // changes.
            do {
                i += step;
            } while (i >= 0 && i < static_cast<std::int64_t>(count_) && IsSeparator(static_cast<std::size_t>(i)));
            if (i < 0 || i >= static_cast<std::int64_t>(count_))
                return;
        }
        const std::size_t old = selected_;
        selected_ = static_cast<std::size_t>(i);
        if (!window_)
            return;
        const std::size_t rows = window_->Height() > 2 ? static_cast<std::size_t>(window_->Height() - 2) : 1;
        const std::size_t old_first = first_;
        // Scrolls just far enough to show the selection: with 23 rows and `first_` 0, selecting
        // item 23 makes `first_` 1.
        if (selected_ < first_)
            first_ = selected_;
        else if (selected_ >= first_ + rows)
            first_ = selected_ - rows + 1;
        if (first_ != old_first) {
            window_->InvalidateAll();
        } else {
            // Without scrolling only the old and the new row are repainted; the added 1 skips the
            // top frame row.
            window_->Invalidate(1, static_cast<std::int32_t>(old - first_) + 1, window_->Width() - 2, 1);
            window_->Invalidate(1, static_cast<std::int32_t>(selected_ - first_) + 1, window_->Width() - 2, 1);
        }
        window_->SetCursor(1, static_cast<std::int32_t>(selected_ - first_) + 1, kConCursorBlock);
    }

    void Choose(std::size_t index, bool open_only)
    {
        Move(index, 0);
        // Move leaves the selection alone when it refuses an index, so a mismatch means there is
        // nothing to choose.
        if (selected_ != index)
            return;
        char label[kLabelSize];
        MenuChoice code;
        const MenuItem* sub = nullptr;
        bool is_sub = false;
        ShownLabel(run_->provider, menu_, index, label, &code, &sub, &is_sub);
        if (is_sub) {
            std::int32_t before = 0;
            (void)LabelWidth(label, &before);
            Ref<MenuLevel> level = Ref<MenuLevel>::Adopt(new (std::nothrow) MenuLevel(run_, sub, this));
            if (!level)
                return;
            // Linked before it opens, so that CloseFrom and Mouse can already reach it through the
            // chain; a failed open unlinks it again.
            next_ = level;
            // Opens to the right of the label text, with its first item level with the parent
            // item. For a parent at (10, 5) and item 2 labelled "&Format\t>", `before` is 6 and
            // the submenu goes to (18, 7); both items are then in row 8, unless Open has to shift
            // it.
            if (!level->Open(x_ + before + 2, y_ + static_cast<std::int32_t>(index - first_)))
                next_.Reset();
            return;
        }
        if (open_only)
            return;
        // Only a closing choice gives the run its result.
        run_->result = code;
        CloseAll();
    }

private:
    // A separator is an item with an empty label. A submenu item is never one, since ShownLabel
    // adds the arrow even to an empty label.
    bool IsSeparator(std::size_t index)
    {
        char label[kLabelSize];
        bool is_sub = false;
        ShownLabel(run_->provider, menu_, index, label, nullptr, nullptr, &is_sub);
        return label[0] == '\0';
    }

    // Returns the first item whose hot letter matches, ignoring case, or -1; later items with the
    // same letter are reached only by moving to them.
    std::int64_t FindHot(char c)
    {
        char label[kLabelSize];
        for (std::size_t i = 0; i < count_; ++i) {
            bool is_sub = false;
            ShownLabel(run_->provider, menu_, i, label, nullptr, nullptr, &is_sub);
            if (label[0] && HotOf(label) == Upper(c))
                return static_cast<std::int64_t>(i);
        }
        return -1;
    }

    // The label in `width` cells: '&' removed, the text after the tab at the
    // right edge.
    static void FormatRow(const char* label, std::int32_t width, char* cells, std::int32_t* hot)
    {
        for (std::int32_t i = 0; i < width; ++i)
            cells[i] = ' ';
        *hot = -1;
        const char* tab = std::strchr(label, '\t');
        std::int32_t at = 0;
        for (const char* p = label; *p && p != tab && at < width; ++p) {
            if (*p == '&') {
                if (p[1] != '&') {
                    // Only the first marked letter counts, and `hot` is its cell, not its place in
                    // the label. A '&' at the very end is dropped without marking anything.
                    if (*hot < 0 && p[1])
                        *hot = at;
                    continue;
                }
                ++p;
            }
            cells[at++] = *p;
        }
        if (tab) {
            const char* right = tab + 1;
            std::int32_t length = static_cast<std::int32_t>(std::strlen(right));
            std::int32_t start = width - length;
            // At least one blank stays between the two parts; when space is short, the right part
            // loses its end.
            if (start < at + 1)
                start = at + 1;
            for (std::int32_t i = 0; i < length && start + i < width; ++i)
                cells[start + i] = right[i];
        }
    }

    MenuRun* run_;
    const MenuItem* menu_;
    // Not counted: the parent already owns this level through `next_`, and a counted pointer back
    // would keep both alive.
    MenuLevel* previous_;  // the level this one opened from; none for the top
    std::size_t count_ = 0;
    std::size_t selected_ = 0;
    std::size_t first_ = 0;  // first item row shown (a menu taller than the screen)
    Ref<MenuLevel> next_;  // the open submenu
    // Set in Created and empty again after Closed, hence the tests before each use.
    Ref<TextWindow> window_;
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
};

}  // namespace

MenuChoice PopupMenu(ConsoleMenuProvider* provider, const MenuItem* menu, char hot_key, std::int32_t x,
                     std::int32_t y)
{
    if (!provider || !menu)
        return {};
    std::int64_t hot_index = -1;
    if (hot_key) {
        char label[kLabelSize];
        const std::size_t count = provider->ItemCount(menu);
        for (std::size_t i = 0; i < count && hot_index < 0; ++i) {
            bool is_sub = false;
            ShownLabel(provider, menu, i, label, nullptr, nullptr, &is_sub);
            if (label[0] && HotOf(label) == Upper(hot_key))
                hot_index = static_cast<std::int64_t>(i);
        }
        // A hot key that matches no item ends the call before any window is opened.
        if (hot_index < 0)
            return {};
    }
    // Remembered before the menu takes the focus, so that it can be activated again afterwards.
    Ref<TextWindow> focus = GetFocusWindow();
    MenuRun run{provider, MenuChoice{}, nullptr, false};
    Ref<MenuLevel> top = Ref<MenuLevel>::Adopt(new (std::nothrow) MenuLevel(&run, menu, nullptr));
    if (top) {
        run.top = top.Get();
        if (top->Open(x, y)) {
            Ref<TextWindow> window = Ref<TextWindow>::Share(top->Window());
            // Acts as if the item had been picked by hand: a submenu opens on top of this level,
            // while a plain item sets the result and closes everything, so RunWindow is skipped
            // below.
            if (hot_index >= 0)
                top->Choose(static_cast<std::size_t>(hot_index), false);
            if (window && !window->IsClosed())
                RunWindow(window.Get());
        }
        // Closes what is still open, before `run` goes out of scope; on levels already closed it
        // does nothing.
        top->CloseFrom();
    }
    if (focus && !focus->IsClosed())
        focus->Activate();
    return run.result;
}

}  // namespace tsl
