// The window's menus offscreen: built from the core's menu model with key
// labels and command numbers, the popup and the context menu sharing the
// bar's submenus, "Show Menu &Bar", commands run from items, keys reaching
// the editor before any shortcut, and the hot letters with a hidden bar.
#include "windowed/qt_menus.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QStyle>

#include <string>
#include <vector>

#include "config/config.h"
#include "editor/command_table.h"
#include "foundation/run_token.h"
#include "tests/support/temp_dir.h"
#include "tests/windowed/qt_test_app.h"
#include "windowed/qt_view.h"

namespace tsl {
namespace {

// Gives each test its own settings in memory and a view over a temporary file. SetUp makes no
// view, so a test can still change the store before it calls Open.
class QtMenusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::TestApplication()->Ok());
        store_ = ConfigStore::MakeMemory();
        config_ = Config::FromLayers(store_.Get(), nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(config_);
    }

    // The order matters: the window closes first, its pending events run, and only then is the
    // test's reference dropped. Retired views are released after that, and one more pump lets the
    // remaining deletions happen before the live windows are counted.
    void TearDown() override
    {
        if (view_) {
            view_->Close();
            Pump();
            view_.Reset();
        }
        QtView::ReleaseRetired();
        Pump();
        EXPECT_EQ(LiveCount(), 0);
    }

    // Handles waiting Qt events for up to 5 ms. The run token is given up until the function
    // returns, so the worker can run meanwhile. Deferred deletions are sent by hand because
    // processEvents leaves them alone.
    static void Pump()
    {
        BlockingCall outside;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Pumps until the worker is idle and only then asks `done`, so the condition isn't read in the
    // middle of a command. Gives up with false after 20000 rounds; without a view only the
    // condition counts.
    template <class Done>
    bool Settle(Done done)
    {
        for (int i = 0; i < 20000; ++i) {
            Pump();
            EditView* edit = view_ ? view_->Edit() : nullptr;
            // Each of the three covers a different moment: a command still queued, one running,
            // and a worker that hasn't come to rest.
            const bool idle = !edit || (edit->PendingCount() == 0 && !edit->IsRunning() && edit->IsWorkerIdle());
            if (idle && done())
                return true;
            (void)Wait(1);
        }
        return false;
    }

    // Returns with the document shown, so the tests can use the menus and the edit view at once.
    void Open(const std::string& contents)
    {
        dir_.WriteFile("m.txt", contents);
        view_ = QtView::Create(config_.Get());
        ASSERT_TRUE(view_);
        // Must stay alive through the OpenFiles call, because the array below holds a pointer into
        // it.
        const std::string name = dir_ / "m.txt";
        const char* names[] = {name.c_str()};
        view_->OpenFiles(names, 1);
        ASSERT_TRUE(Settle([this] { return view_->State().Shown() != nullptr; }));
    }

    QMenuBar* Bar() { return view_->Menus().Bar(); }

    // The item of `menu` whose label (before the tab) is `label`.
    static QAction* Item(QMenu* menu, const char* label)
    {
        // Cuts the text at the first tab, so "E&xit\tAlt+X" is found as "E&xit". The ampersand is
        // part of the comparison.
        for (QAction* action : menu->actions())
            if (action->text().section('\t', 0, 0) == QString::fromLatin1(label))
                return action;
        return nullptr;
    }

    // Looks only at the menus directly under the bar, not at submenus opened from them.
    static bool AnyMenuOpen(QMenuBar* bar)
    {
        for (QAction* action : bar->actions())
            if (action->menu() && action->menu()->isVisible())
                return true;
        return false;
    }

    // Made for KeyInput, which the tests call directly, so no Qt key event is involved.
    QtKeyInput AltKey(int key, const char* text)
    {
        QtKeyInput input;
        input.key = key;
        input.modifiers = Qt::AltModifier;
        input.text = QString::fromLatin1(text);
        return input;
    }

    test::TempDir dir_;
    Ref<ConfigStore> store_;
    Ref<Config> config_;
    // Null until Open has run; TearDown and Settle check for that.
    Ref<QtView> view_;
};

// Commands are numbered from 1 to kCommandCount and placed after kMenuFirstCommand, so the first
// has kMenuFirstCommand + 1. An empty choice gives 0.
TEST(MenuNumberTest, ChoicesHaveTheWindowsCommandNumbers)
{
    const CommandRecord* exit = FindCommand("QueryClose");
    ASSERT_NE(exit, nullptr);
    // Equal in content to the record for QueryClose but at another address. It must give 0, so
    // being in the table counts, not the name.
    const CommandRecord stranger = *exit;  // not one of the table's records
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

TEST_F(QtMenusTest, TheBarAndThePopupAreTheModelsMenusWithKeyLabelsAndNumbers)
{
    Open("text\n");
    const MenuItem* main = view_->Edit()->MainMenu();
    // A second model set up over the same edit view and main menu; the test walks it side by side
    // with the Qt menus, so a changed menu needs no change here.
    MenuModel model(kWindowMenuActions);
    model.SetEditView(view_->Edit());
    model.SetMainMenu(main);
    const QList<QAction*> top = Bar()->actions();
    ASSERT_EQ(static_cast<std::size_t>(top.size()), model.ItemCount(main));
    QMenu* popup = view_->Menus().Popup();
    const QList<QAction*> popup_items = popup->actions();
    // The popup has two items more than the bar, a separator and the switch for the bar, which are
    // checked after the loop.
    ASSERT_EQ(popup_items.size(), top.size() + 2);
    for (qsizetype i = 0; i < top.size(); ++i) {
        char label[60];
        MenuChoice choice;
        const MenuItem* submenu = nullptr;
        ASSERT_TRUE(model.ItemDetails(main, static_cast<std::size_t>(i), label, sizeof label, &choice, &submenu));
        EXPECT_EQ(top[i]->text().toStdString(), label);
        ASSERT_NE(top[i]->menu(), nullptr);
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
            // A choice of none marks a separator in the model; it has no label or number to
            // compare, so the loop moves on.
            EXPECT_EQ(items[j]->isSeparator(), item_choice.IsNone()) << item_label;
            if (item_choice.IsNone())
                continue;
            EXPECT_EQ(items[j]->text().toStdString(), item_label);
            EXPECT_EQ(items[j]->data().toInt(), MenuNumber(item_choice)) << item_label;
            // The label shows the keys as plain text after a tab. A shortcut set on the action
            // would let Qt act on the key itself.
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
    EXPECT_EQ(Item(top[2]->menu(), "&Font"), nullptr) << "no font dialog is offered yet";
}

TEST_F(QtMenusTest, TheContextMenuHoldsTheFullMenuAndTheBarSwitch)
{
    Open("text\n");
    QMenu* context = view_->Menus().Context();
    const QList<QAction*> items = context->actions();
    // The checks below index the first two items and take the last, so a shorter list has to stop
    // the test here.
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
    // The check mark is compared only after the menu has been shown again, as showing it is what
    // must bring the mark in line with the hidden bar.
    view_->Menus().ShowContextMenu(QPoint(10, 10));
    Pump();
    EXPECT_TRUE(context->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    context->hide();
    // Switches the bar back on from the popup's own item, which shows that both switches act on
    // the same state.
    view_->Menus().Popup()->actions().back()->trigger();
    EXPECT_TRUE(view_->IsMenuBarShown());
    EXPECT_TRUE(Bar()->isVisible());
}

TEST_F(QtMenusTest, AnItemRunsItsCommand)
{
    Open("one\ntwo\n");
    QAction* select_all = Item(Bar()->actions()[1]->menu(), "Select &All");
    ASSERT_NE(select_all, nullptr);
    select_all->trigger();
    // The command runs on the worker, so the selection isn't there yet when trigger returns.
    ASSERT_TRUE(Settle([&] {
        Range selection{};
        return view_->Edit()->GetSelection(&selection) != SelectionMode::kNone;
    }));
}

// Two ways Qt could take a key from the editor: a shortcut that matches Alt+F, and the menu bar
// taking the focus on a lone Alt.
TEST_F(QtMenusTest, KeysReachTheEditorBeforeAnyShortcutAndALoneAltLeavesTheBar)
{
    Open("text\n");
    QKeyEvent override_event(QEvent::ShortcutOverride, Qt::Key_F, Qt::AltModifier, "f");
    // Qt sends ShortcutOverride before it looks for a shortcut, and an accepted one arrives as a
    // normal key press. Key events start out accepted, so without this line the check below would
    // pass even if nobody handled the event.
    override_event.ignore();
    QCoreApplication::sendEvent(view_->Window()->Area(), &override_event);
    EXPECT_TRUE(override_event.isAccepted());
    EXPECT_EQ(Bar()->style()->styleHint(QStyle::SH_MenuBar_AltKeyNavigation, nullptr, Bar()), 0);

    QtKeyInput alt;
    alt.key = Qt::Key_Alt;
    alt.modifiers = Qt::AltModifier;
    view_->KeyInput(alt);
    alt.released = true;
    // By the release Alt is no longer down, so the event carries no modifier.
    alt.modifiers = {};
    view_->KeyInput(alt);
    Pump();
    EXPECT_EQ(Bar()->activeAction(), nullptr);
    EXPECT_FALSE(AnyMenuOpen(Bar()));
}

TEST_F(QtMenusTest, WithTheBarHiddenAHotLetterShowsItForTheMenusDuration)
{
    // Set before Open, so that the view starts with its bar hidden.
    ASSERT_TRUE(store_->SetString(nullptr, "WindowMenu", nullptr, "0"));
    Open("text\n");
    EXPECT_FALSE(view_->IsMenuBarShown());
    EXPECT_FALSE(Bar()->isVisible());

    view_->KeyInput(AltKey(Qt::Key_F, "f"));
    Pump();
    QMenu* file = Bar()->actions()[0]->menu();
    EXPECT_TRUE(file->isVisible());
    EXPECT_TRUE(Bar()->isVisible());
    // The bar is visible on the screen while the setting still says hidden, so the two are checked
    // apart.
    EXPECT_FALSE(view_->IsMenuBarShown()) << "borrowed, not switched on";
    file->hide();
    // The bar may go a little after the menu has closed, so this waits for it instead of checking
    // at once.
    ASSERT_TRUE(Settle([&] { return !Bar()->isVisible(); }));

    // A letter no menu has opens nothing; the bar stays hidden.
    view_->KeyInput(AltKey(Qt::Key_J, "j"));
    Pump();
    EXPECT_FALSE(Bar()->isVisible());
    EXPECT_FALSE(AnyMenuOpen(Bar()));
}

}  // namespace
}  // namespace tsl
