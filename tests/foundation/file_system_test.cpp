// Files, look-up, attributes, directory search and the process paths on
// real files in a temporary directory.
#include "foundation/file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using test::TempDir;

// Reads from the current position, not from the start, until a read gives nothing. A failed read
// ends the loop as well, so the caller sees it only as missing text.
std::string ReadAll(FileHandle h)
{
    std::string out;
    char buffer[4096];
    std::uint32_t got = 0;
    while (file::Read(h, buffer, sizeof buffer, &got) && got > 0)
        out.append(buffer, got);
    return out;
}

// Keeps just the nine permission bits, dropping the file type, so the result compares directly
// with an octal mode.
mode_t ModeOf(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

TEST(FileSystemTest, ReadWriteSeekSizeAndLength)
{
    TempDir dir;
    dir.WriteFile("f", "0123456789");
    FileHandle h = file::OpenReadWrite((dir / "f").c_str());
    ASSERT_NE(h, 0u);
    EXPECT_EQ(file::Size(h), 10u);

    char buffer[32] = {};
    // A value no read here can give, so a count that is left unset is noticed.
    std::uint32_t got = 99;
    ASSERT_TRUE(file::Read(h, buffer, 4, &got));
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // A read past the end gives what is there, then nothing.
    ASSERT_TRUE(file::Read(h, buffer, sizeof buffer, &got));
    EXPECT_EQ(std::string(buffer, got), "456789");
    ASSERT_TRUE(file::Read(h, buffer, sizeof buffer, &got));
    EXPECT_EQ(got, 0u);

    std::uint64_t pos = 0;
    // Three back from the end of 10 bytes is offset 7. Writing five bytes there overwrites "789"
    // and grows the file to 12, giving "0123456ABCDE".
    ASSERT_TRUE(file::Seek(h, -3, SeekOrigin::kEnd, &pos));
    EXPECT_EQ(pos, 7u);
    std::uint32_t written = 0;
    ASSERT_TRUE(file::Write(h, "ABCDE", 5, &written));
    EXPECT_EQ(written, 5u);
    // The write left the position at 12, so one step back gives 11.
    ASSERT_TRUE(file::Seek(h, -1, SeekOrigin::kCurrent, &pos));
    EXPECT_EQ(pos, 11u);
    // The new position is optional; null means that the caller does not want it.
    ASSERT_TRUE(file::Seek(h, 2, SeekOrigin::kStart, nullptr));
    ASSERT_TRUE(file::Read(h, buffer, 2, &got));
    EXPECT_EQ(std::string(buffer, got), "23");
    EXPECT_EQ(file::Size(h), 12u);

    // SetLength shrinks and grows, leaving the position at the new end.
    ASSERT_TRUE(file::SetLength(h, 5));
    EXPECT_EQ(file::Size(h), 5u);
    // Moving by 0 from the current position is the way to ask where the handle stands.
    ASSERT_TRUE(file::Seek(h, 0, SeekOrigin::kCurrent, &pos));
    EXPECT_EQ(pos, 5u);
    ASSERT_TRUE(file::SetLength(h, 8));
    EXPECT_EQ(file::Size(h), 8u);
    file::Close(h);
    // Growing from 5 to 8 fills with zero bytes. The explicit length is needed because a plain C
    // string would end at the first of them.
    EXPECT_EQ(dir.ReadFile("f"), std::string("01234\0\0\0", 8));

    // A read-only handle cannot write.
    h = file::OpenRead((dir / "f").c_str());
    ASSERT_NE(h, 0u);
    EXPECT_FALSE(file::Write(h, "x", 1, &written));
    EXPECT_FALSE(file::SetLength(h, 1));
    file::Close(h);
    EXPECT_EQ(dir.ReadFile("f").size(), 8u);
}

TEST(FileSystemTest, DescriptorZeroIsAValidFile)
{
    TempDir dir;
    dir.WriteFile("f", "stdin was closed");
    // Descriptor 0 is kept aside and closed, so the next open gets it, being the lowest free
    // number. A handle of 0 means failure, so a handle cannot simply be the descriptor number.
    int saved = dup(0);
    ASSERT_GE(saved, 0);
    close(0);
    FileHandle h = file::OpenRead((dir / "f").c_str());
    std::string contents = h ? ReadAll(h) : "";
    std::uint64_t size = file::Size(h);
    file::Close(h);
    // Closing the handle must close descriptor 0 and nothing else.
    bool zero_closed = fcntl(0, F_GETFD) < 0;
    // Standard input is put back before anything is checked; the results were only collected until
    // here.
    dup2(saved, 0);
    close(saved);

    EXPECT_NE(h, 0u);
    EXPECT_EQ(contents, "stdin was closed");
    EXPECT_EQ(size, 16u);
    EXPECT_TRUE(zero_closed);
}

TEST(FileSystemTest, FailuresReportTheirResult)
{
    TempDir dir;
    dir.WriteFile("exists", "x");
    dir.WriteFile("sub/inner", "y");
    const std::string missing = dir / "missing";
    const std::string sub = dir / "sub";
    FileEntry entry;
    std::uint32_t attributes = 0;
    char byte = 0;

    // Each case gives true when the operation failed the documented way.
    const std::map<std::string, std::function<bool()>> cases = {
        {"open read missing", [&] { return file::OpenRead(missing.c_str()) == 0; }},
        {"open read directory", [&] { return file::OpenRead(sub.c_str()) == 0; }},
        {"open read-write missing", [&] { return file::OpenReadWrite(missing.c_str()) == 0; }},
        {"open read-write directory", [&] { return file::OpenReadWrite(sub.c_str()) == 0; }},
        {"create new in missing folder",
         [&] { return file::CreateNew((missing + "/new").c_str(), nullptr) == 0; }},
        {"read handle 0",
         [&] {
             // A failed read must still set the count to 0, so that a caller who looks only at the
             // count does not use stale bytes.
             std::uint32_t got = 77;
             return !file::Read(0, &byte, 1, &got) && got == 0;
         }},
        {"write handle 0",
         [&] {
             std::uint32_t put = 77;
             return !file::Write(0, "x", 1, &put);
         }},
        {"seek handle 0", [&] { return !file::Seek(0, 0, SeekOrigin::kStart, nullptr); }},
        {"size handle 0", [&] { return file::Size(0) == 0; }},
        {"set length handle 0", [&] { return !file::SetLength(0, 1); }},
        {"last write time handle 0", [&] { return file::LastWriteTime(0) == 0; }},
        {"look up missing", [&] { return !file::LookUp(missing.c_str(), &entry); }},
        {"look up pattern without match", [&] { return !file::LookUp((dir / "*.none").c_str(), &entry); }},
        {"look up pattern in the folder part", [&] { return !file::LookUp((dir / "s*/inner").c_str(), &entry); }},
        {"attributes missing", [&] { return !file::Attributes(missing.c_str(), &attributes); }},
        {"delete missing", [&] { return !file::Delete(missing.c_str()); }},
        {"delete directory", [&] { return !file::Delete(sub.c_str()) && dir.Exists("sub/inner"); }},
        {"rename missing", [&] { return !file::Rename(missing.c_str(), (dir / "other").c_str()); }},
        {"search missing", [&] { return file::BeginSearch(missing.c_str()) == 0; }},
        {"search a file", [&] { return file::BeginSearch((dir / "exists").c_str()) == 0; }},
        {"next of search 0", [&] { return !file::NextEntry(0, &entry); }},
        {"next of unknown search", [&] { return !file::NextEntry(12345, &entry); }},
    };
    // The map runs the cases in the order of their names, not as written, so no case may depend on
    // another having run.
    for (const auto& [name, failed] : cases)
        EXPECT_TRUE(failed()) << name;
    // Nothing above may have created anything.
    EXPECT_FALSE(dir.Exists("missing"));
    // "other" was the target of the rename whose source is missing.
    EXPECT_FALSE(dir.Exists("other"));
}

// A handle that was closed, or that was never given out, must fail every
// operation without touching the file that now has its descriptor.
TEST(FileSystemTest, StaleAndForeignHandlesTouchNoFile)
{
    TempDir dir;
    dir.WriteFile("old", "old");
    dir.WriteFile("live", "live data");
    FileHandle stale = file::OpenRead((dir / "old").c_str());
    ASSERT_NE(stale, 0u);
    // From here on the value in "stale" stands for no open file, although its descriptor number
    // will soon be in use again.
    file::Close(stale);
    // Takes the descriptor the closed handle had.
    FileHandle live = file::OpenReadWrite((dir / "live").c_str());
    ASSERT_NE(live, 0u);
    // A descriptor this layer never handed out (another component's).
    int foreign = open((dir / "live").c_str(), O_RDWR);
    ASSERT_GE(foreign, 0);

    // The foreign entry is the descriptor plus one, the value a handle would have if it were just
    // the descriptor shifted past 0. The last two entries try values far outside the small numbers
    // that descriptors have.
    const std::vector<std::pair<const char*, FileHandle>> handles = {
        {"closed", stale},
        {"foreign", static_cast<FileHandle>(foreign) + 1},
        {"live plus one", live + 1},
        {"top bit", 0x80000000u},
        {"all bits", 0xFFFFFFFFu},
    };
    char buffer[16];
    // Each function gives true when the call was refused. The last two operations return no
    // result, so for them only the checks on the live file and the foreign descriptor count.
    const std::vector<std::pair<const char*, std::function<bool(FileHandle)>>> operations = {
        {"read", [&](FileHandle h) { std::uint32_t got = 7; return !file::Read(h, buffer, 4, &got) && got == 0; }},
        {"write", [](FileHandle h) { std::uint32_t put = 0; return !file::Write(h, "XX", 2, &put) && put == 0; }},
        {"seek", [](FileHandle h) { return !file::Seek(h, 4, SeekOrigin::kStart, nullptr); }},
        {"size", [](FileHandle h) { return file::Size(h) == 0; }},
        {"set length", [](FileHandle h) { return !file::SetLength(h, 1); }},
        {"last write time", [](FileHandle h) { return file::LastWriteTime(h) == 0; }},
        {"set time and close", [](FileHandle h) { file::SetLastWriteTimeAndClose(h, 1000000000ull); return true; }},
        {"close", [](FileHandle h) { file::Close(h); return true; }},
    };
    // Every handle is tried with every operation, and the neighbours are checked after each pair,
    // so a failure names the pair that did the damage.
    for (const auto& [handle_name, handle] : handles) {
        for (const auto& [operation_name, failed] : operations) {
            SCOPED_TRACE(std::string(handle_name) + " " + operation_name);
            EXPECT_TRUE(failed(handle));
            EXPECT_EQ(file::Size(live), 9u);
            EXPECT_GE(fcntl(foreign, F_GETFD), 0);
        }
    }
    std::uint64_t position = 99;
    // The position is still 0, so none of the refused reads, writes and seeks moved it, and
    // ReadAll below sees the whole file.
    EXPECT_TRUE(file::Seek(live, 0, SeekOrigin::kCurrent, &position));
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(ReadAll(live), "live data");
    // The time that the refused calls tried to set must not have reached this file.
    EXPECT_NE(file::LastWriteTime(live), 1000000000ull);
    file::Close(live);
    close(foreign);
    EXPECT_EQ(dir.ReadFile("live"), "live data");
}

TEST(FileSystemTest, CreateNewFailsWhenTheFileExistsAndCopiesTemplateBits)
{
    TempDir dir;
    dir.WriteFile("old", "keep me");
    EXPECT_EQ(file::CreateNew((dir / "old").c_str(), nullptr), 0u);
    EXPECT_EQ(dir.ReadFile("old"), "keep me");

    // Fixed so that the expected modes do not depend on the user's settings. With 022 the template
    // mode 0666 would come out as 0644 if the umask were applied to it.
    const mode_t old_umask = umask(022);
    for (mode_t template_mode : {0600, 0640, 0755, 0444, 0666}) {
        ASSERT_EQ(chmod((dir / "old").c_str(), template_mode), 0);
        // The mode goes in as a decimal number, so 0600 gives "copy384"; it only has to differ in
        // each round.
        std::string name = "copy" + std::to_string(template_mode);
        FileHandle h = file::CreateNew((dir / name).c_str(), (dir / "old").c_str());
        ASSERT_NE(h, 0u) << template_mode;
        // The new file is open for writing even when its bits say read-only.
        std::uint32_t written = 0;
        EXPECT_TRUE(file::Write(h, "new", 3, &written));
        file::Close(h);
        EXPECT_EQ(ModeOf(dir / name), template_mode);
        EXPECT_EQ(dir.ReadFile(name), "new");
    }
    // Without a template the umask decides.
    FileHandle h = file::CreateNew((dir / "plain").c_str(), nullptr);
    ASSERT_NE(h, 0u);
    file::Close(h);
    // The usual 0666 without the bits of umask 022 leaves 0644.
    EXPECT_EQ(ModeOf(dir / "plain"), 0644u);
    umask(old_umask);
}

// Runs `check` as an unprivileged user when the tests run as root, since
// root can write any file; the checked files must belong to that user.
bool RunUnprivileged(const std::string& folder, const std::function<bool()>& check)
{
    // An ordinary user needs no child process; the check then runs right here.
    if (geteuid() != 0)
        return check();
    const uid_t nobody = 65534;
    // Changes the owner of the folder only. The caller must hand over the files in it.
    if (chown(folder.c_str(), nobody, nobody) != 0)
        return false;
    // Giving up root cannot be undone, so it happens in a child. Variables that the check changes
    // there do not reach the parent; only the exit status does.
    pid_t child = fork();
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it.
        bool ok = setgid(nobody) == 0 && setuid(nobody) == 0 && check();
        // Leaves at once, so the child neither runs the exit handlers nor flushes the output
        // buffers it copied from the parent.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child that was killed by a signal counts as a failed check.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileSystemTest, AttributesReadOnlyHiddenDirectory)
{
    TempDir dir;
    dir.WriteFile("writable", "w");
    dir.WriteFile("locked", "r");
    dir.WriteFile(".hidden", "h");
    dir.WriteFile("sub/.inner", "i");
    ASSERT_EQ(chmod((dir / "locked").c_str(), 0444), 0);
    // Root can write even a file with mode 0444, so the check runs as another user, who must own
    // these files.
    if (geteuid() == 0) {
        for (const char* name : {"writable", "locked", ".hidden", "sub", "sub/.inner"})
            ASSERT_EQ(chown((dir / name).c_str(), 65534, 65534), 0);
    }

    struct Case {
        std::string path;
        std::uint32_t bits;
    };
    const std::vector<Case> cases = {
        {dir / "writable", 0},
        {dir / "locked", kAttrReadOnly},
        {dir / ".hidden", kAttrHidden},
        {dir / "sub", kAttrDirectory},
        {dir / "sub/", kAttrDirectory},
        {dir / "sub/.", kAttrDirectory},
        {dir / "sub/.i*", kAttrHidden},  // a pattern: its first match
        {dir / "lo?ked", kAttrReadOnly},
    };
    std::string failures;
    bool ok = RunUnprivileged(dir.Path(), [&] {
        for (const Case& c : cases) {
            // A value that no case expects, so an output left untouched cannot pass.
            std::uint32_t bits = 0xDEAD;
            if (!file::Attributes(c.path.c_str(), &bits) || bits != c.bits)
                failures += c.path + " gave " + std::to_string(bits) + "\n";
        }
        // Still being root would make the read-only results meaningless, so that counts as a
        // failure.
        if (geteuid() == 0)
            return false;
        // Printed here because the check may run in a child, whose text never gets back to the
        // parent's string. Standard error is unbuffered, so the text survives _exit.
        std::fputs(failures.c_str(), stderr);
        return failures.empty();
    });
    EXPECT_TRUE(ok) << failures;
}

TEST(FileSystemTest, LookUpFilesPatternsAndDirectories)
{
    TempDir dir;
    dir.WriteFile("notes.txt", "12345");
    dir.WriteFile("data.bin", "xy");
    dir.WriteFile("sub/deep.txt", "");
    dir.WriteFile("odd*?/x", "abc");  // wildcard characters in a folder's own name
    FileHandle h = file::OpenRead((dir / "notes.txt").c_str());
    ASSERT_NE(h, 0u);
    // Taken through an open handle, to show below that LookUp reports the same time for the same
    // file.
    const std::uint64_t notes_time = file::LastWriteTime(h);
    file::Close(h);
    EXPECT_NE(notes_time, 0u);

    struct Case {
        std::string path;
        const char* name;
        bool directory;
        std::uint64_t size;
    };
    const std::vector<Case> cases = {
        {dir / "notes.txt", "notes.txt", false, 5},
        {dir / "*.txt", "notes.txt", false, 5},
        {dir / "d?ta.*", "data.bin", false, 2},
        {dir / "*a.b*", "data.bin", false, 2},
        {dir / "sub", "sub", true, 0},
        {dir / "sub/", "sub", true, 0},
        {dir / "s*", "sub", true, 0},
        {dir / "sub/*", "deep.txt", false, 0},
        {dir / "odd*?/x", "x", false, 3},
        {dir / "odd*?/?", "x", false, 3},
    };
    for (const Case& c : cases) {
        FileEntry entry;
        // Filled with junk so that a field LookUp leaves unset, or a string it does not terminate,
        // shows up.
        std::memset(&entry, 'z', sizeof entry);
        ASSERT_TRUE(file::LookUp(c.path.c_str(), &entry)) << c.path;
        EXPECT_STREQ(entry.name, c.name) << c.path;
        EXPECT_EQ(entry.directory, c.directory) << c.path;
        EXPECT_EQ(entry.size, c.size) << c.path;
        EXPECT_STREQ(entry.short_name, "") << c.path;
        EXPECT_STREQ(entry.extra, "") << c.path;
        if (std::string(c.name) == "notes.txt") {
            EXPECT_EQ(entry.time, notes_time) << c.path;
        }
        // LookUp gives a time of 0 for this directory, whereas a directory search reports a real
        // time for directories too.
        if (c.path == dir / "sub") {
            EXPECT_EQ(entry.time, 0u);
        }
    }
    // Matching on disk is case-sensitive.
    FileEntry entry;
    EXPECT_FALSE(file::LookUp((dir / "*.TXT").c_str(), &entry));
    EXPECT_FALSE(file::LookUp((dir / "Notes.txt").c_str(), &entry));

    // The root and the current directory are directories too.
    ASSERT_TRUE(file::LookUp("/", &entry));
    EXPECT_TRUE(entry.directory);
    // The empty path stands for the current directory and is reported under the name ".".
    ASSERT_TRUE(file::LookUp("", &entry));
    EXPECT_TRUE(entry.directory);
    EXPECT_STREQ(entry.name, ".");
}

TEST(FileSystemTest, DirectorySearchSkipsDotEntries)
{
    TempDir dir;
    dir.WriteFile("a", "1");
    dir.WriteFile(".b", "22");
    dir.WriteFile("c/d", "");
    // Maps each name to its directory flag and size. Comparing whole maps leaves the order free,
    // as a directory gives its entries in no fixed order.
    std::map<std::string, std::pair<bool, std::uint64_t>> seen;
    SearchHandle search = file::BeginSearch(dir.Path().c_str());
    ASSERT_NE(search, 0u);
    FileEntry entry;
    while (file::NextEntry(search, &entry)) {
        EXPECT_STREQ(entry.short_name, "");
        EXPECT_NE(entry.time, 0u) << entry.name;
        // The second member is false when the name was there already, so an entry delivered twice
        // fails here.
        EXPECT_TRUE(seen.emplace(entry.name, std::make_pair(entry.directory, entry.size)).second);
    }
    // A search that has reached its end stays there and does not start over.
    EXPECT_FALSE(file::NextEntry(search, &entry));
    file::EndSearch(search);
    EXPECT_FALSE(file::NextEntry(search, &entry));
    // Only "." and ".." are left out; the hidden file ".b" is listed. A directory has size 0.
    const std::map<std::string, std::pair<bool, std::uint64_t>> expected = {
        {"a", {false, 1}}, {".b", {false, 2}}, {"c", {true, 0}}};
    EXPECT_EQ(seen, expected);

    // The ended search's handle does not reach a search begun after it.
    SearchHandle later = file::BeginSearch((dir / "c").c_str());
    ASSERT_NE(later, 0u);
    EXPECT_FALSE(file::NextEntry(search, &entry));
    // Ending a search twice must do nothing. If the old handle matched the later search, the next
    // call would fail.
    file::EndSearch(search);
    ASSERT_TRUE(file::NextEntry(later, &entry));
    EXPECT_STREQ(entry.name, "d");
    file::EndSearch(later);

    // An empty directory has no entries; the empty path is ".".
    SearchHandle empty = file::BeginSearch((dir / "c/..").c_str());
    ASSERT_NE(empty, 0u);
    file::EndSearch(empty);
    char cwd[kPathSize];
    // The current directory belongs to the whole process, so it is saved here and restored before
    // the results are checked.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir((dir / "c").c_str()), 0);
    SearchHandle here = file::BeginSearch("");
    // The search is only asked when it began, so a failure reaches the checks below instead of
    // using handle 0.
    bool any = here && file::NextEntry(here, &entry);
    std::string first = any ? entry.name : "";
    bool more = here && file::NextEntry(here, &entry);
    file::EndSearch(here);
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_NE(here, 0u);
    EXPECT_EQ(first, "d");
    EXPECT_FALSE(more);
}

TEST(FileSystemTest, ManySearchesAtOnce)
{
    TempDir dir;
    dir.WriteFile("only", "");
    std::vector<SearchHandle> open;
    // None is ended before all 200 are open, so each needs a place of its own.
    for (int i = 0; i < 200; ++i) {
        SearchHandle s = file::BeginSearch(dir.Path().c_str());
        ASSERT_NE(s, 0u);
        open.push_back(s);
    }
    // Each search has its own position.
    FileEntry entry;
    for (SearchHandle s : open) {
        ASSERT_TRUE(file::NextEntry(s, &entry));
        EXPECT_STREQ(entry.name, "only");
    }
    for (SearchHandle s : open)
        file::EndSearch(s);
}

TEST(FileSystemTest, DeleteAndRenameNeverReplace)
{
    TempDir dir;
    dir.WriteFile("a", "A");
    dir.WriteFile("b", "B");
    // The POSIX rename would silently replace "b". This one must refuse and leave both files as
    // they were.
    EXPECT_FALSE(file::Rename((dir / "a").c_str(), (dir / "b").c_str()));
    EXPECT_EQ(dir.ReadFile("a"), "A");
    EXPECT_EQ(dir.ReadFile("b"), "B");
    EXPECT_TRUE(file::Rename((dir / "a").c_str(), (dir / "c").c_str()));
    EXPECT_FALSE(dir.Exists("a"));
    EXPECT_EQ(dir.ReadFile("c"), "A");
    EXPECT_TRUE(file::Delete((dir / "c").c_str()));
    EXPECT_FALSE(dir.Exists("c"));
}

// Opening a FIFO nobody writes to must not hang the editor (a configuration
// path or a file name can name one). The open runs in a child so that a hang
// shows as a failure, not as a stuck test program.
TEST(FileSystemTest, OpenReadOfAFifoWithoutWriterDoesNotBlock)
{
    TempDir dir;
    std::string fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        FileHandle h = file::OpenRead(fifo.c_str());
        char byte;
        std::uint32_t read = 99;
        // Without a writer the read succeeds with 0 bytes, just like the end of a file. The 99
        // shows whether the count was really set.
        bool ok = h != 0 && file::Read(h, &byte, 1, &read) && read == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    // With WNOHANG waitpid gives 0 while the child still runs. A thousand rounds of 10 ms allow it
    // about ten seconds.
    for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) == 0; ++i)
        usleep(10000);
    // If the loop already collected the child, this call gives -1 and not 0, so only a child that
    // is still running gets here.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        // Collects the killed child so that no zombie is left.
        waitpid(child, &status, 0);
        FAIL() << "OpenRead blocked on a FIFO";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FileSystemTest, CreateDirectoryMakesOneLevelOnly)
{
    TempDir dir;
    EXPECT_TRUE(file::CreateDirectory((dir / "new").c_str()));
    std::uint32_t attributes = 0;
    ASSERT_TRUE(file::Attributes((dir / "new").c_str(), &attributes));
    EXPECT_TRUE(attributes & kAttrDirectory);
    EXPECT_FALSE(file::CreateDirectory((dir / "new").c_str()));  // exists
    EXPECT_FALSE(file::CreateDirectory((dir / "x/y").c_str()));  // parent missing
    // The refused call must not leave the upper level behind either.
    EXPECT_FALSE(dir.Exists("x"));
    EXPECT_FALSE(file::CreateDirectory(""));
}

TEST(FileSystemTest, LastWriteTimeRoundTripsInNanoseconds)
{
    TempDir dir;
    dir.WriteFile("f", "x");
    // The last value ends in a single nanosecond and is too large for a double to hold exactly, so
    // any rounding on the way changes it.
    for (std::uint64_t time : {1234567890123456789ull, 1000000000ull, 1700000000000000001ull}) {
        FileHandle h = file::OpenReadWrite((dir / "f").c_str());
        ASSERT_NE(h, 0u);
        file::SetLastWriteTimeAndClose(h, time);
        h = file::OpenRead((dir / "f").c_str());
        // This handle stays open, because the call with time 0 below is what closes it.
        EXPECT_EQ(file::LastWriteTime(h), time);
        FileEntry entry;
        ASSERT_TRUE(file::LookUp((dir / "f").c_str(), &entry));
        EXPECT_EQ(entry.time, time);
        // Time 0 keeps the file's time.
        file::SetLastWriteTimeAndClose(h, 0);
        h = file::OpenRead((dir / "f").c_str());
        EXPECT_EQ(file::LastWriteTime(h), time);
        file::Close(h);
    }
    // The handle is closed: its descriptor (the lowest free one) is free again.
    int fd = dup(0);
    ASSERT_GE(fd, 0);
    close(fd);
    FileHandle h = file::OpenRead((dir / "f").c_str());
    // The open took the number that was just freed, which ties fd to the handle. Once the handle
    // is closed, the same query must fail.
    ASSERT_GE(fcntl(fd, F_GETFD), 0);
    file::SetLastWriteTimeAndClose(h, 5000000000ull);
    EXPECT_LT(fcntl(fd, F_GETFD), 0);
}

TEST(FileSystemTest, ProgramAndCurrentDirectoryFailWhenTooSmall)
{
    char expected[4096];
    // readlink does not terminate its result, so one byte is held back for the zero added below.
    ssize_t n = readlink("/proc/self/exe", expected, sizeof expected - 1);
    ASSERT_GT(n, 0);
    expected[n] = '\0';
    const std::size_t length = static_cast<std::size_t>(n);

    char buffer[4096];
    ASSERT_TRUE(file::ProgramPath(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, expected);
    // Holds only as long as the test program is built under this name.
    EXPECT_NE(std::strstr(buffer, "foundation_file_system_test"), nullptr);
    // The smallest buffer that fits is the length plus one for the terminator. One byte less must
    // fail instead of giving a shortened path.
    EXPECT_TRUE(file::ProgramPath(buffer, length + 1));
    EXPECT_STREQ(buffer, expected);
    EXPECT_FALSE(file::ProgramPath(buffer, length));
    EXPECT_FALSE(file::ProgramPath(buffer, 1));

    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_TRUE(file::CurrentDirectory(buffer, sizeof buffer));
    EXPECT_STREQ(buffer, cwd);
    EXPECT_TRUE(file::CurrentDirectory(buffer, std::strlen(cwd) + 1));
    EXPECT_FALSE(file::CurrentDirectory(buffer, std::strlen(cwd)));
}

TEST(FileSystemTest, WriteStdoutWritesEverythingWithPlainLineFeeds)
{
    TempDir dir;
    std::string text;
    // Makes 208890 bytes, far more than a small internal buffer would hold.
    for (int i = 0; i < 20000; ++i)
        text += "line " + std::to_string(i) + "\n";
    int target = open((dir / "out").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(target, 0);
    // Text still waiting in the buffer would otherwise end up in the file after the switch.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(target, STDOUT_FILENO);
    // The results are kept until standard output is back, since a failed check would print its
    // message into the file.
    bool all = WriteStdout(text.c_str());
    // A null text writes nothing and counts as success. The file contents show "tail" directly
    // after the long text.
    bool none = WriteStdout(nullptr);
    bool tail = WriteStdout("tail");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(target);
    EXPECT_EQ(dir.ReadFile("out"), text + "tail");
    EXPECT_TRUE(all && none && tail);
}

TEST(FileSystemTest, WriteStdoutReportsAnOutputThatTakesNothing)
{
    // Every write to this device fails with ENOSPC. WriteStdout must report that itself; text
    // merely left in a buffer would look like success.
    int target = open("/dev/full", O_WRONLY);
    ASSERT_GE(target, 0);
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(target, STDOUT_FILENO);
    bool written = WriteStdout("text");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(target);
    EXPECT_FALSE(written);
}

TEST(FileSystemTest, BreakStateTurnsOnWithInterrupt)
{
    // Asked before the signal to show that the state starts off.
    EXPECT_FALSE(BreakState());
    ASSERT_EQ(raise(SIGINT), 0);  // the handler is in place: the process lives
    EXPECT_TRUE(BreakState());
    // Reading the state does not clear it, so a second look still sees the interrupt.
    EXPECT_TRUE(BreakState());
}

TEST(FileSystemTest, TickCountIsMonotonicMilliseconds)
{
    // The same clock is read before and after, and the tick must lie between. All values are cut
    // to whole milliseconds: 5 s and 7900000 ns give 5007. A tick that was rounded up could land
    // past the upper bound.
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t before = static_cast<std::uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    const std::uint64_t tick = TickCount();
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::uint64_t after = static_cast<std::uint64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    EXPECT_GE(tick, before);
    EXPECT_LE(tick, after);
}

}  // namespace
}  // namespace tsl
