// The text window offscreen: its lines, its part in the live count, and
// About through a view.
#include "windowed/text_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextBlock>

#include "config/config.h"
#include "editor/dialog_models.h"
#include "foundation/run_token.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

using test::Pump;

// Opens text windows directly and through a view, then checks their contents, their closing and
// the live count. Shown finds a window by its exact title among the visible top-level widgets and
// returns null if there is none. The fixture expects the live count to be back at zero after each
// test, so a test must close what it opened.
TextWindow* Shown(const char* title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        TextWindow* window = dynamic_cast<TextWindow*>(widget);
        if (window && window->isVisible() && window->windowTitle() == QString::fromUtf8(title))
            return window;
    }
    return nullptr;
}

class HelpWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::TestApplication()->Ok()); }
    void TearDown() override
    {
        // Pending events run first, since closing a window may leave its deletion queued.
        Pump();
        EXPECT_EQ(LiveCount(), 0);
    }
};

TEST_F(HelpWindowTest, LineFeedsAreLineBreaksAndTheWindowKeepsTheProcessUntilClosed)
{
    ASSERT_EQ(LiveCount(), 0);
    ASSERT_TRUE(ShowTextWindow("Command Line Help", "first\nsecond\nthird"));
    // QPointer turns null when the widget is deleted, so the test can later tell destroyed from
    // merely hidden.
    QPointer<TextWindow> window = Shown("Command Line Help");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->parentWidget(), nullptr);
    EXPECT_EQ(LiveCount(), 1);
    QPlainTextEdit* body = window->findChild<QPlainTextEdit*>(QStringLiteral("id1000"));
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isReadOnly());
    // Two line feeds make three blocks; blocks are numbered from 0, so block 1 is the second line.
    EXPECT_EQ(body->blockCount(), 3);
    EXPECT_EQ(body->document()->findBlockByNumber(1).text().toStdString(), "second");
    window->findChild<QPushButton*>(QStringLiteral("id2"))->click();
    Pump();
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(LiveCount(), 0);
}

TEST_F(HelpWindowTest, AboutThroughAViewIsATextWindow)
{
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    Ref<Config> config = Config::FromLayers(store.Get(), nullptr, nullptr, nullptr, nullptr);
    Ref<QtView> view = QtView::Create(config.Get());
    ASSERT_TRUE(view);
    view->ShowAbout();
    TextWindow* about = Shown(kAboutTitle);
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->findChild<QPlainTextEdit*>(QStringLiteral("id1000"))->toPlainText().toStdString(),
              std::string(AboutText()));
    // Escape closes it.
    about->reject();
    // The view is closed and its events are run before the test drops its reference, all ahead of
    // the count check in TearDown.
    view->Close();
    Pump();
    view.Reset();
    QtView::ReleaseRetired();
}

}  // namespace
}  // namespace tsl
