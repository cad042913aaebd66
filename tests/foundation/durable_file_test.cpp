// The platform calls that saving relies on: identity, access, links,
// flushing, replacing renames, preallocation, positional I/O, the fault
// seam, the descriptor calls for signal handlers and guarded calls inside
// fault handling, on real files.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "foundation/fault_signals.h"
#include "foundation/file_system.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using test::TempDir;

// Faults are armed through free functions, not through the fixture, so the destructor clears them
// even when an ASSERT leaves a test early. Otherwise a leftover fault could hit the file calls of
// the next test.
class DurableFileTest : public ::testing::Test {
protected:
    ~DurableFileTest() override { file::ClearFaults(); }
    std::string Path(const std::string& name) const { return dir_ / name; }
    TempDir dir_;
};

TEST_F(DurableFileTest, IdentityTellsFilesLinksAndTypesApart)
{
    dir_.WriteFile("a", "12345");
    // Set by hand because the umask decides the mode of a newly written file, and the exact bits
    // are compared below.
    chmod(Path("a").c_str(), 0640);
    ASSERT_TRUE(file::HardLink(Path("a").c_str(), Path("b").c_str()));
    EXPECT_FALSE(file::HardLink(Path("a").c_str(), Path("b").c_str()));  // never replaces
    EXPECT_EQ(file::LastError(), FileError::kExists);
    ASSERT_EQ(symlink("a", Path("s").c_str()), 0);

    // The second argument of PathIdentity chooses whether a symbolic link at the end of the path
    // is followed: with false "s" describes itself, with true it describes "a".
    FileIdentity a, b, link, target;
    ASSERT_TRUE(file::PathIdentity(Path("a").c_str(), true, &a));
    ASSERT_TRUE(file::PathIdentity(Path("b").c_str(), true, &b));
    ASSERT_TRUE(file::PathIdentity(Path("s").c_str(), false, &link));
    ASSERT_TRUE(file::PathIdentity(Path("s").c_str(), true, &target));
    EXPECT_EQ(a.inode, b.inode);
    // The names "a" and "b" share one inode, which makes two links. The symbolic link has its own
    // inode and does not count, nor does the refused second HardLink.
    EXPECT_EQ(a.links, 2u);
    EXPECT_EQ(a.size, 5u);
    EXPECT_EQ(a.mode, 0640u);
    EXPECT_TRUE(a.regular && !a.directory && !a.symbolic_link);
    EXPECT_TRUE(link.symbolic_link);
    EXPECT_EQ(target.inode, a.inode);
    FileIdentity folder;
    ASSERT_TRUE(file::PathIdentity(dir_.Path().c_str(), true, &folder));
    EXPECT_TRUE(folder.directory && !folder.regular);
    EXPECT_FALSE(file::PathIdentity(Path("none").c_str(), true, &folder));
    EXPECT_EQ(file::LastError(), FileError::kMissing);

    // Opening follows the link, so the handle must report the inode of "a" and not that of "s".
    FileHandle handle = file::OpenRead(Path("s").c_str());
    FileIdentity opened;
    ASSERT_TRUE(file::IdentityOf(handle, &opened));
    EXPECT_EQ(opened.inode, a.inode);
    file::Close(handle);

    char resolved[kPathSize];
    ASSERT_TRUE(file::ResolveLinks(Path("s").c_str(), resolved, sizeof resolved));
    // The temporary directory may itself lie behind a symbolic link, so the expected path is built
    // from its resolved form.
    char real_dir[kPathSize];
    ASSERT_TRUE(realpath(dir_.Path().c_str(), real_dir));
    EXPECT_EQ(std::string(resolved), std::string(real_dir) + "/a");
    // Room for three characters and the terminator is too little for this path. The call must fail
    // rather than hand back a shortened path.
    char small[4];
    EXPECT_FALSE(file::ResolveLinks(Path("s").c_str(), small, sizeof small));
    EXPECT_TRUE(file::CanWrite(Path("a").c_str()));
    EXPECT_FALSE(file::CanWrite(Path("none").c_str()));
}

TEST_F(DurableFileTest, RenameReplacingSwapsTheFileInOneStep)
{
    dir_.WriteFile("old", "old");
    dir_.WriteFile("new", "new");
    ASSERT_TRUE(file::RenameReplacing(Path("new").c_str(), Path("old").c_str()));
    EXPECT_EQ(dir_.ReadFile("old"), "new");
    EXPECT_FALSE(dir_.Exists("new"));
    // The first rename used up "new", so the source is missing now. The failure must leave "old"
    // in place.
    EXPECT_FALSE(file::RenameReplacing(Path("new").c_str(), Path("old").c_str()));
    // Takes the path of a file and flushes the directory that holds it, which is what makes a
    // rename durable.
    EXPECT_TRUE(file::FlushDirectoryOf(Path("old").c_str()));
}

TEST_F(DurableFileTest, PositionalWritesPreallocationTruncateFlushAndClose)
{
    FileHandle handle = file::CreateExclusive(Path("f").c_str(), 0604);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(file::CreateExclusive(Path("f").c_str(), 0604), 0u);
    EXPECT_EQ(file::LastError(), FileError::kExists);
    // Only kFailed is ruled out, so the test also accepts other outcomes from a file system that
    // cannot reserve space.
    EXPECT_NE(file::Preallocate(handle, 1 << 20), file::Reservation::kFailed);
    EXPECT_EQ(file::Size(handle), 0u);  // reserved, not grown
    ASSERT_TRUE(file::WriteAt(handle, 0, "abcdef", 6));
    ASSERT_TRUE(file::WriteAt(handle, 2, "XY", 2));
    char buffer[8] = {};
    std::uint32_t got = 0;
    // The file holds "abXYef" by now. Eight bytes are asked for from offset 1 but only five are
    // left, so the read succeeds with got = 5. The later cut to 4 bytes leaves "abXY".
    ASSERT_TRUE(file::ReadAt(handle, 1, buffer, 8, &got));
    EXPECT_EQ(std::string(buffer, got), "bXYef");
    ASSERT_TRUE(file::Truncate(handle, 4));
    ASSERT_TRUE(file::Flush(handle));
    ASSERT_TRUE(file::CloseChecked(handle));
    EXPECT_FALSE(file::CloseChecked(handle));  // already closed
    EXPECT_EQ(dir_.ReadFile("f"), "abXY");
    struct stat st;
    ASSERT_EQ(stat(Path("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);  // exactly, whatever the umask

    FileHandle from = file::OpenRead(Path("f").c_str());
    FileHandle to = file::CreateExclusive(Path("g").c_str(), file::kDefaultMode);
    std::uint64_t copied = 0;
    ASSERT_TRUE(file::CopyContents(from, to, 0, 4, &copied));
    EXPECT_EQ(copied, 4u);
    // Ten bytes are asked of a four-byte source. The copy must report failure, and the check of
    // "g" below shows that it added nothing after the first four bytes.
    EXPECT_FALSE(file::CopyContents(from, to, 0, 10, &copied));  // the source is shorter
    file::Close(from);
    file::Close(to);
    EXPECT_EQ(dir_.ReadFile("g"), "abXY");
}

TEST_F(DurableFileTest, TheFaultSeamFailsTheNthCallWithItsError)
{
    // Each row names an operation, the errno to inject and the FileError that must come out.
    // Several errno values share one result: ENOSPC and EDQUOT both count as no space.
    struct Case {
        FilePoint point;
        int error;
        FileError seen;
    } cases[] = {
        {FilePoint::kWrite, ENOSPC, FileError::kNoSpace},
        {FilePoint::kWrite, EFBIG, FileError::kTooLarge},
        {FilePoint::kTruncate, EIO, FileError::kOther},
        {FilePoint::kFlush, EDQUOT, FileError::kNoSpace},
        {FilePoint::kClose, EIO, FileError::kOther},
        {FilePoint::kRename, EXDEV, FileError::kOther},
        {FilePoint::kLink, EPERM, FileError::kDenied},
        {FilePoint::kPreallocate, ENOSPC, FileError::kNoSpace},
        {FilePoint::kCreate, EROFS, FileError::kReadOnly},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string a = dir / "a";
        std::string b = dir / "b";
        dir.WriteFile("a", "");
        // The 2 lets the first call at this point succeed and fails the second. The fault is armed
        // before the open below, so opening an existing file must not count as a call at any point
        // in the table.
        file::InjectFault(c.point, 2, c.error);
        FileHandle handle = file::OpenReadWrite(a.c_str());
        // Call the operation until it fails; only the second call may.
        int failed_at = 0;
        // The bound of 3 keeps a fault that never fires from looping forever: failed_at then stays
        // 0 and the check after the loop reports it.
        for (int call = 1; call <= 3 && failed_at == 0; ++call) {
            bool ok = true;
            switch (c.point) {
            case FilePoint::kWrite:
                ok = file::WriteAt(handle, 0, "0123456789", 10);
                break;
            case FilePoint::kTruncate:
                ok = file::Truncate(handle, 3);
                break;
            case FilePoint::kFlush:
                ok = file::Flush(handle);
                break;
            case FilePoint::kClose:
                ok = file::CloseChecked(handle);
                // Reopened in every round, so that the next round and the Close after the loop
                // have a handle to work on.
                handle = file::OpenReadWrite(a.c_str());
                break;
            case FilePoint::kRename:
                // One round makes two renames, there and back. The second of them takes the fault,
                // so this case fails in round 1 where the others fail in round 2.
                ok = file::RenameReplacing(a.c_str(), b.c_str()) && file::RenameReplacing(b.c_str(), a.c_str());
                break;
            case FilePoint::kLink:
                ok = file::HardLink(a.c_str(), b.c_str());
                // The name must be free again, or the next round would fail because "b" exists and
                // not because of the fault.
                unlink(b.c_str());
                break;
            case FilePoint::kPreallocate:
                ok = file::Preallocate(handle, 100) != file::Reservation::kFailed;
                break;
            case FilePoint::kCreate: {
                FileHandle made = file::CreateExclusive(b.c_str(), file::kDefaultMode);
                ok = made != 0;
                file::Close(made);
                unlink(b.c_str());
                break;
            }
            // Not an operation and not in the table; it is listed so that the switch names this
            // enumerator too.
            case FilePoint::kCount:
                break;
            }
            if (!ok) {
                failed_at = call;
                // Calls made after the failure, such as the unlink of a missing "b", can change
                // errno. LastError must therefore still hold the error of the failed operation.
                EXPECT_EQ(file::LastError(), c.seen) << static_cast<int>(c.point);
            }
        }
        file::ClearFaults();
        file::Close(handle);
        EXPECT_EQ(failed_at, c.point == FilePoint::kRename ? 1 : 2) << static_cast<int>(c.point);
        if (c.point == FilePoint::kWrite) {
            // The failing second write starts at offset 0 again with the same bytes, so whatever
            // part of it lands changes nothing.
            EXPECT_EQ(dir.ReadFile("a"), "0123456789");  // the first write went whole
        }
    }
    // A failing write still lets half of its bytes through, as a full disk does.
    dir_.WriteFile("half", "");
    FileHandle handle = file::OpenReadWrite(Path("half").c_str());
    // The count of 1 fails the very first write. Half of the 8 bytes are let through, so the file
    // ends up as "abcd".
    file::InjectFault(FilePoint::kWrite, 1, ENOSPC);
    EXPECT_FALSE(file::WriteAt(handle, 0, "abcdefgh", 8));
    file::Close(handle);
    EXPECT_EQ(dir_.ReadFile("half"), "abcd");
}

TEST_F(DurableFileTest, DescriptorCallsForSignalHandlers)
{
    // Starts as true so that the successful call has to clear it.
    bool exists = true;
    int fd = file::raw::CreateExclusive(Path("r").c_str(), 0600, &exists);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(exists);
    EXPECT_TRUE(file::raw::WriteAll(fd, "salvaged", 8));
    EXPECT_TRUE(file::raw::Flush(fd));
    EXPECT_TRUE(file::raw::Close(fd));
    EXPECT_LT(file::raw::CreateExclusive(Path("r").c_str(), 0600, &exists), 0);
    EXPECT_TRUE(exists);
    // The folder is missing here, so the call fails with exists false. The flag thus tells a taken
    // name from other failures.
    EXPECT_LT(file::raw::CreateExclusive(Path("gone/r").c_str(), 0600, &exists), 0);
    EXPECT_FALSE(exists);
    std::uint32_t mode = 0;
    ASSERT_TRUE(file::raw::ModeOf(Path("r").c_str(), &mode));
    EXPECT_EQ(mode, 0600u);
    EXPECT_EQ(dir_.ReadFile("r"), "salvaged");
    EXPECT_TRUE(file::raw::WritableDirectory(dir_.Path().c_str()));
    EXPECT_FALSE(file::raw::WritableDirectory(Path("r").c_str()));
    EXPECT_FALSE(file::raw::WritableDirectory(Path("gone").c_str()));
}

void Crash(void*) { std::raise(SIGSEGV); }
// Only reads its argument, which is why the caller may cast the const away from a string literal.
void Mark(void* argument) { WriteFaultText(2, static_cast<const char*>(argument)); }

// Runs as the fault routine of the process. RunGuarded gives false when its call faulted, and
// control then comes back here, so a second guarded call must still work after the first one
// crashed.
void GuardedRoutine(int)
{
    WriteFaultText(2, RunGuarded(Crash, nullptr) ? "first ran\n" : "first faulted\n");
    WriteFaultText(2, RunGuarded(Mark, const_cast<char*>("second ran\n")) ? "second done\n" : "second faulted\n");
}

TEST(GuardedCallTest, AFaultInsideAGuardedCallEndsOnlyThatCall)
{
    // This style starts the test program afresh for the child instead of only forking, so the
    // child does not inherit threads or signal state from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The routine must return and the process must still die of SIGABRT. If installing the
    // handlers fails, the exit code 3 does not match the expected signal and the test fails.
    EXPECT_EXIT(
        {
            if (!InstallFaultSignals(GuardedRoutine))
                std::_Exit(3);
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), ::testing::HasSubstr("first faulted\nsecond ran\nsecond done\n"));
}

}  // namespace
}  // namespace tsl
