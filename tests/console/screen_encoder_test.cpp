// The encoder against libvterm: what a real terminal emulator shows after
// the bytes must be the grid, glyph for glyph and colour for colour.
#include "console/screen_encoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/console/vterm_screen.h"

namespace tsl {
namespace {

constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Fixture {
    Fixture(int w, int h, ScreenEncoder::Options options) : width(w), height(h), screen(w, h)
    {
        grid.resize(static_cast<std::size_t>(w) * h);
        dirty = DirtyRegion::Create();
        encoder.SetOptions(options);
        encoder.Resize(w, h);
    }
    std::size_t Encode(int cx = -1, int cy = -1, int shape = 0)
    {
        GrowBuffer out;
        EXPECT_TRUE(encoder.Encode(grid.data(), dirty.Get(), cx, cy, shape, &out));
        screen.Feed(out.Data(), out.Size());
        return out.Size();
    }
    void Set(int x, int y, std::uint8_t c, std::uint16_t a)
    {
        grid[static_cast<std::size_t>(y) * width + x] = ConsoleCell{c, a};
        dirty->AddRect(x, y, x + 1, y + 1);
    }
    // Every cell of the screen against the grid.
    void ExpectShown(bool utf8, bool colours16)
    {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const ConsoleCell& cell = grid[static_cast<std::size_t>(y) * width + x];
                std::string glyph = utf8 ? std::string(kCp437Utf8[cell.character].bytes, kCp437Utf8[cell.character].size)
                                         : std::string(1, kCp437Ascii[cell.character]);
                ASSERT_EQ(screen.CellText(x, y), glyph) << x << "," << y << " byte " << int(cell.character);
                int fg, bg;
                bool bold;
                screen.CellColours(x, y, &fg, &bg, &bold);
                const int want_fg = kAnsi[cell.attribute & 7] + (colours16 && (cell.attribute & 8) ? 8 : 0);
                const int want_bg = kAnsi[(cell.attribute >> 4) & 7] + (colours16 && (cell.attribute & 0x80) ? 8 : 0);
                ASSERT_EQ(fg, want_fg) << x << "," << y;
                ASSERT_EQ(bg, want_bg) << x << "," << y;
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
        Fixture f(37, 11, ScreenEncoder::Options{mode.utf8, mode.colours16, mode.synchronized});
        std::mt19937 random(5);
        // Every byte value, control bytes included, in every colour.
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                f.Set(x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint16_t>(random() & 0xFF));
        f.Encode();
        f.ExpectShown(mode.utf8, mode.colours16);
        for (int round = 0; round < 20; ++round) {
            const int l = static_cast<int>(random() % f.width), t = static_cast<int>(random() % f.height);
            const int r = std::min(f.width, l + 1 + static_cast<int>(random() % 20));
            const int b = std::min(f.height, t + 1 + static_cast<int>(random() % 5));
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x)
                    if (random() % 3)
                        f.Set(x, y, static_cast<std::uint8_t>(random()), static_cast<std::uint16_t>(random() & 0xFF));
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
    EXPECT_EQ(f.Encode(5, 5, 1), 0u);
    EXPECT_EQ(f.Encode(5, 5, 1), 0u);
    // One typed character: the cell, perhaps a colour, the cursor back.
    f.Set(5, 5, 'Z', 0x17);
    const std::size_t typed = f.Encode(6, 5, 1);
    EXPECT_GT(typed, 0u);
    EXPECT_LT(typed * 12, full);
    f.ExpectShown(true, true);
    int col, row;
    f.screen.CursorPosition(&col, &row);
    EXPECT_EQ(col, 6);
    EXPECT_EQ(row, 5);
    // After Invalidate everything goes again.
    f.encoder.Invalidate();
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
    f.Encode(-1, 1, kConCursorUnderline);
    EXPECT_FALSE(f.screen.cursor_visible);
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
        f.grid[x] = ConsoleCell{'q', 0x1E};
    DirtyRegion::SetNodeLimitForTesting(0);
    f.dirty->AddRect(0, 0, 1, 1);
    DirtyRegion::SetNodeLimitForTesting(-1);
    ASSERT_TRUE(f.dirty->IsOverflowed());
    f.Encode();
    f.ExpectShown(true, true);
    EXPECT_TRUE(f.dirty->IsEmpty());
}

}  // namespace
}  // namespace tsl
