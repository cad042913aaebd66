// Command Progress and the status popup offscreen, on a clock the test
// moves: when each shows and hides, the bar's fill, the pending count,
// Cancel, and the popup's key and click rule.
#include "windowed/progress_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <cstdint>

#include "config/config.h"
#include "foundation/run_token.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"
#include "windowed/status_popup.h"

namespace tsl {
namespace {

// Checks the progress window, the arithmetic of its bar and the status popup against a clock that
// moves only when a test adds to this counter. A test stores new values or a text, calls Update,
// moves the counter and then calls Tick or Check itself, so no test has to sit through real
// seconds. The counter has to move before the call that reads it. The last test puts the same
// clock under a whole view and gives the previous one back at the end.
std::uint64_t now_ms = 0;
std::uint64_t Now() { return now_ms; }

using test::Pump;

struct Recorder final : ProgressClient {
    void ProgressCancelled() override { ++cancels; }
    void ProgressTicked() override { ++ticks; }
    int cancels = 0;
    int ticks = 0;
};

class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::TestApplication()->Ok());
        // Set anew for each test, since the tests leave the counter wherever they moved it.
        now_ms = 100000;
    }
    void TearDown() override { Pump(); }
};

TEST_F(ProgressWindowTest, TheFillIsZeroAtZeroProportionalAndFullOnlyOnceDone)
{
    // Multiplying this by a width does not fit in 64 bits, so these rows fail if the fill is
    // computed as a plain product.
    constexpr std::uint64_t kHuge = ~std::uint64_t{0};
    struct Case {
        std::int64_t width;
        std::uint64_t total;
        std::uint64_t done;
        std::int64_t fill;
    };
    // Two units of the width are not available to the fill, so a width of 102 fills up to 100. The
    // result is rounded down: 2 of 3 gives 200 / 3 = 66, and one short of the huge total gives 99,
    // not 100. Widths of 2 and 0 leave nothing to fill, and 3 leaves 1.
    constexpr Case kCases[] = {
        {102, 0, 0, 0},          {102, 0, 5, 0},         // nothing measured
        {102, 1, 0, 0},          {102, 1, 1, 100},       {102, 2, 0, 0},
        {102, 2, 1, 50},         {102, 2, 2, 100},       {102, 3, 2, 66},
        {102, 100, 99, 99},      {102, 10, 25, 100},     // past the total
        {102, kHuge, kHuge / 2, 49}, {102, kHuge, kHuge - 1, 99}, {102, kHuge, kHuge, 100},
        {2, 5, 5, 0},            {0, 5, 5, 0},           {3, 5, 5, 1},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ProgressFill(c.width, c.total, c.done), c.fill) << c.width << " " << c.total << " " << c.done;
}

TEST_F(ProgressWindowTest, ACommandShowsTheDialogAfterTwoSecondsWithThePendingCountAndHidesWhenIdle)
{
    Recorder client;
    ProgressWindow window(nullptr, &client, Now);
    window.resize(300, 100);
    // The arguments are idle, pending count, total and done. True tells the caller that an Update
    // is needed, because no timer is running yet to pick the values up.
    ASSERT_TRUE(window.Store(false, 3, 4, 1));
    window.Update();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.TimerRunning());
    // While the timer runs, stores only keep the values.
    EXPECT_FALSE(window.Store(false, 3, 4, 2));
    // One millisecond short of the limit the dialog must stay hidden; at exactly the limit, one
    // step later, it shows.
    now_ms += kProgressAppearMs - 1;
    window.Tick();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(client.ticks, 1);
    now_ms += 1;
    window.Tick();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("id1041"))->text().toStdString(), "3");
    // The 2 comes from the second Store. That call returned false, yet its values were kept and
    // the tick drew them.
    EXPECT_EQ(window.Bar()->Filled(), ProgressFill(window.Bar()->width(), 4, 2));
    EXPECT_GT(window.Bar()->Filled(), 0);
    (void)window.Store(false, 1, 4, 2);
    window.Tick();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("id1041"))->text().toStdString(), "1");

    // The button and the box's own reject lead to the same client call, hence two cancels.
    window.findChild<QPushButton*>(QStringLiteral("id2"))->click();
    window.reject();
    EXPECT_EQ(client.cancels, 2);

    (void)window.Store(true, 0, 0, 0);
    window.Update();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.TimerRunning());

    // The next command waits its own two seconds, counted from its start.
    now_ms += 10000;
    // The 10000 milliseconds spent idle must not count. With the first command's start time still
    // in use, the next tick would show the dialog at once.
    ASSERT_TRUE(window.Store(false, 0, 0, 0));
    window.Update();
    now_ms += kProgressAppearMs - 1;
    window.Tick();
    EXPECT_FALSE(window.isVisible());
    // It ends in time: the dialog never showed.
    (void)window.Store(true, 0, 0, 0);
    window.Update();
    EXPECT_FALSE(window.isVisible());
    now_ms += 5000;
    window.Update();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ProgressWindowTest, ThePopupHidesAfterTwoSecondsOrAtAKeyFromThreeHundredMillisecondsOn)
{
    StatusPopup popup(nullptr, Now);
    EXPECT_TRUE(popup.windowFlags() & Qt::FramelessWindowHint);
    // The popup must not take the keyboard focus away from the window the user is typing in.
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowDoesNotAcceptFocus);
    popup.SetText("file saved");
    popup.Update();
    EXPECT_TRUE(popup.Shown());
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.Text().toStdString(), "file saved");
    now_ms += kPopupKeyMs - 1;
    // False means the popup was too young to be hidden by a key; the call that does hide it
    // returns true.
    EXPECT_FALSE(popup.Check());
    EXPECT_TRUE(popup.isVisible());
    now_ms += 1;
    EXPECT_TRUE(popup.Check());
    EXPECT_FALSE(popup.isVisible());
    EXPECT_FALSE(popup.TimerRunning());

    popup.SetText("again");
    popup.Update();
    now_ms += kPopupShowMs - 1;
    popup.Tick();
    EXPECT_TRUE(popup.isVisible());
    // A new text starts its own two seconds.
    popup.SetText("newer");
    popup.Update();
    // Since "again" was shown, twice the limit less two milliseconds have passed by now, so the
    // popup is still visible only if "newer" restarted the count.
    now_ms += kPopupShowMs - 1;
    popup.Tick();
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.Text().toStdString(), "newer");
    now_ms += 1;
    popup.Tick();
    EXPECT_FALSE(popup.isVisible());

    popup.SetText("shown");
    popup.Update();
    // An empty text hides the popup at the next Update, with no time having passed.
    popup.SetText("");
    popup.Update();
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(ProgressWindowTest, TheViewsPopupUsesTheDialogClockAndItsProgressCancelsAndShowsTheFirstError)
{
    // The view makes its own popup and progress window, so the test can reach their clock only
    // through this setting.
    const Clock previous = SetDialogClock(Now);
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    Ref<Config> config = Config::FromLayers(store.Get(), nullptr, nullptr, nullptr, nullptr);
    Ref<QtView> view = QtView::Create(config.Get());
    ASSERT_TRUE(view);
    ASSERT_NE(view->Popup(), nullptr);
    ASSERT_NE(view->Progress(), nullptr);
    EXPECT_FALSE(view->Progress()->isVisible());
    view->SetStatusText("file saved");
    EXPECT_TRUE(view->Popup()->isVisible());
    now_ms += kPopupKeyMs;
    view->CheckStatusPopup();
    EXPECT_FALSE(view->Popup()->isVisible());

    // Cancel in Command Progress cancels the commands; the first error of
    // the failed command is a box titled with the command's name.
    view->Progress()->findChild<QPushButton*>(QStringLiteral("id2"))->click();
    EXPECT_TRUE(view->Tracker()->IsFailed());
    view->Tracker()->ReportError("SaveFile", "disk full");
    view->Tracker()->ReportError("SaveFile", "second error");
    ASSERT_NE(view->Messages(), nullptr);
    EXPECT_TRUE(view->Messages()->isVisible());
    EXPECT_EQ(view->Messages()->windowTitle().toStdString(), "SaveFile");
    EXPECT_EQ(view->Messages()->findChild<QLabel*>(QStringLiteral("id1000"))->text().toStdString(), "disk full");
    view->Close();
    Pump();
    view.Reset();
    QtView::ReleaseRetired();
    Pump();
    EXPECT_EQ(LiveCount(), 0);
    (void)SetDialogClock(previous);
}

}  // namespace
}  // namespace tsl
