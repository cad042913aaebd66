// Drawing rows of cells with glyph runs at cell positions.
#include "windowed/cell_painter.h"

#include <QColor>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPointF>
#include <QString>
#include <QVector>

#include <climits>

#include "windowed/cell_text.h"

namespace tsl {
namespace {

// Client coordinates beyond this are never on screen; keeps Qt's int
// geometry from overflowing.
constexpr std::int64_t kFar = std::int64_t{1} << 24;

int Pixel(std::int64_t v) { return static_cast<int>(v < -kFar ? -kFar : (v > kFar ? kFar : v)); }

// Red sits in bits 16 to 23, green in 8 to 15 and blue in the lowest eight: 0xFF8000 becomes (255,
// 128, 0).
QColor ToColor(Rgb rgb) { return QColor(static_cast<int>((rgb >> 16) & 0xFF), static_cast<int>((rgb >> 8) & 0xFF), static_cast<int>(rgb & 0xFF)); }

}  // namespace

CellPainter::CellPainter(const QFont& font) : font_(font), raw_(QRawFont::fromFont(font))
{
    const QFontMetrics metrics(font_);
    const int advance = metrics.horizontalAdvance(QLatin1Char('M'));
    const int leading = metrics.leading();
    // Width and height are kept at 1 or more, so a font with empty metrics still gives a usable
    // grid.
    cell_.width = advance < 1 ? 1 : advance;
    cell_.height = metrics.height() + (leading > 0 ? leading : 0);
    if (cell_.height < 1)
        cell_.height = 1;
    ascent_ = metrics.ascent();
    const QVector<quint32> question = raw_.glyphIndexesForString(QStringLiteral("?"));
    missing_glyph_ = question.isEmpty() ? 0 : question[0];
}

void CellPainter::Fill(QPainter& painter, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                       Rgb color)
{
    if (width <= 0 || height <= 0)
        return;
    const std::int64_t right = x + width;
    const std::int64_t bottom = y + height;
    // Both edges are clamped before the size is taken, so a rectangle that starts far off screen
    // keeps its visible edge: x = -20000000 with width 20000100 still ends at pixel 100. The
    // difference is at most 2 to the 25th, which fits an int.
    painter.fillRect(Pixel(x), Pixel(y), Pixel(right) - Pixel(x), Pixel(bottom) - Pixel(y), ToColor(color));
}

void CellPainter::DrawRow(QPainter& painter, std::int64_t x, std::int64_t y, const char32_t* characters,
                          const std::uint8_t* attributes, std::size_t count, const WindowColors& colors)
{
    if (count > kMaxRowCells)
        count = kMaxRowCells;
    std::size_t start = 0;
    while (start < count) {
        // The attribute at `start` stands for the whole run. The loop moves on only because RunEnd
        // returns an index past `start`.
        const std::size_t end = RunEnd(attributes, start, count);
        DrawRun(painter, x + static_cast<std::int64_t>(start) * cell_.width, y, characters + start, end - start,
                colors.Foreground(attributes[start]), colors.Background(attributes[start]));
        start = end;
    }
}

void CellPainter::DrawCells(QPainter& painter, std::int64_t x, std::int64_t y, const ShownCell* cells,
                            const std::uint8_t* attributes, std::size_t count, const WindowColors& colors)
{
    // Has to come before the loop, as the two stack arrays below hold exactly kMaxRowCells
    // entries.
    if (count > kMaxRowCells)
        count = kMaxRowCells;
    char32_t single[kMaxRowCells];
    bool shaped[kMaxRowCells];
    std::size_t start = 0;
    while (start < count) {
        const std::size_t end = RunEnd(attributes, start, count);
        const Rgb foreground = colors.Foreground(attributes[start]);
        // The simple cells as one glyph run (the others as spaces in it),
        // then the others on top.
        bool others = false;
        for (std::size_t i = start; i < end; ++i) {
            const ShownCell& cell = cells[i];
            // A character that the font lacks but that has an alternate still counts as simple,
            // because DrawRun draws the alternate itself. ASCII is accepted first, without asking
            // the font.
            const bool simple = cell.count == 1 && cell.width == 1 &&
                                (cell.characters[0] < 0x80 || !raw_.isValid() ||
                                 raw_.supportsCharacter(static_cast<uint>(cell.characters[0])) ||
                                 AlternateCharacter(cell.characters[0]) != 0);
            single[i] = simple ? cell.characters[0] : U' ';
            // A cell without characters is neither simple nor shaped: it gets the run's background
            // and no text.
            shaped[i] = !simple && cell.count > 0;
            others = others || shaped[i];
        }
        const std::int64_t run_x = x + static_cast<std::int64_t>(start) * cell_.width;
        // Fills the background of the whole run, so it must come before the shaped text, which it
        // would otherwise paint over.
        DrawRun(painter, run_x, y, single + start, end - start, foreground, colors.Background(attributes[start]));
        for (std::size_t i = start; others && i < end; ++i) {
            const ShownCell& cell = cells[i];
            if (!shaped[i])
                continue;
            const std::int64_t cell_x = x + static_cast<std::int64_t>(i) * cell_.width;
            const std::int64_t width = static_cast<std::int64_t>(cell.width) * cell_.width;
            // The clip, font and pen set for this cell are undone by restore, so they do not
            // affect the cells drawn later. With cells 8 pixels wide, a two-cell character at
            // index 5 is clipped to x + 40 up to x + 56.
            painter.save();
            painter.setClipRect(Pixel(cell_x), Pixel(y), Pixel(cell_x + width) - Pixel(cell_x),
                                Pixel(y + cell_.height) - Pixel(y));
            painter.setFont(font_);
            painter.setPen(ToColor(foreground));
            painter.drawText(QPointF(static_cast<qreal>(Pixel(cell_x)), static_cast<qreal>(Pixel(y) + ascent_)),
                             QString::fromUcs4(cell.characters, cell.count));
            painter.restore();
            ++shaped_cells_;
        }
        start = end;
    }
}

// Paints the background, then looks up a glyph per character and places each at its index times
// the cell width. The run is counted even when it has no glyph to draw.
void CellPainter::DrawRun(QPainter& painter, std::int64_t x, std::int64_t y, const char32_t* characters,
                          std::size_t count, Rgb foreground, Rgb background)
{
    Fill(painter, x, y, static_cast<std::int64_t>(count) * cell_.width, cell_.height, background);
    ++runs_drawn_;
    // Without a usable raw font there are no glyphs to look up, so the run ends with its
    // background.
    if (!raw_.isValid())
        return;
    const QString text = QString::fromUcs4(characters, static_cast<qsizetype>(count));
    QVector<quint32> glyphs = raw_.glyphIndexesForString(text);
    QVector<QPointF> positions;
    positions.reserve(glyphs.size());
    // One glyph per cell; a character the font lacks shows as its
    // alternate, else as "?"; spaces need no glyph.
    QVector<quint32> shown;
    shown.reserve(glyphs.size());
    for (qsizetype i = 0; i < glyphs.size() && i < static_cast<qsizetype>(count); ++i) {
        if (characters[i] == U' ')
            continue;
        quint32 glyph = glyphs[i];
        if (!glyph) {
            const char32_t alternate = AlternateCharacter(characters[i]);
            if (alternate) {
                const QVector<quint32> other = raw_.glyphIndexesForString(QString::fromUcs4(&alternate, 1));
                glyph = other.isEmpty() ? 0 : other[0];
            }
        }
        shown.push_back(glyph ? glyph : missing_glyph_);
        // The position comes from the cell index `i`, not from the number of glyphs so far, so
        // skipped spaces leave their gap: "a b" with 8-pixel cells puts glyphs at 0 and 16. Both
        // lists grow together, keeping one position for each glyph.
        positions.push_back(QPointF(static_cast<qreal>(i) * static_cast<qreal>(cell_.width), 0.0));
    }
    if (shown.isEmpty())
        return;
    QGlyphRun run;
    run.setRawFont(raw_);
    run.setGlyphIndexes(shown);
    run.setPositions(positions);
    painter.setPen(ToColor(foreground));
    // The origin is on the baseline, so the ascent is added to the row's top edge.
    painter.drawGlyphRun(QPointF(static_cast<qreal>(Pixel(x)), static_cast<qreal>(Pixel(y) + ascent_)), run);
}

}  // namespace tsl
