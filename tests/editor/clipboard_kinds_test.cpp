// The editor's clipboard kinds: the kind after a copy is appended.
#include "editor/clipboard_kinds.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

// Checks, pair by pair, which kind and width the clipboard has after one copy is appended to
// another. Each row gives the held kind, the added kind and the expected result, and the loop
// passes them to AppendedClipboardKind. In these rows a block stays a block only when a block of
// equal width is added; otherwise it turns into lines of width 0.
TEST(ClipboardKindTest, AppendingDecidesTheKindAsTheCopyCommandsNeed)
{
    struct Case {
        std::uint32_t kind, width, added_kind, added_width;
        std::uint32_t result, result_width;
    };
    const Case cases[] = {
        {kClipStream, 0, kClipStream, 0, kClipStream, 0},
        {kClipForeign, 0, kClipStream, 0, kClipStream, 0},
        {kClipLines, 0, kClipStream, 0, kClipLines, 0},
        {kClipColumns, 5, kClipStream, 0, kClipLines, 0},
        {kClipStream, 0, kClipLines, 0, kClipStream, 0},
        {kClipLines, 0, kClipLines, 0, kClipLines, 0},
        {kClipColumns, 5, kClipLines, 0, kClipLines, 0},
        {kClipLines, 0, kClipColumns, 5, kClipLines, 0},
        {kClipColumns, 5, kClipColumns, 5, kClipColumns, 5},
        {kClipColumns, 5, kClipColumns, 7, kClipLines, 0},
        {kClipStream, 0, kClipColumns, 5, kClipStream, 0},
        {kClipForeign, 0, kClipColumns, 5, kClipStream, 0},
        // Cell blocks join column blocks of their width as cells.
        {kClipCells, 5, kClipColumns, 5, kClipCells, 5},
        {kClipColumns, 5, kClipCells, 5, kClipCells, 5},
        {kClipCells, 5, kClipCells, 7, kClipLines, 0},
        {kClipCells, 5, kClipStream, 0, kClipLines, 0},
        {kClipStream, 0, kClipCells, 5, kClipStream, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << "/" << c.width << " + " << c.added_kind << "/"
                                        << c.added_width);
        // No row expects 99, so the check below also proves that the function writes the width,
        // even when the result is 0.
        std::uint32_t width = 99;
        EXPECT_EQ(AppendedClipboardKind(c.kind, c.width, c.added_kind, c.added_width, &width),
                  c.result);
        EXPECT_EQ(width, c.result_width);
    }
}

}  // namespace
}  // namespace tsl
