// Names below a trusted folder, reached without following links.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "foundation/file_system.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

namespace fs = std::filesystem;

// The table of opens runs first, because the removals after it delete the entries it relies on.
TEST(FileToolsTest, BeneathRefusesEveryLinkBelowTheBase)
{
    test::TempDir dir;
    dir.WriteFile("base/real/file", "inside\n");
    dir.WriteFile("outside/file", "outside\n");
    fs::create_directory_symlink(dir / "outside", dir / "base/linked");
    fs::create_symlink(dir / "outside/file", dir / "base/real/alias");
    std::string base = dir / "base";
    struct Case {
        const char* relative;
        bool reached;
        FileError error;  // when not reached
    };
    // "real/../real/file" would reach an existing file in an ordinary lookup, yet here it counts
    // as missing: ".." is not followed.
    const Case cases[] = {
        {"real/file", true, FileError::kNone},
        {"linked/file", false, FileError::kDenied},  // a linked folder on the way
        {"real/alias", false, FileError::kDenied},  // the name itself a link
        {"real/none", false, FileError::kMissing},
        {"real/../real/file", false, FileError::kMissing},
    };
    for (const Case& c : cases) {
        FileHandle handle = file::OpenBeneath(base.c_str(), c.relative);
        EXPECT_EQ(handle != 0, c.reached) << c.relative;
        if (handle)
            file::Close(handle);
        else
            EXPECT_EQ(file::LastError(), c.error) << c.relative;
    }
    FileIdentity identity;
    // Asking for the identity of a link describes the link itself, although opening the same name
    // was denied above.
    ASSERT_TRUE(file::IdentityBeneath(base.c_str(), "real/alias", &identity));
    EXPECT_TRUE(identity.symbolic_link);
    EXPECT_FALSE(file::RemoveBeneath(base.c_str(), "linked/file", false));
    EXPECT_TRUE(dir.Exists("outside/file"));
    EXPECT_FALSE(file::RemoveBeneath(base.c_str(), "linked", true));  // a link is not a folder to remove
    // Both entries of "real" go before the folder does, so the last removal finds it empty and
    // says nothing about folders with contents.
    EXPECT_TRUE(file::RemoveBeneath(base.c_str(), "real/file", false));
    EXPECT_TRUE(file::RemoveBeneath(base.c_str(), "real/alias", false));  // the link goes, not its target
    EXPECT_TRUE(dir.Exists("outside/file"));
    EXPECT_TRUE(file::RemoveBeneath(base.c_str(), "real", true));
    EXPECT_FALSE(dir.Exists("base/real"));
}

TEST(FileToolsTest, AFolderLockIsExclusiveUntilClosed)
{
    test::TempDir dir;
    FileHandle first = file::LockFolder(dir.Path().c_str());
    ASSERT_NE(first, 0u);
    // The second attempt comes from the same process and still fails, so the lock belongs to the
    // handle and not to the process.
    EXPECT_EQ(file::LockFolder(dir.Path().c_str()), 0u);
    EXPECT_EQ(file::LastError(), FileError::kBusy);
    file::Close(first);
    FileHandle again = file::LockFolder(dir.Path().c_str());
    EXPECT_NE(again, 0u);
    file::Close(again);
    // Locking and closing must leave no lock file or other entry behind in the folder.
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

}  // namespace
}  // namespace tsl
