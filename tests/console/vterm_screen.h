// Test helper: a libvterm screen that terminal output is fed into, read back
// as rows of UTF-8 text and cell colours, with the title it was given.
#pragma once

#include <vterm.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tsl::test {

// Runs libvterm as an in-memory terminal, so a test can check what a program's output would show.
// Feed passes bytes to libvterm, which updates its cell grid and calls OnProp, OnBell and
// OnOutput; these find the object through the user pointer and store the results in its public
// fields. The text, colour and cursor readers query libvterm afresh instead, so they reflect the
// latest Feed or Resize. Sizes and positions are given column first here but row first in
// libvterm, so each call across that border swaps them.
class VtermScreen {
public:
    VtermScreen(int cols, int rows)
    {
        vt_ = vterm_new(rows, cols);
        vterm_set_utf8(vt_, 1);
        screen_ = vterm_obtain_screen(vt_);
        // The table is static because libvterm keeps the pointer to it rather than a copy.
        static const VTermScreenCallbacks callbacks = {
            nullptr, nullptr, nullptr, &VtermScreen::OnProp, &VtermScreen::OnBell, nullptr, nullptr, nullptr,
        };
        vterm_screen_set_callbacks(screen_, &callbacks, this);
        // Without this libvterm refuses a switch to the alternate screen, and alt_screen would
        // stay false.
        vterm_screen_enable_altscreen(screen_, 1);
        // The reset comes after the callbacks are set, so the cursor properties it reports already
        // reach OnProp and replace the field defaults.
        vterm_screen_reset(screen_, 1);
        vterm_output_set_callback(vt_, &VtermScreen::OnOutput, this);
    }
    ~VtermScreen() { vterm_free(vt_); }
    // A copy would free vt_ twice, and libvterm would go on calling back into the object it was
    // given.
    VtermScreen(const VtermScreen&) = delete;
    VtermScreen& operator=(const VtermScreen&) = delete;

    void Feed(const void* bytes, std::size_t size)
    {
        vterm_input_write(vt_, static_cast<const char*>(bytes), size);
    }
    void Resize(int cols, int rows) { vterm_set_size(vt_, rows, cols); }

    // One cell's text as UTF-8 (a space for an empty cell, nothing for the
    // second column of a wide character).
    std::string CellText(int col, int row) const
    {
        VTermScreenCell cell;
        VTermPos pos{row, col};
        if (!vterm_screen_get_cell(screen_, pos, &cell) || cell.chars[0] == 0)
            return " ";
        // The second column of a wide character belongs to the first.
        if (cell.chars[0] == static_cast<std::uint32_t>(-1))
            return "";
        std::string out;
        // A cell holds a base character and its combining marks; a zero ends the list unless the
        // array is full.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; ++i)
            AppendUtf8(cell.chars[i], &out);
        return out;
    }
    std::string Row(int row) const
    {
        int rows, cols;
        vterm_get_size(vt_, &rows, &cols);
        std::string text;
        // Empty cells add spaces, so the row keeps its trailing blanks. Wide or non-ASCII
        // characters make byte offsets differ from columns.
        for (int c = 0; c < cols; ++c)
            text += CellText(c, row);
        return text;
    }
    // Colour indexes (0-15) of a cell, -1 for the default.
    void CellColours(int col, int row, int* fg, int* bg, bool* bold) const
    {
        VTermScreenCell cell;
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        *fg = VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? cell.fg.indexed.idx : -1;
        *bg = VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? cell.bg.indexed.idx : -1;
        *bold = cell.attrs.bold;
    }
    void CursorPosition(int* col, int* row) const
    {
        VTermPos pos;
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
        *col = pos.col;
        *row = pos.row;
    }

    std::string title;
    int bells = 0;
    bool alt_screen = false;
    bool cursor_visible = true;
    int cursor_shape = 0;
    // Bytes libvterm answers with (replies to queries), for the pty helper.
    std::string replies;

    // Picks the shortest UTF-8 form by range. U+20AC takes the three-byte branch: 0xE0|2, 0x80|2
    // and 0x80|0x2C give E2 82 AC.
    static void AppendUtf8(std::uint32_t c, std::string* out)
    {
        if (c < 0x80) {
            *out += static_cast<char>(c);
        } else if (c < 0x800) {
            *out += static_cast<char>(0xC0 | (c >> 6));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *out += static_cast<char>(0xE0 | (c >> 12));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (c >> 18));
            *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }

private:
    static int OnProp(VTermProp prop, VTermValue* value, void* user)
    {
        VtermScreen* self = static_cast<VtermScreen*>(user);
        if (prop == VTERM_PROP_TITLE && value->string)
            self->title = value->string;
        else if (prop == VTERM_PROP_ALTSCREEN)
            self->alt_screen = value->boolean;
        else if (prop == VTERM_PROP_CURSORVISIBLE)
            self->cursor_visible = value->boolean;
        else if (prop == VTERM_PROP_CURSORSHAPE)
            self->cursor_shape = value->number;
        return 1;
    }
    static int OnBell(void* user)
    {
        ++static_cast<VtermScreen*>(user)->bells;
        return 1;
    }
    static void OnOutput(const char* bytes, std::size_t size, void* user)
    {
        // Replies pile up across Feed calls; the explicit size keeps any zero bytes.
        static_cast<VtermScreen*>(user)->replies.append(bytes, size);
    }

    VTerm* vt_;
    // Owned by vt_ and released with it, so it has no free of its own.
    VTermScreen* screen_;
};

}  // namespace tsl::test
