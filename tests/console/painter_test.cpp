// The painter's clipping of text, fills and frames to its clip rectangle,
// in window coordinates from its origin.
#include "console/painter.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/text_encoding.h"
#include "tests/console/toolkit_support.h"

namespace tsl {
namespace {

class PainterTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        ConFill(0, 0, 40, 12, '.', 0x07);
    }
};

TEST_F(PainterTest, TextIsClippedAndSkipsWhatLiesBeforeTheClip)
{
    struct Case {
        std::int32_t x, y;
        const char* text;
        std::int32_t length;
        const char* row2;  // columns 0..11 of row 2
    } cases[] = {
        {0, 0, "abcdef", 6, "...abcdef..."},           // origin (3, 2), clip columns 2..9
        {-2, 0, "abcdef", 6, "..bcdef....."},          // starts left of the clip
        {4, 0, "abcdefgh", 8, ".......abc.."},         // cut at the clip's right edge
        {0, 0, "abc\0def", kConTextToNul, "...abc......"},
        {0, 0, "abcdef", 0, "............"},
        {0, 1, "abcdef", 6, "............"},           // another row
        {9, 0, "abcdef", 6, "............"},           // wholly right of the clip
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + c.text);
        ConFill(0, 2, 40, 2, '.', 0x07);
        Painter painter(3, 2, 2, 2, 10, 3);
        painter.Text(c.x, c.y, c.text, c.length, 0x1F);
        EXPECT_EQ(test::Cells(0, 2, 12), c.row2);
    }
}

// With a UTF-8 front end labels are characters: a wide one takes two cells
// and is left out whole where it does not fit, an invalid byte stays a byte
// cell; an 8-bit front end draws the bytes.
TEST_F(PainterTest, LabelsDecodeUtf8ForAUtf8FrontEnd)
{
    const std::string label = "a\xE4\xB8\xAD\xC3\xA9\xFF" "b";
    struct Want {
        std::uint8_t kind;
        const char* text;  // of text cells; for byte cells its first byte
    };
    SetFrontEndUsesUtf8(true);
    Painter painter(0, 0, 0, 0, 40, 12);
    EXPECT_EQ(painter.Label(0, 0, label.data(), label.size(), 0x07, 40), 6);
    const Want wants[] = {{kConCellByte, "a"}, {kConCellWide, "\xE4\xB8\xAD"}, {kConCellWideRest, ""},
                          {kConCellText, "\xC3\xA9"}, {kConCellByte, "\xFF"}, {kConCellByte, "b"}};
    for (int i = 0; i < 6; ++i) {
        const ConsoleCell cell = ConGetCell(i, 0);
        EXPECT_EQ(cell.kind, wants[i].kind) << i;
        if (cell.kind == kConCellByte) {
            EXPECT_EQ(cell.character, static_cast<std::uint8_t>(wants[i].text[0])) << i;
        } else if (cell.kind != kConCellWideRest) {
            EXPECT_EQ(std::string(cell.text), wants[i].text) << i;
        }
    }
    EXPECT_EQ(Painter::LabelColumns(label.data(), label.size()), 6);
    // Two columns left: the wide character does not fit whole.
    EXPECT_EQ(painter.Label(0, 1, label.data(), label.size(), 0x07, 2), 1);
    EXPECT_EQ(ConGetCell(1, 1).kind, kConCellByte);
    SetFrontEndUsesUtf8(false);
    EXPECT_EQ(painter.Label(0, 2, label.data(), label.size(), 0x07, 40), static_cast<std::int32_t>(label.size()));
    EXPECT_EQ(ConGetCell(1, 2).character, 0xE4);
}

TEST_F(PainterTest, FillsAndFramesStayInsideTheClip)
{
    Painter painter(1, 1, 0, 0, 6, 4);
    painter.Fill(0, 0, 0, 3, 'x', 0x07);  // nothing: no width
    painter.Fill(-5, -5, 20, 20, ' ', 0x07);
    painter.Frame(0, 0, 10, 4, 0x07);
    // The clip (screen columns 0..5, rows 0..3) cuts the fill and the frame.
    EXPECT_EQ(test::Cells(0, 0, 8), "      ..");
    EXPECT_EQ(test::Cells(0, 1, 8), " \xDA\xC4\xC4\xC4\xC4..");
    EXPECT_EQ(test::Cells(0, 2, 8), " \xB3    ..");
    EXPECT_EQ(test::Cells(0, 3, 8), " \xB3    ..");
    EXPECT_EQ(test::Cells(0, 4, 8), "........");

    Painter whole(0, 6, 0, 0, 40, 12);
    whole.RaisedBlock(0, 0, 4, 3);
    EXPECT_EQ(test::AttributeAt(0, 6), kFrameLight);
    EXPECT_EQ(test::AttributeAt(3, 6), kFrameDark);
    EXPECT_EQ(test::AttributeAt(1, 8), kFrameDark);
    EXPECT_EQ(test::AttributeAt(0, 8), kFrameLight);
    EXPECT_EQ(test::Cells(0, 6, 4), "\xDB\xDF\xDF\xDB");
    EXPECT_EQ(test::Cells(0, 8, 4), "\xDB\xDC\xDC\xDB");
    whole.SunkenFrame(5, 0, 3, 3);
    EXPECT_EQ(test::AttributeAt(5, 6), kFrameDark);
    EXPECT_EQ(test::AttributeAt(7, 8), kFrameLight);
    whole.DoubleFrame(10, 0, 3, 3, 0x07);
    EXPECT_EQ(test::Cells(10, 6, 3), "\xC9\xCD\xBB");
}

}  // namespace
}  // namespace tsl
