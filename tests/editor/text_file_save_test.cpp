// Saving under injected failures and on real limits: after every failure or
// cancel the file keeps its bytes, inode, mode and links, an old backup stays
// as it was, no temporary file is left behind, and the user sees why (or
// nothing, after a cancel).
#include "editor/text_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sched.h>
#include <sys/mount.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "editor/file_messages.h"
#include "tests/editor/document_support.h"
#include "tests/editor/document_view.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using test::RecordingTracker;
using test::TempDir;

// The way a save takes depends on the file and on preserve_links: kNew when there is no file yet,
// kInPlace when the existing file is written over and keeps its inode, kTemporary when the text
// goes to a ".sav" file that is renamed over the old one.
enum class Road { kNew, kInPlace, kTemporary };
const char* RoadName(Road road)
{
    return road == Road::kNew ? "new" : road == Road::kInPlace ? "in place" : "through .sav";
}

// Old and new contents span several transfer blocks.
const std::string kOld = std::string(40000, 'o') + "\r\nold end";
// This makes 50008 bytes against 40009 in kOld. The size limit tests depend on that order: their
// limit of 45000 lets the old bytes through and stops the new ones.
const std::string kNew = std::string(50000, 'n') + "\nnew end";
// Differs from kOld, so the content of ".bak" shows whether the backup step was finished or never
// took effect.
const std::string kOldBackup = "the backup before";

// One row describes a single save: the road, at most one injected fault or a cancel, and the
// expected outcome. A row with both a fault and saved set means that the save gets round the fault
// by another way.
struct FaultCase {
    Road road;
    bool backup;
    FilePoint point;  // kCount: no fault
    // Counted from 1 among the calls of the same kind, starting when the fault is set. A change in
    // the order or number of file calls in the save code shifts these numbers, and the table has
    // to follow.
    int nth;
    // The errno value the failing call reports. The expected message is built from it, so a later
    // error during the clean-up must not take its place.
    int error;
    bool cancel;
    bool saved;
    // After a failure with a backup: whether ".bak" already holds the old
    // file (the backup step was done) instead of the backup before.
    bool backup_renewed;
};

// Stands for no fault, and the test then leaves InjectFault out altogether.
constexpr FilePoint kNone = FilePoint::kCount;

// Calls counted per save road (the first create of every road is the try
// to make the file as new):
// - in place: create #2 the safety copy, write #1 its copy, flush #1 its
//   flush, write #2.. the text, truncate #1, flush #2, close #1; with a
//   backup, the safety copy gets a second name (link #1) that rename #1
//   puts onto ".bak" before the text is written;
// - through ".sav": create #2 the temporary, write #1.., flush #1, close #1,
//   rename #1 over the file; with a backup, first create #3, write #1,
//   flush #1 and rename #1 for the backup copy, then the same calls for the
//   text, and rename #2 over the file.
const FaultCase kFaultCases[] = {
    {Road::kNew, false, kNone, 0, 0, false, true, false},
    {Road::kNew, false, FilePoint::kCreate, 1, EACCES, false, false, false},
    {Road::kNew, false, FilePoint::kWrite, 2, ENOSPC, false, false, false},
    {Road::kNew, false, FilePoint::kFlush, 1, EIO, false, false, false},
    {Road::kNew, false, FilePoint::kClose, 1, EDQUOT, false, false, false},
    {Road::kNew, true, kNone, 0, 0, true, false, false},

    {Road::kInPlace, false, kNone, 0, 0, false, true, false},
    {Road::kInPlace, false, FilePoint::kPreallocate, 1, ENOSPC, false, false, false},
    // No safety copy beside the file: the old bytes are kept in memory.
    {Road::kInPlace, false, FilePoint::kCreate, 2, EACCES, false, true, false},
    {Road::kInPlace, false, FilePoint::kWrite, 1, ENOSPC, false, true, false},
    {Road::kInPlace, false, FilePoint::kWrite, 2, ENOSPC, false, false, false},
    {Road::kInPlace, false, FilePoint::kWrite, 3, EFBIG, false, false, false},
    {Road::kInPlace, false, FilePoint::kWrite, 4, EIO, false, false, false},
    {Road::kInPlace, false, FilePoint::kTruncate, 1, EIO, false, false, false},
    {Road::kInPlace, false, FilePoint::kFlush, 2, EIO, false, false, false},
    {Road::kInPlace, false, FilePoint::kClose, 1, EIO, false, false, false},
    {Road::kInPlace, false, FilePoint::kRename, 1, EIO, false, true, false},
    {Road::kInPlace, false, kNone, 0, 0, true, false, false},
    {Road::kInPlace, true, kNone, 0, 0, false, true, false},
    {Road::kInPlace, true, FilePoint::kCreate, 2, ENOSPC, false, false, false},
    // No second name for the safety copy: the backup is a copy of its own.
    {Road::kInPlace, true, FilePoint::kLink, 1, EPERM, false, true, false},
    {Road::kInPlace, true, FilePoint::kWrite, 1, ENOSPC, false, false, false},
    {Road::kInPlace, true, FilePoint::kFlush, 1, EIO, false, false, false},
    {Road::kInPlace, true, FilePoint::kRename, 1, EIO, false, false, false},
    {Road::kInPlace, true, FilePoint::kWrite, 2, ENOSPC, false, false, true},
    {Road::kInPlace, true, FilePoint::kWrite, 4, EFBIG, false, false, true},
    {Road::kInPlace, true, FilePoint::kTruncate, 1, EIO, false, false, true},
    {Road::kInPlace, true, FilePoint::kClose, 1, EIO, false, false, true},
    {Road::kInPlace, true, kNone, 0, 0, true, false, true},

    {Road::kTemporary, false, kNone, 0, 0, false, true, false},
    // No temporary: in place with the safety measures instead.
    {Road::kTemporary, false, FilePoint::kCreate, 2, ENOSPC, false, true, false},
    {Road::kTemporary, false, FilePoint::kWrite, 1, ENOSPC, false, false, false},
    {Road::kTemporary, false, FilePoint::kWrite, 3, EFBIG, false, false, false},
    {Road::kTemporary, false, FilePoint::kFlush, 1, EIO, false, false, false},
    {Road::kTemporary, false, FilePoint::kClose, 1, EIO, false, false, false},
    {Road::kTemporary, false, FilePoint::kRename, 1, EXDEV, false, false, false},
    {Road::kTemporary, false, kNone, 0, 0, true, false, false},
    {Road::kTemporary, true, kNone, 0, 0, false, true, false},
    {Road::kTemporary, true, FilePoint::kCreate, 3, ENOSPC, false, false, false},
    {Road::kTemporary, true, FilePoint::kWrite, 1, ENOSPC, false, false, false},
    {Road::kTemporary, true, FilePoint::kRename, 1, EIO, false, false, false},
    {Road::kTemporary, true, FilePoint::kWrite, 2, ENOSPC, false, false, true},
    {Road::kTemporary, true, FilePoint::kRename, 2, EIO, false, false, true},
    {Road::kTemporary, true, kNone, 0, 0, true, false, true},
};

class SaveFaultTest : public ::testing::Test {
protected:
    // Faults are set through free functions and belong to no object. A failed ASSERT leaves a test
    // early, and without this a fault still set could hit the next test.
    ~SaveFaultTest() override { file::ClearFaults(); }
};

TEST_F(SaveFaultTest, EveryRoadKeepsTheFileWholeWhateverFails)
{
    for (const FaultCase& c : kFaultCases) {
        std::string row = std::string(RoadName(c.road)) + (c.backup ? " +backup" : "") + " point " +
                          std::to_string(static_cast<int>(c.point)) + " #" + std::to_string(c.nth) +
                          (c.cancel ? " cancel" : "");
        // Each row gets a folder of its own, so the list of names at the end shows what this one
        // save left behind.
        TempDir dir;
        Ref<Config> config = test::ConfigFromText(dir, "");
        Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
        ASSERT_TRUE(view);
        std::string path = dir / "f.txt";
        // The names expected in the folder before the save; the config helper has already put
        // settings.cfg there.
        std::set<std::string> before = {"settings.cfg"};
        if (c.road != Road::kNew) {
            dir.WriteFile("f.txt", kOld);
            chmod(path.c_str(), 0640);
            // The second name for the same inode tells the roads apart: writing in place shows
            // through it, while a rename leaves it on the old bytes.
            ASSERT_EQ(link(path.c_str(), (dir / "link.txt").c_str()), 0);
            dir.WriteFile("f.bak", kOldBackup);
            before.insert({"f.txt", "link.txt", "f.bak"});
        }
        // Taken before the save for comparison. For a new file there is nothing to compare with,
        // and the checks below do not use it on that road.
        test::FileFacts old_facts = test::FactsOf(path);

        RecordingTracker tracker;
        ScopedTracker scoped(&tracker);
        Ref<Document> document = CreateDocument(config.Get(), path.c_str());
        ASSERT_TRUE(document->Text()) << row;
        // This flag picks the road for an existing file. For a new file it has no say in the
        // expected result.
        document->preserve_links = c.road != Road::kTemporary;
        test::SetTextOf(document.Get(), kNew);
        // Loading ran under the same tracker, so its recorded positions are dropped, and the
        // cancel is set after loading so that it strikes the save.
        tracker.positions.clear();
        tracker.cancel_after_steps = c.cancel ? 2 : -1;
        document->save_backups = c.backup;
        if (c.point != kNone)
            file::InjectFault(c.point, c.nth, c.error);
        // The fault is set just before this call and cleared just after it. Set earlier, loading
        // would use up counted calls; left in place, it could strike the reads made by the checks.
        bool saved = document->Save(view.Get(), nullptr);
        file::ClearFaults();

        EXPECT_EQ(saved, c.saved) << row;
        // The tracker counts as failed after a cancel alone. A disk error is reported through the
        // errors list instead.
        EXPECT_EQ(tracker.IsFailed(), c.cancel) << row;
        // A cancel says nothing; any other failure says why, with the
        // system's reason for the failing call.
        std::vector<std::string> message;
        // Exactly one message is expected for a failure. Rows that recover from their fault expect
        // none, so a fallback that works stays unnoticed by the user.
        if (!c.saved && !c.cancel)
            message.push_back(std::string(kSaveFailed) + "\n" + file::ErrorText(c.error) + ".");
        EXPECT_EQ(tracker.errors, message) << row;
        bool modified = false;
        document->GetFlags(&modified, nullptr);
        // A failed or cancelled save must leave the document marked as modified, or the user could
        // close it and lose the text.
        EXPECT_EQ(modified, !saved) << row;
        std::set<std::string> after = before;
        if (saved) {
            // This adds a name on the new road; on the others f.txt is in the set already.
            after.insert("f.txt");
            EXPECT_EQ(dir.ReadFile("f.txt"), kNew) << row;
            test::FileFacts facts = test::FactsOf(path);
            // A temporary file that cannot be created sends the save back to writing in place, so
            // that row expects the same inode and the new text under both names.
            if (c.road == Road::kInPlace || (c.road == Road::kTemporary && c.point == FilePoint::kCreate)) {
                EXPECT_EQ(facts.inode, old_facts.inode) << row;
                EXPECT_EQ(dir.ReadFile("link.txt"), kNew) << row;
            }
            // After the rename f.txt is another inode, and the other hard link still leads to the
            // old contents.
            if (c.road == Road::kTemporary && c.point != FilePoint::kCreate) {
                EXPECT_NE(facts.inode, old_facts.inode) << row;
                EXPECT_EQ(dir.ReadFile("link.txt"), kOld) << row;
            }
            if (c.road != Road::kNew) {
                // On the ".sav" road the file is a new one, so this holds only if the old mode is
                // carried over to it.
                EXPECT_EQ(facts.mode, 0640u) << row;
                EXPECT_EQ(dir.ReadFile("f.bak"), c.backup ? kOld : kOldBackup) << row;
            }
        } else if (c.road == Road::kNew) {
            // A new file that could not be finished must be removed again, not left there half
            // written.
            EXPECT_FALSE(dir.Exists("f.txt")) << row;
        } else {
            // In place the old bytes may have been partly overwritten when the fault struck, so
            // they have to be put back into the same inode. The second name and the link count
            // show that no other file took its place.
            EXPECT_EQ(dir.ReadFile("f.txt"), kOld) << row;
            EXPECT_EQ(dir.ReadFile("link.txt"), kOld) << row;
            test::FileFacts facts = test::FactsOf(path);
            EXPECT_EQ(facts.inode, old_facts.inode) << row;
            EXPECT_EQ(facts.mode, old_facts.mode) << row;
            EXPECT_EQ(facts.links, old_facts.links) << row;
            // With a backup the old file is copied to ".bak" first. A fault before the rename onto
            // ".bak" leaves the earlier backup; a later one finds the old contents there already.
            EXPECT_EQ(dir.ReadFile("f.bak"), c.backup_renewed ? kOld : kOldBackup) << row;
        }
        // Catches any leftover ".sav" file, safety copy or unfinished backup, after success as
        // well as after failure.
        EXPECT_EQ(test::NamesIn(dir.Path()), after) << row;
        view->Shutdown();
    }
}

TEST_F(SaveFaultTest, ABackupFileIsNeverBackedUpOntoItself)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    dir.WriteFile("notes.BAK", "old");
    Ref<Document> document = CreateDocument(config.Get(), (dir / "notes.BAK").c_str());
    test::SetTextOf(document.Get(), "new");
    // A backup is asked for, but the name already ends in the backup extension, in capitals. No
    // notes.bak may appear beside it, which on a file system that ignores case would be the same
    // file.
    ASSERT_TRUE(WriteDocument(document.Get(), document->GetName(), true));
    EXPECT_EQ(dir.ReadFile("notes.BAK"), "new");
    EXPECT_EQ(test::NamesIn(dir.Path()), (std::set<std::string>{"settings.cfg", "notes.BAK"}));
}

TEST_F(SaveFaultTest, ASymbolicLinkStaysALinkOnEveryRoad)
{
    // Without preserve_links the save ends in a rename. It has to go over the file the link points
    // to, since a rename onto the link's own name would replace the link with a plain file.
    for (bool preserve_links : {true, false}) {
        TempDir dir;
        Ref<Config> config = test::ConfigFromText(dir, "");
        mkdir((dir / "real").c_str(), 0777);
        dir.WriteFile("real/f.txt", "old");
        ASSERT_EQ(symlink("real/f.txt", (dir / "f.txt").c_str()), 0);
        Ref<Document> document = CreateDocument(config.Get(), (dir / "f.txt").c_str());
        document->preserve_links = preserve_links;
        test::SetTextOf(document.Get(), "new");
        ASSERT_TRUE(WriteDocument(document.Get(), document->GetName(), true)) << preserve_links;
        struct stat st;
        // lstat looks at the link itself, where stat would follow it and report the plain file
        // behind it.
        ASSERT_EQ(lstat((dir / "f.txt").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << preserve_links;
        EXPECT_EQ(dir.ReadFile("real/f.txt"), "new") << preserve_links;
        // The backup lies beside the file the link points to.
        EXPECT_EQ(dir.ReadFile("real/f.bak"), "old") << preserve_links;
        EXPECT_EQ(test::NamesIn(dir / "real"), (std::set<std::string>{"f.txt", "f.bak"})) << preserve_links;
        // Beside the link there may be neither a backup nor a temporary file; those belong in the
        // folder of the real file.
        EXPECT_EQ(test::NamesIn(dir.Path()), (std::set<std::string>{"settings.cfg", "real", "f.txt"}));
    }
}

TEST_F(SaveFaultTest, AMissingFolderFailsAndCreatesNothing)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    Ref<Document> document = CreateDocument(config.Get(), (dir / "gone/f.txt").c_str());
    // A path in a folder that does not exist still gives a document with a text; the trouble shows
    // when it is saved.
    ASSERT_TRUE(document->Text());
    test::SetTextOf(document.Get(), "text");
    EXPECT_FALSE(WriteDocument(document.Get(), document->GetName(), true));
    // Starts as true so that the check passes only if GetFlags writes false. A failed save must
    // not turn the document read-only.
    bool read_only = true;
    document->GetFlags(nullptr, &read_only);
    EXPECT_FALSE(read_only);
    EXPECT_EQ(test::NamesIn(dir.Path()), std::set<std::string>{"settings.cfg"});
}

TEST_F(SaveFaultTest, AFileSizeLimitFailsTheSaveInsteadOfEndingTheEditor)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    dir.WriteFile("f.txt", kOld);
    for (bool preserve_links : {true, false}) {
        // The limit would hold for the whole test program, so a child process takes it on. The
        // child reports through its exit status, because gtest checks failing there would not
        // reach the parent.
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Room for the old bytes and their safety copy, not for the new.
            struct rlimit limit = {45000, 45000};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(10);
            Ref<Document> document = CreateDocument(config.Get(), (dir / "f.txt").c_str());
            document->preserve_links = preserve_links;
            test::SetTextOf(document.Get(), kNew);
            // Failure is the wanted result here, so it gives 0 and a successful save gives 11.
            // _exit skips the destructors, so the child does not delete the folder the parent
            // still uses.
            _exit(WriteDocument(document.Get(), document->GetName(), false) ? 11 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. A child that
        // ended normally shows that the save got an error back instead.
        ASSERT_TRUE(WIFEXITED(status)) << preserve_links;
        EXPECT_EQ(WEXITSTATUS(status), 0) << preserve_links;
        // The second pass loads the same file, so it depends on the first one having left it
        // whole.
        EXPECT_EQ(dir.ReadFile("f.txt"), kOld) << preserve_links;
        EXPECT_EQ(test::NamesIn(dir.Path()), (std::set<std::string>{"settings.cfg", "f.txt"}));
    }
}

TEST_F(SaveFaultTest, AFullDiskFailsEveryRoadAndLeavesTheFileWhole)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    std::string disk = dir / "disk";
    mkdir(disk.c_str(), 0777);
    // A mount namespace belongs to a process, so the child enters a new one and mounts there. The
    // mounts are made private first, which keeps the small disk from showing up outside. Status 77
    // says that this is not permitted here.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A small file system of its own, seen by this process only.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=96k") != 0)
            _exit(77);
        int failures = 0;
        const std::string path = disk + "/f.txt";
        // Hides the enum of the same name inside this block. The last row saves under a new name,
        // where the existing f.txt has to stay untouched and new.txt must not remain.
        struct Road {
            bool preserve_links;
            bool backup;
            const char* target;  // null: the file itself
        } roads[] = {{true, false, nullptr}, {false, false, nullptr}, {true, true, nullptr}, {false, true, nullptr},
                     {true, false, "new.txt"}};
        for (std::size_t i = 0; i < sizeof roads / sizeof roads[0]; ++i) {
            const Road& road = roads[i];
            // A backup left by the row before would take up room on the disk and could be mistaken
            // for one made by this row.
            unlink((disk + "/f.bak").c_str());
            int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, kOld.data(), kOld.size()) != static_cast<ssize_t>(kOld.size()))
                _exit(78);
            close(fd);
            RecordingTracker tracker;
            ScopedTracker scoped(&tracker);
            Ref<Document> document = CreateDocument(config.Get(), path.c_str());
            document->preserve_links = road.preserve_links;
            // Twice the new text is 100016 bytes, more than the 98304 of the whole disk, so no
            // road can succeed whatever else is stored there.
            test::SetTextOf(document.Get(), kNew + kNew);
            std::string target = road.target ? disk + "/" + road.target : path;
            bool saved = WriteDocument(document.Get(), target.c_str(), road.backup);
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::set<std::string> names = test::NamesIn(disk);
            // A backup finished before the disk filled up is a whole copy.
            if (names.count("f.bak")) {
                std::ifstream backup(disk + "/f.bak", std::ios::binary);
                std::string kept((std::istreambuf_iterator<char>(backup)), std::istreambuf_iterator<char>());
                // A backup is accepted only if the row asked for one and it holds all the old
                // bytes. Otherwise its name stays in the set and the row counts as failed.
                if (road.backup && kept == kOld)
                    names.erase("f.bak");
            }
            // A row passes when the save reports failure, f.txt has its old bytes and no other
            // name is left. Details go to stderr because the parent sees nothing but the exit
            // status.
            if (saved || bytes != kOld || names != std::set<std::string>{"f.txt"}) {
                ++failures;
                std::fprintf(stderr, "road %zu: saved %d, old bytes %d, %zu names:", i, saved, bytes == kOld,
                             names.size());
                for (const std::string& name : names)
                    std::fprintf(stderr, " %s", name.c_str());
                std::fprintf(stderr, "\n");
            }
        }
        _exit(failures == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Without the right to mount, the test is skipped. Status 78, when the old file could not be
    // laid out, still counts as a failure below.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private tmpfs here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(SaveFaultTest, AReadOnlyFolderKeepsTheOldBytesInMemory)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    // The child may run as another user, who needs to get through this folder to reach the file.
    chmod(dir.Path().c_str(), 0777);
    mkdir((dir / "locked").c_str(), 0777);
    dir.WriteFile("locked/f.txt", kOld);
    // The file is open to all for writing while its folder, closed last, takes no new names.
    // Neither a ".sav" file nor a safety copy can be made, which leaves writing in place with the
    // old bytes held in memory.
    chmod((dir / "locked/f.txt").c_str(), 0666);
    chmod((dir / "locked").c_str(), 0555);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Root is not bound by folder permissions, so the child gives them up. The group has to go
    // first, because after setuid it could no longer be changed.
    if (child == 0) {
        // As another user the folder is closed to new files.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // Just the soft limit is lowered. The hard one stays unlimited, so the child can raise the
        // soft limit again for the second save.
        struct rlimit limit = {45000, RLIM_INFINITY};
        Ref<Document> document = CreateDocument(config.Get(), (dir / "locked/f.txt").c_str());
        test::SetTextOf(document.Get(), kNew);
        // Fails half way: the bytes come back from memory.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || WriteDocument(document.Get(), document->GetName(), false))
            _exit(11);
        // With the limit gone the same document is saved once more, and now it must succeed in
        // place. Status 12 means that this second save failed, 11 that the first did not fail or
        // the limit could not be set.
        limit = {RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(WriteDocument(document.Get(), document->GetName(), false) ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The bytes come from the second save, so the document kept its text through the failed first
    // one.
    EXPECT_EQ(dir.ReadFile("locked/f.txt"), kNew);
    EXPECT_EQ(test::NamesIn(dir / "locked"), std::set<std::string>{"f.txt"});
}

// Calls `hook` at the save's first look at the tracker (before a block is
// copied or written, or while it waits for a lock).
class HookTracker : public RecordingTracker {
public:
    bool IsFailed() override
    {
        if (hook) {
            std::function<void()> run = std::move(hook);
            hook = nullptr;
            run();
        }
        return RecordingTracker::IsFailed();
    }
    std::function<void()> hook;
};

// Gives `path` a last-write time an hour back, so that anything the save
// does is later by the clock, however coarse its ticks.
void AgeFile(const std::string& path)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct timeval times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    ASSERT_EQ(utimes(path.c_str(), times), 0);
}

TEST_F(SaveFaultTest, TheDefaultRoadReplacesTheFileWhenNothingTheUserHasIsLost)
{
    const bool has_attributes = [] {
        TempDir probe;
        probe.WriteFile("p", "");
        return setxattr((probe / "p").c_str(), "user.tsl", "1", 1, 0) == 0;
    }();
    for (bool second_name : {false, true}) {
        TempDir dir;
        Ref<Config> config = test::ConfigFromText(dir, "");
        std::string path = dir / "f.txt";
        dir.WriteFile("f.txt", kOld);
        chmod(path.c_str(), 0640);
        if (has_attributes) {
            ASSERT_EQ(setxattr(path.c_str(), "user.note", "kept", 4, 0), 0);
        }
        // chattr +d, where the file system has it.
        const bool has_flags = [&] {
            int fd = open(path.c_str(), O_RDONLY);
            int flags = 0;
            bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags |= FS_NODUMP_FL;
            ok = ok && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
            close(fd);
            return ok;
        }();
        if (second_name) {
            ASSERT_EQ(link(path.c_str(), (dir / "link.txt").c_str()), 0);
        }
        test::FileFacts before = test::FactsOf(path);
        Ref<Document> document = CreateDocument(config.Get(), path.c_str());
        ASSERT_TRUE(document->preserve_links);
        test::SetTextOf(document.Get(), kNew);
        ASSERT_TRUE(WriteDocument(document.Get(), document->GetName(), false)) << second_name;
        test::FileFacts after = test::FactsOf(path);
        EXPECT_EQ(dir.ReadFile("f.txt"), kNew) << second_name;
        // One name: a new file took its place whole. Two: written in place so
        // that both names see the new text.
        EXPECT_EQ(after.inode == before.inode, second_name) << second_name;
        if (second_name) {
            EXPECT_EQ(dir.ReadFile("link.txt"), kNew);
        }
        EXPECT_EQ(after.mode, 0640u) << second_name;
        char value[16] = {};
        if (has_attributes) {
            EXPECT_EQ(getxattr(path.c_str(), "user.note", value, sizeof value), 4) << second_name;
        }
        if (has_flags) {
            int fd = open(path.c_str(), O_RDONLY);
            int flags = 0;
            EXPECT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
            EXPECT_TRUE(flags & FS_NODUMP_FL) << second_name;
            close(fd);
        }
        std::set<std::string> names = {"settings.cfg", "f.txt"};
        if (second_name)
            names.insert("link.txt");
        EXPECT_EQ(test::NamesIn(dir.Path()), names) << second_name;
    }
}

// Kills a child that saves `text` over the file `path` at the `nth` call of
// `point`; returns the child's wait status.
int SaveKilledAt(Config* config, const std::string& path, const std::string& text, bool backup,
                 FilePoint point, int nth)
{
    pid_t child = fork();
    if (child == 0) {
        Ref<Document> document = CreateDocument(config, path.c_str());
        test::SetTextOf(document.Get(), text);
        file::InjectFault(point, nth, file::kFaultKill);
        _exit(WriteDocument(document.Get(), document->GetName(), backup) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST_F(SaveFaultTest, AKillInTheInPlaceWriteLeavesASafetyCopyThatTheNextOpenFinds)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    std::string path = dir / "f.txt";
    dir.WriteFile("f.txt", kOld);
    ASSERT_EQ(link(path.c_str(), (dir / "link.txt").c_str()), 0);  // in place
    AgeFile(path);
    // Write #1 fills the safety copy; #2 writes half of the text's first block.
    int status = SaveKilledAt(config.Get(), path, kNew, false, FilePoint::kWrite, 2);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The file is new bytes up to the kill and old bytes after them ...
    std::string mixed = dir.ReadFile("f.txt");
    std::size_t cut = 0;
    while (cut < mixed.size() && cut < kNew.size() && mixed[cut] == kNew[cut])
        ++cut;
    ASSERT_GT(cut, 0u);
    ASSERT_LT(cut, kOld.size());
    EXPECT_EQ(mixed.substr(cut), kOld.substr(cut));
    // ... and the old ones are whole beside it, where the next open looks.
    EXPECT_EQ(dir.ReadFile("f.sav"), kOld);
    Ref<Document> reopened = CreateDocument(config.Get(), path.c_str());
    char copy[kPathSize];
    ASSERT_TRUE(FindSafetyCopy(reopened.Get(), copy));
    EXPECT_EQ(std::string(copy), dir / "f.sav");
    // A save that finishes takes the copy away with it.
    test::SetTextOf(reopened.Get(), kOld);
    ASSERT_TRUE(WriteDocument(reopened.Get(), reopened->GetName(), false));
    EXPECT_EQ(dir.ReadFile("f.sav"), kOld);  // the leftover is the user's to keep
    EXPECT_EQ(test::NamesIn(dir.Path()), (std::set<std::string>{"settings.cfg", "f.txt", "link.txt", "f.sav"}));
}

// Kill points spread over a whole save on both roads: the copies, the
// blocks of the text, the flushes, the cut and the renames. The file is
// 5 MiB; TSL_SAVE_KILL_MB=100 runs the same loop on demand at 100 MB.
TEST_F(SaveFaultTest, AKillAtAnyOfTwentyPointsLeavesTheOldOrTheNewBytes)
{
    const char* megabytes = std::getenv("TSL_SAVE_KILL_MB");
    const std::size_t size = (megabytes ? std::strtoul(megabytes, nullptr, 10) : 5) << 20;
    // Over 4 MiB: written in 1 MiB blocks and copied in 8 MiB steps, as a
    // large file is.
    const std::string old_text = std::string(size, 'o') + "old end";
    const std::string new_text = std::string(size + 12345, 'n') + "new end";
    struct Point {
        FilePoint point;
        int nth;
    };
    std::vector<Point> points = {{FilePoint::kCreate, 2}, {FilePoint::kFlush, 1},  {FilePoint::kFlush, 2},
                                 {FilePoint::kTruncate, 1}, {FilePoint::kClose, 1}, {FilePoint::kRename, 1},
                                 {FilePoint::kRename, 2}, {FilePoint::kLink, 1}};
    // The rest spread over the copy's steps and the text's blocks.
    const int writes = static_cast<int>((size >> 23) + 1 + (size >> 20) + 1);
    for (int i = 0; i < 12; ++i)
        points.push_back({FilePoint::kWrite, 1 + i * (writes - 1) / 11});
    ASSERT_EQ(points.size(), 20u);
    for (bool in_place : {false, true}) {
        for (bool backup : {false, true}) {
            int killed = 0, mixed = 0;
            for (const Point& p : points) {
                std::string row = std::string(in_place ? "in place" : "replacing") + (backup ? " +backup" : "") +
                                  " point " + std::to_string(static_cast<int>(p.point)) + " #" +
                                  std::to_string(p.nth);
                TempDir dir;
                Ref<Config> config = test::ConfigFromText(dir, "");
                std::string path = dir / "f.txt";
                dir.WriteFile("f.txt", old_text);
                if (in_place) {
                    ASSERT_EQ(link(path.c_str(), (dir / "link.txt").c_str()), 0);
                }
                AgeFile(path);
                int status = SaveKilledAt(config.Get(), path, new_text, backup, p.point, p.nth);
                ASSERT_TRUE(WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << row;
                killed += WIFSIGNALED(status) ? 1 : 0;
                std::string bytes = dir.ReadFile("f.txt");
                Ref<Document> reopened = CreateDocument(config.Get(), path.c_str());
                char copy[kPathSize];
                bool offered = FindSafetyCopy(reopened.Get(), copy);
                if (bytes != old_text && bytes != new_text) {
                    ++mixed;
                    // Only in place, and then the old bytes are offered whole.
                    EXPECT_TRUE(in_place) << row;
                    ASSERT_TRUE(offered) << row;
                    std::ifstream in(copy, std::ios::binary);
                    EXPECT_TRUE(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) ==
                                old_text)
                        << row;
                }
                // A backup is there whole or not at all.
                if (dir.Exists("f.bak")) {
                    EXPECT_TRUE(dir.ReadFile("f.bak") == old_text) << row;
                }
                // Once the file is saved again, the leftovers of the killed
                // save are older than it: only a whole text is offered still
                // (the old one, or the new one of a temporary killed just
                // before its rename), never a part.
                test::SetTextOf(reopened.Get(), "saved again");
                ASSERT_TRUE(WriteDocument(reopened.Get(), reopened->GetName(), false)) << row;
                Ref<Document> later = CreateDocument(config.Get(), path.c_str());
                if (FindSafetyCopy(later.Get(), copy)) {
                    std::ifstream in(copy, std::ios::binary);
                    std::string offered_text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                    EXPECT_TRUE(offered_text == old_text || offered_text == new_text) << row << " offers " << copy;
                }
            }
            // Most points lie on the road taken; in place some kills land
            // in the text's own blocks.
            EXPECT_GE(killed, 12) << in_place << backup;
            EXPECT_EQ(mixed > 0, in_place) << in_place << backup;
        }
    }
}

TEST_F(SaveFaultTest, TwoSavesOfOneFileTakeTurnsAndTheSecondIsAsked)
{
    for (bool in_place : {false, true}) {
        for (int answer : {kAnswerNo, kAnswerYes}) {
            std::string row = std::string(in_place ? "in place" : "replacing") + " answer " + std::to_string(answer);
            TempDir dir;
            Ref<Config> config = test::ConfigFromText(dir, "");
            Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
            std::string path = dir / "f.txt";
            dir.WriteFile("f.txt", "first");
            if (in_place) {
                ASSERT_EQ(link(path.c_str(), (dir / "link.txt").c_str()), 0);
            }
            Ref<Document> document = CreateDocument(config.Get(), path.c_str());
            test::SetTextOf(document.Get(), "mine");
            // Another editor is saving the file: it holds the lock, and once
            // this save waits for it, it puts its text in and lets go.
            int other = open(path.c_str(), O_RDONLY);
            ASSERT_EQ(flock(other, LOCK_EX), 0);
            HookTracker tracker;
            tracker.hook = [&] {
                dir.WriteFile("theirs.tmp", "theirs");
                rename((dir / "theirs.tmp").c_str(), path.c_str());
                close(other);
            };
            ScopedTracker scoped(&tracker);
            view->answers = {answer};
            bool saved = document->Save(view.Get(), nullptr);
            EXPECT_EQ(saved, answer == kAnswerYes) << row;
            ASSERT_EQ(view->questions.size(), 1u) << row;
            EXPECT_EQ(view->questions[0].title, kChangedOnDiskTitle) << row;
            EXPECT_EQ(dir.ReadFile("f.txt"), answer == kAnswerYes ? "mine" : "theirs") << row;
            view->Shutdown();
        }
    }
}

TEST_F(SaveFaultTest, TheLockIsHeldWhileTheFileIsWritten)
{
    for (bool in_place : {false, true}) {
        TempDir dir;
        Ref<Config> config = test::ConfigFromText(dir, "");
        Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
        std::string path = dir / "f.txt";
        dir.WriteFile("f.txt", kOld);
        if (in_place) {
            ASSERT_EQ(link(path.c_str(), (dir / "link.txt").c_str()), 0);
        }
        Ref<Document> document = CreateDocument(config.Get(), path.c_str());
        test::SetTextOf(document.Get(), kNew);
        bool held = false;
        HookTracker tracker;
        tracker.hook = [&] {
            int probe = open(path.c_str(), O_RDONLY);
            held = flock(probe, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            close(probe);
        };
        ScopedTracker scoped(&tracker);
        ASSERT_TRUE(document->Save(view.Get(), nullptr)) << in_place;
        EXPECT_TRUE(held) << in_place;
        view->Shutdown();
    }
}

// Save As to a name that was free when chosen, taken by someone else just
// before the file is made (the create finds it there): the user is asked.
TEST_F(SaveFaultTest, SaveAsOntoANameTakenMeanwhileAsksBeforeWritingOverIt)
{
    for (int answer : {kAnswerNo, kAnswerYes}) {
        TempDir dir;
        Ref<Config> config = test::ConfigFromText(dir, "");
        Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
        Ref<Document> document = CreateDocument(config.Get(), (dir / "a.txt").c_str());
        test::SetTextOf(document.Get(), "mine");
        RecordingTracker tracker;
        ScopedTracker scoped(&tracker);
        view->answers = {answer};
        file::InjectFault(FilePoint::kCreate, 1, EEXIST);
        bool saved = document->Save(view.Get(), (dir / "b.txt").c_str());
        file::ClearFaults();
        EXPECT_EQ(saved, answer == kAnswerYes) << answer;
        ASSERT_EQ(view->questions.size(), 1u) << answer;
        EXPECT_EQ(view->questions[0].title, kOverwriteTitle) << answer;
        EXPECT_EQ(dir.Exists("b.txt"), answer == kAnswerYes) << answer;
        EXPECT_STREQ(document->GetName(), (dir / (answer == kAnswerYes ? "b.txt" : "a.txt")).c_str()) << answer;
        view->Shutdown();
    }
}

// The lock is taken on regular files only: a FIFO is refused, not opened
// and waited on.
TEST_F(SaveFaultTest, SavingOverAFifoFailsAtOnce)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
    Ref<Document> document = CreateDocument(config.Get(), (dir / "a.txt").c_str());
    test::SetTextOf(document.Get(), "text");
    RecordingTracker tracker;
    ScopedTracker scoped(&tracker);
    EXPECT_FALSE(document->Save(view.Get(), (dir / "pipe").c_str()));
    EXPECT_EQ(tracker.errors.size(), 1u);
    EXPECT_STREQ(document->GetName(), (dir / "a.txt").c_str());
    view->Shutdown();
}

TEST_F(SaveFaultTest, AFileMadeBySomeoneElseBeforeTheFirstSaveIsNotWrittenOverUnasked)
{
    TempDir dir;
    Ref<Config> config = test::ConfigFromText(dir, "");
    Ref<test::DocumentView> view = test::DocumentView::Create(config.Get());
    std::string path = dir / "new.txt";
    Ref<Document> document = CreateDocument(config.Get(), path.c_str());
    test::SetTextOf(document.Get(), "mine");
    dir.WriteFile("new.txt", "theirs");
    RecordingTracker tracker;
    ScopedTracker scoped(&tracker);
    EXPECT_FALSE(document->Save(view.Get(), nullptr));
    ASSERT_EQ(view->questions.size(), 1u);
    EXPECT_EQ(view->questions[0].title, kChangedOnDiskTitle);
    EXPECT_EQ(dir.ReadFile("new.txt"), "theirs");
    view->Shutdown();
}

}  // namespace
}  // namespace tsl
