// The file commands through a headless view with a real document ring:
// opening (patterns, names already open), saving with its messages and
// questions, closing and exit.
#include "editor/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include <string>
#include <vector>

#include "config/settings_table.h"
#include "editor/file_messages.h"
#include "foundation/file_system.h"
#include "tests/editor/document_support.h"
#include "tests/editor/document_view.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

using test::DocumentView;
using test::TempDir;
using Strings = std::vector<std::string>;

// Each test runs commands by name through view_->Run and then reads what the headless view
// recorded: errors, questions, dialogs, calls and closes. Replies are scripted beforehand, in
// answers for questions and in save_as_answers for the save dialog. The recordings add up over a
// test unless it clears them, so later counts include earlier steps.
class FileCommandsTest : public ::testing::Test {
protected:
    FileCommandsTest()
    {
        // Relative names such as "a.txt" must resolve inside the temporary folder, while the
        // expected names are absolute ones from Path. The working directory belongs to the whole
        // process, so tests in one process cannot run side by side.
        EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
        view_ = DocumentView::Create(config_.Get());
    }
    ~FileCommandsTest() override
    {
        // A view that was never created must not be shut down; the constructor does not check what
        // Create returned.
        if (view_)
            view_->Shutdown();
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    // Replaces the whole text of the shown document, so a document has to be open first.
    void Modify(const std::string& text) { test::SetTextOf(view_->Shown(), text); }

    // Stays ahead of config_, whose initializer already uses dir_: members are built in the order
    // of declaration and destroyed in reverse.
    TempDir dir_;
    // Only *.mk files get the type that keeps backups. The save-as test relies on this to see the
    // type change along with the name.
    Ref<Config> config_ = test::ConfigFromText(dir_, "[FileTypes]\n*.mk=make\n[make]\nSaveBackups=yes\n");
    Ref<DocumentView> view_;
};

TEST_F(FileCommandsTest, ANameAlreadyOpenShowsItsDocumentHoweverItIsWritten)
{
    dir_.WriteFile("a.txt", "a");
    // The system resolves "sub/../a.txt" only if sub exists.
    mkdir(Path("sub").c_str(), 0777);
    // A hard link is a second name of equal rank, so no tidying of the path turns hard.txt into
    // a.txt; only the identity of the file on disk can match them.
    ASSERT_EQ(link(Path("a.txt").c_str(), Path("hard.txt").c_str()), 0);
    ASSERT_EQ(symlink("a.txt", Path("soft.txt").c_str()), 0);
    // A link to its own folder puts the symbolic link in the folder part of here/a.txt, not in the
    // last part as with soft.txt.
    ASSERT_EQ(symlink(".", Path("here").c_str()), 0);
    dir_.WriteFile("b.txt", "b");
    view_->Run("OpenFile", Path("a.txt").c_str());
    view_->Run("OpenFile", Path("b.txt").c_str());
    for (const char* name : {"a.txt", "./a.txt", "sub/../a.txt", "hard.txt", "soft.txt", "here/a.txt"}) {
        view_->Run("OpenFile", name);
        EXPECT_STREQ(view_->Shown()->GetName(), Path("a.txt").c_str()) << name;
        // Moves on to b.txt, so the next spelling has to bring a.txt back. Without this step a.txt
        // would still be shown and the check would pass even if OpenFile did nothing.
        view_->Run("NextFile");
    }
    EXPECT_EQ(view_->Names().size(), 2u);
    EXPECT_TRUE(view_->errors.empty());
}

TEST_F(FileCommandsTest, APatternOpensItsFilesInOrderBeforeLaterCommands)
{
    for (const char* name : {"c.txt", "a.txt", "b.txt", "other.log"})
        dir_.WriteFile(name, name);
    mkdir(Path("d.txt").c_str(), 0777);  // folders do not open
    ASSERT_EQ(mkfifo(Path("bad.txt").c_str(), 0666), 0);
    ASSERT_TRUE(view_->edit_view->Queue(FindCommand("OpenFile"), "*.txt"));
    ASSERT_TRUE(view_->edit_view->Queue(FindCommand("SelectFile"), Path("a.txt").c_str()));
    ASSERT_TRUE(view_->RunUntilIdle());
    EXPECT_EQ(view_->calls, (Strings{"ShowDocument(" + Path("a.txt") + ")", "ShowDocument(" + Path("b.txt") + ")",
                                     "ShowDocument(" + Path("c.txt") + ")"}));
    // The file that cannot be read is shown as an error; the others open
    // and the command queued after the pattern still runs.
    EXPECT_EQ(view_->errors, Strings{Path("bad.txt") + ": " + kCannotReadFile + "\n" + kNotARegularFile});
    EXPECT_STREQ(view_->Shown()->GetName(), Path("a.txt").c_str());
}

TEST_F(FileCommandsTest, NamesThatMatchNothingOrExistLiterallyOpenAsTheyStand)
{
    // As a pattern star*.txt matches both files, but a file of exactly that name exists and is the
    // one opened. stars.txt stays closed, as the count of three at the end confirms.
    dir_.WriteFile("star*.txt", "literal");
    dir_.WriteFile("stars.txt", "other");
    view_->Run("OpenFile", "star*.txt");
    EXPECT_STREQ(view_->Shown()->GetName(), Path("star*.txt").c_str());
    EXPECT_EQ(test::TextOf(view_->Shown()), "literal");
    // A pattern without matches becomes the name of a new, empty document.
    view_->Run("OpenFile", "*.none");
    EXPECT_STREQ(view_->Shown()->GetName(), Path("*.none").c_str());
    EXPECT_EQ(test::TextOf(view_->Shown()), "");
    view_->Run("OpenFile", "");
    EXPECT_STREQ(view_->Shown()->GetName(), "");
    EXPECT_EQ(view_->Names().size(), 3u);
}

TEST_F(FileCommandsTest, TheCommandLineShowsTheFirstFileNamed)
{
    dir_.WriteFile("one.txt", "1");
    dir_.WriteFile("two.txt", "2");
    // new.txt has no file, t*.txt finds two.txt and one.txt exists. All three become documents,
    // yet two.txt is the one shown: the first with a file on disk, not the first argument.
    const char* names[] = {"new.txt", "t*.txt", "one.txt"};
    view_->edit_view->OpenFiles(names, 3);
    ASSERT_TRUE(view_->RunUntilIdle());
    EXPECT_STREQ(view_->Shown()->GetName(), Path("two.txt").c_str());
    EXPECT_EQ(view_->Names().size(), 3u);
}

// Undo stops at a save by default; with KeepUndoAfterSave it steps back over
// it and the document is modified again, and a change made there loses the
// way back to the saved text.
TEST_F(FileCommandsTest, KeepUndoAfterSaveLetsUndoStepBackOverTheSave)
{
    struct Step {
        const char* command;
        const char* arg;
        const char* text;
        bool modified;
    };
    struct Case {
        const char* settings;
        std::vector<Step> steps;
    } cases[] = {
        {"", {{"Undo", nullptr, "new old", false}}},
        {"KeepUndoAfterSave=1\n",
         {{"Undo", nullptr, "old", true},
          {"Redo", nullptr, "new old", false},
          {"Undo", nullptr, "old", true},
          {"Insert", "x", "xold", true},
          {"Undo", nullptr, "old", true},
          {"Redo", nullptr, "xold", true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        view_->Shutdown();
        config_ = test::ConfigFromText(dir_, c.settings);
        view_ = DocumentView::Create(config_.Get());
        dir_.WriteFile("k.txt", "old");
        view_->Run("OpenFile", "k.txt");
        view_->Run("Insert", "new ");
        view_->Run("SaveFile");
        ASSERT_EQ(dir_.ReadFile("k.txt"), "new old");
        bool modified = true;
        view_->Shown()->GetFlags(&modified, nullptr);
        EXPECT_FALSE(modified);
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.command);
            view_->Run(step.command, step.arg);
            EXPECT_EQ(test::TextOf(view_->Shown()), step.text);
            view_->Shown()->GetFlags(&modified, nullptr);
            EXPECT_EQ(modified, step.modified);
        }
    }
}

// Opening a file whose salvage copy is newer says so; an older copy is old news.
TEST_F(FileCommandsTest, OpeningAFileWithANewerSalvageCopySaysSo)
{
    auto age = [this](const char* name, int seconds_ago) {
        const timespec now = {time(nullptr) - seconds_ago, 0};
        const timespec times[2] = {now, now};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(name).c_str(), times, 0), 0) << name;
    };
    struct Case {
        std::vector<std::pair<const char*, int>> copies;  // name, seconds old (the file: 100)
        std::string said;  // "" for nothing
    } cases[] = {
        {{}, ""},
        {{{"a.chk", 10}}, "a salvage copy exists: a.chk"},
        {{{"a.chk", 200}}, ""},
        {{{"a.chk", 200}, {"a~1.chk", 10}}, "a salvage copy exists: a~1.chk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        view_->Shutdown();
        for (const char* name : {"a.chk", "a~1.chk"})
            unlink(Path(name).c_str());
        dir_.WriteFile("a.txt", "text");
        age("a.txt", 100);
        for (const auto& [name, seconds] : c.copies) {
            dir_.WriteFile(name, "salvaged");
            age(name, seconds);
        }
        view_ = DocumentView::Create(config_.Get());
        view_->Run("OpenFile", "a.txt");
        ASSERT_STREQ(view_->Shown()->GetName(), Path("a.txt").c_str());
        bool said = false;
        for (const std::string& call : view_->calls)
            said = said || call.rfind("SetStatusText(a salvage", 0) == 0;
        const std::string expected = c.said.empty() ? "" : "SetStatusText(" + c.said + ")";
        if (c.said.empty())
            EXPECT_FALSE(said);
        else
            EXPECT_NE(std::find(view_->calls.begin(), view_->calls.end(), expected), view_->calls.end());
    }
}

// A command line whose files cannot be read still leaves a document to
// type into: an unnamed one when nothing else opened.
TEST_F(FileCommandsTest, ACommandLineOfUnreadableFilesLeavesADocument)
{
    mkdir(Path("folder").c_str(), 0777);
    dir_.WriteFile("b.txt", "b");
    struct Case {
        Strings names;
        std::string shown;
        std::size_t documents;
    } cases[] = {
        {{"folder"}, "", 1},
        {{"folder", "b.txt"}, Path("b.txt"), 1},
        {{"b.txt", "folder"}, Path("b.txt"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0] + " " + std::to_string(c.names.size()));
        view_->Shutdown();
        view_ = DocumentView::Create(config_.Get());
        std::vector<const char*> names;
        for (const std::string& name : c.names)
            names.push_back(name.c_str());
        view_->edit_view->OpenFiles(names.data(), names.size());
        ASSERT_TRUE(view_->RunUntilIdle());
        ASSERT_NE(view_->Shown(), nullptr);
        EXPECT_EQ(view_->Shown()->GetName(), c.shown);
        EXPECT_EQ(view_->Names().size(), c.documents);
        EXPECT_EQ(view_->errors, Strings{Path("folder") + ": " + kCannotReadFile + "\nfolder is a folder."});
    }
}

TEST_F(FileCommandsTest, SavingReportsSuccessAndItsFailuresWithTheirTexts)
{
    view_->Run("OpenFile", "");
    Modify("text");
    view_->Run("SaveFile");
    // An error reads as name, colon, text. The name is empty here, so the message begins with the
    // colon.
    EXPECT_EQ(view_->errors, Strings{std::string(": ") + kSaveNoFileName});
    EXPECT_EQ(view_->CountCalls("Refresh"), 1u);

    // QuerySaveFile asks for a name instead.
    view_->errors.clear();
    view_->save_as_answers.push_back({kAnswerYes, "saved.txt"});
    view_->Run("QuerySaveFile");
    // The dialog is offered the current name, which is still empty.
    EXPECT_EQ(view_->dialogs, Strings{""});
    EXPECT_EQ(dir_.ReadFile("saved.txt"), "text");
    EXPECT_STREQ(view_->Shown()->GetName(), Path("saved.txt").c_str());
    // Saving through the dialog sets no status text, so the single one counted further down
    // belongs to the plain SaveFile.
    EXPECT_EQ(view_->CountCalls("SetStatusText(file saved)"), 0u);

    Modify("more");
    view_->Run("SaveFile");
    EXPECT_EQ(dir_.ReadFile("saved.txt"), "more");
    EXPECT_EQ(view_->CountCalls("SetStatusText(file saved)"), 1u);

    // A folder that does not exist.
    view_->Run("SaveFile", "gone/x.txt");
    EXPECT_EQ(view_->errors, Strings{Path("gone/x.txt") + ": " + kSaveFailed + "\nNo such file or directory."});
    // A failed save under another name leaves the document with the name it had.
    EXPECT_STREQ(view_->Shown()->GetName(), Path("saved.txt").c_str());
    EXPECT_TRUE(view_->errors.size() == 1 && view_->questions.empty());
}

TEST_F(FileCommandsTest, SaveAsTakesTheNewNameAndTypeOnlyWhenTheWriteWorks)
{
    dir_.WriteFile("a.txt", "a");
    dir_.WriteFile("rules.mk", "old rules");
    view_->Run("OpenFile", "a.txt");
    Modify("new rules");
    // An existing file: "no" asks again with an empty name, then yes.
    view_->save_as_answers = {{kAnswerYes, "rules.mk"}, {kAnswerYes, "rules.mk"}};
    // The "no" belongs to the first overwrite question and leads back to the dialog; the "yes"
    // answers the second. That makes two dialogs and two questions for one command.
    view_->answers = {kAnswerNo, kAnswerYes};
    view_->Run("QuerySaveAsFile");
    EXPECT_EQ(view_->dialogs, (Strings{Path("a.txt"), ""}));
    ASSERT_EQ(view_->questions.size(), 2u);
    EXPECT_EQ(view_->questions[0].title, kOverwriteTitle);
    // The question quotes the name as it was typed, not the full path.
    EXPECT_EQ(view_->questions[0].text, "\"rules.mk\" already exists.\nOverwrite existing file?");
    EXPECT_EQ(view_->questions[0].default_answer, kAnswerNo);
    EXPECT_EQ(dir_.ReadFile("rules.mk"), "new rules");
    EXPECT_EQ(dir_.ReadFile("rules.bak"), "old rules");  // the type of the new name keeps backups
    EXPECT_EQ(dir_.ReadFile("a.txt"), "a");
    EXPECT_STREQ(view_->Shown()->GetName(), Path("rules.mk").c_str());
    EXPECT_TRUE(view_->Shown()->save_backups);

    // Cancel in the dialog saves nothing and says nothing.
    Modify("changed");
    // Both scripted dialog replies are used up by now, so this dialog ends as a cancel.
    view_->Run("QuerySaveAsFile");
    EXPECT_EQ(dir_.ReadFile("rules.mk"), "new rules");
    EXPECT_TRUE(view_->errors.empty());

    // Onto a file another document holds; into a missing folder.
    view_->Run("OpenFile", "b.txt");
    // The other document still holds rules.mk, so the save is refused with a message of its own
    // and no overwrite question.
    view_->Run("SaveFile", Path("rules.mk").c_str());
    view_->Run("SaveFile", "missing/b.txt");
    EXPECT_EQ(view_->errors, (Strings{Path("rules.mk") + ": " + kFileAlreadyOpen, Path("missing/b.txt") + ": " + kSaveFailed + "\nNo such file or directory."}));
    EXPECT_STREQ(view_->Shown()->GetName(), Path("b.txt").c_str());
    // Neither failure may leave traces: b.txt keeps its name and does not pick up the backups
    // setting of the *.mk type.
    EXPECT_FALSE(view_->Shown()->save_backups);
}

// A full disk or a write refused by the system is told apart from a
// missing folder: the reason follows the advice.
TEST_F(FileCommandsTest, AFailedSaveSaysWhyInTheSystemsWords)
{
    // Written in place (a second name keeps it there): the first write
    // fills the safety copy, the second writes the text; the second flush is
    // the text's.
    struct Case {
        FilePoint point;
        int nth;
        int error;
        const char* reason;
    } cases[] = {
        {FilePoint::kWrite, 2, ENOSPC, "\nNo space left on device."},
        {FilePoint::kFlush, 2, EIO, "\nInput/output error."},
        {FilePoint::kWrite, 2, EFBIG, "\nFile too large."},
        {FilePoint::kWrite, 2, EOVERFLOW, ""},  // no words of its own: the advice alone
    };
    dir_.WriteFile("a.txt", "old\n");
    ASSERT_EQ(link(Path("a.txt").c_str(), Path("b.txt").c_str()), 0);
    view_->Run("OpenFile", "a.txt");
    view_->Shown()->preserve_links = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        view_->errors.clear();
        Modify("new text");
        file::InjectFault(c.point, c.nth, c.error);
        view_->Run("SaveFile");
        file::ClearFaults();
        EXPECT_EQ(view_->errors, Strings{Path("a.txt") + ": " + kSaveFailed + c.reason});
        EXPECT_EQ(dir_.ReadFile("a.txt"), "old\n");
    }
}

TEST_F(FileCommandsTest, WhenTheOldBytesCannotBePutBackTheUserLearnsWhereTheyAre)
{
    const std::string old_text = std::string(40000, 'o') + "\n";
    dir_.WriteFile("a.txt", old_text);
    ASSERT_EQ(link(Path("a.txt").c_str(), Path("b.txt").c_str()), 0);  // in place
    view_->Run("OpenFile", "a.txt");
    Modify(std::string(50000, 'n'));
    // The disk gives out half way and stays full.
    file::InjectFault(FilePoint::kWrite, 2, ENOSPC, 1000);
    view_->Run("SaveFile");
    file::ClearFaults();
    std::string kept = Path("a.sav");
    EXPECT_EQ(view_->errors, Strings{Path("a.txt") + ": " + kSaveFailedKept + kept});
    EXPECT_EQ(dir_.ReadFile("a.sav"), old_text);
    bool modified = false;
    view_->Shown()->GetFlags(&modified, nullptr);
    EXPECT_TRUE(modified);
}

// A ".sav" older than its file is the old text an unfinished in-place save
// kept; one newer than the file, or one without permissions (still being
// written when the editor died), is a save's temporary.
TEST_F(FileCommandsTest, OpeningAFileWithASafetyCopyOffersToOpenTheCopy)
{
    struct Case {
        const char* copy;  // null: none
        int copy_age;  // seconds before the file's time
        mode_t mode;
        int answer;
        bool asked;
        bool copy_opened;
    } cases[] = {
        {"a.sav", 60, 0640, kAnswerYes, true, true},
        // a.sav is there too, left by a save that never finished it.
        {"a~1.sav", 60, 0400, kAnswerNo, true, false},
        {"a.sav", -60, 0640, kAnswerYes, false, false},
        {"a.sav", 60, 0, kAnswerYes, false, false},
        {nullptr, 0, 0, kAnswerYes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copy ? c.copy : "none");
        TempDir dir;
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        Ref<DocumentView> view = DocumentView::Create(config_.Get());
        dir.WriteFile("a.txt", "half new, half old");
        struct stat st;
        ASSERT_EQ(stat((dir / "a.txt").c_str(), &st), 0);
        if (c.copy) {
            dir.WriteFile(c.copy, "old");
            ASSERT_EQ(chmod((dir / c.copy).c_str(), c.mode), 0);
            if (std::string(c.copy) == "a~1.sav") {
                dir.WriteFile("a.sav", "half");
                ASSERT_EQ(chmod((dir / "a.sav").c_str(), 0), 0);
            }
            struct timespec times[2] = {{st.st_mtim.tv_sec - c.copy_age, 0}, {st.st_mtim.tv_sec - c.copy_age, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, (dir / c.copy).c_str(), times, 0), 0);
        }
        view->answers = {c.answer};
        // As the command line opens it: the file is selected after the opens.
        const char* command_line[] = {"a.txt"};
        view->edit_view->OpenFiles(command_line, 1);
        ASSERT_TRUE(view->RunUntilIdle());
        if (c.asked) {
            ASSERT_EQ(view->questions.size(), 1u);
            EXPECT_EQ(view->questions[0].title, kSafetyCopyTitle);
            EXPECT_EQ(view->questions[0].text, std::string("A safety copy of this file exists: ") + c.copy + "\nOpen it?");
            EXPECT_EQ(view->questions[0].default_answer, kAnswerYes);
        } else {
            EXPECT_TRUE(view->questions.empty());
        }
        Strings names = {dir / "a.txt"};
        if (c.copy_opened)
            names.insert(names.begin(), dir / c.copy);
        EXPECT_EQ(view->Names().size(), names.size());
        EXPECT_STREQ(view->Shown()->GetName(), names[0].c_str());
        view->Shutdown();
    }
    ASSERT_EQ(chdir(dir_.Path().c_str()), 0);
}

// A symbolic link to a file not made yet makes that file, as the shell's
// redirection does; a link into a folder that is not there says so.
TEST_F(FileCommandsTest, SavingThroughALinkToAMissingFile)
{
    mkdir(Path("real").c_str(), 0777);
    ASSERT_EQ(symlink("real/made.txt", Path("to-missing.txt").c_str()), 0);
    ASSERT_EQ(symlink("to-missing.txt", Path("chain.txt").c_str()), 0);
    ASSERT_EQ(symlink("gone/x.txt", Path("nowhere.txt").c_str()), 0);
    struct Case {
        const char* link;
        const char* target;  // made by the save; null: the save fails
    } cases[] = {
        {"chain.txt", "real/made.txt"},
        {"nowhere.txt", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        view_->errors.clear();
        view_->Run("OpenFile", c.link);
        Modify("text");
        view_->Run("SaveFile");
        struct stat st;
        ASSERT_EQ(lstat(Path(c.link).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        if (c.target) {
            EXPECT_TRUE(view_->errors.empty());
            EXPECT_EQ(dir_.ReadFile(c.target), "text");
        } else {
            EXPECT_EQ(view_->errors, Strings{Path(c.link) + ": " + kSaveDanglingLink + Path("gone/x.txt")});
            EXPECT_FALSE(dir_.Exists("gone"));
        }
        view_->Run("DiscardFile");
    }
}

// Deep source trees pass 300 bytes: every road of a path takes up to the
// system's limit, and a longer name is refused with that limit.
TEST_F(FileCommandsTest, PathsUpToTheSystemsLimitOpenSaveAndSalvage)
{
    std::string deep = "deep";
    while (deep.size() < 3600)
        deep += "/" + std::string(200, 'd');
    ASSERT_EQ(system(("mkdir -p '" + Path(deep) + "'").c_str()), 0);
    const std::string file = deep + "/a.txt";
    dir_.WriteFile(file, "old\n");
    ASSERT_GT(Path(file).size(), 3600u);

    view_->Run("OpenFile", (deep + "/*.txt").c_str());  // through the wildcard iteration
    ASSERT_TRUE(view_->errors.empty()) << view_->errors[0];
    EXPECT_EQ(view_->Shown()->GetName(), Path(file));
    Modify("new\n");
    view_->Run("SaveFile");
    EXPECT_EQ(dir_.ReadFile(file), "new\n");
    view_->save_as_answers = {{kAnswerYes, Path(deep + "/b.txt")}};
    Modify("copy\n");
    view_->Run("QuerySaveAsFile");
    EXPECT_EQ(dir_.ReadFile(deep + "/b.txt"), "copy\n");
    Modify("unsaved\n");
    SalvageAll();
    EXPECT_EQ(dir_.ReadFile(deep + "/b.chk"), "unsaved\n");
    EXPECT_TRUE(view_->errors.empty());

    std::string too_long = Path(deep);
    while (too_long.size() < kPathSize)
        too_long += "/" + std::string(200, 'x');
    view_->Run("OpenFile", too_long.c_str());
    // The name shown is cut to fit; the message names the limit.
    const std::string message = std::string(": ") + kFileNameTooLong + std::to_string(kPathSize - 1) + " bytes.";
    ASSERT_EQ(view_->errors.size(), 1u);
    EXPECT_EQ(view_->errors[0].substr(view_->errors[0].size() - message.size()), message);
    EXPECT_EQ(view_->Names().size(), 1u);
}

TEST_F(FileCommandsTest, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo)
{
    dir_.WriteFile("a.txt", "first");
    view_->Run("OpenFile", "a.txt");
    Modify("mine");
    dir_.WriteFile("a.txt", "someone else's");
    // No answer is scripted, so the question goes by without a yes and the file is left alone.
    // That is not reported as an error.
    view_->Run("SaveFile");
    ASSERT_EQ(view_->questions.size(), 1u);
    EXPECT_EQ(view_->questions[0].title, kChangedOnDiskTitle);
    EXPECT_EQ(view_->questions[0].text, "\"" + Path("a.txt") + "\" has changed on disk since it was read.\nOverwrite it?");
    EXPECT_EQ(view_->questions[0].default_answer, kAnswerNo);
    EXPECT_EQ(dir_.ReadFile("a.txt"), "someone else's");
    EXPECT_TRUE(view_->errors.empty());
    view_->answers = {kAnswerYes};
    view_->Run("SaveFile");
    EXPECT_EQ(dir_.ReadFile("a.txt"), "mine");
    Modify("again");
    view_->Run("SaveFile");  // no question after our own save
    // Two questions in all, one for each of the first two saves. The second save must renew what
    // the document knows of the file, or its own write would look like a foreign change.
    EXPECT_EQ(view_->questions.size(), 2u);
    EXPECT_EQ(dir_.ReadFile("a.txt"), "again");
}

TEST_F(FileCommandsTest, ClosingAModifiedDocumentAsksOrRefuses)
{
    view_->Run("OpenFile", "");
    Modify("unsaved");
    view_->Run("CloseFile");
    // CloseFile never asks: it refuses and keeps the document. The message uses the placeholder
    // name, unlike the save error for an unnamed document.
    EXPECT_EQ(view_->errors, Strings{std::string(kUnnamed) + ": " + kFileNotSaved});
    EXPECT_EQ(view_->Names().size(), 1u);

    view_->answers = {kAnswerCancel};
    view_->Run("QueryCloseFile");
    ASSERT_EQ(view_->questions.size(), 1u);
    EXPECT_EQ(view_->questions[0].title, kSaveChangesTitle);
    EXPECT_EQ(view_->questions[0].text, "Save contents of (unnamed) before exit?");
    EXPECT_EQ(view_->questions[0].default_answer, kAnswerYes);
    EXPECT_EQ(view_->Names().size(), 1u);

    view_->answers = {kAnswerNo};
    view_->Run("QueryCloseFile");
    EXPECT_EQ(view_->Names().size(), 0u);
    // Closing the last document closes the view too.
    EXPECT_EQ(view_->closes, 1);
}

TEST_F(FileCommandsTest, ExitSavesWhatTheUserSaysAndStopsAtCancel)
{
    dir_.WriteFile("one.txt", "1");
    view_->Run("OpenFile", "");
    Modify("unnamed text");
    view_->Run("OpenFile", "one.txt");
    Modify("new one");
    // The document shown last is asked about first: "yes" goes to one.txt, "cancel" to the unnamed
    // one.
    view_->answers = {kAnswerYes, kAnswerCancel};
    view_->Run("QueryClose");
    ASSERT_EQ(view_->questions.size(), 2u);
    EXPECT_EQ(view_->questions[0].text, "Save contents of \"" + Path("one.txt") + "\" before exit?");
    // The placeholder is quoted here but not in the question of QueryCloseFile.
    EXPECT_EQ(view_->questions[1].text, "Save contents of \"(unnamed)\" before exit?");
    EXPECT_EQ(dir_.ReadFile("one.txt"), "new one");
    // The cancel does not undo what came before it: one.txt is saved and closed, and only the
    // unnamed document remains.
    EXPECT_EQ(view_->Names(), Strings{""});
    EXPECT_EQ(view_->closes, 0);

    // Unmodified documents close without a question; then the view closes.
    view_->answers = {kAnswerNo};
    view_->Run("OpenFile", "one.txt");
    view_->Run("QueryClose");
    // One question more than before, for the unnamed document that is still modified; the reopened
    // one.txt causes none.
    EXPECT_EQ(view_->questions.size(), 3u);
    EXPECT_EQ(view_->Names().size(), 0u);
    EXPECT_EQ(view_->closes, 1);
}

// An empty user file opened from the menu starts with the comment header,
// which the user layer then holds too; a file with text is left alone.
TEST_F(FileCommandsTest, AnEmptyUserFileGetsItsHeaderWhenOpened)
{
    char header[1000] = "";
    AppendUserFileHeader(header, sizeof header);
    ASSERT_NE(std::string(header).find("docs/settings.md"), std::string::npos);
    ASSERT_NE(std::string(header).find("\n# TabSize=4\n"), std::string::npos);
    struct Case {
        const char* before;
        std::string after;
    } cases[] = {{"", header}, {"TabSize=8\n", "TabSize=8\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        view_->Shutdown();  // before the file is written: the old view may write its own
        dir_.WriteFile("user.cfg", c.before);
        Ref<ConfigStore> user = ConfigStore::Open(Path("user.cfg").c_str(), StoreOpen::kReadWrite);
        ASSERT_TRUE(user);
        Ref<Config> config = Config::FromLayers(ConfigStore::MakeMemory().Get(), user.Get(), nullptr,
                                                Path("user.cfg").c_str(), nullptr);
        view_ = DocumentView::Create(config.Get());
        view_->Run("OpenUserConfig");
        EXPECT_EQ(view_->Names(), Strings{Path("user.cfg")});
        EXPECT_EQ(dir_.ReadFile("user.cfg"), c.after);
        EXPECT_EQ(test::TextOf(view_->Shown()), c.after);
        EXPECT_EQ(std::string(user->Text(), user->TextSize()), c.after);
        // A setting written afterwards keeps the header.
        ASSERT_TRUE(user->SetString(nullptr, "SearchString", nullptr, "x"));
        ASSERT_TRUE(user->Save());
        EXPECT_EQ(dir_.ReadFile("user.cfg").rfind(c.after, 0), 0u);
    }
}

TEST_F(FileCommandsTest, TheConfigurationFilesOpenWhenThereAreSome)
{
    view_->Run("OpenUserConfig");  // no per-user file in this configuration
    // A missing configuration file opens no empty document in its place.
    EXPECT_EQ(view_->Names().size(), 0u);
    view_->Run("OpenDefaultConfig");
    EXPECT_EQ(view_->Names(), Strings{Path("settings.cfg")});
}

}  // namespace
}  // namespace tsl
