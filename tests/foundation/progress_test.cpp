// The progress-level scope and the low-memory location texts.
#include "foundation/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

// Checks ProgressLevel scopes and the short text made from a source path and line. A ScopedTracker
// puts a recording tracker in place, so its vectors show the order in which levels and positions
// arrive; the second test installs none. The location cases compare made-up paths with the text
// expected for them, and the last check goes through TSL_HERE.
TEST(ProgressLevelTest, PushesOnEntryAndPopsOnEveryWayOut)
{
    test::RecordingTracker tracker;
    ScopedTracker scope(&tracker);
    auto steps = [](bool leave_early) {
        ProgressLevel outer(10);
        outer.SetPosition(3);
        {
            ProgressLevel inner(4);
            inner.SetPosition(4);
            // The early return leaves both scopes at once, so the inner and the outer level must
            // each pop without the outer reaching 10. Hence 3, 4, 10 from the first run and only
            // 3, 4 from the second.
            if (leave_early)
                return;
        }
        outer.SetPosition(10);
    };
    steps(false);
    steps(true);
    EXPECT_EQ(tracker.totals, (std::vector<std::uint64_t>{10, 4, 10, 4}));
    EXPECT_EQ(tracker.positions, (std::vector<std::uint64_t>{3, 4, 10, 3, 4}));
    EXPECT_EQ(tracker.pops, 4);
    EXPECT_EQ(tracker.depth, 0);

    // Not reported: no level, and its position goes nowhere.
    {
        ProgressLevel quiet(5, false);
        EXPECT_EQ(quiet.Number(), 0);
        quiet.SetPosition(1);
    }
    EXPECT_EQ(tracker.totals.size(), 4u);
    EXPECT_EQ(tracker.pops, 4);
}

TEST(ProgressLevelTest, WithoutATrackerNothingHappens)
{
    ProgressLevel level(3);
    EXPECT_EQ(level.Number(), 0);
    level.SetPosition(2);
}

TEST(LocationTextTest, NamesTheFolderTheFileAndTheLine)
{
    struct Case {
        const char* file;
        int line;
        const char* text;
    };
    const Case cases[] = {
        {"/work/tsl/editor/undo_layer.cpp", 329, "editor\\undo_layer 329"},
        {"foundation/page_store.cpp", 7, "foundation\\page_store 7"},
        {"text/line_feed_index.h", 1072, "text\\line_feed_index 1072"},
        {"alone.cpp", 12, "alone 12"},
        {"/a/b.c/noext", 0, "b.c\\noext 0"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(SourceLocationText(c.file, c.line).Text(), c.text) << c.file;
    const std::string here = TSL_HERE;
    // TSL_HERE stands on the line just above, hence the minus 1; a line put between the two breaks
    // the check.
    EXPECT_EQ(here, "foundation\\progress_test " + std::to_string(__LINE__ - 1));
}

}  // namespace
}  // namespace tsl
