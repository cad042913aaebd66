// The Setup and Uninstall dialogs on Qt's offscreen platform, driven through
// their controls by object name.
#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>

#include "foundation/strings.h"
#include "tests/support/temp_dir.h"

// Fontconfig, which Qt loads for its fonts, keeps its configuration cache
// for the life of the process without freeing it; that is not ours to find.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

namespace tsl::setup {
namespace {

// Drives both dialogs as a user would: the fixture fills a configuration and a set of choices, a
// test builds a dialog from them, then types, ticks and presses through controls looked up by
// object name. The outcome is read back from the controls, the dialog's result code and Result().
// Each test gets a new fixture with its own temporary folder as HOME, while one QApplication
// serves the whole program.
class SetupDialogTest : public ::testing::Test {
protected:
    SetupDialogTest()
    {
        // Qt reads the platform name while QApplication is constructed, so this has to be set
        // before the application exists.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("HOME", dir_.Path().c_str(), 1);
        // QApplication keeps referring to argc and argv for its whole life, which outlasts this
        // constructor, so they are static.
        static int argc = 1;
        static char name[] = "setup_dialog_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, and this constructor runs once per test,
        // so later tests reuse the first one's.
        if (!QApplication::instance())
            new QApplication(argc, argv);  // kept for the whole test program
        dir_.WriteFile("LICENSE", "Terms of use.\nSecond line.\n");
        BoundedCopy(setup_.description, sizeof setup_.description, "Hello Tools");
        BoundedCopy(setup_.license_path, sizeof setup_.license_path, (dir_ / "LICENSE").c_str());
        BoundedCopy(setup_.setup_folder, sizeof setup_.setup_folder, "/opt/hello");
        BoundedCopy(choices_.folder, sizeof choices_.folder, "/opt/hello");
    }

    // findChild searches nested children too and matches the type as well as the name, so a
    // control of another class counts as missing. EXPECT is used because ASSERT cannot stand in a
    // function that returns a value.
    template <class T>
    static T* Find(QWidget* dialog, const char* name)
    {
        T* widget = dialog->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    test::TempDir dir_;
    SetupConfig setup_;
    Choices choices_;
};

TEST_F(SetupDialogTest, OpeningShowsTheDescriptionLicenceFolderAndChoices)
{
    choices_.desktop = false;
    choices_.current_user = true;
    // The lock is separate from the value: the box below must be ticked and also greyed out.
    choices_.current_user_locked = true;
    SetupDialog dialog(setup_, choices_);
    EXPECT_EQ(dialog.windowTitle(), "Hello Tools");
    EXPECT_EQ(Find<QLabel>(&dialog, "description")->text(), "Hello Tools");
    QPlainTextEdit* license = Find<QPlainTextEdit>(&dialog, "license");
    // The file ends in a line feed that the shown text no longer has.
    EXPECT_EQ(license->toPlainText(), "Terms of use.\nSecond line.");
    EXPECT_TRUE(license->isReadOnly());
    EXPECT_EQ(Find<QLineEdit>(&dialog, "folder")->text(), "/opt/hello");
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "menu")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(&dialog, "desktop")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "path")->isChecked());
    QCheckBox* current_user = Find<QCheckBox>(&dialog, "currentUser");
    EXPECT_TRUE(current_user->isChecked());
    EXPECT_FALSE(current_user->isEnabled());
    EXPECT_FALSE(Find<QLineEdit>(&dialog, "associate")->isEnabled());
    EXPECT_NE(Find<QPushButton>(&dialog, "browse"), nullptr);
    EXPECT_TRUE(Find<QPushButton>(&dialog, "install")->isDefault());
}

TEST_F(SetupDialogTest, RelativeFolderIsCompletedFirstAndInstalledOnTheSecondPress)
{
    choices_.current_user = true;
    SetupDialog dialog(setup_, choices_);
    dialog.show();
    Find<QLineEdit>(&dialog, "folder")->setText("mytool");
    Find<QCheckBox>(&dialog, "path")->setChecked(false);
    QPushButton* install = Find<QPushButton>(&dialog, "install");
    // The first press only replaces the relative name with the full path, here .local/opt/mytool
    // under HOME because current_user is set. The dialog stays open so that the user sees where
    // the files will go.
    install->click();
    std::string full = dir_ / ".local/opt/mytool";
    EXPECT_EQ(Find<QLineEdit>(&dialog, "folder")->text().toStdString(), full);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The folder is absolute by now, so the same button accepts the dialog.
    install->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(std::string(dialog.Result().folder), full);
    EXPECT_FALSE(dialog.Result().path);
    EXPECT_TRUE(dialog.Result().menu);
}

TEST_F(SetupDialogTest, InvalidFolderShowsTheErrorAndStays)
{
    SetupDialog dialog(setup_, choices_);
    dialog.show();
    // A parent step in an absolute path, no text at all, and an empty part in a relative path:
    // completing a relative name must not let the last one through.
    for (const char* bad : {"/opt/../etc", "", "a//b"}) {
        Find<QLineEdit>(&dialog, "folder")->setText(bad);
        Find<QPushButton>(&dialog, "install")->click();
        // The box is still there after click() returns, so it can be inspected without a nested
        // event loop.
        QMessageBox* error = dialog.findChild<QMessageBox*>("error");
        ASSERT_NE(error, nullptr) << bad;
        EXPECT_EQ(error->text(), "Specified destination folder is not valid.");
        EXPECT_EQ(error->windowTitle(), "Error");
        EXPECT_NE(dialog.result(), QDialog::Accepted) << bad;
        // Deleting the box takes it out of the dialog's children; otherwise the next round's
        // findChild could return this one again.
        delete error;
    }
    Find<QPushButton>(&dialog, "cancel")->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(SetupDialogTest, LicenceIsShownInFixedPitchUnwrappedAndSeventySixColumnsWide)
{
    SetupDialog dialog(setup_, choices_);
    QPlainTextEdit* license = Find<QPlainTextEdit>(&dialog, "license");
    // QFontInfo describes the font really in use, not the one asked for, so a proportional
    // substitute would fail here.
    EXPECT_TRUE(QFontInfo(license->font()).fixedPitch());
    EXPECT_EQ(license->lineWrapMode(), QPlainTextEdit::NoWrap);
    dialog.show();
    // The viewport is the text area without frame and scroll bars, and it has its final width only
    // once the dialog is shown.
    EXPECT_GE(license->viewport()->width(), license->fontMetrics().horizontalAdvance(QString(76, QChar('M'))));
    EXPECT_TRUE(Find<QCheckBox>(&dialog, "menu")->text().contains("applications"));
}

TEST_F(SetupDialogTest, BrowsingLeavesNoSettingsInTheHome)
{
    SetupDialog dialog(setup_, choices_);
    dialog.show();
    bool closed = false;
    // The browser runs modally; it is closed as soon as it is up.
    std::function<void()> close_browser = [&] {
        // The dialog itself may be the active modal widget, so it is excluded; until the browser
        // appears the check repeats every 10 ms.
        if (QWidget* browser = QApplication::activeModalWidget(); browser && browser != &dialog) {
            browser->close();
            closed = true;
            return;
        }
        QTimer::singleShot(10, close_browser);
    };
    // Scheduled before the click, because click() does not return until the browser closes; the
    // timer fires inside the browser's own event loop. That also keeps the captured locals alive
    // while the timers run.
    QTimer::singleShot(0, close_browser);
    Find<QPushButton>(&dialog, "browse")->click();
    EXPECT_TRUE(closed);
    // Qt's file dialog normally saves its state to this file, and HOME is the test's folder.
    EXPECT_FALSE(dir_.Exists(".config/QtProject.conf"));
    EXPECT_EQ(Find<QLineEdit>(&dialog, "folder")->text(), "/opt/hello");
}

TEST_F(SetupDialogTest, UninstallDialogIsWideEnoughForALongFolder)
{
    BoundedCopy(setup_.setup_folder, sizeof setup_.setup_folder,
                "/opt/a folder whose name is longer than the dialog would be for its texts alone/hello");
    UninstallDialog dialog(setup_);
    dialog.show();
    QLineEdit* wide = Find<QLineEdit>(&dialog, "folder");
    // Strictly wider than the text, so that the whole path can be read without scrolling.
    EXPECT_GT(wide->width(), wide->fontMetrics().horizontalAdvance(wide->text()));
    BoundedCopy(setup_.setup_folder, sizeof setup_.setup_folder, "/opt/hello");
    dialog.close();
}

TEST_F(SetupDialogTest, UninstallDialogShowsTheFolder)
{
    UninstallDialog dialog(setup_);
    EXPECT_EQ(dialog.windowTitle(), "Hello Tools");
    QLineEdit* folder = Find<QLineEdit>(&dialog, "folder");
    EXPECT_EQ(folder->text(), "/opt/hello");
    EXPECT_TRUE(folder->isReadOnly());
    dialog.show();
    // One press accepts here, since the folder is fixed and has nothing to complete.
    Find<QPushButton>(&dialog, "uninstall")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
}  // namespace tsl::setup
