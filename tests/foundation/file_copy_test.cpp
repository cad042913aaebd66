// File copy on real files: contents, progress, buffer sizes, permission
// bits and time, and that a failed copy leaves no target.
#include "foundation/file_copy.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/foundation/failing_allocator.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

namespace fs = std::filesystem;

// Gives a pattern that starts 7, 38, 69 and repeats only every 251 bytes. The buffer sizes used
// below are not multiples of 251, so a block that is lost, doubled or misplaced changes the
// contents.
std::string Bytes(std::size_t size)
{
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 31 + 7) % 251);
    return data;
}

// CopyFile takes no tracker argument; the tracker reaches it through the ScopedTracker. scope_
// points at tracker_, so it must stay declared after it, to be built later and destroyed first.
class FileCopyTest : public ::testing::Test {
protected:
    test::TempDir dir_;
    test::RecordingTracker tracker_;
    ScopedTracker scope_{&tracker_};
};

TEST_F(FileCopyTest, CopiesContentsWithProgress)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4097},
                             std::size_t{300000}}) {
        SCOPED_TRACE(size);
        // A tracker for each size starts the counts from zero; its scope nests inside that of the
        // fixture.
        test::RecordingTracker tracker;
        ScopedTracker scope(&tracker);
        const std::string name = "s" + std::to_string(size);
        dir_.WriteFile(name, Bytes(size));
        ASSERT_TRUE(CopyFile((dir_ / name).c_str(), (dir_ / (name + ".copy")).c_str()));
        EXPECT_EQ(dir_.ReadFile(name + ".copy"), Bytes(size));
        // Progress counts units of 256 bytes, rounded down: 300000 bytes give 1171, and a single
        // byte gives 0.
        EXPECT_EQ(tracker.totals, std::vector<std::uint64_t>{size / 256});
        EXPECT_EQ(tracker.pops, 1);
        // One step per buffer: the whole file up to 204800 bytes at a time.
        EXPECT_EQ(tracker.positions.size(), (size + 204799) / 204800);
        // An empty file makes no step, and back() on an empty vector is undefined. For 300000
        // bytes the two steps end at 800 and 1171.
        if (size > 0) {
            EXPECT_EQ(tracker.positions.back(), size / 256);
        }
    }
}

TEST_F(FileCopyTest, SmallerBuffersWhenMemoryIsShort)
{
    struct Case {
        std::size_t failing_from;  // nothrow allocations of this size or more fail
        std::size_t buffer;
    };
    // The buffer shrinks until an allocation succeeds. With failures from 100000 bytes up, 204800,
    // 172032, 139264 and 106496 fail and 73728 is used. With failures from 40000 up, 40960 fails
    // too and the next try is 36864.
    const Case cases[] = {
        {SIZE_MAX, 204800}, {204800, 172032}, {100000, 73728},  // 32768 less at a time
        {61441, 40960},     {40000, 36864},   // 4096 less at a time below 61441
        {4096, 512},  // the buffer of last resort
    };
    const std::string data = Bytes(300000);
    dir_.WriteFile("source", data);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing_from);
        tracker_.positions.clear();
        // CopyFile refuses an existing target, so the one from the previous round has to go.
        fs::remove(dir_ / "target");
        {
            // Confined to this block so that the checks below run with normal allocation again.
            test::FailNothrowAllocations fail(c.failing_from);
            ASSERT_TRUE(CopyFile((dir_ / "source").c_str(), (dir_ / "target").c_str()));
        }
        ASSERT_FALSE(tracker_.positions.empty());
        // The first position reveals the buffer size: 172032 bytes give 672.
        EXPECT_EQ(tracker_.positions.front(), c.buffer / 256);
        // Rounded up for the last, partly filled buffer: 300000 bytes through 512 take 586 steps.
        EXPECT_EQ(tracker_.positions.size(), (data.size() + c.buffer - 1) / c.buffer);
        EXPECT_EQ(dir_.ReadFile("target"), data);
    }
}

TEST_F(FileCopyTest, KeepsPermissionBitsAndTime)
{
    using fs::perms;
    const perms cases[] = {
        perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
        perms::owner_read | perms::owner_write | perms::group_read,
        perms::owner_read | perms::group_read,  // read-only
        perms::owner_all | perms::group_read | perms::group_exec,
    };
    int n = 0;
    for (perms mode : cases) {
        const std::string source = dir_ / ("p" + std::to_string(n));
        // The increment sits here so that source and target share one number.
        const std::string target = dir_ / ("p" + std::to_string(n++) + ".copy");
        dir_.WriteFile(fs::path(source).filename(), Bytes(5000));
        // Two days back, so a target stamped at the time of copying is noticed. The odd
        // nanoseconds reveal a time cut to whole seconds.
        const auto time = fs::file_time_type::clock::now() - std::chrono::hours(49) +
                          std::chrono::nanoseconds(123456789);
        fs::last_write_time(source, time);
        fs::permissions(source, mode);
        ASSERT_TRUE(CopyFile(source.c_str(), target.c_str()));
        EXPECT_EQ(fs::status(target).permissions(), mode);
        // Compared with the time read back from the source, since the file system may store it
        // more coarsely than it was set.
        EXPECT_EQ(fs::last_write_time(target), fs::last_write_time(source));
        EXPECT_EQ(dir_.ReadFile(fs::path(target).filename()), Bytes(5000));
    }
}

TEST_F(FileCopyTest, FailureLeavesNoTarget)
{
    enum class Fault { kCancelledMidway, kCancelledBefore, kNoSource, kSourceIsDirectory, kNoFolder };
    const Fault cases[] = {Fault::kCancelledMidway, Fault::kCancelledBefore, Fault::kNoSource,
                           Fault::kSourceIsDirectory, Fault::kNoFolder};
    dir_.WriteFile("source", Bytes(500000));
    fs::create_directory(dir_ / "folder");
    for (Fault fault : cases) {
        SCOPED_TRACE(static_cast<int>(fault));
        test::RecordingTracker tracker;
        ScopedTracker scope(&tracker);
        std::string source = dir_ / "source";
        std::string target = dir_ / "target";
        switch (fault) {
        // The 500000 bytes need three buffers, so cancelling after one step leaves a partly
        // written target that CopyFile has to remove.
        case Fault::kCancelledMidway: tracker.cancel_after_steps = 1; break;
        // The tracker has already failed when the copy is called.
        case Fault::kCancelledBefore: tracker.Fail(); break;
        case Fault::kNoSource: source = dir_ / "missing"; break;
        case Fault::kSourceIsDirectory: source = dir_ / "folder"; break;
        case Fault::kNoFolder: target = dir_ / "none/target"; break;
        }
        EXPECT_FALSE(CopyFile(source.c_str(), target.c_str()));
        EXPECT_FALSE(fs::exists(target));
        if (fault == Fault::kCancelledMidway) {
            EXPECT_EQ(tracker.positions.size(), 1u);  // it did start
        }
    }
}

TEST_F(FileCopyTest, NeverReplacesAnExistingTarget)
{
    dir_.WriteFile("source", "new");
    dir_.WriteFile("target", "old contents");
    EXPECT_FALSE(CopyFile((dir_ / "source").c_str(), (dir_ / "target").c_str()));
    EXPECT_EQ(dir_.ReadFile("target"), "old contents");
    // Source and target are the same file here. Opening the target with truncation would destroy
    // the source.
    EXPECT_FALSE(CopyFile((dir_ / "source").c_str(), (dir_ / "source").c_str()));
    EXPECT_EQ(dir_.ReadFile("source"), "new");
}

}  // namespace
}  // namespace tsl
