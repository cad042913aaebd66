// The driver's grid, drawing and queue rules, on a headless driver.
#include "console/console_driver.h"


#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <thread>

namespace tsl {
namespace {

// Checks the console driver through its public calls, on a 20 by 6 grid with no real terminal. One
// group of tests writes with ConFill, ConText, ConCells or ConFrame and reads the grid back cell
// by cell. The other posts events with ConPostEvent and takes them out with ConWaitEvent, looking
// at order, merging, resizing and copied data. The driver's state is global, so the fixture opens
// it before each test and shuts it down afterwards, and no cells or events carry over.
class DriverTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ConOpenHeadless({}, 20, 6)); }
    void TearDown() override { ConShutdown(); }

    // Reads the stored character bytes and ignores kind and attribute. Line-drawing bytes above
    // 0x7F pass through the cast to char, so they compare equal to escapes such as "\xDA" in the
    // expected strings.
    static std::string Row(int y, int from = 0, int count = 20)
    {
        std::string s;
        for (int x = from; x < from + count; ++x)
            s += static_cast<char>(ConGetCell(x, y).character);
        return s;
    }
};

ConsoleEvent Key(std::uint8_t vk)
{
    ConsoleEvent e;
    e.kind = kConEventKey;
    e.key.virtual_key = vk;
    return e;
}

ConsoleEvent Move(std::int16_t column, std::int16_t row)
{
    ConsoleEvent e;
    e.kind = kConEventMouse;
    e.mouse.state = kMouseMoved;
    e.mouse.column = column;
    e.mouse.row = row;
    return e;
}

TEST_F(DriverTest, FillCodesBecomeStoredBytes)
{
    struct Case {
        int code;
        std::uint8_t stored;
    } cases[] = {
        {0, ' '}, {9, 127}, {31, 127}, {127, 127}, {'A', 'A'}, {0x1B1, 0xB1},
        {kConBottomRight, 0xD9}, {kConFullBlock, 0xDB}, {kConArrowRight, 0x1A}, {kConDoubleTopLeft, 0xC9},
    };
    for (const Case& c : cases) {
        // Two cells are filled and the second is checked, so the converted code must reach the
        // whole run. Code 0 is stored as a space, 9 and 31 as 127, and 0x1B1 keeps its low byte
        // 0xB1.
        ConFill(0, 0, 2, 1, c.code, 0x1E);
        EXPECT_EQ(ConGetCell(1, 0).character, c.stored) << c.code;
        EXPECT_EQ(ConGetCell(1, 0).attribute, 0x1E);
    }
    // The fixture's driver is closed first so that it can be opened again with other options;
    // TearDown then closes this second one.
    ConShutdown();
    // Without graphics characters the ASCII substitutes are stored.
    ConsoleOptions plain_options;
    plain_options.graphics = false;
    ASSERT_TRUE(ConOpenHeadless(plain_options, 20, 6));
    struct Plain {
        int code;
        std::uint8_t stored;
    } plain[] = {{kConBottomRight, '+'}, {kConFullBlock, '#'}, {kConDoubleTopRight, '\\'}, {kConVertical, '|'},
                 {'A', 'A'}};
    for (const Plain& c : plain) {
        ConFill(0, 0, 1, 1, c.code, 7);
        EXPECT_EQ(ConGetCell(0, 0).character, c.stored) << c.code;
    }
}

// The grid never holds half a wide character: cells cut by the screen's
// edge, and a pair that another write cuts in two, become blanks.
TEST_F(DriverTest, WideCellsStayWholeOrGo)
{
    ConsoleCell pair[2];
    pair[0].kind = kConCellWide;
    // Three UTF-8 bytes forming one character that takes two columns; strncpy fills the rest of
    // the field with zeros.
    std::strncpy(pair[0].text, "\xE4\xB8\xAD", sizeof pair[0].text);
    pair[1].kind = kConCellWideRest;
    // Inside this test the name hides the fixture's Row function, so cells are read with
    // ConGetCell directly.
    struct Row {
        const char* name;
        std::int32_t at;  // where the pair is written
        std::int32_t over;  // then a byte written there, -1 for none
        std::uint8_t kinds[4];  // the kinds of cells 0-3 (or 16-19 for the right edge) after
    };
    const Row rows[] = {
        {"a pair stays whole", 1, -1, {kConCellByte, kConCellWide, kConCellWideRest, kConCellByte}},
        {"a byte over the second half blanks the first", 1, 2,
         {kConCellByte, kConCellByte, kConCellByte, kConCellByte}},
        {"a byte over the first half blanks the second", 1, 1,
         {kConCellByte, kConCellByte, kConCellByte, kConCellByte}},
        {"a pair cut by the left edge", -1, -1, {kConCellByte, kConCellByte, kConCellByte, kConCellByte}},
        {"a pair cut by the right edge", 19, -1, {kConCellByte, kConCellByte, kConCellByte, kConCellByte}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Blanks the whole line so that no half or byte from the previous case affects this one.
        ConFill(0, 0, 20, 1, ' ', 0x07);
        ConCells(row.at, 0, pair, 2);
        if (row.over >= 0)
            ConFill(row.over, 0, 1, 1, '#', 0x70);
        // A pair at 19 would need column 20, which does not exist, so cells 16 to 19 are checked.
        // A pair at -1 has only its second half on screen, at column 0, and that must become a
        // blank too.
        const std::int32_t base = row.at >= 16 ? 16 : 0;
        for (std::int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(ConGetCell(base + i, 0).kind, row.kinds[i]) << base + i;
        // Blanking the orphaned half must not touch the byte that was just written.
        if (row.over >= 0) {
            EXPECT_EQ(ConGetCell(row.over, 0).character, '#');
        }
    }
}

TEST_F(DriverTest, FillAndTextClipToTheScreen)
{
    // Covers columns -2 to 2 and rows -1 to 1, of which columns 0 to 2 on rows 0 and 1 are
    // visible.
    ConFill(-2, -1, 5, 3, 'x', 7);
    EXPECT_EQ(Row(0, 0, 4), "xxx ");
    EXPECT_EQ(Row(1, 0, 4), "xxx ");
    EXPECT_EQ(Row(2, 0, 4), "    ");
    ConFill(18, 5, 100, 100, 'y', 7);
    EXPECT_EQ(Row(5, 16, 4), "  yy");
    ConFill(0x7FFFFFF0, 0, 0x7FFFFFFF, 1, 'z', 7);  // no overflow in the clipping
    // Start plus width is exactly 0, so the run ends just before column 0 and row 3 stays blank.
    ConFill(-0x7FFFFFFF, 3, 0x7FFFFFFF, 1, 'w', 7);
    EXPECT_EQ(Row(3, 0, 3), "   ");

    // The first three characters fall on columns -3 to -1; the text is cut there, not shifted, so
    // "de" lands on columns 0 and 1.
    ConText(-3, 4, "abcde", 5, 7);
    EXPECT_EQ(Row(4, 0, 3), "de ");
    ConText(17, 4, "12345", kConTextToNul, 7);
    EXPECT_EQ(Row(4, 15, 5), "  123");
    ConText(0, 6, "nope", 4, 7);  // below the screen
    ConText(0, -1, "nope", 4, 7);
    ConText(-10, 4, "short", 5, 7);  // all skipped
    EXPECT_EQ(Row(4, 0, 3), "de ");
    // Text is stored as it is: control bytes stay bytes (shown as glyphs).
    ConText(0, 2, "\x1b\x07", 2, 7);
    EXPECT_EQ(ConGetCell(0, 2).character, 0x1B);
    EXPECT_EQ(ConGetCell(1, 2).character, 0x07);
}

TEST_F(DriverTest, FrameUsesLightAndDarkSides)
{
    // The order is row by row without the middle: three for the top, left and right sides, three
    // for the bottom.
    static const int single[8] = {kConTopLeft,    kConHorizontal, kConTopRight, kConVertical,
                                  kConVertical,   kConBottomLeft, kConHorizontal, kConBottomRight};
    // Covers columns 1 to 4 and rows 1 to 3. The two mixed corners differ: top-right takes the
    // dark attribute, bottom-left the light one.
    ConFrame(1, 1, 4, 3, single, 0x7F, 0x78);
    EXPECT_EQ(Row(1, 1, 4), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(Row(2, 1, 4), "\xB3  \xB3");
    EXPECT_EQ(Row(3, 1, 4), "\xC0\xC4\xC4\xD9");
    EXPECT_EQ(ConGetCell(1, 1).attribute, 0x7F);  // top-left light
    EXPECT_EQ(ConGetCell(2, 1).attribute, 0x7F);  // top edge light
    EXPECT_EQ(ConGetCell(4, 1).attribute, 0x78);  // top-right dark
    EXPECT_EQ(ConGetCell(1, 2).attribute, 0x7F);  // left light
    EXPECT_EQ(ConGetCell(4, 2).attribute, 0x78);  // right dark
    EXPECT_EQ(ConGetCell(1, 3).attribute, 0x7F);  // bottom-left light
    EXPECT_EQ(ConGetCell(2, 3).attribute, 0x78);  // bottom dark
}

TEST_F(DriverTest, FullQueueRefusesAndKeepsEarlierEvents)
{
    // The queue holds exactly 100 events. Each key carries its index, so the loop below also
    // proves first-in, first-out order.
    for (int i = 0; i < 100; ++i)
        {
        ConsoleEvent key = Key(static_cast<std::uint8_t>(i));
        ASSERT_TRUE(ConPostEvent(&key));
    }
    ConsoleEvent extra = Key(200);
    EXPECT_FALSE(ConPostEvent(&extra));
    for (int i = 0; i < 100; ++i) {
        ConsoleEvent e;
        ASSERT_TRUE(ConWaitEvent(0, &e));
        EXPECT_EQ(e.key.virtual_key, i);
    }
    // The queue is empty after 100 reads, so the refused event left nothing behind.
    EXPECT_FALSE(ConWaitEvent(0, nullptr));
}

TEST_F(DriverTest, WakeUpsAndMovesAreMerged)
{
    // A wake-up into an empty queue wakes a waiter.
    std::thread poster([] {
        // Gives the main thread time to block in its wait before the wake-up arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ConPostEvent(nullptr);
    });
    ConsoleEvent e;
    // Set to another kind beforehand, so the check for kConEventWake proves the wait wrote the
    // event.
    e.kind = kConEventKey;
    // EXPECT, not ASSERT: an early return would destroy the thread unjoined and end the whole
    // program.
    EXPECT_TRUE(ConWaitEvent(kConWaitForever, &e));
    EXPECT_EQ(e.kind, kConEventWake);
    poster.join();
    // Behind pending events a wake-up adds nothing; moves replace the last
    // queued move.
    ConsoleEvent key = Key('A');
    ConPostEvent(&key);
    ConPostEvent(nullptr);
    // Only the newest position, (3, 4), may come out, and the key before the moves must stay
    // separate.
    ConsoleEvent m1 = Move(1, 1), m2 = Move(2, 2), m3 = Move(3, 4);
    ConPostEvent(&m1);
    ConPostEvent(&m2);
    ConPostEvent(&m3);
    ASSERT_TRUE(ConWaitEvent(0, &e));
    EXPECT_EQ(e.kind, kConEventKey);
    ASSERT_TRUE(ConWaitEvent(0, &e));
    EXPECT_EQ(e.kind, kConEventMouse);
    EXPECT_EQ(e.mouse.column, 3);
    EXPECT_EQ(e.mouse.row, 4);
    EXPECT_FALSE(ConWaitEvent(0, &e));
    // A null buffer still removes the event.
    ConPostEvent(&key);
    EXPECT_TRUE(ConWaitEvent(0, nullptr));
    EXPECT_FALSE(ConWaitEvent(0, nullptr));
}

TEST_F(DriverTest, ResizeKeepsTheOverlapAndReportsTheSizeTaken)
{
    ConFill(0, 0, 20, 6, 'o', 7);
    ConsoleEvent resize;
    resize.kind = kConEventResize;
    resize.resize.width = 30;
    resize.resize.height = 8;
    ConPostEvent(&resize);
    ConsoleEvent e;
    // The size is read after the event is taken out, and the event must agree with ConGetSize.
    ASSERT_TRUE(ConWaitEvent(0, &e));
    EXPECT_EQ(e.resize.width, 30);
    EXPECT_EQ(e.resize.height, 8);
    std::int32_t w, h;
    ConGetSize(&w, &h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 8);
    // Columns 18 and 19 are old cells, 20 and 21 are new and blank.
    EXPECT_EQ(Row(5, 18, 4), "oo  ");
    EXPECT_EQ(Row(7, 0, 2), "  ");
    // Zero and huge sizes are replaced and capped.
    resize.resize.width = 0;
    // A zero size becomes 80 by 25; 60000 by 60000 below is cut to 4096 by 2048.
    resize.resize.height = 0;
    ConPostEvent(&resize);
    ASSERT_TRUE(ConWaitEvent(0, &e));
    EXPECT_EQ(e.resize.width, 80);
    EXPECT_EQ(e.resize.height, 25);
    resize.resize.width = 60000;
    resize.resize.height = 60000;
    ConPostEvent(&resize);
    ASSERT_TRUE(ConWaitEvent(0, &e));
    EXPECT_EQ(e.resize.width, 4096);
    EXPECT_EQ(e.resize.height, 2048);
}

TEST_F(DriverTest, PastePiecesAreCopiedAndLiveUntilTheNextWait)
{
    ConsoleEvent paste;
    paste.kind = kConEventPaste;
    // Both flags on one event: this piece is the whole paste.
    paste.paste.flags = kConPasteBegin | kConPasteEnd;
    std::string text = "pasted\ntext";
    paste.paste.bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    paste.paste.size = static_cast<std::uint32_t>(text.size());
    ASSERT_TRUE(ConPostEvent(&paste));
    // The same length overwrites the characters in place, so a queue that kept only the pointer
    // would return a row of X.
    text.assign(text.size(), 'X');  // the queue holds its own copy
    ConsoleEvent e;
    ASSERT_TRUE(ConWaitEvent(0, &e));
    ASSERT_EQ(e.kind, kConEventPaste);
    // Compared before the next wait, because the bytes are only expected to last until then.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.paste.bytes), e.paste.size), "pasted\ntext");
    EXPECT_EQ(e.paste.flags, kConPasteBegin | kConPasteEnd);
    EXPECT_FALSE(ConWaitEvent(0, &e));
}

}  // namespace
}  // namespace tsl
