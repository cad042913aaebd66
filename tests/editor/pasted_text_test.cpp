// Gathering a paste that arrives in pieces into one insertion.
#include "editor/pasted_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/foundation/failing_allocator.h"

namespace tsl {
namespace {

// One call to Piece and the step it must return. The length is taken up to the terminating zero,
// so a piece cannot contain a zero byte.
struct PieceRow {
    const char* bytes;
    bool first;
    bool last;
    PasteStep step;
};

TEST(PasteGatherer, PiecesFromFirstToLastAreOnePaste)
{
    using enum PasteStep;
    struct Case {
        const char* name;
        std::vector<PieceRow> pieces;
        const char* text;  // once complete
    } cases[] = {
        {"a whole paste in one piece", {{"abc", true, true, kComplete}}, "abc"},
        {"pieces, an empty one among them",
         {{"ab", true, false, kGathering}, {"", false, false, kGathering}, {"c\r\nd", false, true, kComplete}},
         "abc\r\nd"},
        {"a new first piece drops a paste that never ended",
         {{"old", true, false, kGathering}, {"new", true, false, kGathering}, {"!", false, true, kComplete}},
         "new!"},
        {"an empty paste", {{"", true, true, kComplete}}, ""},
    };
    // A new gatherer for each case keeps an unfinished paste from leaking into the next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PasteGatherer gatherer;
        for (const PieceRow& piece : c.pieces)
            EXPECT_EQ(gatherer.Piece(nullptr, piece.bytes, std::char_traits<char>::length(piece.bytes), piece.first,
                                     piece.last),
                      piece.step);
        // Text() may be null when nothing was stored, and building a std::string from null is
        // undefined, hence the fallback. The text is read before Done(), which empties the
        // gatherer.
        EXPECT_EQ(std::string(gatherer.Text() ? gatherer.Text() : "", gatherer.Size()), c.text);
        gatherer.Done();
        EXPECT_EQ(gatherer.Size(), 0u);
    }
}

TEST(PasteGatherer, WithoutMemoryThePieceIsNotKeptForLater)
{
    PasteGatherer gatherer;
    // Leaves "ab" waiting, so that the failure below hits a paste already under way.
    ASSERT_EQ(gatherer.Piece(nullptr, "ab", 2, true, false), PasteStep::kGathering);
    const std::string big(8192, 'x');
    {
        // The scope ends the forced failure before the final piece, which may need memory again.
        test::FailNothrowAllocations fail(1);
        EXPECT_EQ(gatherer.Piece(nullptr, big.data(), big.size(), false, false), PasteStep::kSpilled);
    }
    // The spilled text is gone from the gatherer; the next piece starts over.
    EXPECT_EQ(gatherer.Size(), 0u);
    // Not marked as first, yet it completes with "c" alone: neither "ab" nor the large piece comes
    // back.
    EXPECT_EQ(gatherer.Piece(nullptr, "c", 1, false, true), PasteStep::kComplete);
    EXPECT_EQ(std::string(gatherer.Text(), gatherer.Size()), "c");
}

}  // namespace
}  // namespace tsl
