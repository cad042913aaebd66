// Loading files into documents, file-type settings, byte-exact round trips,
// files changed on disk and the salvage after a fatal fault, on real files.
#include "editor/text_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/fault_handler.h"
#include "tests/editor/document_support.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using test::RecordingTracker;
using test::TempDir;

// Members initialise in declaration order and are destroyed in reverse: config_ needs dir_ to
// exist, and scoped_ lets go of tracker_ before tracker_ itself goes away. Reordering them would
// break one or the other.
class TextFileTest : public ::testing::Test {
protected:
    // A failed load still yields a document. Its Text() is null and the reason is in the tracker's
    // errors, so the tests of refused files can call this too.
    Ref<Document> Load(const std::string& name)
    {
        Ref<Document> document = CreateDocument(config_.Get(), name.c_str());
        EXPECT_TRUE(document);
        return document;
    }
    // Affects later Load calls, which pass the new config_ to CreateDocument.
    void UseConfig(const std::string& text) { config_ = test::ConfigFromText(dir_, text); }

    TempDir dir_;
    Ref<Config> config_ = test::ConfigFromText(dir_, "");
    RecordingTracker tracker_;
    ScopedTracker scoped_{&tracker_};
};

TEST_F(TextFileTest, LoadsEveryByteAndSavesItBackUnchanged)
{
    const std::string cases[] = {
        test::AllBytes(),
        "",
        "no final line feed",
        "\r\n\r\n",
        "\r",
        std::string(70000, '\0') + "x",
    };
    for (const std::string& bytes : cases) {
        dir_.WriteFile("in.bin", bytes);
        Ref<Document> document = Load(dir_ / "in.bin");
        ASSERT_EQ(test::TextOf(document.Get()), bytes);
        // Starts at the opposite of the expected value, so the check passes only if GetFlags
        // really writes it.
        bool modified = true;
        document->GetFlags(&modified, nullptr);
        EXPECT_FALSE(modified);
        for (bool preserve_links : {true, false}) {
            document->preserve_links = preserve_links;
            std::string out = dir_ / "out.bin";
            EXPECT_TRUE(WriteDocument(document.Get(), out.c_str(), false));
            EXPECT_EQ(dir_.ReadFile("out.bin"), bytes) << preserve_links;
            // Again over the existing file, in place and through ".sav".
            EXPECT_TRUE(WriteDocument(document.Get(), out.c_str(), false));
            EXPECT_EQ(dir_.ReadFile("out.bin"), bytes) << preserve_links;
            // Removing the output makes the next preserve_links round begin by creating the file,
            // so both settings go through a first write and an overwrite.
            unlink(out.c_str());
        }
    }
    EXPECT_TRUE(tracker_.errors.empty());
}

// Files open and save byte for byte in both text encodings, also after
// typing and removing a character and after edits undone to the start.
TEST_F(TextFileTest, BothEncodingsSaveTheFileUnchanged)
{
    // Four rounds of 256 values plus a line feed give 1028 bytes. Value 10 within each round
    // breaks the line too, so control bytes and high bytes land on different lines.
    std::string all_bytes;
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < 256; ++b)
            all_bytes += static_cast<char>(b);
        all_bytes += '\n';
    }
    // Valid sequences of two, three and four bytes and combining marks stand beside bytes that are
    // not UTF-8: FF FE, an overlong form, a surrogate and a sequence cut short by the line feed.
    // The literal is split after \xBF because the hex escape would otherwise swallow "caf", and
    // the zero byte is added as a string because it would end the literal early.
    const std::string mixed = std::string("\xEF\xBB\xBF" "caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80\r\n") +
                              "e\xCC\x81 \xCC\x81 bad \xFF\xFE \xC0\xAF \xED\xA0\x80\n" + std::string(1, '\0') +
                              " nul\rlone cr\r\n\xE4\xB8\n";
    std::string long_line;
    // The pattern is 11 bytes and is appended whole, so the loop stops at 95326 copies, 1048586
    // bytes, just past 1 MiB with no sequence cut in half.
    while (long_line.size() < (std::size_t{1} << 20))
        long_line += "ab\xC3\xA9\xE4\xB8\xAD\xCC\x81\xFF\t";
    const std::vector<std::pair<const char*, std::string>> files = {
        {"all-bytes.bin", all_bytes}, {"mixed.txt", mixed}, {"long-line.txt", long_line + "\nend\n"}};
    for (const char* encoding : {"8bit", "utf8"}) {
        UseConfig(std::string("TextEncoding=") + encoding + "\n");
        for (const auto& [name, bytes] : files) {
            SCOPED_TRACE(std::string(encoding) + " " + name);
            dir_.WriteFile(name, bytes);
            Ref<Document> document = Load(dir_ / name);
            EditText* text = document->Text();
            ASSERT_TRUE(text);
            EXPECT_EQ(text->IsUtf8(), std::string(encoding) == "utf8");
            const std::string out = dir_ / "out.bin";
            ASSERT_TRUE(WriteDocument(document.Get(), out.c_str(), false));
            EXPECT_EQ(dir_.ReadFile("out.bin"), bytes);

            // Type é at the start and take it back with Backspace.
            Position end;
            ASSERT_TRUE(text->AddCheckpoint(false, {}));
            // Two bytes go in, and end receives the position behind them, which is where Backspace
            // has to start.
            ASSERT_TRUE(text->InsertText({}, "\xC3\xA9", 2, &end));
            Column back;
            ASSERT_TRUE(text->Backspace(end, &back));
            // In UTF-8 the two bytes are one character, so one Backspace returns to column 0. In
            // 8-bit mode each byte is a character, so a second call from the returned column is
            // needed to remove the first byte.
            if (text->IsUtf8()) {
                EXPECT_EQ(back, Column{0});
            } else {
                ASSERT_TRUE(text->Backspace({end.line, back}, &back));
            }
            ASSERT_TRUE(WriteDocument(document.Get(), out.c_str(), false));
            EXPECT_EQ(dir_.ReadFile("out.bin"), bytes);

            // Twenty edits, then undo them all.
            for (int i = 0; i < 20; ++i) {
                ASSERT_TRUE(text->AddCheckpoint(false, {}));
                // Lines cycle through 0, 1 and 2 while the column grows by 7, so some edits aim
                // past the end of a line: in long-line.txt, i = 1 asks for column 7 of "end". Undo
                // has to take back whatever such edits did to the text.
                const Position at{Line{static_cast<std::uint64_t>(i % 3)}, Column{static_cast<std::uint64_t>(i * 7)}};
                if (i % 2 == 0) {
                    ASSERT_TRUE(text->InsertText(at, "\xE4\xB8\xADx"));
                } else {
                    ASSERT_TRUE(text->DeleteChar(at));
                }
            }
            // Undo returns true even with nothing left to undo and reports that through applied,
            // so the loop ends at the first call that changes nothing. It also undoes the typing
            // and Backspace above, which had their own checkpoint.
            for (bool applied = true; applied;) {
                CursorRecord state;
                ASSERT_TRUE(text->Undo(&applied, &state));
            }
            EXPECT_TRUE(text->CachesConsistent());
            ASSERT_TRUE(WriteDocument(document.Get(), out.c_str(), false));
            EXPECT_EQ(dir_.ReadFile("out.bin"), bytes);
        }
    }
}

TEST_F(TextFileTest, LoadReportsProgressIn256ByteUnitsAndLeavesNoUndoHistory)
{
    dir_.WriteFile("big.txt", std::string(100000, 'a'));
    Ref<Document> document = Load(dir_ / "big.txt");
    ASSERT_TRUE(document->Text());
    ASSERT_FALSE(tracker_.totals.empty());
    // Integer division: 100000 / 256 gives 390, and the last position must reach that same number
    // for the progress to end complete.
    EXPECT_EQ(tracker_.totals[0], 100000u / 256);
    ASSERT_FALSE(tracker_.positions.empty());
    EXPECT_EQ(tracker_.positions.back(), 100000u / 256);
    // Depth 0 means that the progress levels opened during the load were closed again.
    EXPECT_EQ(tracker_.depth, 0);
    bool applied = true;
    CursorRecord state;
    // The call itself succeeds but applies nothing. If loading were recorded as an edit, this
    // would empty the document.
    EXPECT_TRUE(document->Text()->Undo(&applied, &state));
    EXPECT_FALSE(applied);
    EXPECT_EQ(test::TextOf(document.Get()), std::string(100000, 'a'));
}

TEST_F(TextFileTest, NamesBecomeAbsoluteAndMissingFilesGiveEmptyDocuments)
{
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
    mkdir((dir_ / "sub").c_str(), 0777);
    dir_.WriteFile("...", "dots");
    struct Case {
        std::string typed;
        std::string name;
        std::string text;
    } cases[] = {
        {"sub/../new.txt", dir_ / "new.txt", ""},
        {"./sub//x", dir_ / "sub/x", ""},
        // Three dots are an ordinary name, not "two levels up".
        {"...", dir_ / "...", "dots"},
        {dir_ / "sub/./../...", dir_ / "...", "dots"},
    };
    for (const Case& c : cases) {
        Ref<Document> document = Load(c.typed);
        EXPECT_STREQ(document->GetName(), c.name.c_str()) << c.typed;
        EXPECT_EQ(test::TextOf(document.Get()), c.text) << c.typed;
        bool modified = true;
        document->GetFlags(&modified, nullptr);
        EXPECT_FALSE(modified);
    }
    // An empty name stays empty instead of turning into the current folder, and the document still
    // has text to edit.
    Ref<Document> unnamed = Load("");
    EXPECT_STREQ(unnamed->GetName(), "");
    EXPECT_TRUE(unnamed->Text());
    EXPECT_TRUE(tracker_.errors.empty());

    // Too long: refused with the limit, never cut.
    Ref<Document> long_name = Load(dir_ / std::string(kPathSize, 'n'));
    EXPECT_FALSE(long_name->Text());
    EXPECT_EQ(tracker_.errors,
              std::vector<std::string>{std::string(kFileNameTooLong) + std::to_string(kPathSize - 1) + " bytes."});
}

TEST_F(TextFileTest, OnlyRegularFilesLoad)
{
    mkdir((dir_ / "folder").c_str(), 0777);
    // A plain open for reading waits on a fifo that has no writer, so a loader that opened it that
    // way would hang here instead of reporting an error.
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0666), 0);
    ASSERT_EQ(symlink("loop", (dir_ / "loop").c_str()), 0);
    // Each refusal says why.
    const std::string other = std::string(kCannotReadFile) + "\n" + kNotARegularFile;
    const struct {
        std::string name;
        std::string error;
    } cases[] = {
        {dir_ / "folder", std::string(kCannotReadFile) + "\nfolder is a folder."},
        {dir_ / "fifo", other},
        {"/dev/zero", other},
        {"/dev/null", other},
        {dir_ / "loop", std::string(kCannotReadFile) + "\nToo many levels of symbolic links."},  // the system's words
    };
    for (const auto& c : cases) {
        // A fresh tracker for each case keeps the messages apart, so the comparison also proves
        // that exactly one message was given.
        RecordingTracker tracker;
        ScopedTracker scoped(&tracker);
        Ref<Document> document = Load(c.name);
        EXPECT_FALSE(document->Text()) << c.name;
        EXPECT_EQ(tracker.errors, std::vector<std::string>{c.error}) << c.name;
    }
    // A regular file that reports size 0 is read to its end.
    Ref<Document> status = Load("/proc/self/status");
    ASSERT_TRUE(status->Text());
    EXPECT_NE(test::TextOf(status.Get()).find("Name:"), std::string::npos);
}

// Changes the file being loaded at the first progress step.
class ChangingTracker : public RecordingTracker {
public:
    ChangingTracker(std::string path, long new_size) : path_(std::move(path)), new_size_(new_size) {}
    // The change happens before the call is passed on, while the load is still under way. changed_
    // limits it to the first step, so the file has one new size for the rest of the load.
    void SetLevelPosition(int level, std::uint64_t position) override
    {
        if (!changed_) {
            changed_ = true;
            EXPECT_EQ(truncate(path_.c_str(), new_size_), 0);
        }
        RecordingTracker::SetLevelPosition(level, position);
    }

private:
    std::string path_;
    long new_size_;
    bool changed_ = false;
};

TEST_F(TextFileTest, AFileThatGrowsOrShrinksWhileLoadingIsAnError)
{
    // The file is written anew each time because the previous round resized it. From 100000 bytes,
    // truncate extends it with zero bytes to 200000, cuts it to 20000 or empties it.
    for (long new_size : {200000L, 20000L, 0L}) {
        dir_.WriteFile("moving.txt", std::string(100000, 'm'));
        ChangingTracker tracker(dir_ / "moving.txt", new_size);
        ScopedTracker scoped(&tracker);
        Ref<Document> document = Load(dir_ / "moving.txt");
        EXPECT_FALSE(document->Text()) << new_size;
        EXPECT_EQ(tracker.errors, std::vector<std::string>{kErrorReadingFile}) << new_size;
    }
}

TEST_F(TextFileTest, ACancelledLoadGivesNoTextAndNoMessage)
{
    dir_.WriteFile("big.txt", std::string(100000, 'a'));
    // Must be set before Load, since the tracker is asked during the load. A cancelled load looks
    // like a failed one, with a null Text(), except that no error is recorded.
    tracker_.cancel_after_steps = 2;
    Ref<Document> document = Load(dir_ / "big.txt");
    EXPECT_FALSE(document->Text());
    EXPECT_TRUE(tracker_.errors.empty());
}

TEST_F(TextFileTest, FileTypesChooseTheSettingsSectionAndTheFirstLineChoosesTheLineFeed)
{
    UseConfig(
        "LineFeed=crlf\nTabSize=4\n"
        "[FileTypes]\nmakefile=make\n*.MK=make\n**/docs/*.txt=doc\n*.c=c\n"
        "[make]\nUseHardTabs=yes\nTabSize=8\nSaveBackups=yes\nLineFeed=lf\n"
        "[doc]\nShowVirtualSpace=true\nPreserveFileLinks=no\nUseHardTabs=no\n"
        "[c]\nAutoLineFeed=no\nLineFeed=lf\n");
    mkdir((dir_ / "docs").c_str(), 0777);
    // For rules.mk, [make] asks for lf but the first line ends in CR LF, so the file wins. An
    // empty Makefile has no line to go by and takes lf from the section. docs/read.txt gets its
    // flags from [doc], and tab size 4 and crlf from the unnamed section. The plain read.txt lies
    // outside docs, so [doc] does not apply to it.
    struct Case {
        std::string name;
        std::string bytes;
        bool backups, links, virtual_space, hard_tabs;
        std::uint32_t tab_size;
        std::string new_line;
    } cases[] = {
        // Name keys ignore letter case; the type's section wins over the
        // unnamed one, which fills in the rest.
        {"Makefile", "", true, true, false, true, 8, "\n"},
        {"rules.mk", "x\r\ny", true, true, false, true, 8, "\r\n"},
        {"docs/read.txt", "", false, false, true, false, 4, "\r\n"},
        {"read.txt", "a\nb", false, true, false, true, 4, "\n"},
        {"other", "", false, true, false, true, 4, "\r\n"},
        // Without "AutoLineFeed" the setting is used whatever the file has.
        {"main.c", "a\r\nb", false, true, false, true, 4, "\n"},
    };
    for (const Case& c : cases) {
        dir_.WriteFile(c.name, c.bytes);
        Ref<Document> document = Load(dir_ / c.name);
        ASSERT_TRUE(document->Text()) << c.name;
        EXPECT_EQ(document->save_backups, c.backups) << c.name;
        EXPECT_EQ(document->preserve_links, c.links) << c.name;
        EXPECT_EQ(document->show_virtual_space, c.virtual_space) << c.name;
        EXPECT_EQ(document->Text()->UsesHardTabs(), c.hard_tabs) << c.name;
        EXPECT_EQ(document->Text()->TabSize(), c.tab_size) << c.name;
        std::size_t length = 0;
        const std::uint8_t* bytes = document->Text()->NewLine(&length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), c.new_line) << c.name;
    }

    // A new name gets the new type's settings, the old type's do not stay.
    Ref<Document> document = Load(dir_ / "docs/read.txt");
    ASSERT_TRUE(document->SetName((dir_ / "Makefile").c_str()));
    // SetName is followed by an explicit call to pick up the new type. [make] says nothing about
    // links or virtual space, so both must fall back to their defaults rather than keep the values
    // from [doc].
    ApplyFileTypeSettings(document.Get());
    EXPECT_TRUE(document->preserve_links);
    EXPECT_FALSE(document->show_virtual_space);
    EXPECT_TRUE(document->save_backups);
}

TEST_F(TextFileTest, ReadOnlyComesFromTheAccessCheck)
{
    if (geteuid() != 0) {
        dir_.WriteFile("ro.txt", "r");
        chmod((dir_ / "ro.txt").c_str(), 0444);
        Ref<Document> document = Load(dir_ / "ro.txt");
        bool read_only = false;
        document->GetFlags(nullptr, &read_only);
        EXPECT_TRUE(read_only);
        return;
    }
    // As root every file is writable: check as another user in a child.
    chmod(dir_.Path().c_str(), 0777);
    dir_.WriteFile("ro.txt", "r");
    dir_.WriteFile("rw.txt", "w");
    chmod((dir_ / "ro.txt").c_str(), 0444);
    chmod((dir_ / "rw.txt").c_str(), 0666);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid is not permitted.
        // This cannot be undone, hence the child process.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(10);
        RecordingTracker tracker;
        ScopedTracker scoped(&tracker);
        Ref<Document> ro = CreateDocument(config_.Get(), (dir_ / "ro.txt").c_str());
        Ref<Document> rw = CreateDocument(config_.Get(), (dir_ / "rw.txt").c_str());
        // Each flag starts at the wrong answer, so a GetFlags that wrote nothing would end in exit
        // code 12.
        bool ro_flag = false, rw_flag = true;
        ro->GetFlags(nullptr, &ro_flag);
        rw->GetFlags(nullptr, &rw_flag);
        if (!ro->Text() || test::TextOf(ro.Get()) != "r")
            _exit(11);
        if (!ro_flag || rw_flag)
            _exit(12);
        // Saving the read-only file fails and leaves it alone.
        test::SetTextOf(ro.Get(), "changed");
        if (WriteDocument(ro.Get(), ro->GetName(), false))
            _exit(13);
        // The flag is read again because a failed save must not clear it. The child reports
        // through exit codes, and _exit skips destructors, so the parent's folder is not cleaned
        // up from here.
        ro->GetFlags(nullptr, &ro_flag);
        _exit(ro_flag ? 0 : 14);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(dir_.ReadFile("ro.txt"), "r");
}

TEST_F(TextFileTest, ChangesOnDiskAreNoticedUntilTheNextSave)
{
    dir_.WriteFile("a.txt", "one");
    Ref<Document> document = Load(dir_ / "a.txt");
    EXPECT_FALSE(ChangedOnDisk(document.Get()));
    // The size changes from 3 to 11 bytes, so this step does not depend on how fine the file
    // system's timestamps are.
    dir_.WriteFile("a.txt", "other bytes");
    EXPECT_TRUE(ChangedOnDisk(document.Get()));
    ASSERT_TRUE(WriteDocument(document.Get(), document->GetName(), false));
    EXPECT_FALSE(ChangedOnDisk(document.Get()));
    // Replaced by another file of the same size and time.
    struct stat st;
    ASSERT_EQ(stat((dir_ / "a.txt").c_str(), &st), 0);
    dir_.WriteFile("b.txt", "one");
    // The save above put "one" back, so b.txt has the same size, and copying both times leaves
    // size and modification time equal. After the rename, the change shows only in other data,
    // such as the inode number.
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    utimensat(AT_FDCWD, (dir_ / "b.txt").c_str(), times, 0);
    ASSERT_EQ(rename((dir_ / "b.txt").c_str(), (dir_ / "a.txt").c_str()), 0);
    EXPECT_TRUE(ChangedOnDisk(document.Get()));
    // Gone: nothing to overwrite.
    unlink((dir_ / "a.txt").c_str());
    EXPECT_FALSE(ChangedOnDisk(document.Get()));
}

TEST(SiblingNameTest, ReplacesOrAppendsTheExtension)
{
    // A non-zero n adds "~n" before the new extension. The ending "toolong" is kept and appended
    // to, as is a name that starts with its only dot, and a dot in a folder name does not count as
    // an extension.
    struct Case {
        const char* path;
        unsigned n;
        const char* expected;
    } cases[] = {
        {"/d/notes.txt", 0, "/d/notes.sav"},
        {"/d/notes.txt", 2, "/d/notes~2.sav"},
        {"/d/archive.tar.gz", 0, "/d/archive.tar.sav"},
        {"/d/name.toolong", 0, "/d/name.toolong.sav"},
        {"/d/.profile", 0, "/d/.profile.sav"},
        {"/d.x/plain", 1, "/d.x/plain~1.sav"},
    };
    for (const Case& c : cases) {
        char out[kPathSize];
        ASSERT_TRUE(SiblingName(c.path, ".sav", c.n, out, sizeof out)) << c.path;
        EXPECT_STREQ(out, c.expected);
    }
    // "/d/notes.sav" needs 13 bytes with its terminating zero, so 8 are too few, and the call must
    // fail instead of returning a shortened name.
    char small[8];
    EXPECT_FALSE(SiblingName("/d/notes.txt", ".sav", 0, small, sizeof small));
}

TEST(SalvageTest, AFatalFaultWritesEveryModifiedDocumentToChkFiles)
{
    TempDir dir;
    TempDir home;
    Ref<Config> config = test::ConfigFromText(dir, "");
    dir.WriteFile("a.txt", "old a");
    dir.WriteFile("a.chk", "taken");
    dir.WriteFile("ro.txt", "old ro");
    dir.WriteFile("same.txt", "unchanged");
    chmod((dir / "ro.txt").c_str(), 0444);
    // The fault kills the process that raises it, so it happens in a child and the parent inspects
    // the files left behind.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The current folder decides where the unnamed document is written. HOME points to a
        // temporary folder, so a fallback would not touch the user's real one.
        if (chdir(dir.Path().c_str()) != 0 || setenv("HOME", home.Path().c_str(), 1) != 0)
            _exit(10);
        Ref<Document> a = CreateDocument(config.Get(), (dir / "a.txt").c_str());
        Ref<Document> ro = CreateDocument(config.Get(), (dir / "ro.txt").c_str());
        Ref<Document> same = CreateDocument(config.Get(), (dir / "same.txt").c_str());
        Ref<Document> unnamed = CreateDocument(config.Get(), "");
        test::SetTextOf(a.Get(), "new a\r\n");
        test::SetTextOf(ro.Get(), "new ro");
        test::SetTextOf(unnamed.Get(), test::AllBytes());
        if (!InstallFaultHandler(EditorFaultText))
            _exit(11);
        std::raise(SIGSEGV);
        // Reached only if the signal did not end the process. The parent then sees a normal exit
        // and fails at WIFSIGNALED.
        _exit(20);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // The salvage must not swallow the fault: the child still has to die from the original signal.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(dir.ReadFile("a.chk"), "taken");
    // a.chk already exists and must survive, so the salvage moves on to the next free name.
    EXPECT_EQ(dir.ReadFile("a~1.chk"), "new a\r\n");
    EXPECT_EQ(dir.ReadFile("ro.chk"), "new ro");
    EXPECT_EQ(dir.ReadFile("unnamed.chk"), test::AllBytes());
    // This document was loaded but not edited, so there is nothing to salvage.
    EXPECT_FALSE(dir.Exists("same.chk"));
    EXPECT_EQ(dir.ReadFile("a.txt"), "old a");
}

TEST(SalvageTest, AnUnnamedDocumentGoesHomeWhenTheCurrentFolderIsNotWritable)
{
    TempDir home;
    Ref<Config> config = test::ConfigFromText(home, "");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Not even root can create files in /proc, so the first choice of folder fails whoever
        // runs the test.
        if (chdir("/proc") != 0 || setenv("HOME", home.Path().c_str(), 1) != 0)
            _exit(10);
        Ref<Document> unnamed = CreateDocument(config.Get(), "");
        test::SetTextOf(unnamed.Get(), "lost?");
        if (!InstallFaultHandler(EditorFaultText))
            _exit(11);
        // abort raises SIGABRT, so this also covers a fatal signal other than the SIGSEGV above.
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(home.ReadFile("unnamed.chk"), "lost?");
}

}  // namespace
}  // namespace tsl
