// CommandTracker: level arithmetic up to the 64-bit limits, levels past the
// sixth, the idle rule, the first-error rule and waits.
#include "editor/command_tracker.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace tsl {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

struct Sink : ProgressSink {
    struct Report {
        bool idle;
        std::uint64_t pending, total, position;
    };
    void ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position) override
    {
        reports.push_back({idle, pending, total, position});
    }
    void ShowCommandError(const char* name, const char* message) override
    {
        errors.push_back(std::string(name) + ": " + message);
    }
    std::vector<Report> reports;
    std::vector<std::string> errors;
};

struct TrackerTest : ::testing::Test {
    void SetUp() override { tracker.SetSink(&sink); }
    const Sink::Report& Last() const { return sink.reports.back(); }
    Sink sink;
    CommandTracker tracker;
};

TEST_F(TrackerTest, PositionIsTheMixedRadixNumberOfTheLevels)
{
    int a = tracker.PushLevel(10);
    int b = tracker.PushLevel(7);
    int c = tracker.PushLevel(0);  // counts as 1
    EXPECT_EQ((std::vector<int>{a, b, c}), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Last().total, 70u);
    tracker.SetLevelPosition(a, 3);
    tracker.SetLevelPosition(b, 5);
    tracker.SetLevelPosition(c, 9);  // clamped to total - 1
    EXPECT_EQ(Last().position, 3u * 7 + 5);
    EXPECT_FALSE(Last().idle);
    tracker.SetLevelPosition(b, 100);  // clamped
    EXPECT_EQ(Last().position, 3u * 7 + 6);
    tracker.PopLevel(c);
    tracker.PopLevel(b);
    tracker.PopLevel(a);
    EXPECT_EQ(tracker.LevelCount(), 0u);
    EXPECT_EQ(Last().total, 0u);
    EXPECT_EQ(Last().position, 0u);
    EXPECT_TRUE(Last().idle);
    tracker.PopLevel(0);
    EXPECT_EQ(tracker.LevelCount(), 0u);
}

TEST_F(TrackerTest, ASeventhLevelIsCountedButNotShown)
{
    int levels[7] = {};
    for (int& level : levels)
        level = tracker.PushLevel(2);
    EXPECT_EQ(levels[6], 7);
    EXPECT_EQ(tracker.LevelCount(), 7u);
    EXPECT_EQ(Last().total, 64u);
    tracker.SetLevelPosition(levels[5], 1);
    std::uint64_t shown = Last().position;
    EXPECT_EQ(shown, 1u);
    std::size_t reports = sink.reports.size();
    tracker.SetLevelPosition(levels[6], 1);
    EXPECT_EQ(sink.reports.size(), reports);  // ignored
    EXPECT_EQ(tracker.Position(), shown);
    // Popping the seventh leaves the six stored ones as they were.
    tracker.PopLevel(levels[6]);
    EXPECT_EQ(tracker.LevelCount(), 6u);
    EXPECT_EQ(Last().total, 64u);
    EXPECT_EQ(Last().position, shown);
    // A level pushed after the pop is stored again.
    int again = tracker.PushLevel(3);
    EXPECT_EQ(again, 7);
    EXPECT_EQ(Last().total, 64u);
}

TEST_F(TrackerTest, LevelArithmeticAtTheSixtyFourBitLimits)
{
    struct Case {
        const char* name;
        std::vector<std::uint64_t> totals;
    };
    const Case cases[] = {
        {"one full level", {kMax}},
        {"two full levels", {kMax, kMax}},
        {"full after small", {3, kMax}},
        {"small after full", {kMax, 3}},
        {"six full levels", {kMax, kMax, kMax, kMax, kMax, kMax}},
        {"powers of two", {std::uint64_t{1} << 63, std::uint64_t{1} << 32, std::uint64_t{1} << 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandTracker t;
        std::vector<int> levels;
        for (std::uint64_t total : c.totals)
            levels.push_back(t.PushLevel(total));
        // The product of the reduced totals fits: recompute it with overflow
        // checks, and check each level's reduction against its shift.
        unsigned __int128 product = 1;
        for (std::size_t i = 0; i < levels.size(); ++i) {
            std::uint32_t level = static_cast<std::uint32_t>(levels[i]);
            std::uint32_t shift = t.LevelShift(level);
            std::uint64_t reduced = t.LevelTotal(level);
            EXPECT_LE(shift, 64u);
            EXPECT_EQ(reduced, shift >= 64 ? 1u : ((c.totals[i] - 1) >> shift) + 1);
            product *= reduced;
            // The shift is the smallest that fits.
            if (shift > 0 && shift < 64) {
                unsigned __int128 smaller = ((c.totals[i] - 1) >> (shift - 1)) + 1;
                EXPECT_GT(product / reduced * smaller, static_cast<unsigned __int128>(kMax));
            }
        }
        ASSERT_LE(product, static_cast<unsigned __int128>(kMax));
        EXPECT_EQ(t.Total(), static_cast<std::uint64_t>(product));
        // Every level at its end: the combined position is the last one.
        for (int level : levels)
            t.SetLevelPosition(level, kMax);
        EXPECT_EQ(t.Position(), t.Total() - 1);
        for (int level : levels)
            t.SetLevelPosition(level, 0);
        EXPECT_EQ(t.Position(), 0u);
    }
}

TEST_F(TrackerTest, ALevelThatCannotFitAtAllIsReducedWithoutAShiftBySixtyFour)
{
    // Over a stored product above 2^63 even a reduced total of 2 overflows:
    // only a total of 1 fits, which a shift by 63 cannot give.
    int a = tracker.PushLevel((std::uint64_t{1} << 63) + 1);
    int b = tracker.PushLevel(kMax);
    EXPECT_EQ(tracker.LevelShift(2), 64u);
    EXPECT_EQ(tracker.LevelTotal(2), 1u);
    tracker.SetLevelPosition(a, 5);
    tracker.SetLevelPosition(b, kMax);
    EXPECT_EQ(tracker.Total(), (std::uint64_t{1} << 63) + 1);
    EXPECT_EQ(tracker.Position(), 5u);
    // A small total still finds a shift below 64.
    tracker.PushLevel(2);
    EXPECT_EQ(tracker.LevelShift(3), 1u);
}

TEST_F(TrackerTest, IdleFollowsThePendingValueAndTheLevels)
{
    struct Step {
        std::uint64_t pending;
        bool push;
        bool idle;
    };
    // One or two pending commands without levels leave idle as it was.
    const Step steps[] = {
        {1, false, true}, {2, false, true}, {3, false, false}, {2, false, false}, {1, false, false},
        {0, false, true}, {1, true, false}, {1, false, false}, {0, false, true},
    };
    int level = 0;
    for (const Step& s : steps) {
        if (s.push)
            level = tracker.PushLevel(10);
        else if (level) {
            tracker.PopLevel(level);
            level = 0;
        }
        tracker.SetPendingValue(s.pending);
        EXPECT_EQ(tracker.IsIdle(), s.idle) << s.pending;
    }
    tracker.SetPendingValue(5);
    EXPECT_EQ(Last().pending, 4u);
    std::size_t reports = sink.reports.size();
    tracker.SetPendingValue(5);
    EXPECT_EQ(sink.reports.size(), reports);
}

TEST_F(TrackerTest, OnlyTheFirstErrorOfAFailureIsShown)
{
    tracker.SetPendingValue(4);
    tracker.ReportError("SaveFile", "first");
    tracker.ReportError("SaveFile", "second");
    tracker.ReportLowMemory("editor\\textfile 569");
    EXPECT_EQ(sink.errors, std::vector<std::string>{"SaveFile: first"});
    EXPECT_TRUE(tracker.IsFailed());
    EXPECT_TRUE(Last().idle);  // failed: nothing to show
    tracker.ClearFailure();
    EXPECT_FALSE(tracker.IsFailed());
    EXPECT_FALSE(Last().idle);
    tracker.ReportLowMemory("editor\\textfile 569");
    EXPECT_EQ(sink.errors.back(), "editor\\textfile 569: Unable to complete operation due to low memory.");
    tracker.ClearFailure();
    // A cancellation shows nothing, but an error after it still does.
    tracker.Fail();
    EXPECT_TRUE(tracker.IsFailed());
    EXPECT_EQ(sink.errors.size(), 2u);
    tracker.ReportError("Search", "after cancel");
    EXPECT_EQ(sink.errors.back(), "Search: after cancel");
}

TEST_F(TrackerTest, WaitsHideTheProgressUntilTheLastEnds)
{
    int level = tracker.PushLevel(100);
    EXPECT_FALSE(Last().idle);
    tracker.BeginWait();
    EXPECT_TRUE(Last().idle);
    std::size_t reports = sink.reports.size();
    tracker.BeginWait();
    EXPECT_EQ(sink.reports.size(), reports);  // no change to report
    tracker.EndWait();
    EXPECT_TRUE(Last().idle);
    tracker.EndWait();
    EXPECT_FALSE(Last().idle);
    tracker.EndWait();  // unbalanced: ignored
    EXPECT_EQ(tracker.WaitCount(), 0u);
    tracker.PopLevel(level);
}

TEST(TrackerWithoutSink, WorksAndStaysQuiet)
{
    CommandTracker tracker;
    int level = tracker.PushLevel(5);
    tracker.SetLevelPosition(level, 2);
    tracker.ReportError("x", "y");
    EXPECT_TRUE(tracker.IsFailed());
    EXPECT_EQ(tracker.Position(), 2u);
}

}  // namespace
}  // namespace tsl
