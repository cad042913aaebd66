// The cell painter: glyphs on the cell grid, one glyph run per run of
// equal attribute, run backgrounds in their colours.
#include "windowed/cell_painter.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <vector>

#include "tests/windowed/qt_test_app.h"
#include "windowed/cell_text.h"

namespace tsl {
namespace {

constexpr WindowColors kColors{0x000000, 0xFFFFFF, 0xFFFFFF, 0x0000FF};

QFont FixedFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFixedPitch(true);
    return font;
}

// Whether any pixel of the cell rectangle differs from `background`.
bool HasInk(const QImage& image, std::int64_t x, std::int64_t width, std::int64_t height, QRgb background)
{
    for (std::int64_t py = 0; py < height; ++py)
        for (std::int64_t px = x; px < x + width; ++px)
            if ((image.pixel(static_cast<int>(px), static_cast<int>(py)) & 0xFFFFFF) != (background & 0xFFFFFF))
                return true;
    return false;
}

TEST(CellPainterTest, CellSizeComesFromTheFontsAdvanceAndHeight)
{
    test::TestApplication();
    const QFont font = FixedFont();
    const CellPainter painter(font);
    const QFontMetrics metrics(font);
    EXPECT_EQ(painter.Cell().width, metrics.horizontalAdvance(QLatin1Char('M')));
    EXPECT_EQ(painter.Cell().height, metrics.height() + (metrics.leading() > 0 ? metrics.leading() : 0));
    EXPECT_GT(painter.Cell().width, 0);
}

TEST(CellPainterTest, RunsOfEqualAttributeAreOneDrawEachWithTheirBackground)
{
    test::TestApplication();
    CellPainter cells(FixedFont());
    const CellSize cell = cells.Cell();
    const char bytes[] = "ab cd e";
    const std::uint8_t attributes[] = {0x11, 0x11, 0x22, 0x22, 0x22, 0x11, 0x11};
    char32_t shown[7];
    DisplayCharacters(bytes, 7, shown);
    QImage image(static_cast<int>(cell.width * 8), static_cast<int>(cell.height), QImage::Format_RGB32);
    image.fill(Qt::green);
    {
        QPainter painter(&image);
        cells.DrawRow(painter, 0, 0, shown, attributes, 7, kColors);
    }
    EXPECT_EQ(cells.RunsDrawn(), 3u);
    // The selected run's space cell is its background, untouched by ink.
    EXPECT_FALSE(HasInk(image, 2 * cell.width, cell.width, cell.height, 0x0000FF));
    EXPECT_TRUE(HasInk(image, 3 * cell.width, cell.width, cell.height, 0x0000FF));
    EXPECT_TRUE(HasInk(image, 0, cell.width, cell.height, 0xFFFFFF));
    // Nothing is drawn past the cells given.
    EXPECT_EQ(image.pixel(static_cast<int>(7 * cell.width + 1), 1) & 0xFFFFFF, 0x00FF00u);
}

TEST(CellPainterTest, GlyphsStayInsideTheirCellsAcrossALongRow)
{
    test::TestApplication();
    CellPainter cells(FixedFont());
    const CellSize cell = cells.Cell();
    // Every other cell holds a glyph: were the glyphs placed by the font's
    // advances rather than the grid, the last ones would drift into the
    // empty cells beside them.
    constexpr std::size_t kCount = 200;
    std::vector<char32_t> shown(kCount);
    std::vector<std::uint8_t> attributes(kCount, 0x11);
    for (std::size_t i = 0; i < kCount; ++i)
        shown[i] = (i % 2) ? U' ' : (i % 4 ? U'\u20AC' : U'l');
    QImage image(static_cast<int>(cell.width * kCount), static_cast<int>(cell.height), QImage::Format_RGB32);
    {
        QPainter painter(&image);
        cells.DrawRow(painter, 0, 0, shown.data(), attributes.data(), kCount, kColors);
    }
    EXPECT_EQ(cells.RunsDrawn(), 1u);
    for (std::size_t i = kCount - 20; i < kCount; ++i) {
        const bool ink = HasInk(image, static_cast<std::int64_t>(i) * cell.width + 1, cell.width - 2, cell.height, 0xFFFFFF);
        EXPECT_EQ(ink, i % 2 == 0) << "cell " << i;
    }
}

TEST(CellPainterTest, EveryByteButTheSpacesLeavesInkInItsCell)
{
    test::TestApplication();
    CellPainter cells(FixedFont());
    const CellSize cell = cells.Cell();
    std::vector<unsigned> blank;
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t shown = DisplayCharacter(static_cast<std::uint8_t>(b));
        const std::uint8_t attribute = 0x11;
        QImage image(static_cast<int>(cell.width), static_cast<int>(cell.height), QImage::Format_RGB32);
        {
            QPainter painter(&image);
            cells.DrawRow(painter, 0, 0, &shown, &attribute, 1, kColors);
        }
        if (!HasInk(image, 0, cell.width, cell.height, 0xFFFFFF))
            blank.push_back(b);
    }
    EXPECT_EQ(blank, (std::vector<unsigned>{0x20, 0xA0}));
}

}  // namespace
}  // namespace tsl
