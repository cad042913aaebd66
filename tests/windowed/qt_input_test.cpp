// The window's input offscreen: menus built from the core's menu model with
// key labels and command numbers, the popup and the context menu sharing
// the bar's submenus, "Show Menu &Bar", commands run from items, keys
// reaching the editor before any shortcut, hot letters with a hidden bar;
// clicks on the nearer boundary, the wheel's remainders, drags past an
// edge and the right button's context menu.
#include "windowed/qt_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QWheelEvent>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_value.h"
#include "editor/command_table.h"
#include "foundation/run_token.h"
#include "tests/support/temp_dir.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/font_request.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

// Sends made-up keys, clicks, wheel turns, drops and menu choices to a view that shows a real
// temporary file, then checks the menus, cursor, scroll position and documents. Input goes in as
// Qt events or through the view's own handlers. The editor carries commands out on a worker, so a
// test settles, pumping events until the queue and the worker are idle, before it reads the
// results. The view is created by Open and not by SetUp, which lets a test change the
// configuration first.
class QtInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::TestApplication()->Ok());
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
    }

    void TearDown() override
    {
        // The view is null if a test stopped before Open had created it.
        if (view_) {
            view_->Close();
            Pump();
            view_.Reset();
        }
        QtView::ReleaseRetired();
        Pump();
        EXPECT_EQ(LiveCount(), 0);
    }

    static void Pump()
    {
        BlockingCall outside;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // With no event loop running, processEvents does not carry out deleteLater, so those
        // deletions are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pumps until the editor is idle and `done` holds, and returns false after 20000 rounds.
    // `done` is called only in an idle round, after events were delivered, so it never judges a
    // state that a command is still changing.
    template <class Done>
    bool Settle(Done done)
    {
        for (int i = 0; i < 20000; ++i) {
            Pump();
            EditView* edit = view_ ? view_->Edit() : nullptr;
            // An empty queue is not enough: a command already taken from it may still be running.
            // Without an edit view there is nothing to wait for.
            const bool idle = !edit || (edit->PendingCount() == 0 && !edit->IsRunning() && edit->IsWorkerIdle());
            if (idle && done())
                return true;
            (void)Wait(1);
        }
        return false;
    }
    bool Settle()
    {
        return Settle([] { return true; });
    }

    void Open(const std::string& contents)
    {
        dir_.WriteFile("m.txt", contents);
        view_ = QtView::Create(config_.Get());
        ASSERT_TRUE(view_);
        const std::string name = dir_ / "m.txt";
        const char* names[] = {name.c_str()};
        view_->OpenFiles(names, 1);
        // OpenFiles does not show the document by the time it returns, so the tests start only
        // once the state has one.
        ASSERT_TRUE(Settle([this] { return view_->State().Shown() != nullptr; }));
    }

    QMenuBar* Bar() { return view_->Menus().Bar(); }

    // The item of `menu` whose label (before the tab) is `label`.
    static QAction* Item(QMenu* menu, const char* label)
    {
        // The ampersand is part of the label: "E&xit\tAlt+X" is found as "E&xit" and not as
        // "Exit". Null means there is no such item.
        for (QAction* action : menu->actions())
            if (action->text().section('\t', 0, 0) == QString::fromLatin1(label))
                return action;
        return nullptr;
    }

    static bool AnyMenuOpen(QMenuBar* bar)
    {
        for (QAction* action : bar->actions())
            if (action->menu() && action->menu()->isVisible())
                return true;
        return false;
    }

    QtKeyInput AltKey(int key, const char* text)
    {
        QtKeyInput input;
        input.key = key;
        input.modifiers = Qt::AltModifier;
        input.text = QString::fromLatin1(text);
        return input;
    }

    QWidget* Viewport() { return view_->Window()->Area()->viewport(); }

    // `held` is the set of buttons down after the event, as Qt reports it: a press includes its
    // own button, a release no longer does, and a move has no button of its own but carries the
    // held ones.
    void Mouse(QEvent::Type type, Qt::MouseButton button, int x, int y, Qt::MouseButtons held = {})
    {
        const QPointF at(x, y);
        QMouseEvent event(type, at, Viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        // Delivered before the call returns and without the window system, so points outside the
        // viewport, such as a negative y, arrive unchanged.
        QCoreApplication::sendEvent(Viewport(), &event);
    }

    void Wheel(int delta, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF at(50, 50);
        // The pixel delta stays empty, leaving the angle as the only measure of the turn. In Qt's
        // units 120 is one notch, and a negative value scrolls down.
        QWheelEvent event(at, Viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Viewport(), &event);
    }

    // `width` adds that many letters to each line, for tests that need text wider than the window.
    std::string Numbered(int count, int width = 0)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "line " + std::to_string(i) + std::string(static_cast<std::size_t>(width), 'x') + "\n";
        return text;
    }

    test::TempDir dir_;
    Ref<ConfigStore> store_;
    Ref<Config> config_;
    Ref<QtView> view_;
};

TEST(MenuNumberTest, ChoicesHaveTheWindowsCommandNumbers)
{
    const CommandRecord* exit = FindCommand("QueryClose");
    ASSERT_NE(exit, nullptr);
    // Equal to the table's record in every field but at another address. The expected 0 shows that
    // a command is recognised by its place in the table and not by its contents.
    const CommandRecord stranger = *exit;  // not one of the table's records
    // Commands are numbered from 1 to kCommandCount, so the first has the menu number
    // kMenuFirstCommand + 1, and 0 is left to mean no number.
    const struct {
        MenuChoice choice;
        int number;
    } cases[] = {
        {MenuChoice{}, 0},
        {MenuChoice::Act(MenuAction::kAbout), kMenuAbout},
        {MenuChoice::Act(MenuAction::kFont), kMenuFont},
        {MenuChoice::Act(MenuAction::kGettingStarted), kMenuGettingStarted},
        {MenuChoice::Run(exit), kMenuFirstCommand + static_cast<int>(CommandNumber(exit))},
        {MenuChoice::Run(CommandByNumber(1)), kMenuFirstCommand + 1},
        {MenuChoice::Run(CommandByNumber(kCommandCount)), kMenuFirstCommand + static_cast<int>(kCommandCount)},
        {MenuChoice::Run(&stranger), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MenuNumber(c.choice), c.number);
}

TEST_F(QtInputTest, TheBarAndThePopupAreTheModelsMenusWithKeyLabelsAndNumbers)
{
    Open("text\n");
    const MenuItem* main = view_->Edit()->MainMenu();
    // A second model over the same edit view and main menu supplies the expected items, so the
    // test holds whatever the menu happens to contain.
    MenuModel model(kWindowMenuActions);
    model.SetEditView(view_->Edit());
    model.SetMainMenu(main);
    const QList<QAction*> top = Bar()->actions();
    ASSERT_EQ(static_cast<std::size_t>(top.size()), model.ItemCount(main));
    QMenu* popup = view_->Menus().Popup();
    const QList<QAction*> popup_items = popup->actions();
    // The popup has two entries more than the bar: a separator and the switch for the bar.
    ASSERT_EQ(popup_items.size(), top.size() + 2);
    for (qsizetype i = 0; i < top.size(); ++i) {
        char label[60];
        MenuChoice choice;
        const MenuItem* submenu = nullptr;
        ASSERT_TRUE(model.ItemDetails(main, static_cast<std::size_t>(i), label, sizeof label, &choice, &submenu));
        EXPECT_EQ(top[i]->text().toStdString(), label);
        ASSERT_NE(top[i]->menu(), nullptr);
        // The pointers must be equal: one submenu object serves both places, so the items checked
        // below count for both.
        EXPECT_EQ(popup_items[i]->menu(), top[i]->menu()) << "the popup shares the bar's submenus";
        // Each submenu holds the model's items in order: the label with its
        // keys, the command number, separators where the model has them.
        const QList<QAction*> items = top[i]->menu()->actions();
        ASSERT_EQ(static_cast<std::size_t>(items.size()), model.ItemCount(submenu)) << label;
        for (qsizetype j = 0; j < items.size(); ++j) {
            char item_label[60];
            MenuChoice item_choice;
            ASSERT_TRUE(model.ItemDetails(submenu, static_cast<std::size_t>(j), item_label, sizeof item_label,
                                          &item_choice, nullptr));
            // The model marks a separator by an item without a choice. Such an item has no label
            // or number worth comparing, so the loop passes over it.
            EXPECT_EQ(items[j]->isSeparator(), item_choice.IsNone()) << item_label;
            if (item_choice.IsNone())
                continue;
            EXPECT_EQ(items[j]->text().toStdString(), item_label);
            EXPECT_EQ(items[j]->data().toInt(), MenuNumber(item_choice)) << item_label;
            // The keys in the label are only text after a tab. A real shortcut on the action would
            // let Qt take the key before the editor sees it.
            EXPECT_TRUE(items[j]->shortcut().isEmpty()) << "keys belong to the key map";
        }
    }
    EXPECT_TRUE(popup_items[top.size()]->isSeparator());
    QAction* toggle = popup_items.back();
    EXPECT_EQ(toggle->text(), QString(kShowMenuBarLabel));
    EXPECT_EQ(toggle->data().toInt(), kMenuToggleBar);
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isChecked());

    // Spot checks against what a user sees.
    QAction* exit = Item(top[0]->menu(), "E&xit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->text().toStdString(), "E&xit\tAlt+X");
    EXPECT_EQ(exit->data().toInt(), kMenuFirstCommand + static_cast<int>(CommandNumber(FindCommand("QueryClose"))));
    QMenu* help = top.back()->menu();
    ASSERT_NE(Item(help, "&About"), nullptr);
    EXPECT_EQ(Item(help, "&About")->data().toInt(), kMenuAbout);
    EXPECT_EQ(Item(help, "&Getting Started")->data().toInt(), kMenuGettingStarted);
    ASSERT_NE(Item(top[2]->menu(), "&Font"), nullptr);
    EXPECT_EQ(Item(top[2]->menu(), "&Font")->data().toInt(), kMenuFont);
}

TEST_F(QtInputTest, TheContextMenuHoldsTheFullMenuAndTheBarSwitch)
{
    Open("text\n");
    QMenu* context = view_->Menus().Context();
    const QList<QAction*> items = context->actions();
    ASSERT_GE(items.size(), 4);
    EXPECT_EQ(items[0]->text(), QString("&Full Menu"));
    EXPECT_EQ(items[0]->menu(), view_->Menus().Popup());
    EXPECT_TRUE(items[1]->isSeparator());
    ASSERT_NE(Item(context, "&Copy"), nullptr);
    EXPECT_EQ(Item(context, "&Copy")->data().toInt(),
              kMenuFirstCommand + static_cast<int>(CommandNumber(FindCommand("Copy"))));
    QAction* toggle = items.back();
    ASSERT_EQ(toggle->data().toInt(), kMenuToggleBar);

    // The switch hides the bar and is unchecked the next time it shows.
    toggle->trigger();
    EXPECT_FALSE(view_->IsMenuBarShown());
    EXPECT_FALSE(Bar()->isVisible());
    // The check mark is read only after the menu has been shown again, as showing is when it has
    // to agree with the bar.
    view_->Menus().ShowContextMenu(QPoint(10, 10));
    Pump();
    EXPECT_TRUE(context->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    context->hide();
    // Uses the switch at the end of the popup, not the one that hid the bar, so both items must
    // act on the same setting.
    view_->Menus().Popup()->actions().back()->trigger();
    EXPECT_TRUE(view_->IsMenuBarShown());
    EXPECT_TRUE(Bar()->isVisible());
}

TEST_F(QtInputTest, AnItemRunsItsCommand)
{
    Open("one\ntwo\n");
    QAction* select_all = Item(Bar()->actions()[1]->menu(), "Select &All");
    ASSERT_NE(select_all, nullptr);
    select_all->trigger();
    // Triggering only starts the command; the selection is there once the worker has finished.
    ASSERT_TRUE(Settle([&] {
        Range selection{};
        return view_->Edit()->GetSelection(&selection) != SelectionMode::kNone;
    }));
}

TEST_F(QtInputTest, KeysReachTheEditorBeforeAnyShortcutAndALoneAltLeavesTheBar)
{
    Open("text\n");
    // Qt sends this event before it looks for a matching shortcut. Accepting it makes the key
    // arrive as an ordinary key press instead.
    QKeyEvent override_event(QEvent::ShortcutOverride, Qt::Key_F, Qt::AltModifier, "f");
    // Starts out ignored, so that the accepted state checked below can only come from the text
    // area.
    override_event.ignore();
    QCoreApplication::sendEvent(view_->Window()->Area(), &override_event);
    EXPECT_TRUE(override_event.isAccepted());
    // A hint of 0 tells the menu bar not to take the focus when Alt is pressed and released by
    // itself.
    EXPECT_EQ(Bar()->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, Bar()), 0);

    QtKeyInput alt;
    alt.key = Qt::Key_Alt;
    alt.modifiers = Qt::AltModifier;
    view_->KeyInput(alt);
    // The same input is sent again as the release, now without the modifier, because Alt is no
    // longer down.
    alt.released = true;
    alt.modifiers = {};
    view_->KeyInput(alt);
    Pump();
    EXPECT_EQ(Bar()->activeAction(), nullptr);
    EXPECT_FALSE(AnyMenuOpen(Bar()));
}

TEST_F(QtInputTest, WithTheBarHiddenAHotLetterShowsItForTheMenusDuration)
{
    // Written before Open creates the view, so the bar is hidden from the start.
    ASSERT_TRUE(store_->SetString(nullptr, "WindowMenu", nullptr, "0"));
    Open("text\n");
    EXPECT_FALSE(view_->IsMenuBarShown());
    EXPECT_FALSE(Bar()->isVisible());

    view_->KeyInput(AltKey(Qt::Key_F, "f"));
    Pump();
    QMenu* file = Bar()->actions()[0]->menu();
    EXPECT_TRUE(file->isVisible());
    EXPECT_TRUE(Bar()->isVisible());
    EXPECT_FALSE(view_->IsMenuBarShown()) << "borrowed, not switched on";
    file->hide();
    // The bar need not vanish within the hide call, so the test waits until the loan has ended.
    ASSERT_TRUE(Settle([&] { return !Bar()->isVisible(); }));

    // A letter no menu has opens nothing; the bar stays hidden.
    view_->KeyInput(AltKey(Qt::Key_J, "j"));
    Pump();
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_FALSE(AnyMenuOpen(Bar()));
}

TEST_F(QtInputTest, AClickPlacesTheCursorOnTheNearerBoundary)
{
    Open("0123456789\n0123456789\n0123456789\n");
    const CellSize cell = view_->Cell();
    const int y = static_cast<int>(kGutter + 2 * cell.height + 1);
    // With cells 8 wide, the first x lies 41 pixels into the text and is nearest to column 5. The
    // second lies 44 in, at the middle of the cell, and goes to column 6. Adding 1 before halving
    // keeps the point at or past the middle for odd widths too.
    const struct {
        int x;
        std::uint64_t column;
    } cases[] = {
        {static_cast<int>(kGutter + 5 * cell.width + 1), 5},
        {static_cast<int>(kGutter + 5 * cell.width + (cell.width + 1) / 2), 6},
        {-40, 0},  // left of the text: its first column
    };
    for (const auto& c : cases) {
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, c.x, y, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, c.x, y);
        ASSERT_TRUE(Settle([&] { return view_->State().Cursor().column.Get() == c.column; }))
            << c.x << ": " << view_->State().Cursor().column.Get();
        EXPECT_EQ(view_->State().Cursor().line.Get(), 2u);
    }
}

TEST_F(QtInputTest, TheWheelKeepsItsRemaindersAndShiftTurnsItSideways)
{
    Open(Numbered(300, 400));
    // A fifth of a notch at a time: three lines per notch in all.
    const std::uint64_t tops[] = {0, 1, 1, 2, 3};
    // Each step is 24 / 120 of three lines, or 0.6 of a line. The totals 0.6, 1.2, 1.8, 2.4 and
    // 3.0 give the tops 0, 1, 1, 2 and 3; dropping the remainder each time would never scroll at
    // all.
    for (const std::uint64_t top : tops) {
        Wheel(-24);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(view_->State().Top().Get(), top);
    }
    Wheel(120);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->State().Top().Get(), 0u);
    Wheel(-120, Qt::ShiftModifier);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view_->State().Top().Get(), 0u);
    // Sideways the notch covers the same pixels as three lines, turned into whole columns: with
    // cells of 8 by 16 that is 48 / 8 = 6.
    EXPECT_EQ(view_->State().Left().Get(),
              static_cast<std::uint64_t>(3 * view_->Cell().height / view_->Cell().width));
}

TEST_F(QtInputTest, DraggingAboveTheTextScrollsUpUntilTheButtonIsReleased)
{
    Open(Numbered(300));
    // Starts far down, so that there is text above to scroll to.
    view_->Scroll(100, 0);
    ASSERT_TRUE(Settle([&] { return view_->State().Top().Get() == 100; }));
    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, 40, 200, Qt::LeftButton);
    // This is the only move sent. The scrolling that follows has to come from the view itself
    // while the pointer rests above the edge.
    Mouse(QEvent::MouseMove, Qt::NoButton, 40, -30, Qt::LeftButton);
    ASSERT_TRUE(Settle([&] { return view_->State().Top().Get() < 95; })) << view_->State().Top().Get();
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, 40, -30);
    // Settling after the release lets the last scroll and cursor commands finish, so that the two
    // positions compared below belong together.
    ASSERT_TRUE(Settle());
    // The drag selected from the press up to the top line shown.
    Range selection{};
    EXPECT_NE(view_->Edit()->GetSelection(&selection), SelectionMode::kNone);
    EXPECT_EQ(view_->State().Cursor().line, view_->State().Top());
}

TEST_F(QtInputTest, TheRightButtonsReleaseOpensTheContextMenu)
{
    Open("text\n");
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, 40, 40, Qt::RightButton);
    Pump();
    // The press alone must not open the menu.
    EXPECT_FALSE(view_->Menus().Context()->isVisible());
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, 40, 40);
    Pump();
    EXPECT_TRUE(view_->Menus().Context()->isVisible());
    view_->Menus().Context()->hide();
}

TEST_F(QtInputTest, DroppedFilesOpenByTheirExactNamesAndAnOpenOneIsShownAgain)
{
    Open("first\n");
    // Copied, because other documents are shown before this name is needed again.
    const std::string first = std::string(view_->State().Shown()->GetName());
    // Read as a pattern, this name would match "ab.txt" as well. The second file is there to
    // reveal that, since it would add a third document to the count below.
    dir_.WriteFile("a*.txt", "star\n");
    dir_.WriteFile("ab.txt", "ab\n");
    const std::string star = dir_ / "a*.txt";
    // %2A is the asterisk in its encoded form, so the view has to decode the name and then take it
    // literally.
    const QByteArray list = QByteArray("file://") + QByteArray::fromStdString(dir_ / "a%2A.txt") + "\r\n";
    view_->DropUriList(list);
    ASSERT_TRUE(Settle([&] { return std::string(view_->State().Shown()->GetName()) == star; })) << std::string(view_->State().Shown()->GetName());
    // Dropping the first file again switches to it; nothing else opened.
    view_->DropUriList(QByteArray("# files\r\nfile://") + QByteArray::fromStdString(first) + "\r\n");
    ASSERT_TRUE(Settle([&] { return std::string(view_->State().Shown()->GetName()) == first; }));
    Document* shown = view_->State().Shown();
    std::size_t documents = 1;
    // The documents form a ring, so the walk ends on returning to the shown one. The limit of 5
    // stops it if the ring never closes.
    for (Document* d = view_->DocumentAfter(shown); d && d != shown && documents < 5; d = view_->DocumentAfter(d))
        ++documents;
    EXPECT_EQ(documents, 2u);
}

// The font request's double: answers at once with a large DejaVu Sans Mono.
int font_requests = 0;
QWidget* AnswerFont(QWidget*, const QFont&, FontAnswer answer, void* context)
{
    ++font_requests;
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(20);
    // The answer is given before the function returns, so the new font is in effect right after
    // the trigger. No widget was made, hence the null result.
    answer(context, font);
    return nullptr;
}

TEST_F(QtInputTest, TheFontItemMakesTheChosenFontTheWindowsAndWritesItsMeasures)
{
    Open("text\n");
    SetFontRequestSeam(AnswerFont);
    const CellSize before = view_->Cell();
    font_requests = 0;
    Item(Bar()->actions()[2]->menu(), "&Font")->trigger();
    // Taken back before the first assertion that follows, so a failure there cannot leave the
    // double in place for later tests.
    SetFontRequestSeam(nullptr);
    ASSERT_EQ(font_requests, 1);
    const CellSize after = view_->Cell();
    EXPECT_GT(after.height, before.height);
    char face[50] = {};
    ASSERT_TRUE(config_->GetString(nullptr, "FontName", nullptr, face, sizeof face));
    // Without that font installed Qt substitutes another, and the name written to the
    // configuration differs. The measures are then not compared.
    if (std::string(face) != "DejaVu Sans Mono")
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    std::int32_t height = 0;
    std::int32_t width = 0;
    ASSERT_TRUE(config_->GetNumber(nullptr, "FontHeight", kWidthS32, &height));
    ASSERT_TRUE(config_->GetNumber(nullptr, "FontWidth", kWidthS32, &width));
    EXPECT_EQ(height, after.height) << "the measured line height, not the point size";
    EXPECT_EQ(width, after.width);
    // The page follows the new cells.
    EXPECT_EQ(view_->PageLines() + 1,
              static_cast<std::uint64_t>((Viewport()->height() - 2 * kGutter) / after.height));
}

}  // namespace
}  // namespace tsl
