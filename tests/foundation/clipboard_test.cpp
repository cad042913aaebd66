// The clipboard: records and their steps, the per-user store shared between
// processes, and the desktop clipboard (a real X server with xclip).
#include "foundation/clipboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/clipboard_store.h"
#include "foundation/progress.h"
#include "foundation/run_token.h"
#include "tests/support/temp_dir.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/private_clipboard.h"

namespace tsl {
namespace {

namespace fs = std::filesystem;

// The exchange carries kinds as plain numbers; these are the editor's.
constexpr std::uint32_t kClipStream = 1;
constexpr std::uint32_t kClipLines = 3;
// In these tests this is the one kind stored with a width other than 0.
constexpr std::uint32_t kClipColumns = 4;

// --- The second process ------------------------------------------------------
//
// A test starts this program again with TSL_CLIPBOARD_CHILD naming what the
// copy is to do; the copy does it before any test runs and ends.
//   read          prints "<size> <kind> <width> <hex of the text>" or "none"
//   append:<k>:<text> appends <text> and gives the record kind <k> (a digit),
//                 keeping its width when the kind stays; as the editor's
//                 CopyAppend does with the kind its rule chose

std::string Describe(ClipboardRecord* record)
{
    // A null record is how an empty or unusable clipboard shows, so "none" lets tests compare that
    // case as a string, both here and in the child's output.
    if (!record)
        return "none";
    std::string text(record->Size(), '\0');
    record->Read(0, text.data(), text.size());
    std::ostringstream out;
    out << record->Size() << ' ' << record->Kind() << ' ' << record->Width() << ' ';
    // The text goes out as hex so that NULs, line ends and bytes above 127 pass through the pipe
    // unchanged. The loop variable is unsigned because a negative char would give a negative index
    // into the digits.
    for (unsigned char c : text) {
        static const char digits[] = "0123456789abcdef";
        out << digits[c >> 4] << digits[c & 15];
    }
    return out.str();
}

// Works for whichever kind is passed in. True means that the combined text was committed; a
// failing step ends the chain and leaves the commit undone.
bool AppendStream(std::uint32_t kind, const std::string& added)
{
    Ref<ClipboardRecord> record = OpenClipboardForReading();
    if (!record) {
        record = CreateClipboardForWriting(added.size(), kind, 0);
        return record && record->Write(0, added.data(), added.size()) && record->Commit();
    }
    // The old size is taken before the resize because it is also the offset of the new bytes:
    // "lead" plus "-on" resizes to 7 and writes 3 bytes at 4.
    std::uint64_t old_size = record->Size();
    // A width belongs to the kind it was stored with, so a change of kind resets it to 0.
    const std::uint32_t width = kind == record->Kind() ? record->Width() : 0;
    return record->Resize(old_size + added.size(), kind, width) &&
           record->Write(old_size, added.data(), added.size()) && record->Commit();
}

// Returns only in the process that runs the tests. With the variable set it ends in exit, so
// neither main nor any test runs in the child.
int RunAsChild()
{
    const char* role = std::getenv("TSL_CLIPBOARD_CHILD");
    if (!role)
        return 0;
    // Starts as failure, so an unknown role or a malformed append ends with status 1, which
    // RunChild turns into "failed".
    int status = 1;
    if (std::strcmp(role, "read") == 0) {
        Ref<ClipboardRecord> record = OpenClipboardForReading();
        std::fputs(Describe(record.Get()).c_str(), stdout);
        status = 0;
    } else if (std::strncmp(role, "append:", 7) == 0) {
        // The checks stop at the first mismatch, so a role that ends early is not read past its
        // NUL. In "append:1:-on" the digit is at index 7, the colon at 8 and the text starts at 9.
        if (role[7] >= '0' && role[7] <= '9' && role[8] == ':')
            status = AppendStream(static_cast<std::uint32_t>(role[7] - '0'), role + 9) ? 0 : 1;
    }
    std::fflush(stdout);
    std::exit(status);
}

// Initialising this constant is what runs the child's work ahead of main. Objects defined further
// down, such as kColumnBlock, are not constructed yet at that point, so code reached from
// RunAsChild must not use them.
const int child_role = RunAsChild();

// Runs this program again as the second process in `role`; returns what it
// printed, or "failed" when it did not end with status 0.
std::string RunChild(const std::string& role)
{
    // The link names the binary that is running now, whatever the working directory or the name it
    // was started by.
    std::string exe = fs::read_symlink("/proc/self/exe").string();
    // The child inherits the variable when popen starts it. It is removed right afterwards so that
    // programs started later by this process do not see it.
    setenv("TSL_CLIPBOARD_CHILD", role.c_str(), 1);
    FILE* pipe = popen(("'" + exe + "'").c_str(), "r");
    unsetenv("TSL_CLIPBOARD_CHILD");
    if (!pipe)
        return "failed";
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    // Output counts only when the child ended with status 0. Partial output of a failed child is
    // dropped, so it cannot pass for a result.
    return pclose(pipe) == 0 ? out : "failed";
}

std::string Hex(const std::string& bytes)
{
    std::string out;
    char two[3];
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02x", c);
        out += two;
    }
    return out;
}

// Builds the same line as Describe from known values, so the two can be compared directly: "ab"
// with kind 1 and width 0 gives "2 1 0 6162".
std::string Expected(const std::string& text, std::uint32_t kind, std::uint32_t width)
{
    return std::to_string(text.size()) + " " + std::to_string(kind) + " " + std::to_string(width) +
           " " + Hex(text);
}

// --- Helpers -------------------------------------------------------------------

bool Copy(const std::string& text, std::uint32_t kind, std::uint32_t width)
{
    // Follows the order a record needs: reserve the full size, write the bytes, then commit. False
    // means that one of the three failed, and the steps after it were not tried.
    Ref<ClipboardRecord> record = CreateClipboardForWriting(text.size(), kind, width);
    return record && record->Write(0, text.data(), text.size()) && record->Commit();
}

// A file that cannot be opened gives an empty string, so callers that need content check the size
// as well.
std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    // Truncating an existing file keeps its permissions, and a new file gets the default ones.
    // Tests where the mode matters therefore set it after the write.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Puts the lowest byte first whatever the byte order of the machine: 21 becomes 15 00 00 00 in
// hex.
std::string Le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i));
    return s;
}

const std::string kColumnBlock = "abcde\r\nfg   \r\nhijkl\r\n";  // 3 rows of width 5

// Every test gets its own store (XDG_RUNTIME_DIR in a temporary directory)
// and no desktop clipboard unless it starts one.
class ClipboardTest : public ::testing::Test {
protected:
    // An ASSERT that fails leaves the test before its own reset, while the desktop object was on
    // that test's stack. Clearing the pointer here keeps it from outliving the object into the
    // next test.
    void TearDown() override { SetDesktopClipboard(nullptr); }

    std::string StoreDir() const { return runtime_ / "tsl"; }
    std::string StoreFile() const { return runtime_ / "tsl/clipboard"; }

    test::PrivateClipboard clipboard_;
    // Members are initialised in the order they are declared, so clipboard_ must stay above this
    // reference, which is taken from it.
    const test::TempDir& runtime_ = clipboard_.Runtime();

private:
    // Tests that put fake desktop tools on the search path get it back.
    test::ScopedEnv path_{"PATH", std::getenv("PATH")};
};

// --- Records -------------------------------------------------------------------

TEST_F(ClipboardTest, CommittedTextReadsBackWithItsKindAndWidth)
{
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t kind;
        std::uint32_t width;
    };
    // The case with a NUL passes its length of 4 explicitly, as a plain literal would be cut after
    // "a". The empty text shows that a clipboard with no bytes is still a record and differs from
    // "none".
    const Case cases[] = {
        {"stream", "one\ttwo", kClipStream, 0},
        {"lines", "first\nsecond\n", kClipLines, 0},
        {"column block", kColumnBlock, kClipColumns, 5},
        {"bytes past a NUL are ours", std::string("a\0b\xff", 4), kClipStream, 0},
        {"nothing", "", kClipStream, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ClipboardRecord> record = CreateClipboardForWriting(c.text.size(), c.kind, c.width);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Size(), 0u);  // reserved, not yet content
        ASSERT_TRUE(record->Write(0, c.text.data(), c.text.size()));
        ASSERT_TRUE(record->Commit());
        EXPECT_EQ(record->Size(), c.text.size());
        // The writing record is released first, so what is read back can only come from what the
        // commit left behind.
        record.Reset();
        Ref<ClipboardRecord> back = OpenClipboardForReading();
        EXPECT_EQ(Describe(back.Get()), Expected(c.text, c.kind, c.width));
    }
}

TEST_F(ClipboardTest, StoreHoldsTheTwelveByteRecordAndTheTextPrivately)
{
    ASSERT_TRUE(Copy(kColumnBlock, kClipColumns, 5));
    std::string bytes = ReadFileBytes(StoreFile());
    // The file is a 16-byte signature, three 4-byte numbers and the text. The block has 3 rows of
    // 5 characters plus CR LF, so 21 bytes of text and 49 in all.
    ASSERT_EQ(bytes.size(), 16 + 12 + kColumnBlock.size());
    EXPECT_EQ(bytes.substr(0, 16), std::string("TEX::TEXTINFO1\0\0", 16));
    // The three numbers are the text size, the kind and the width, each with its lowest byte
    // first.
    EXPECT_EQ(bytes.substr(16, 12), Le32(21) + Le32(4) + Le32(5));
    EXPECT_EQ(bytes.substr(28), kColumnBlock);

    // symlink_status looks at the entry itself and does not follow a link, so the mode checked is
    // that of the store's own file.
    EXPECT_EQ(fs::symlink_status(StoreFile()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::symlink_status(StoreDir()).permissions() & fs::perms::all, fs::perms::owner_all);
    // Replaced through a temporary file that does not stay behind.
    ASSERT_TRUE(Copy("again", kClipStream, 0));
    int entries = 0;
    // The counter is evaluated only when a check fails, so it numbers the stray entries in the
    // failure messages.
    for (const auto& entry : fs::directory_iterator(StoreDir()))
        EXPECT_EQ(entry.path().filename(), "clipboard") << ++entries;
}

TEST_F(ClipboardTest, StoreDirectoryOpenToOthersIsClosedBeforeUse)
{
    fs::create_directory(StoreDir());
    // The folder starts out readable and searchable by group and others. The commit has to bring
    // it down to the owner alone and then still succeed.
    fs::permissions(StoreDir(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::others_read | fs::perms::group_exec |
                                    fs::perms::others_exec);
    ASSERT_TRUE(Copy("x", kClipStream, 0));
    EXPECT_EQ(fs::symlink_status(StoreDir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(ClipboardTest, DamagedOrForeignStoreReadsAsEmptyClipboard)
{
    ASSERT_TRUE(Copy("hello", kClipLines, 0));
    const std::string good = ReadFileBytes(StoreFile());
    // The 28 bytes ahead of the text plus "hello" make 33. The cut positions in the cases below
    // depend on this layout.
    ASSERT_EQ(good.size(), 33u);
    std::string bad_signature = good;
    bad_signature[0] = 'X';
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case spoils one thing. Cutting at 20 leaves the signature and the size but no kind or
    // width; cutting at 30 leaves two of the five text bytes. The last case replaces only the size
    // and keeps everything after it.
    const Case cases[] = {
        {"empty file", ""},
        {"cut inside the record", good.substr(0, 20)},
        {"cut inside the text", good.substr(0, 30)},
        {"bytes after the text", good + "!"},
        {"another signature", bad_signature},
        {"size beyond the file", good.substr(0, 16) + Le32(0xFFFFFFFFu) + good.substr(20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(StoreFile(), c.bytes);
        // The mode is set to the private one on purpose, so that the contents are the only reason
        // left for refusing the file.
        fs::permissions(StoreFile(), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Describe(OpenClipboardForReading().Get()), "none");
    }

    // A readable-by-others file, a link and a directory are not ours either.
    WriteFileBytes(StoreFile(), good);
    // Here it is the other way round: the contents are good and only the read permission for
    // others is wrong.
    fs::permissions(StoreFile(),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), "none");

    fs::remove(StoreFile());
    WriteFileBytes(runtime_ / "elsewhere", good);
    // The target of the link has good contents and a private mode, so the refusal can come only
    // from the store being a link.
    fs::permissions(runtime_ / "elsewhere", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_symlink(runtime_ / "elsewhere", StoreFile());
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), "none");

    // Committing replaces the link itself, never the file it points to.
    ASSERT_TRUE(Copy("fresh", kClipStream, 0));
    // Had the commit written through the link, the target would now hold "fresh".
    EXPECT_EQ(ReadFileBytes(runtime_ / "elsewhere"), good);
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), Expected("fresh", kClipStream, 0));

    fs::remove(StoreFile());
    fs::create_directory(StoreFile());
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), "none");
}

TEST_F(ClipboardTest, StoreOwnedByAnotherUserIsNotTrusted)
{
    ASSERT_TRUE(Copy("hello", kClipStream, 0));
    std::string chown = "chown 65534 '" + StoreFile() + "' 2>/dev/null";
    // Changing the owner fails without the needed rights, and the test is then skipped, not
    // failed.
    if (std::system(chown.c_str()) != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    // The contents and the mode are still those of a good store, so only the owner makes it read
    // as empty.
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), "none");

    chown = "chown 65534 '" + StoreDir() + "'";
    // This one is an ASSERT, as the first change of owner has already shown that the rights are
    // there.
    ASSERT_EQ(std::system(chown.c_str()), 0);
    test::RecordingTracker tracker;
    ScopedTracker scope(&tracker);
    EXPECT_FALSE(Copy("mine", kClipStream, 0));
    // The user gets exactly one message, and it names the folder as the cause. No desktop
    // clipboard takes part here, so the message has no second half.
    EXPECT_EQ(tracker.errors,
              std::vector<std::string>{"The clipboard could not be written: the clipboard folder is not private to "
                                       "this user."});
}

TEST_F(ClipboardTest, StoreDirectoryThatIsALinkIsRefused)
{
    fs::create_directory(runtime_ / "target");
    fs::create_directory_symlink(runtime_ / "target", StoreDir());
    test::RecordingTracker tracker;
    ScopedTracker scope(&tracker);
    EXPECT_FALSE(Copy("secret", kClipStream, 0));
    // The refusal must be reported as an error of its own and not as a lack of memory, and the
    // empty target shows that no text went through the link before the refusal.
    EXPECT_TRUE(tracker.low_memory.empty());
    EXPECT_EQ(tracker.errors.size(), 1u);
    EXPECT_TRUE(fs::is_empty(runtime_ / "target"));
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), "none");
}

TEST_F(ClipboardTest, StoreLivesInTheRuntimeDirectoryOnlyWhenThatIsPrivate)
{
    fs::create_directory(runtime_ / "open");
    fs::permissions(runtime_ / "open", fs::perms::all);
    struct Case {
        const char* name;
        bool set;
        std::string runtime;
        bool private_store;  // else the fallback under /tmp
    };
    // Apart from the first, each case makes the runtime directory unusable in a different way, and
    // all of them must end at the same kind of fallback path.
    const Case cases[] = {
        {"private runtime directory", true, runtime_.Path(), true},
        {"unset", false, "", false},
        {"relative", true, "run/user", false},
        {"missing", true, "/nonexistent/run", false},
        {"writable by others", true, runtime_ / "open", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.set)
            setenv("XDG_RUNTIME_DIR", c.runtime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        char buffer[4096];
        // The path is worked out again from the environment at each call, which is why changing
        // the variable inside the loop has an effect.
        ASSERT_TRUE(clipboard::StorePath(buffer, sizeof buffer));
        std::string path = buffer;
        if (c.private_store) {
            EXPECT_EQ(path, StoreFile());
        } else {
            EXPECT_EQ(path.rfind("/tmp/tsl-", 0), 0u) << path;
            // Shows that only digits stand between the prefix and the file name. The prefix takes
            // 9 characters and "/clipboard" takes 10, so the first non-digit after the prefix lies
            // at size minus 19: for "/tmp/tsl-1000/clipboard", 23 characters long, that is 4.
            EXPECT_EQ(path.substr(9).find_first_not_of("0123456789"), path.size() - 19) << path;
            EXPECT_TRUE(path.ends_with("/clipboard")) << path;
        }
    }
}

TEST_F(ClipboardTest, CommitNeedsARecordThatDoesNotHoldTheClipboard)
{
    Ref<ClipboardRecord> record = CreateClipboardForWriting(3, kClipStream, 0);
    ASSERT_TRUE(record->Write(0, "abc", 3));
    EXPECT_TRUE(record->Commit());
    // Once committed, the record holds the clipboard and has nothing new to give, so a second
    // commit is refused.
    EXPECT_FALSE(record->Commit());

    Ref<ClipboardRecord> read = OpenClipboardForReading();
    ASSERT_TRUE(read);
    // A record opened for reading starts in that same state. It takes a resize, as below, to make
    // it ready for a commit again.
    EXPECT_FALSE(read->Commit());
    EXPECT_FALSE(read->Reserved());
    ASSERT_TRUE(read->Resize(5, kClipStream, 0));
    EXPECT_EQ(read->Size(), 3u);  // the two appended bytes are not yet content
    ASSERT_TRUE(read->Write(3, "de", 2));
    EXPECT_TRUE(read->Commit());
    EXPECT_EQ(read->Size(), 5u);
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), Expected("abcde", kClipStream, 0));
}

TEST_F(ClipboardTest, AccessOutsideTheBlockIsRefusedAndReadsAsZero)
{
    Ref<ClipboardRecord> record = CreateClipboardForWriting(4, kClipStream, 0);
    ASSERT_TRUE(record->Write(0, "wxyz", 4));
    // Offset 3 plus 2 bytes reaches 5, one past the block of 4. The write is refused as a whole,
    // and the later read shows that "z" was not replaced.
    EXPECT_FALSE(record->Write(3, "ab", 2));
    // Even an empty write must start inside the block or exactly at its end. Offset 5 is past the
    // end, while the empty fill at offset 4 further down is accepted.
    EXPECT_FALSE(record->Write(5, "", 0));
    EXPECT_FALSE(record->Fill(2, 'q', 3));
    // The offset plus 2 wraps around to 1, so a bounds check on the plain sum would let this
    // through.
    EXPECT_FALSE(record->Fill(~0ull, 'q', 2));
    EXPECT_TRUE(record->Fill(4, 'q', 0));
    char out[6];
    // The buffer is filled with a visible character first, so the zeros found later must have been
    // written by Read and were not there by chance.
    std::memset(out, '#', sizeof out);
    record->Read(2, out, sizeof out);
    EXPECT_EQ(std::string(out, sizeof out), std::string("yz\0\0\0\0", 6));
    // The end of this range wraps to 0. The read must still give zeros and must not touch the
    // start of the block.
    record->Read(~0ull - 1, out, 2);
    EXPECT_EQ(std::string(out, 2), std::string("\0\0", 2));

    // Shrinking keeps the front and reserves nothing.
    ASSERT_TRUE(record->Resize(2, kClipStream, 0));
    ASSERT_TRUE(record->Commit());
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), Expected("wx", kClipStream, 0));
}

TEST_F(ClipboardTest, SizesBeyondThirtyTwoBitsReportLowMemory)
{
    test::RecordingTracker tracker;
    ScopedTracker scope(&tracker);
    EXPECT_FALSE(CreateClipboardForWriting(kClipboardMaxSize + 1, kClipStream, 0));
    Ref<ClipboardRecord> record = CreateClipboardForWriting(1, kClipStream, 0);
    ASSERT_TRUE(record);
    // This is one more than the largest number that fits in 32 bits. The refused resize leaves the
    // record usable, with its size still 0.
    EXPECT_FALSE(record->Resize(1ull << 32, kClipStream, 0));
    EXPECT_EQ(record->Size(), 0u);
    // Both refusals are reported, in the order of the calls, and the text tells the create from
    // the resize.
    EXPECT_EQ(tracker.low_memory,
              (std::vector<std::string>{"editor\\clipbrdw 436", "editor\\clipbrdw 286"}));
}

TEST_F(ClipboardTest, FillRunsInStepsAndStopsWhenCancelled)
{
    constexpr std::uint64_t kStep = 131072;
    struct Case {
        const char* name;
        std::uint64_t count;
        int steps_before_cancel;  // -1: never cancelled
        bool ok;
        std::vector<std::uint64_t> positions;
    };
    // The positions are running totals after each step. A fill of 2 * 131072 + 100 reports 131072,
    // 262144 and 262244; when cancelled after two steps, the list ends at 262144.
    const Case cases[] = {
        {"one short step", 100, -1, true, {100}},
        {"two whole steps", 2 * kStep, -1, true, {kStep, 2 * kStep}},
        {"shorter last step", 2 * kStep + 100, -1, true, {kStep, 2 * kStep, 2 * kStep + 100}},
        {"cancelled between steps", 3 * kStep + 100, 2, false, {kStep, 2 * kStep}},
        {"cancelled before the first", 100, 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingTracker tracker(c.steps_before_cancel);
        ScopedTracker scope(&tracker);
        // Two bytes more than the fill needs, so that one untouched byte on either side shows
        // whether the fill strayed.
        Ref<ClipboardRecord> record = CreateClipboardForWriting(c.count + 2, kClipStream, 0);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->Fill(1, 'x', c.count), c.ok);
        // The total is announced once, ahead of the steps, so it is there even when the fill is
        // cancelled before the first one.
        EXPECT_EQ(tracker.totals, std::vector<std::uint64_t>{c.count});
        EXPECT_EQ(tracker.positions, c.positions);
        // The progress entry is taken down exactly once on every way out, cancelled or not.
        EXPECT_EQ(tracker.pops, 1);
        // The last position reported is also the number of bytes filled, because a cancelled fill
        // keeps the steps it has done.
        std::uint64_t filled = c.positions.empty() ? 0 : c.positions.back();
        std::string bytes(c.count + 2, '\0');
        record->Read(0, bytes.data(), bytes.size());
        // One zero, the filled bytes, then zeros for the rest: 1 + filled + (count + 1 - filled)
        // adds up to the count + 2 bytes reserved.
        EXPECT_EQ(bytes, '\0' + std::string(filled, 'x') + std::string(c.count + 1 - filled, '\0'));
    }
}

TEST_F(ClipboardTest, CancelledResizeLeavesTheRecordAsItWas)
{
    constexpr std::uint64_t kSize = 3 * 131072;
    Ref<ClipboardRecord> record = CreateClipboardForWriting(kSize, kClipLines, 0);
    // The fill and the commit run before the tracker exists, so the cancellation hits only the
    // resize.
    ASSERT_TRUE(record->Fill(0, 'a', kSize));
    ASSERT_TRUE(record->Commit());
    test::RecordingTracker tracker(1);
    ScopedTracker scope(&tracker);
    EXPECT_FALSE(record->Resize(kSize + 10, kClipStream, 0));
    // The resize works in steps of the same size as the fill, and it got through one of them
    // before it was stopped.
    EXPECT_EQ(tracker.positions, std::vector<std::uint64_t>{131072});
    // Size, kind, committed state and contents must all be the old ones. A resize that changed any
    // of them before its work was complete would fail here.
    EXPECT_EQ(record->Size(), kSize);
    EXPECT_EQ(record->Kind(), kClipLines);
    EXPECT_FALSE(record->Commit());  // still holds the clipboard
    std::string bytes(kSize, '\0');
    record->Read(0, bytes.data(), kSize);
    EXPECT_EQ(bytes, std::string(kSize, 'a'));
}

// --- Two processes -------------------------------------------------------------

// Another process reads what this one copied, and appends to it as the
// editor's CopyAppend does; kinds and widths travel with the text.
TEST_F(ClipboardTest, AnotherProcessReadsAndAppendsWithKindAndWidth)
{
    struct Case {
        const char* name;
        std::string text;
        std::uint32_t kind, width;
        const char* append;  // "<kind>:<text>" it appends, or null: it only reads
        std::string expected;  // what the other process then reads
    };
    const Case cases[] = {
        {"a column block", kColumnBlock, kClipColumns, 5, nullptr, Expected(kColumnBlock, kClipColumns, 5)},
        {"lines stay lines", "first\nsecond\n", kClipLines, 0, "3:tail",
         Expected("first\nsecond\ntail", kClipLines, 0)},
        {"stream text stays stream text", "ab", kClipStream, 0, "1:cd", Expected("abcd", kClipStream, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Copy(c.text, c.kind, c.width));
        if (c.append) {
            // A child that appends prints nothing when it succeeds, so the empty string means
            // success and "failed" means that it did not commit.
            ASSERT_EQ(RunChild(std::string("append:") + c.append), "");
        }
        EXPECT_EQ(RunChild("read"), c.expected);
        // This process must see the other one's append as well, so the answer cannot come from
        // something remembered from its own copy.
        EXPECT_EQ(Describe(OpenClipboardForReading().Get()), c.expected);
    }
}

// --- The desktop clipboard --------------------------------------------------------

// A desktop clipboard held in memory, standing in for a front end's own.
class MemoryDesktop final : public DesktopClipboard {
public:
    bool IsAvailable() override { return true; }
    Text ReadText(ClipboardContent* content) override
    {
        if (answer == Text::kNone)
            return answer;
        // When the text cannot be stored in the caller's content, the answer is the same as for an
        // empty desktop, and kind and width stay unset.
        if (!content->Assign(text.data(), static_cast<std::uint32_t>(text.size())))
            return Text::kNone;
        content->kind = kind;
        content->width = width;
        return answer;
    }
    ClipboardFailure WriteText(const std::uint8_t* data, std::uint32_t size, std::uint32_t k,
                               std::uint32_t w) override
    {
        text.assign(reinterpret_cast<const char*>(data), size);
        kind = k;
        width = w;
        // After a write the desktop offers bare text, as a desktop without room for kind and width
        // would. A reader then has to get them from the store.
        answer = Text::kText;
        // The text is kept even when a failure is returned, so a test can set the failure without
        // changing what was passed in.
        return write_failure;
    }

    Text answer = Text::kNone;
    std::string text;
    std::uint32_t kind = 0;
    std::uint32_t width = 0;
    ClipboardFailure write_failure = ClipboardFailure::kNone;
};

TEST_F(ClipboardTest, DesktopTextDecidesWhetherTheStoredKindStillHolds)
{
    using Text = DesktopClipboard::Text;
    struct Case {
        const char* name;
        Text answer;
        std::string desktop;
        std::uint32_t kind, width;  // what the desktop carries with kTextWithRecord
        std::string expected;
    };
    // The second text differs from the stored one in a single letter, which is enough to drop the
    // stored kind and width to 0. With nothing on the desktop, the store answers alone.
    const Case cases[] = {
        {"same text as the store", Text::kText, kColumnBlock, 0, 0, Expected(kColumnBlock, 4, 5)},
        {"another program's text", Text::kText, "abcde\r\nfg   \r\nhijkX\r\n", 0, 0,
         Expected("abcde\r\nfg   \r\nhijkX\r\n", 0, 0)},
        {"cut at the first NUL", Text::kText, std::string("plain\0rest", 10), 0, 0,
         Expected("plain", 0, 0)},
        {"nothing on the desktop", Text::kNone, "", 0, 0, Expected(kColumnBlock, 4, 5)},
        {"desktop with its own record", Text::kTextWithRecord, "line\n", 3, 0,
         Expected("line\n", 3, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDesktop desktop;
        SetDesktopClipboard(&desktop);
        ASSERT_TRUE(Copy(kColumnBlock, kClipColumns, 5));
        // The copy hands the desktop the text together with its kind and width, not the text
        // alone.
        EXPECT_EQ(desktop.text, kColumnBlock);
        EXPECT_EQ(desktop.kind, kClipColumns);
        EXPECT_EQ(desktop.width, 5u);
        // From here the desktop plays a program that changed the clipboard after the copy, while
        // the store still holds the column block.
        desktop.answer = c.answer;
        desktop.text = c.desktop;
        desktop.kind = c.kind;
        desktop.width = c.width;
        EXPECT_EQ(Describe(OpenClipboardForReading().Get()), c.expected);
        // The desktop object ends with this pass of the loop, so the pointer to it must be cleared
        // first.
        SetDesktopClipboard(nullptr);
    }
}

// A commit succeeds when the store or the desktop took the text; when
// neither did, it says what went wrong instead of claiming low memory.
TEST_F(ClipboardTest, CommitReportsWhyNeitherTheStoreNorTheDesktopTookTheText)
{
    struct Case {
        const char* name;
        bool store_works;
        ClipboardFailure desktop;  // kNoTool: no desktop clipboard at all
        bool committed;
        std::vector<std::string> errors;
        std::vector<std::string> low_memory;
    };
    // One success is enough for a commit, and the other side's failure then goes unreported. When
    // both fail, the folder's reason comes first and the desktop's is added, except that a missing
    // tool adds nothing. Lack of memory takes the place of the whole message and is reported
    // through its own channel.
    const Case cases[] = {
        {"both take it", true, ClipboardFailure::kNone, true, {}, {}},
        {"only the desktop", false, ClipboardFailure::kNone, true, {}, {}},
        {"only the store", true, ClipboardFailure::kToolTimedOut, true, {}, {}},
        {"no store, no desktop", false, ClipboardFailure::kNoTool, false,
         {"The clipboard could not be written: the clipboard folder is not private to this user."}, {}},
        {"no store, the tool timed out", false, ClipboardFailure::kToolTimedOut, false,
         {"The clipboard could not be written: the clipboard folder is not private to this user; the desktop "
          "clipboard tool did not answer in time."},
         {}},
        {"no store, the tool failed", false, ClipboardFailure::kToolFailed, false,
         {"The clipboard could not be written: the clipboard folder is not private to this user; the desktop "
          "clipboard tool failed."},
         {}},
        {"no store, the desktop ran out of memory", false, ClipboardFailure::kLowMemory, false, {},
         {"editor\\clipbrdw 326"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh store, as the link planted for one case would otherwise still be
        // there for the next.
        test::PrivateClipboard own;
        std::string store_dir = own.Runtime() / "tsl";
        if (!c.store_works) {
            // A store folder that is a link is never used.
            fs::create_directory(own.Runtime() / "target");
            fs::create_directory_symlink(own.Runtime() / "target", store_dir);
        }
        MemoryDesktop desktop;
        desktop.write_failure = c.desktop;
        SetDesktopClipboard(&desktop);
        test::RecordingTracker tracker;
        ScopedTracker scope(&tracker);
        EXPECT_EQ(Copy("text", kClipStream, 0), c.committed);
        EXPECT_EQ(tracker.errors, c.errors);
        EXPECT_EQ(tracker.low_memory, c.low_memory);
        SetDesktopClipboard(nullptr);
    }
}

TEST(ClipboardFailureTest, SystemErrorsMapToWhatTheUserIsTold)
{
    struct Case {
        int error;
        ClipboardFailure failure;
        const char* text;
    };
    // Several system errors share one failure when the user is told the same thing. Null marks the
    // two failures without a sentence: success, and low memory, which is reported separately.
    const Case cases[] = {
        {0, ClipboardFailure::kNone, nullptr},
        {ENOSPC, ClipboardFailure::kDiskFull, "the disk is full"},
        {EDQUOT, ClipboardFailure::kDiskFull, "the disk is full"},
        {EACCES, ClipboardFailure::kPermission, "permission to write the clipboard file was denied"},
        {EROFS, ClipboardFailure::kPermission, "permission to write the clipboard file was denied"},
        {ELOOP, ClipboardFailure::kUnsafeFolder, "the clipboard folder is not private to this user"},
        {ENOMEM, ClipboardFailure::kLowMemory, nullptr},
        {EIO, ClipboardFailure::kIoError, "the clipboard file could not be written"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(clipboard::StoreFailure(c.error), c.failure) << c.error;
        const char* text = clipboard::FailureText(c.failure);
        // A std::string must not be built from a null pointer, so null is turned into a marker on
        // both sides before they are compared.
        EXPECT_EQ(text ? std::string(text) : "<none>", c.text ? c.text : "<none>") << c.error;
    }
}

// The built-in desktop clipboard tells a tool that failed from one that is
// missing.
TEST_F(ClipboardTest, BuiltInDesktopClipboardSaysWhatTheToolDid)
{
    test::TempDir bin;
    bin.WriteFile("xclip", "#!/bin/sh\ncat >/dev/null\nexit 3\n");
    fs::permissions(bin / "xclip", fs::perms::owner_all);
    setenv("DISPLAY", ":99", 1);
    // The array also holds the closing NUL, so the size passed below is 1 and not that of the
    // array.
    const std::uint8_t text[] = "x";
    setenv("PATH", bin.Path().c_str(), 1);
    EXPECT_EQ(CurrentDesktopClipboard()->WriteText(text, 1, kClipStream, 0), ClipboardFailure::kToolFailed);
    // The display is still set and only the tool is gone, so the changed answer can come only from
    // the search path.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(CurrentDesktopClipboard()->WriteText(text, 1, kClipStream, 0), ClipboardFailure::kNoTool);
}

TEST_F(ClipboardTest, BuiltInDesktopClipboardNeedsADisplayAndATool)
{
    test::TempDir bin;
    bin.WriteFile("xclip", "#!/bin/sh\nexit 1\n");
    fs::permissions(bin / "xclip", fs::perms::owner_all);
    setenv("PATH", bin.Path().c_str(), 1);
    DesktopClipboard* desktop = CurrentDesktopClipboard();
    // The tool can be found here, but no display is set yet, and one without the other is not
    // enough.
    EXPECT_FALSE(desktop->IsAvailable());
    setenv("DISPLAY", ":99", 1);
    EXPECT_TRUE(desktop->IsAvailable());
    // The same object is asked again after each change, so the answer must follow the current
    // environment and not what held when the object was fetched.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(desktop->IsAvailable());
    setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    // A Wayland display is now named as well, but it does not help while no tool can be found.
    EXPECT_FALSE(desktop->IsAvailable());
}

TEST_F(ClipboardTest, DesktopToolGetsNoOpenFilesAndCannotHangTheReader)
{
    // Writes take the text and note the arguments and open files; reads
    // fail, or hang as with a selection owner that never answers.
    test::TempDir bin;
    bin.WriteFile("xclip", "#!/bin/sh\n"
                           "case \"$*\" in *-o*) [ -e \"$0.hang\" ] && exec sleep 60; exit 1;; esac\n"
                           "echo \"$*\" >\"$0.args\"; ls -l /proc/$$/fd/ >\"$0.fds\"\n"
                           "exec cat >/dev/null\n");
    fs::permissions(bin / "xclip", fs::perms::owner_all);
    // The test's folder comes first so that its xclip wins. The system folders follow because the
    // script itself needs ls, cat and sleep.
    setenv("PATH", (bin.Path() + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":99", 1);
    // A file opened this way stays open across exec, so the tool would inherit it unless the code
    // that starts it closes it.
    FILE* held = std::fopen((bin / "held-open").c_str(), "w");  // not closed on exec
    ASSERT_TRUE(held);
    for (bool hang : {false, true}) {
        SCOPED_TRACE(hang ? "hung" : "failing");
        if (hang)
            bin.WriteFile("xclip.hang", "");
        // The write part of the script works in both passes, so the copy succeeds and only the
        // read that follows fails or hangs.
        ASSERT_TRUE(Copy(kColumnBlock, kClipColumns, 5));
        EXPECT_EQ(bin.ReadFile("xclip.args"), "-selection clipboard -i\n");
        std::string fds = bin.ReadFile("xclip.fds");
        EXPECT_NE(fds.find("/dev/null"), std::string::npos) << fds;
        EXPECT_EQ(fds.find("held-open"), std::string::npos) << fds;
        // A read that fails or hangs counts as no answer from the desktop, so the store's record
        // comes back with its kind and width. In the hung pass the reader must give up on a tool
        // that would sleep for 60 seconds.
        EXPECT_EQ(Describe(OpenClipboardForReading().Get()), Expected(kColumnBlock, 4, 5));
    }
    std::fclose(held);
}

// Another editor thread: it runs only while the test's thread has given the
// token up, and answers the desktop tool's "started" with "flag".
struct Neighbour {
    std::string dir;
    std::atomic<bool> stop{false};
};

void NeighbourLoop(void* argument)
{
    auto* n = static_cast<Neighbour*>(argument);
    while (!n->stop.load()) {
        // Waiting also lets the test's thread run again. Without it the loop would hold the token
        // and the copy could not go on.
        Wait(5);
        // Checking for the flag as well means that it is written once, although the loop keeps
        // running until it is told to stop.
        if (fs::exists(n->dir + "/started") && !fs::exists(n->dir + "/flag"))
            std::ofstream(n->dir + "/flag").put('1');
    }
}

TEST_F(ClipboardTest, RunTokenIsGivenUpWhileADesktopToolRuns)
{
    test::TempDir bin;
    // The tool waits for the flag for at most 500 rounds of 0.01 seconds, about 5 seconds, and
    // writes "result" only if the flag appeared. If the token were kept during the run, the flag
    // would never come, and the test would fail instead of hanging.
    bin.WriteFile("xclip", "#!/bin/sh\n"
                           "case \"$*\" in *-o*) exit 1;; esac\n"
                           "d=$(dirname \"$0\"); : >\"$d/started\"; i=0\n"
                           "while [ ! -e \"$d/flag\" ] && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done\n"
                           "[ -e \"$d/flag\" ] && echo ok >\"$d/result\"\n"
                           "exec cat >/dev/null\n");
    fs::permissions(bin / "xclip", fs::perms::owner_all);
    setenv("PATH", (bin.Path() + ":/usr/bin:/bin").c_str(), 1);
    setenv("DISPLAY", ":99", 1);

    Neighbour neighbour;
    neighbour.dir = bin.Path();
    ASSERT_TRUE(CreateThread(NeighbourLoop, &neighbour));
    // An EXPECT and not an ASSERT: leaving the test here would destroy the neighbour while its
    // thread still uses it.
    EXPECT_TRUE(Copy("text", kClipStream, 0));
    bool answered = bin.Exists("result");
    neighbour.stop = true;
    // The thread works on an object on this stack, so the test must not return before the thread
    // has ended. The wait gives it the turns it needs to see the stop flag.
    while (ThreadCount() > 1)
        Wait(5);
    EXPECT_TRUE(answered) << "the other thread could not run while the tool ran";
}

// A real X server for the length of a test.
class XServer {
public:
    XServer()
    {
        // With either program missing, both strings stay empty, Running is false and the test can
        // be skipped.
        if (std::system("command -v Xvfb >/dev/null && command -v xclip >/dev/null") != 0)
            return;
        // Xvfb picks a free display and names it on descriptor 3 once it
        // accepts clients; the shell names Xvfb's process.
        FILE* pipe = popen(
            "exec 3>&1; Xvfb -displayfd 3 -nolisten tcp >/dev/null 2>&1 & echo pid $!", "r");
        if (!pipe)
            return;
        char line[64];
        // The two lines come from different processes and may arrive in either order, so reading
        // goes on until both are known or the pipe ends.
        while ((pid_.empty() || display_.empty()) && std::fgets(line, sizeof line, pipe)) {
            std::string s(line);
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            // The shell's line carries a prefix to tell the two apart. The other line is the bare
            // display number, so "1" becomes ":1".
            if (s.rfind("pid ", 0) == 0)
                pid_ = s.substr(4);
            else
                display_ = ":" + s;
        }
        // This waits for the shell alone, which ends after its echo, so it returns while Xvfb
        // keeps running in the background.
        pclose(pipe);
    }
    ~XServer()
    {
        // Depends on the process number alone, so a server that started but never named its
        // display is ended too.
        if (!pid_.empty())
            std::system(("kill " + pid_ + " 2>/dev/null").c_str());
    }
    // A copy would hold the same process number and end the server while the first object still
    // relies on it.
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool Running() const { return !pid_.empty() && !display_.empty(); }
    const std::string& Display() const { return display_; }

private:
    std::string pid_;
    std::string display_;
};

// What another program sees on the X clipboard.
std::string XclipOut()
{
    FILE* pipe = popen("xclip -selection clipboard -o 2>/dev/null", "r");
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// Waits until another program sees `text` on the X clipboard: xclip, which
// the editor also writes through, takes the selection over from a child it
// leaves behind, only after the write has returned.
bool XclipOutBecomes(const std::string& text)
{
    // Up to 200 tries with 25 milliseconds between them, so about 5 seconds plus the time the tool
    // itself takes.
    for (int i = 0; i < 200; ++i) {
        if (XclipOut() == text)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
}

bool XclipIn(const std::string& text)
{
    // Output is sent away because xclip leaves a child behind to serve the selection, and that
    // child would otherwise keep the test's own output open.
    FILE* pipe = popen("xclip -selection clipboard -i >/dev/null 2>&1", "w");
    std::fwrite(text.data(), 1, text.size(), pipe);
    // Closing the pipe ends the tool's input, and the status then tells whether it took the text.
    // Success is reported only once the text can be seen, so a caller can read the clipboard
    // straight away.
    if (pclose(pipe) != 0)
        return false;
    return XclipOutBecomes(text);
}

TEST_F(ClipboardTest, XClipboardCarriesOurTextAndOtherProgramsTextReadsAsKindZero)
{
    XServer x;
    if (!x.Running())
        GTEST_SKIP() << "needs Xvfb and xclip (scripts/install-deps.sh installs them)";
    setenv("DISPLAY", x.Display().c_str(), 1);
    ASSERT_TRUE(CurrentDesktopClipboard()->IsAvailable());

    ASSERT_TRUE(Copy(kColumnBlock, kClipColumns, 5));
    EXPECT_TRUE(XclipOutBecomes(kColumnBlock)) << XclipOut();
    // The child finds the same text on the X clipboard as in the store, so it gets the kind and
    // width back, which the X clipboard does not supply here.
    EXPECT_EQ(RunChild("read"), Expected(kColumnBlock, kClipColumns, 5));

    // The length of 25 takes in the NUL and "rest". Other programs see all of it, but the record
    // ends after the first 20 characters.
    ASSERT_TRUE(XclipIn(std::string("from another program\0rest", 25)));
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), Expected("from another program", 0, 0));
    EXPECT_EQ(RunChild("read"), Expected("from another program", 0, 0));

    // Appending to another program's text keeps the whole text and takes the
    // kind the appending editor chose.
    ASSERT_TRUE(XclipIn("lead"));
    // The text it appends to reads as kind 0, so choosing kind 1 changes the kind, and the width
    // is set to 0 with it.
    ASSERT_EQ(RunChild("append:1:-on"), "");
    EXPECT_TRUE(XclipOutBecomes("lead-on")) << XclipOut();
    EXPECT_EQ(Describe(OpenClipboardForReading().Get()), Expected("lead-on", kClipStream, 0));
}

}  // namespace
}  // namespace tsl
