// CellPainter: draws rows of cells on the window's fixed-pitch grid. The
// cell width is the font's integer advance and the line height its height
// plus any positive leading; every run of cells with equal attribute is one
// background fill and one glyph run whose glyphs sit at exact cell
// positions, whatever advances the font would give them. Cells come as
// characters (see cell_text.h), so 8-bit text and other encodings share
// this path.
#pragma once

#include <QFont>
#include <QRawFont>

#include <cstddef>
#include <cstdint>

#include "windowed/cell_text.h"
#include "windowed/color_table.h"
#include "windowed/scroll_geometry.h"

class QPainter;

namespace tsl {

// Most cells of a row that one paint renders.
inline constexpr std::size_t kMaxRowCells = 1000;

class CellPainter {
public:
    explicit CellPainter(const QFont& font);

    const QFont& Font() const { return font_; }
    CellSize Cell() const { return cell_; }

    // Draws `count` cells of one row from client point (x, y), the top-left
    // corner of the first cell, each run in `colors` by its attribute.
    void DrawRow(QPainter& painter, std::int64_t x, std::int64_t y, const char32_t* characters,
                 const std::uint8_t* attributes, std::size_t count, const WindowColors& colors);
    // The same for the cells of UTF-8 text: a cell whose character the font
    // has is a glyph at its cell; a character with marks, a wide one and
    // one the font lacks are shaped by Qt (with its font fallback) from
    // the left edge of their cells, clipped to them.
    void DrawCells(QPainter& painter, std::int64_t x, std::int64_t y, const ShownCell* cells,
                   const std::uint8_t* attributes, std::size_t count, const WindowColors& colors);
    // Fills a rectangle of client pixels.
    static void Fill(QPainter& painter, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height,
                     Rgb color);

    // Glyph runs drawn so far (one per run of equal attribute).
    std::uint64_t RunsDrawn() const { return runs_drawn_; }
    // Cells of UTF-8 text drawn as shaped text so far.
    std::uint64_t ShapedCells() const { return shaped_cells_; }

private:
    void DrawRun(QPainter& painter, std::int64_t x, std::int64_t y, const char32_t* characters, std::size_t count,
                 Rgb foreground, Rgb background);

    QFont font_;
    QRawFont raw_;
    CellSize cell_;
    std::int64_t ascent_ = 0;
    std::uint32_t missing_glyph_ = 0;  // shown for a character the font lacks
    std::uint64_t runs_drawn_ = 0;
    std::uint64_t shaped_cells_ = 0;
};

}  // namespace tsl
