// The encoder against libvterm: what a real terminal emulator shows after
// the bytes must be the grid, glyph for glyph and colour for colour.
#include "console/screen_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "text/unicode.h"
#include "tests/console/vterm_screen.h"

namespace tsl {
namespace {

// Encodes grids of character cells into terminal bytes, feeds those bytes to an emulated terminal
// and compares the result with the grid. A Fixture holds both ends: Set changes a cell and marks
// it dirty, Encode sends the marked cells, and ExpectShown compares glyphs and colours. The
// encoder remembers what it sent, so the bytes of one call must reach the screen before those of
// the next. Some tests write the grid directly or call the encoder themselves, to control what is
// marked or to look at the bytes first.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Grid, encoder and emulated terminal share one size. Cells lie row by row, so (x, y) is at y *
// width + x.
struct Fixture {
    Fixture(int w, int h, ScreenEncoder::Options options) : width(w), height(h), screen(w, h)
    {
        grid.resize(static_cast<std::size_t>(w) * h);
        dirty = DirtyRegion::Create();
        encoder.SetOptions(options);
        encoder.Resize(w, h);
    }
    // Returns the byte count so that tests can judge how much was sent. The default column of -1
    // leaves the cursor hidden.
    std::size_t Encode(int cx = -1, int cy = -1, int shape = 0)
    {
        GrowBuffer out;
        // EXPECT rather than ASSERT, since ASSERT returns without a value and would not compile in
        // a function that returns a size.
        EXPECT_TRUE(encoder.Encode(grid.data(), dirty.Get(), cx, cy, shape, &out));
        screen.Feed(out.Data(), out.Size());
        return out.Size();
    }
    // Right and bottom edges are exclusive: cell (5, 5) is marked as the rectangle 5, 5, 6, 6.
    void Set(int x, int y, std::uint8_t c, std::uint16_t a)
    {
        grid[static_cast<std::size_t>(y) * width + x] = ByteCell(c, a);
        dirty->AddRect(x, y, x + 1, y + 1);
    }
    // Every cell of the screen against the grid.
    void ExpectShown(bool utf8, bool colours16)
    {
        // An ASSERT in here leaves only this method, so one call reports just the first cell that
        // differs and the calling test goes on.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const ConsoleCell& cell = grid[static_cast<std::size_t>(y) * width + x];
                std::string glyph = utf8 ? std::string(kCp437Utf8[cell.character].bytes, kCp437Utf8[cell.character].size)
                                         : std::string(1, kCp437Ascii[cell.character]);
                ASSERT_EQ(screen.CellText(x, y), glyph) << x << "," << y << " byte " << int(cell.character);
                int fg, bg;
                bool bold;
                screen.CellColours(x, y, &fg, &bg, &bold);
                // Cell attributes keep blue in the lowest bit and red in the third, the reverse of
                // ANSI, so kAnsi swaps them. Attribute 0x1E has foreground 6, which becomes 3,
                // plus 8 for the bright bit: 11. Its background 1 becomes 4.
                const int want_fg = kAnsi[cell.attribute & 7] + (colours16 && (cell.attribute & 8) ? 8 : 0);
                const int want_bg = kAnsi[(cell.attribute >> 4) & 7] + (colours16 && (cell.attribute & 0x80) ? 8 : 0);
                ASSERT_EQ(fg, want_fg) << x << "," << y;
                ASSERT_EQ(bg, want_bg) << x << "," << y;
                // With only eight colours a bright foreground is expected as bold instead; a
                // bright background has no substitute and shows as the plain colour.
                ASSERT_EQ(bold, !colours16 && (cell.attribute & 8) != 0) << x << "," << y;
            }
        }
    }
    int width, height;
    std::vector<ConsoleCell> grid;
    Ref<DirtyRegion> dirty;
    ScreenEncoder encoder;
    test::VtermScreen screen;
};

TEST(ScreenEncoder, TerminalShowsTheGridThroughUpdates)
{
    struct Mode {
        bool utf8, colours16, synchronized;
    } modes[] = {{true, true, false}, {true, true, true}, {false, true, false}, {true, false, false}};
    for (const Mode& mode : modes) {
        // Each mode starts with a new encoder and terminal but the same random seed.
        Fixture f(37, 11, ScreenEncoder::Options{mode.utf8, mode.colours16, mode.synchronized});
        std::mt19937 random(5);
        // Every byte value, control bytes included, in every colour.
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                f.Set(x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint16_t>(random() & 0xFF));
        f.Encode();
        f.ExpectShown(mode.utf8, mode.colours16);
        // The rounds go on with the same fixture, so a wrong idea of the terminal's state in one
        // round shows up in a later one.
        for (int round = 0; round < 20; ++round) {
            // The rectangle is never empty and is clipped to the grid: with l = 30, r lies between
            // 31 and 37. About a third of its cells stay as they were, which leaves gaps between
            // the changed ones.
            const int l = static_cast<int>(random() % f.width), t = static_cast<int>(random() % f.height);
            const int r = std::min(f.width, l + 1 + static_cast<int>(random() % 20));
            const int b = std::min(f.height, t + 1 + static_cast<int>(random() % 5));
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x)
                    if (random() % 3)
                        f.Set(x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint16_t>(random() & 0xFF));
            // The cursor is left at a random cell, so the next update cannot count on where the
            // last one stopped writing.
            f.Encode(static_cast<int>(random() % f.width), static_cast<int>(random() % f.height), 1);
            f.ExpectShown(mode.utf8, mode.colours16);
        }
        // No cell byte acted on the terminal.
        EXPECT_EQ(f.screen.bells, 0);
        EXPECT_EQ(f.screen.title, "");
        EXPECT_FALSE(f.screen.alt_screen);
    }
}

TEST(ScreenEncoder, SendsOnlyWhatChanged)
{
    Fixture f(80, 25, ScreenEncoder::Options{});
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            f.Set(x, y, static_cast<std::uint8_t>('a' + (x + y) % 26), static_cast<std::uint16_t>(0x17 + (x / 10)));
    const std::size_t full = f.Encode(5, 5, 1);
    // Unchanged cells marked dirty, and no change at all: nothing is sent.
    f.dirty->AddRect(0, 0, 80, 25);
    // The first call meets a full region of equal cells, the second an empty region. The cursor
    // arguments repeat those of the full paint, because moving the cursor would need bytes.
    EXPECT_EQ(f.Encode(5, 5, 1), 0u);
    EXPECT_EQ(f.Encode(5, 5, 1), 0u);
    // One typed character: the cell, perhaps a colour, the cursor back.
    f.Set(5, 5, 'Z', 0x17);
    // The cell already had attribute 0x17, as column 5 lies in the first band of ten, so only its
    // letter changes, from 'k' to 'Z'. The cursor moves on by one, as it does after typing.
    const std::size_t typed = f.Encode(6, 5, 1);
    EXPECT_GT(typed, 0u);
    // The limit is relative to the full paint, so it does not depend on the exact sequences used.
    EXPECT_LT(typed * 12, full);
    f.ExpectShown(true, true);
    int col, row;
    f.screen.CursorPosition(&col, &row);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 5);
    // After Invalidate everything goes again.
    f.encoder.Invalidate();
    // No rectangle is marked here: Invalidate alone must make the whole grid go out.
    EXPECT_GT(f.Encode(6, 5, 1), full / 2);
}

TEST(ScreenEncoder, CursorShapesAndHiding)
{
    Fixture f(10, 4, ScreenEncoder::Options{});
    f.Encode(2, 1, kConCursorBlock);
    EXPECT_TRUE(f.screen.cursor_visible);
    EXPECT_EQ(f.screen.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
    f.Encode(3, 1, kConCursorUnderline);
    EXPECT_EQ(f.screen.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
    int col, row;
    f.screen.CursorPosition(&col, &row);
    EXPECT_EQ(col, 3);
    // A column of -1 hides the cursor even though the shape is a visible one.
    f.Encode(-1, 1, kConCursorUnderline);
    EXPECT_FALSE(f.screen.cursor_visible);
    // The grid has columns 0 to 9, so 10 is the first one outside.
    f.Encode(10, 0, kConCursorUnderline);  // off the screen
    EXPECT_FALSE(f.screen.cursor_visible);
    f.Encode(0, 0, kConCursorHidden);
    EXPECT_FALSE(f.screen.cursor_visible);
    f.Encode(0, 0, kConCursorUnderline);
    EXPECT_TRUE(f.screen.cursor_visible);
}

TEST(ScreenEncoder, OverflowedRegionRepaintsEverything)
{
    Fixture f(12, 3, ScreenEncoder::Options{});
    f.Encode();
    for (int x = 0; x < 12; ++x)
        f.grid[x] = ByteCell('q', 0x1E);
    // With no nodes allowed, the next AddRect overflows the region. The limit is static, so it is
    // put back at once to keep other regions out of it.
    DirtyRegion::SetNodeLimitForTesting(0);
    f.dirty->AddRect(0, 0, 1, 1);
    DirtyRegion::SetNodeLimitForTesting(-1);
    ASSERT_TRUE(f.dirty->IsOverflowed());
    f.Encode();
    // The loop wrote the twelve cells without marking them, and the rectangle names only the
    // first. The row can match only if overflow is taken to mean the whole grid.
    f.ExpectShown(true, true);
    EXPECT_TRUE(f.dirty->IsEmpty());
}

// Starts from a blank byte cell so that the other members have values. strncpy fills the rest of
// the text with zeros, but adds no final zero when the text takes up the whole field.
ConsoleCell TextCell(std::uint8_t kind, const char* text, std::uint16_t attribute = 0x07)
{
    ConsoleCell cell = ByteCell(' ', attribute);
    cell.kind = kind;
    std::strncpy(cell.text, text, sizeof cell.text);
    return cell;
}

// Text cells: each character where the grid has it, wide ones over two
// columns, and the cursor's bookkeeping right after them.
TEST(ScreenEncoder, TextCellsShowTheirCharacters)
{
    struct Row {
        const char* name;
        std::vector<ConsoleCell> cells;
        std::vector<std::string> shown;  // columns 0.. as the terminal shows them
        bool utf8 = true;
    };
    const ConsoleCell a = ByteCell('a', 0x07), b = ByteCell('b', 0x07), x = ByteCell('x', 0x07);
    const ConsoleCell zhong = TextCell(kConCellWide, "\xE4\xB8\xAD");
    // A wide character takes two cells: the first holds the text and the second is this marker
    // without any.
    const ConsoleCell rest = TextCell(kConCellWideRest, "");
    const std::vector<Row> rows = {
        {"a wide character between bytes", {a, zhong, rest, b}, {"a", "\xE4\xB8\xAD", " ", "b"}},
        {"an emoji, then a byte placed explicitly", {TextCell(kConCellWide, "\xF0\x9F\x98\x80"), rest, x},
         {"\xF0\x9F\x98\x80", " ", "x"}},
        {"a letter with its mark", {TextCell(kConCellText, "e\xCC\x81"), x}, {"e\xCC\x81", "x"}},
        {"an unsafe code point becomes a substitute", {TextCell(kConCellText, "\xE2\x80\xAE"), x},
         {"\xEF\xBF\xBD", "x"}},
        {"a C1 control too", {TextCell(kConCellText, "\xC2\x85"), x}, {"\xEF\xBF\xBD", "x"}},
        {"a second half alone is a blank", {a, rest, b}, {"a", " ", "b"}},
        {"text on a terminal without UTF-8", {TextCell(kConCellText, "\xC3\xA9"), zhong, rest, x},
         {"?", "?", "?", "x"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two blank columns follow the row's cells, so the later update of the last column does
        // not touch them.
        const int width = static_cast<int>(row.cells.size()) + 2;
        Fixture f(width, 1, ScreenEncoder::Options{row.utf8, true, false});
        for (int i = 0; i < width; ++i)
            f.Set(i, 0, ' ', 0x07);
        // These writes mark nothing themselves; the blanks set above have already marked every
        // column, and nothing has been encoded since.
        for (std::size_t i = 0; i < row.cells.size(); ++i)
            f.grid[i] = row.cells[i];
        f.Encode(0, 0, 1);
        // Only the second half of a real pair is skipped. A second half without its wide character
        // is still compared, and must show as a blank.
        for (std::size_t i = 0; i < row.shown.size(); ++i) {
            // libvterm keeps a wide character in its first cell.
            if (row.shown[i] == " " && i > 0 && row.cells[i].kind == kConCellWideRest &&
                row.cells[i - 1].kind == kConCellWide && row.utf8)
                continue;
            EXPECT_EQ(f.screen.CellText(static_cast<int>(i), 0), row.shown[i]) << "column " << i;
        }
        // An update of the cell after them lands in its own column.
        f.Set(width - 1, 0, 'z', 0x07);
        f.Encode(0, 0, 1);
        EXPECT_EQ(f.screen.CellText(width - 1, 0), "z");
        int column, line;
        f.screen.CursorPosition(&column, &line);
        // Writing the last column moved the terminal's cursor, so it has to be brought back.
        EXPECT_EQ(column, 0);
    }
}

// Random bytes put into text cells never reach the terminal as controls:
// what it shows has no C1 control, no bidi control and no stray escape.
TEST(ScreenEncoder, RandomTextCellsSendNothingUnsafe)
{
    std::mt19937 random(17);
    Fixture f(20, 4, ScreenEncoder::Options{true, true, false});
    for (int round = 0; round < 200; ++round) {
        // An index into 20 columns by 4 rows: 47 is column 7 of row 2.
        const int at = static_cast<int>(random() % 80);
        ConsoleCell cell = ByteCell(' ', 0x07);
        // The kind is drawn without regard to the text or to the neighbouring cells, so cells that
        // do not fit together occur.
        cell.kind = static_cast<std::uint8_t>(1 + random() % 3);
        // Extra zeros, at least one byte in four on average, make short and empty texts common.
        for (char& c : cell.text)
            c = static_cast<char>(random() % 4 == 0 ? 0 : random());
        f.grid[static_cast<std::size_t>(at)] = cell;
        f.dirty->AddRect(at % 20, at / 20, at % 20 + 1, at / 20 + 1);
        // Calls the encoder directly, not through the fixture, because the bytes are inspected
        // before the terminal gets them.
        GrowBuffer out;
        ASSERT_TRUE(f.encoder.Encode(f.grid.data(), f.dirty.Get(), 0, 0, 1, &out));
        const std::string bytes(out.Chars(), out.Size());
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.data()) + i;
            std::uint32_t code = 0;
            // A length of 0 means the bytes do not decode. The test must stop there, since the
            // step at the loop's end subtracts 1 from it.
            const std::uint32_t n = unicode::Decode(p, bytes.size() - i, &code);
            ASSERT_NE(n, 0u) << "invalid UTF-8 sent at " << i;
            // The check is on decoded characters, not on bytes: the emoji F0 9F 98 80 contains
            // bytes in this range and is allowed.
            EXPECT_FALSE(code >= 0x80 && code < 0xA0) << std::hex << code;
            EXPECT_FALSE((code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069)) << std::hex << code;
            if (code == 0x1B) {
                // Only the encoder's own sequences: CSI.
                EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '[') << i;
            }
            // The loop's own increment adds the last byte: a character of three bytes moves i by 2
            // here and by 1 there.
            i += n - 1;
        }
        f.screen.Feed(out.Data(), out.Size());
    }
}

}  // namespace
}  // namespace tsl
