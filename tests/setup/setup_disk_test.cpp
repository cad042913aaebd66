// The installer's disk layer: staged copies that keep the old file on
// failure, files in use left as pending operations, and the pending file.
#include "setup/setup_disk.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "foundation/file_system.h"
#include "tests/support/temp_dir.h"

namespace tsl::setup {
namespace {

namespace fs = std::filesystem;

// Exercises Disk on real files in a temporary folder, with rename failures injected through
// file::InjectFault. An install either replaces the destination, fails with the old content
// intact, or succeeds with a replacement left pending. Pending work travels from one Disk to
// another through SavePending and LoadPending, and CarryOutPending completes it.
class SetupDiskTest : public ::testing::Test {
protected:
    // Faults are set outside the fixture, so one left unused by a test that stopped early could
    // strike the next test.
    ~SetupDiskTest() override { file::ClearFaults(); }
    std::string P(const std::string& name) const { return dir_ / name; }
    test::TempDir dir_;
};

TEST_F(SetupDiskTest, FailedRenameKeepsTheOldFileAndLeavesNoStagingCopy)
{
    dir_.WriteFile("src", "new\n");
    dir_.WriteFile("dst/file", "old\n");
    Disk disk(Disk::Options{});
    // Starts as true to show that a failed install resets it.
    bool pending = true;
    // Only one rename fails: the same install succeeds when repeated below.
    file::InjectFault(FilePoint::kRename, 1, EACCES);
    EXPECT_FALSE(disk.InstallFile(P("src").c_str(), P("dst/file").c_str(), &pending));
    EXPECT_FALSE(pending);
    EXPECT_EQ(dir_.ReadFile("dst/file"), "old\n");
    EXPECT_FALSE(fs::exists(P("dst/file.setup~new")));
    EXPECT_TRUE(disk.InstallFile(P("src").c_str(), P("dst/file").c_str(), &pending));
    EXPECT_EQ(dir_.ReadFile("dst/file"), "new\n");
}

TEST_F(SetupDiskTest, BusyDestinationBecomesAPendingReplacementCarriedOutLater)
{
    dir_.WriteFile("src", "new\n");
    dir_.WriteFile("dst", "old\n");
    std::string list = P("pending");
    {
        Disk disk(Disk::Options{});
        bool pending = false;
        // EBUSY, unlike EACCES above, counts as a file in use: the install returns true and
        // reports the replacement as pending.
        file::InjectFault(FilePoint::kRename, 1, EBUSY);
        ASSERT_TRUE(disk.InstallFile(P("src").c_str(), P("dst").c_str(), &pending));
        EXPECT_TRUE(pending);
        EXPECT_EQ(dir_.ReadFile("dst"), "old\n");
        ASSERT_TRUE(disk.SavePending(list.c_str()));
    }
    struct stat st;
    ASSERT_EQ(::stat(list.c_str(), &st), 0);
    // Only the owner may read or write the list; a list that others can write is refused on
    // loading.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // One line per operation, separated by tabs: R for a replacement, then the staged copy, then
    // the destination.
    EXPECT_EQ(dir_.ReadFile("pending"), "R\t" + P("dst.setup~new") + "\t" + P("dst") + "\n");

    // A fresh Disk stands for a later run that knows nothing but the saved file.
    Disk later(Disk::Options{});
    ASSERT_TRUE(later.LoadPending(list.c_str()));
    ASSERT_EQ(later.PendingCount(), 1u);
    EXPECT_TRUE(later.CarryOutPending());
    EXPECT_EQ(later.PendingCount(), 0u);
    // Saving with nothing pending removes the file instead of leaving an empty list.
    ASSERT_TRUE(later.SavePending(list.c_str()));
    EXPECT_EQ(dir_.ReadFile("dst"), "new\n");
    EXPECT_FALSE(fs::exists(list));
}

TEST_F(SetupDiskTest, InstallingAgainCancelsAnOlderPendingReplacement)
{
    dir_.WriteFile("v1", "one\n");
    dir_.WriteFile("v2", "two\n");
    dir_.WriteFile("dst", "old\n");
    Disk disk(Disk::Options{});
    bool pending = false;
    file::InjectFault(FilePoint::kRename, 1, EBUSY);
    ASSERT_TRUE(disk.InstallFile(P("v1").c_str(), P("dst").c_str(), &pending));
    ASSERT_EQ(disk.PendingCount(), 1u);
    // If the first entry survived this install, carrying it out later would put "one" back over
    // "two".
    ASSERT_TRUE(disk.InstallFile(P("v2").c_str(), P("dst").c_str(), &pending));
    EXPECT_FALSE(pending);
    EXPECT_EQ(disk.PendingCount(), 0u);
    EXPECT_EQ(dir_.ReadFile("dst"), "two\n");
}

TEST_F(SetupDiskTest, PendingFileOfAnotherKindOrWithBadNamesIsNotTrusted)
{
    std::string list = P("pending");
    // Only the last line may load. The first has a ".." part, the second is relative, and the
    // third names a source without the staging suffix. The accepted path need not exist: "gone" is
    // never created.
    dir_.WriteFile("pending", "D\t/tmp/../etc/passwd\nD\trelative\nR\t/x/not-staged\t/x/y\nD\t" + P("gone") + "\n");
    ::chmod(list.c_str(), 0600);
    Disk disk(Disk::Options{});
    ASSERT_TRUE(disk.LoadPending(list.c_str()));
    ASSERT_EQ(disk.PendingCount(), 1u);
    EXPECT_EQ(std::string(disk.Pending(0).path), P("gone"));
    ::chmod(list.c_str(), 0666);
    EXPECT_FALSE(disk.LoadPending(list.c_str()));
    // Refusing the file also drops the entry loaded before, so no stale operation remains.
    EXPECT_EQ(disk.PendingCount(), 0u);
}

TEST_F(SetupDiskTest, EmptyFoldersGoUpToButNotPastTheStop)
{
    fs::create_directories(P("base/install/a/b"));
    Disk disk(Disk::Options{});
    // The last argument decides about the stop folder itself: false keeps it, true in the second
    // call removes it. Its parent stays in both cases, even when empty.
    disk.RemoveEmptyFolders(P("base/install/a/b").c_str(), P("base/install").c_str(), false);
    EXPECT_FALSE(fs::exists(P("base/install/a")));
    EXPECT_TRUE(fs::exists(P("base/install")));
    disk.RemoveEmptyFolders(P("base/install").c_str(), P("base/install").c_str(), true);
    EXPECT_FALSE(fs::exists(P("base/install")));
    EXPECT_TRUE(fs::exists(P("base")));
}

}  // namespace
}  // namespace tsl::setup
