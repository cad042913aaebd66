// The Qt view offscreen: the title as the status line, which rows a cursor
// or selection change repaints, the visible range and the scroll bars,
// names compared exactly, and closing while a command waits in a box.
#include "windowed/qt_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QScrollBar>

#include <string>

#include "config/config.h"
#include "config/startup.h"
#include "editor/command_table.h"
#include "foundation/run_token.h"
#include "tests/support/temp_dir.h"
#include "tests/support/token_threads.h"
#include "tests/windowed/qt_view_fixture.h"

namespace tsl {
namespace {

class QtViewTest : public test::QtViewFixture {
protected:
    void SetUp() override
    {
        test::QtViewFixture::SetUp();
        store_ = ConfigStore::MakeMemory();
        // The rows counted below are those of a window without a menu bar.
        ASSERT_TRUE(store_->SetString(nullptr, "WindowMenu", nullptr, "0"));
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
    }




    std::string Title() const { return view_->Window()->windowTitle().toStdString(); }

    // Opens the files in a new view and waits until the first is shown.
    void Open(std::initializer_list<std::string> names)
    {
        view_ = QtView::Create(config_.Get());
        ASSERT_TRUE(view_);
        std::vector<const char*> list;
        for (const std::string& name : names)
            list.push_back(name.c_str());
        view_->OpenFiles(list.data(), list.size());
        ASSERT_TRUE(Settle([this] { return view_->State().Shown() != nullptr; }));
    }

    std::string Lines(int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line " + std::to_string(i) + "\n";
        return text;
    }

    Ref<ConfigStore> store_;
    Ref<Config> config_;
};

TEST_F(QtViewTest, TheTitleIsTheStatusLineAndChangesOnlyWithIt)
{
    dir_.WriteFile("a.txt", "one\ntwo\n");
    const std::string path = dir_ / "a.txt";
    Open({path});
    const std::string shown = std::string(tsl::Title()) + "  1,1 \"" + path + "\"";
    ASSERT_TRUE(Settle([&] { return Title() == shown; })) << Title();
    const std::uint64_t changes = view_->TitleChanges();
    // A repaint or a refresh with the same status changes nothing.
    view_->Refresh();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->TitleChanges(), changes);
    view_->SetCursor(Position{Line{1}, Column{2}}, Position{Line{1}, Column{2}}, SelectionMode::kNone, false);
    ASSERT_TRUE(Settle([&] { return Title() == std::string(tsl::Title()) + "  2,3 \"" + path + "\""; })) << Title();
    EXPECT_EQ(view_->TitleChanges(), changes + 1);
    ASSERT_TRUE(view_->Edit()->Queue(FindCommand("Insert"), "x"));
    ASSERT_TRUE(Settle([&] { return Title() == std::string(tsl::Title()) + "  2,4 \"" + path + "\"*"; })) << Title();
}

TEST_F(QtViewTest, AnUnnamedDocumentSaysSo)
{
    Open({""});
    ASSERT_TRUE(Settle([&] { return Title() == std::string(tsl::Title()) + "  1,1 (unnamed)"; })) << Title();
}

TEST_F(QtViewTest, CursorAndSelectionChangesRepaintOnlyTheRowsWhoseLookChanged)
{
    dir_.WriteFile("f.txt", Lines(30));
    Open({dir_ / "f.txt"});
    const struct {
        const char* name;
        Position cursor, anchor;
        SelectionMode mode;
        Position new_cursor, new_anchor;
        SelectionMode new_mode;
        std::uint64_t rows;
    } cases[] = {
        {"a move without a selection", {Line{3}, Column{0}}, {Line{3}, Column{0}}, SelectionMode::kNone,
         {Line{9}, Column{2}}, {Line{9}, Column{2}}, SelectionMode::kNone, 0},
        {"a stream selection grows by one line", {Line{10}, Column{0}}, {Line{5}, Column{0}}, SelectionMode::kStream,
         {Line{11}, Column{0}}, {Line{5}, Column{0}}, SelectionMode::kStream, 2},
        {"a stream selection begins", {Line{5}, Column{0}}, {Line{5}, Column{0}}, SelectionMode::kNone,
         {Line{10}, Column{1}}, {Line{5}, Column{0}}, SelectionMode::kStream, 6},
        {"a selection ends", {Line{10}, Column{1}}, {Line{5}, Column{0}}, SelectionMode::kStream,
         {Line{10}, Column{1}}, {Line{10}, Column{1}}, SelectionMode::kNone, 6},
        {"a column block moves its right side", {Line{8}, Column{4}}, {Line{6}, Column{1}}, SelectionMode::kColumn,
         {Line{8}, Column{5}}, {Line{6}, Column{1}}, SelectionMode::kColumn, 3},
    };
    for (const auto& c : cases) {
        view_->SetCursor(c.cursor, c.anchor, c.mode, false);
        ASSERT_TRUE(Settle());
        const std::uint64_t before = view_->InvalidatedRows();
        view_->SetCursor(c.new_cursor, c.new_anchor, c.new_mode, false);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(view_->InvalidatedRows() - before, c.rows) << c.name;
    }
}

TEST_F(QtViewTest, AnEditRepaintsItsLineOrEverythingBelowIt)
{
    dir_.WriteFile("f.txt", Lines(30));
    Open({dir_ / "f.txt"});
    view_->SetCursor(Position{Line{4}, Column{0}}, Position{Line{4}, Column{0}}, SelectionMode::kNone, false);
    ASSERT_TRUE(Settle());
    std::uint64_t before = view_->InvalidatedRows();
    ASSERT_TRUE(view_->Edit()->Queue(FindCommand("Insert"), "x"));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->InvalidatedRows() - before, 1u);
    // A new line moves every line below: every row shown from line 4 down
    // to the window's bottom edge (40 whole rows and the bottom gutter's).
    before = view_->InvalidatedRows();
    ASSERT_TRUE(view_->Edit()->Queue(FindCommand("SplitLine")));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->InvalidatedRows() - before, 41u - 4u);
}

TEST_F(QtViewTest, VisibleRangeStartsAtTheTopAndFollowsScrollAndMargins)
{
    dir_.WriteFile("f.txt", Lines(200));
    Open({dir_ / "f.txt"});
    ASSERT_TRUE(Settle());
    Range r = view_->GetVisibleRange();
    EXPECT_EQ(r.begin.line.Get(), 0u);
    EXPECT_EQ(r.end.line.Get(), 39u);  // 40 lines of text fit the window
    view_->Scroll(7, 0);
    ASSERT_TRUE(Settle());
    r = view_->GetVisibleRange();
    EXPECT_EQ(r.begin.line.Get(), 7u);
    EXPECT_EQ(view_->VerticalScroll().position, 7 * view_->Cell().height);
    view_->SetDialogMargins(2 * view_->Cell().height, 0);
    r = view_->GetVisibleRange();
    EXPECT_EQ(r.begin.line.Get(), 9u);
    view_->SetDialogMargins(0, 0);
    // The bar reaches its end with the last line on the last whole row.
    view_->Scroll(kScrollToEnd, 0);
    ASSERT_TRUE(Settle());
    QScrollBar* bar = view_->Window()->Area()->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());
    r = view_->GetVisibleRange();
    EXPECT_EQ(r.end.line.Get(), 200u);
    // The bar's own buttons go through the view.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->State().Top().Get(), 0u);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->State().Top().Get(), 1u);
    EXPECT_EQ(bar->value(), static_cast<int>(view_->Cell().height));
}

TEST_F(QtViewTest, NamesDifferingInCaseAreDifferentDocuments)
{
    dir_.WriteFile("a.c", "lower\n");
    dir_.WriteFile("A.c", "upper\n");
    Open({dir_ / "a.c", dir_ / "A.c"});
    for (const char* name : {"A.c", "a.c", "A.c"}) {
        const std::string path = dir_ / name;
        ASSERT_TRUE(view_->SelectDocumentByName(path.c_str())) << name;
        ASSERT_TRUE(Settle());
        EXPECT_EQ(std::string(view_->State().Shown()->GetName()), path);
        EXPECT_NE(Title().find("\"" + path + "\""), std::string::npos) << Title();
    }
}

TEST_F(QtViewTest, ClosingWhileACommandWaitsInABoxCancelsItAndTheWorkerLeaves)
{
    dir_.WriteFile("f.txt", "text\n");
    Open({dir_ / "f.txt"});
    ASSERT_TRUE(view_->Edit()->Queue(FindCommand("Insert"), "x"));
    ASSERT_TRUE(Settle());
    // The close request asks about the change and waits in the box.
    view_->Window()->close();
    for (int i = 0; i < 20000 && !view_->BoxOpen(); ++i) {
        Pump();
        (void)Wait(1);
    }
    ASSERT_TRUE(view_->BoxOpen());
    view_->Close();
    EXPECT_FALSE(view_->BoxOpen());
    EXPECT_TRUE(view_->IsClosing());
    EXPECT_EQ(view_->Window(), nullptr);
    view_.Reset();
    // Returns once the worker has left; the view goes with the last call
    // that was queued for it.
    QtView::ReleaseRetired();
    EXPECT_TRUE(Settle([] { return QtView::First() == nullptr; }));
}

TEST_F(QtViewTest, CallsToAClosingViewFallBackAtOnce)
{
    dir_.WriteFile("f.txt", "text\n");
    Open({dir_ / "f.txt"});
    Ref<Document> other = Ref<Document>::Share(view_->State().Shown());
    view_->Close();
    // The window thread serves nothing while the worker calls: a call that
    // waited for it would never return.
    Answer answer = Answer::kYes;
    bool shown = true;
    test::Worker worker;
    worker.body = [&] {
        shown = view_->ShowDocument(other.Get());
        view_->SetCursor(Position{Line{0}, Column{2}}, Position{Line{0}, Column{2}}, SelectionMode::kNone, true);
        view_->Scroll(1, 0);
        view_->Refresh();
        answer = view_->Ask(nullptr, "Really?", Answer::kYes);
    };
    ASSERT_NE(test::Start(&worker), nullptr);
    test::Finish(1);
    EXPECT_FALSE(shown);
    EXPECT_EQ(answer, Answer::kNone);
}

}  // namespace
}  // namespace tsl
