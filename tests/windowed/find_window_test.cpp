// The Find and Goto Line windows offscreen: what each button asks for and
// whether the window stays, the field limits, the Goto readings, the cover
// of the text area, and both windows driven through a view.
#include "windowed/find_window.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <string>
#include <vector>

#include "config/config.h"
#include "editor/dialog_models.h"
#include "editor/search_options.h"
#include "foundation/run_token.h"
#include "tests/support/temp_dir.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

using test::Pump;
using test::PumpUntil;


// Presses the buttons of FindWindow and GotoWindow, first alone and then inside a QtView, and
// checks what they ask for. Recorder takes the place of the view as the DialogClient and keeps the
// requests in vectors that a test reads after the click. The later fixture opens a small file in a
// view, where a request moves a real cursor; the edit view works in the background, so those tests
// wait with Settle before they look. Widgets are reached by object names such as id1013, which
// must match the names the windows give them.
struct Recorder final : DialogClient {
    struct Request {
        std::string search;
        std::string replace;
        std::uint32_t bits;
    };
    void FindRequested(const char* search, const char* replace, std::uint32_t bits) override
    {
        // The strings are copied here, so a test can read them after the window and its buffers
        // are gone.
        finds.push_back({search, replace, bits});
    }
    void FindPlaced() override { ++placed; }
    void GotoRequested(Line line) override { lines.push_back(line); }

    std::vector<Request> finds;
    std::vector<Line> lines;
    int placed = 0;
};

template <class T>
T* Child(QWidget* parent, const char* id)
{
    return parent->findChild<T*>(QString::fromUtf8(id));
}

// Widgets need a running application object, so SetUp stops the test without one. TearDown pumps
// the events still queued, so that they do not run in the middle of the next test.
class FindWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::TestApplication()->Ok()); }
    void TearDown() override { Pump(); }
};

TEST_F(FindWindowTest, EachButtonAsksWithTheOptionBitsAndOnlyOkAndReplaceAllClose)
{
    // A row says whether the button sends a request, which bits it adds to the chosen options, and
    // whether the window is still open afterwards.
    struct Case {
        int button;
        bool asks;
        std::uint32_t extra;
        bool stays;
    };
    constexpr Case kCases[] = {
        {kFindNext, true, 0, true},
        {kFindReplaceOne, true, kFindReplace, true},
        {kFindReplaceEvery, true, kFindReplace | kFindReplaceAll, false},
        {kFindOk, true, 0, false},
        {kFindCancel, false, 0, false},
    };
    for (const Case& c : kCases) {
        Recorder client;
        // QPointer turns null when the window is destroyed, which lets the end of the loop tell a
        // living window from one already gone.
        QPointer<FindWindow> window = new FindWindow(nullptr, &client, "needle", "thread", kSearchIgnoreCase);
        window->show();
        EXPECT_TRUE(Child<QCheckBox>(window, "id1015")->isChecked());
        EXPECT_FALSE(Child<QCheckBox>(window, "id1016")->isChecked());
        // The user changes the options before the request.
        Child<QCheckBox>(window, "id1016")->setChecked(true);
        Child<QCheckBox>(window, "id1017")->setChecked(true);
        Child<QPushButton>(window, ("id" + std::to_string(c.button)).c_str())->click();
        if (c.asks) {
            ASSERT_EQ(client.finds.size(), 1u) << c.button;
            EXPECT_EQ(client.finds[0].search, "needle");
            EXPECT_EQ(client.finds[0].replace, "thread");
            // The bits are read from the boxes at the click, not kept from the constructor:
            // ignore-case was passed in, the other two were ticked since, and the button adds its
            // own.
            EXPECT_EQ(client.finds[0].bits, kSearchIgnoreCase | kSearchWholeWords | kSearchReverse | c.extra)
                << c.button;
        } else {
            EXPECT_TRUE(client.finds.empty());
        }
        EXPECT_EQ(window->isVisible(), c.stays) << c.button;
        // A window still alive is detached from the client before it is deleted; deleting a null
        // pointer does nothing.
        if (window)
            window->Detach();
        delete window.data();
    }
}

TEST_F(FindWindowTest, TheTextFieldsHoldAtMostTheLimitInBytes)
{
    Recorder client;
    FindWindow window(nullptr, &client, "", "", 0);
    QLineEdit* search = Child<QLineEdit>(&window, "id1013");
    QLineEdit* replace = Child<QLineEdit>(&window, "id1014");
    // One letter too many in a single insert is cut to the limit, not refused as a whole. These
    // letters take one byte each, so size() is also the byte count.
    search->insert(QString(kFindTextLimit + 1, QLatin1Char('a')));
    EXPECT_EQ(search->text().size(), kFindTextLimit);
    // 150 two-byte letters are 300 bytes: refused, the field stays as it was.
    replace->insert(QString(149, QChar(0x00E9)));
    // The limit counts UTF-8 bytes, not letters: 149 letters of two bytes make 298, and one more
    // would make 300.
    EXPECT_EQ(replace->text().toUtf8().size(), 298);
    replace->insert(QString(QChar(0x00E9)));
    EXPECT_EQ(replace->text().toUtf8().size(), 298);
    window.Choose(kFindNext);
    ASSERT_EQ(client.finds.size(), 1u);
    EXPECT_EQ(client.finds[0].search.size(), static_cast<std::size_t>(kFindTextLimit));
    window.Detach();
}

TEST_F(FindWindowTest, GotoLineShowsTheLinePlusOneTakesDigitsOnlyAndSaturates)
{
    {
        // Lines count from 0 inside and from 1 in the field, so Line{24} shows 25. Line::Max()
        // means there is no line to offer and leaves the field empty.
        GotoWindow shown(nullptr, nullptr, Line{24});
        EXPECT_EQ(Child<QLineEdit>(&shown, "id1030")->text().toStdString(), "25");
        GotoWindow none(nullptr, nullptr, Line::Max());
        EXPECT_EQ(Child<QLineEdit>(&none, "id1030")->text().toStdString(), "");
    }
    struct Case {
        const char* typed;
        std::uint64_t line;
    };
    const Case kCases[] = {
        {"", 0},
        {"0", 0},
        {"1", 0},
        {"25", 24},
        {"-5", 0},    // the minus is refused, 5 stays
        {"12ab", 11}, // letters are refused
        {"9999999999999999999999999999", kGotoLineMax - 1},
        {"99999999999999999999999999999999", kGotoLineMax - 1},  // cut at 28 digits
    };
    for (const Case& c : kCases) {
        Recorder client;
        QPointer<GotoWindow> window = new GotoWindow(nullptr, &client, Line::Max());
        window->show();
        QLineEdit* field = Child<QLineEdit>(window, "id1030");
        for (const char* p = c.typed; *p; ++p)
            field->insert(QString(QLatin1Char(*p)));
        EXPECT_LE(field->text().size(), kGotoDigitsLimit);
        Child<QPushButton>(window, "id1")->click();
        ASSERT_EQ(client.lines.size(), 1u) << c.typed;
        const std::uint64_t expected = std::string(c.typed) == "-5" ? 4 : c.line;
        EXPECT_EQ(client.lines[0].Get(), expected) << c.typed;
        // The click hides the window at once, but it is destroyed later, when events run; that is
        // why the null check comes after Pump.
        EXPECT_FALSE(window->isVisible());
        Pump();
        EXPECT_TRUE(window.isNull()) << "a closed window goes";
    }
    Recorder client;
    GotoWindow cancelled(nullptr, &client, Line{3});
    cancelled.reject();
    EXPECT_TRUE(client.lines.empty());
}

TEST_F(FindWindowTest, ADialogCoversTheTopOrTheBottomRowsItStandsOver)
{
    const QRect area(100, 100, 400, 300);
    struct Case {
        QRect dialog;
        std::int64_t top;
        std::int64_t bottom;
    };
    // The area runs from y 100 to 400 and x 100 to 500. A dialog from y 60 to 140 covers its top
    // 40 pixels, and one starting at 330 covers the last 70. The dialog at x 600 shares no column
    // with the area, so its matching rows do not count.
    const Case kCases[] = {
        {QRect(100, 100, 200, 80), 80, 0},   // over the top-left
        {QRect(50, 60, 200, 80), 40, 0},     // half above the area
        {QRect(100, 330, 200, 100), 0, 70},  // over the bottom
        {QRect(600, 100, 200, 80), 0, 0},    // beside it
    };
    for (const Case& c : kCases) {
        const DialogCover cover = CoverOf(c.dialog, area);
        EXPECT_EQ(cover.top, c.top);
        EXPECT_EQ(cover.bottom, c.bottom);
    }
}

class FindThroughViewTest : public FindWindowTest {
protected:
    void SetUp() override
    {
        FindWindowTest::SetUp();
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        std::string text;
        for (int i = 0; i < 60; ++i)
            text += (i == 40 ? "a needle here\n" : "line\n");
        dir_.WriteFile("f.txt", text);
        view_ = QtView::Create(config_.Get());
        ASSERT_TRUE(view_);
        const std::string name = dir_ / "f.txt";
        const char* names[] = {name.c_str()};
        view_->OpenFiles(names, 1);
        ASSERT_TRUE(Settle([this] { return view_->State().Shown() != nullptr; }));
    }
    // The order matters: the view is closed and its events run while it still exists, then the
    // reference is dropped and the retired views are released. LiveCount must be 0 after the last
    // pump, so a test that leaves something alive fails here.
    void TearDown() override
    {
        view_->Close();
        Pump();
        view_.Reset();
        QtView::ReleaseRetired();
        Pump();
        EXPECT_EQ(LiveCount(), 0);
    }
    // Pumps events until the edit view has nothing pending or running, its worker is idle and
    // done() holds. done() is asked last, so it sees a state that queued work is no longer about
    // to change.
    template <class Done>
    bool Settle(Done done)
    {
        return PumpUntil([&] {
            EditView* edit = view_->Edit();
            return edit->PendingCount() == 0 && !edit->IsRunning() && edit->IsWorkerIdle() && done();
        });
    }
    Line CursorLine()
    {
        Position cursor;
        (void)view_->GetCursor(&cursor, nullptr);
        return cursor.line;
    }

    test::TempDir dir_;
    Ref<ConfigStore> store_;
    Ref<Config> config_;
    Ref<QtView> view_;
};

TEST_F(FindThroughViewTest, FindOpensOnceCoversTheTopRowsAndFindsThroughTheEditView)
{
    const Range before = view_->GetVisibleRange();
    view_->FindDialog("needle", "", 0);
    FindWindow* window = view_->FindBox();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // A second call while the window is open keeps that window and the text in it; "other" is
    // dropped.
    view_->FindDialog("other", "", 0);
    EXPECT_EQ(view_->FindBox(), window);
    EXPECT_EQ(Child<QLineEdit>(window, "id1013")->text().toStdString(), "needle");
    // The rows under the window are not counted as visible.
    EXPECT_LT(view_->GetVisibleRange().end.line.Get() - view_->GetVisibleRange().begin.line.Get(),
              before.end.line.Get() - before.begin.line.Get());
    window->Choose(kFindOk);
    ASSERT_TRUE(Settle([&] { return CursorLine() == Line{40}; }));
    // Closing the window gives the covered rows back, so the visible range is as tall as before
    // even though the view may have scrolled to the needle.
    EXPECT_EQ(view_->GetVisibleRange().end.line.Get() - view_->GetVisibleRange().begin.line.Get(),
              before.end.line.Get() - before.begin.line.Get());
    EXPECT_TRUE(PumpUntil([&] { return view_->FindBox() == nullptr; }));
}

TEST_F(FindThroughViewTest, GotoLineMovesTheCursorAndAHugeNumberGoesToTheLastLine)
{
    // The passes build on each other: the cursor starts where the previous number left it, so the
    // field offers 25 in the second pass and 61 in the third.
    for (const char* typed : {"25", "99999999999999999999", "0"}) {
        view_->GotoLineDialog(CursorLine());
        GotoWindow* window = view_->GotoBox();
        ASSERT_NE(window, nullptr);
        QLineEdit* field = Child<QLineEdit>(window, "id1030");
        EXPECT_EQ(field->text().toStdString(), std::to_string(CursorLine().Get() + 1));
        field->clear();
        field->insert(QString::fromUtf8(typed));
        window->Choose(kFindOk);
        const std::uint64_t expected = std::string(typed) == "25" ? 24 : std::string(typed) == "0" ? 0 : 60;
        // Waiting for GotoBox to become null as well makes sure the next pass opens a new window
        // with a fresh number.
        ASSERT_TRUE(Settle([&] { return CursorLine().Get() == expected && view_->GotoBox() == nullptr; }))
            << typed << " at " << CursorLine().Get();
    }
}

}  // namespace
}  // namespace tsl
