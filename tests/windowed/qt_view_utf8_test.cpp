// The Qt view on UTF-8 text, offscreen: the cells a row's characters are
// drawn in against 8-bit text, the caret on a wide character's first cell,
// and typed characters inserted as UTF-8 or as their Windows-1252 byte.
#include "windowed/qt_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <string>
#include <vector>

#include "config/config.h"
#include "foundation/run_token.h"
#include "foundation/text_encoding.h"
#include "tests/support/temp_dir.h"
#include "tests/windowed/qt_view_fixture.h"
#include "windowed/text_area.h"

namespace tsl {
namespace {

class QtViewUtf8Test : public test::QtViewFixture {
protected:
    void SetUp() override
    {
        test::QtViewFixture::SetUp();
        // As tslw chooses at start-up.
        SetFrontEndUsesUtf8(true);
        store_ = ConfigStore::MakeMemory();
        ASSERT_TRUE(store_->SetString(nullptr, "WindowMenu", nullptr, "0"));
    }

    void TearDown() override
    {
        test::QtViewFixture::TearDown();
        SetFrontEndUsesUtf8(false);
    }


    // Opens `bytes` as a file with "TextEncoding" set to `encoding`.
    void Open(const std::string& bytes, const char* encoding)
    {
        ASSERT_TRUE(store_->SetString(nullptr, "TextEncoding", nullptr, encoding));
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
        dir_.WriteFile("f.txt", bytes);
        path_ = dir_ / "f.txt";
        view_ = QtView::Create(config_.Get());
        ASSERT_TRUE(view_);
        const char* names[] = {path_.c_str()};
        view_->OpenFiles(names, 1);
        ASSERT_TRUE(Settle([this] { return view_->State().Shown() != nullptr; }));
    }

    // Whether any pixel of the cell (line, column) differs from the
    // background: whether something is drawn in it.
    bool Inked(const QImage& image, std::int64_t line, std::int64_t column) const
    {
        const CellSize cell = view_->Cell();
        const QColor background(static_cast<int>((view_->Colors().background >> 16) & 0xFF),
                                static_cast<int>((view_->Colors().background >> 8) & 0xFF),
                                static_cast<int>(view_->Colors().background & 0xFF));
        const std::int64_t x0 = kGutter + column * cell.width, y0 = kGutter + line * cell.height;
        for (std::int64_t y = y0; y < y0 + cell.height; ++y)
            for (std::int64_t x = x0; x < x0 + cell.width; ++x)
                if (image.pixelColor(static_cast<int>(x), static_cast<int>(y)) != background)
                    return true;
        return false;
    }

    std::string Bytes()
    {
        EditText* text = view_->State().Shown()->Text();
        std::string bytes(text->Size(), '\0');
        text->Read(0, bytes.data(), bytes.size());
        return bytes;
    }

    std::string path_;
    Ref<ConfigStore> store_;
    Ref<Config> config_;
};

TEST_F(QtViewUtf8Test, RowsAreDrawnInTheCellsOfTheirCharacters)
{
    // café; 中文x; e+U+0301 x, an invalid byte, y.
    const std::string bytes = "caf\xC3\xA9\n\xE4\xB8\xAD\xE6\x96\x87x\ne\xCC\x81x\xFFy\n";
    // Which of the first cells of each line have ink: in UTF-8 a character
    // is its cells, in 8-bit text every byte is one (as Windows-1252).
    const struct {
        const char* encoding;
        bool utf8;
        std::vector<std::string> ink;  // per line, '#' inked and '.' blank
    } cases[] = {
        {"auto", true, {"####..", "....#..", "####..."}},
        {"8bit", false, {"#####.", "#######.", "######."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        Open(bytes, c.encoding);
        EXPECT_EQ(view_->State().Shown()->Text()->IsUtf8(), c.utf8);
        ASSERT_TRUE(Settle([] { return true; }));
        const std::uint64_t shaped = view_->ShapedCells();
        const QImage image = view_->Window()->Area()->viewport()->grab().toImage();
        // The wide characters, the mark and U+FFFD go through Qt's shaping
        // in UTF-8 text only.
        EXPECT_EQ(view_->ShapedCells() > shaped, c.utf8);
        for (std::size_t line = 0; line < c.ink.size(); ++line) {
            std::string seen;
            for (std::size_t column = 0; column < c.ink[line].size(); ++column) {
                // The wide characters' ink depends on the fonts installed.
                const bool any = c.utf8 && line == 1 && column < 4;
                seen += any ? '.' : (Inked(image, static_cast<std::int64_t>(line), static_cast<std::int64_t>(column)) ? '#' : '.');
            }
            EXPECT_EQ(seen, c.ink[line]) << "line " << line;
        }
        view_->Close();
        Pump();
        view_.Reset();
        QtView::ReleaseRetired();
    }
}

TEST_F(QtViewUtf8Test, TheCaretInsideAWideCharacterIsOnItsFirstCell)
{
    Open("\xE4\xB8\xAD\xE6\x96\x87x\n", "auto");
    auto caret_at = [&](std::uint64_t column) {
        const Position at{Line{0}, Column{column}};
        view_->SetCursor(at, at, SelectionMode::kNone, false);
        EXPECT_TRUE(Settle([] { return true; }));
        // The caret as the input method asks for it.
        const QWidget* area = view_->Window()->Area();
        return area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    };
    const QRect first = caret_at(0);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(caret_at(1), first);
    EXPECT_EQ(caret_at(3).x(), first.x() + 2 * static_cast<int>(view_->Cell().width));
}

TEST_F(QtViewUtf8Test, TypedCharactersGoInAsUtf8OrAsTheirByte)
{
    const struct {
        const char* encoding;
        const char* typed;  // as the key event's text
        std::string bytes;
        std::uint64_t column;  // of the cursor afterwards
    } cases[] = {
        {"auto", "\xC3\xA9", "\xC3\xA9" "ab\n", 1},        // é
        {"auto", "\xE4\xB8\xAD", "\xE4\xB8\xAD" "ab\n", 2},  // 中, which has no 1252 byte
        {"8bit", "\xC3\xA9", "\xE9" "ab\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + " " + c.typed);
        Open("ab\n", c.encoding);
        QtKeyInput key;
        key.text = QString::fromUtf8(c.typed);
        view_->KeyInput(key);
        key.released = true;
        view_->KeyInput(key);
        ASSERT_TRUE(Settle([&] { return Bytes() == c.bytes; })) << Bytes();
        // One character on: its cells.
        EXPECT_EQ(view_->State().Cursor().column, Column{c.column});
        view_->Close();
        Pump();
        view_.Reset();
        QtView::ReleaseRetired();
    }
}

}  // namespace
}  // namespace tsl
