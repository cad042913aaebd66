// Building the window's menus from the core's menu model, and running their
// command numbers.
#include "windowed/qt_menus.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>

#include <cctype>
#include <new>

#include "editor/command_table.h"
#include "editor/dialog_models.h"
#include "editor/edit_view.h"
#include "editor/front_end.h"
#include "windowed/text_window.h"

namespace tsl {
namespace {

// Labels of menu items: "label\tkeys", at most 59 characters.
constexpr std::size_t kLabelSize = 60;

// The menu bar's style: Alt pressed and released alone does not put the
// bar into keyboard mode (the editor's keys stay with the editor).
class NoAltNavigationStyle final : public QProxyStyle {
public:
    // Answers the Alt navigation hint itself with 0, which means no; other hints go on to
    // QProxyStyle, so the bar otherwise looks and behaves as under the application's style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

// Accepts every shortcut-override of the widget it watches, so that the key
// reaches the widget's key handler instead of a shortcut.
class ShortcutBlocker final : public QObject {
public:
    explicit ShortcutBlocker(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride) {
            // Accepting tells Qt that the widget wants this key, so Qt delivers it as an ordinary
            // key press and tries no shortcut with it. Returning true ends the override event
            // here, before the widget's own handling could leave it ignored.
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

QString Text(const char* label) { return QString::fromLatin1(label ? label : ""); }

}  // namespace

// The window's own actions have fixed numbers below kMenuFirstCommand, and a core command is its
// number plus 200: command 7 becomes 207, and Run takes the 200 off again.
int MenuNumber(const MenuChoice& choice)
{
    switch (choice.kind) {
    case MenuChoice::Kind::kAction:
        switch (choice.action) {
        case MenuAction::kAbout:
            return kMenuAbout;
        case MenuAction::kFont:
            return kMenuFont;
        case MenuAction::kGettingStarted:
            return kMenuGettingStarted;
        case MenuAction::kNone:
            return 0;
        }
        return 0;
    case MenuChoice::Kind::kCommand: {
        const unsigned number = CommandNumber(choice.command);
        // The range holds core numbers 1 to 255, since 200 + 255 is kMenuLastCommand. Number 256
        // would give 456 and is answered with 0, as is a command that has no number.
        if (number == 0 || kMenuFirstCommand + static_cast<int>(number) > kMenuLastCommand)
            return 0;
        return kMenuFirstCommand + static_cast<int>(number);
    }
    case MenuChoice::Kind::kNone:
        return 0;
    }
    return 0;
}

void RouteKeysToEditor(QMainWindow* window, QWidget* focus_widget)
{
    // Made on the first call and shared by the menu bars of later windows. QWidget::setStyle does
    // not take ownership, so the style needs an owner of its own that outlives the windows.
    static QStyle* style = [] {
        QStyle* made = new (std::nothrow) NoAltNavigationStyle;
        if (made)
            made->setParent(qApp);  // goes with the application
        return made;
    }();
    if (style)
        window->menuBar()->setStyle(style);
    // The blocker is a child of the widget it watches, so the two go together and nothing has to
    // remove the filter.
    if (ShortcutBlocker* blocker = new (std::nothrow) ShortcutBlocker(focus_widget))
        focus_widget->installEventFilter(blocker);
}

// QMainWindow makes an empty menu bar on the first request, so null here means that the window has
// gone; the QPointer clears itself then.
QMenuBar* WindowMenus::Bar() const { return window_ ? window_->menuBar() : nullptr; }

QAction* WindowMenus::AddItem(QMenu* menu, const char* label, int number)
{
    QAction* action = menu->addAction(Text(label));
    if (!action)
        return nullptr;
    action->setData(number);
    // The menu is the context of the connection, so the handler ends with the menu. It holds a
    // plain `this`: the WindowMenus object must exist for as long as an item can be chosen.
    QObject::connect(action, &QAction::triggered, menu, [this, number] { Run(number); });
    return action;
}

bool WindowMenus::AddBarItem(QMenu* menu)
{
    menu->addSeparator();
    QAction* toggle = AddItem(menu, kShowMenuBarLabel, kMenuToggleBar);
    if (!toggle)
        return false;
    toggle->setCheckable(true);
    // setChecked does not emit `triggered`, so setting the mark here or when the menu opens does
    // not run the toggle command.
    toggle->setChecked(bar_shown_);
    // Checked exactly while the bar shows, whichever way it came or went.
    QObject::connect(menu, &QMenu::aboutToShow, toggle, [this, toggle] { toggle->setChecked(bar_shown_); });
    return true;
}

// Walks one list of the model and calls itself for submenus. With `top` set, submenus are hung
// into both the bar and the popup, while separators and plain items go to `menu` alone. On false
// the menus are left half filled.
bool WindowMenus::Fill(QMenu* menu, const MenuItem* list, bool top)
{
    char label[kLabelSize];
    MenuChoice choice;
    const MenuItem* submenu = nullptr;
    for (std::size_t i = 0; model_.ItemDetails(list, i, label, sizeof label, &choice, &submenu); ++i) {
        if (submenu) {
            // An entry that leads back to the main menu gets the finished popup instead of a
            // second copy of its submenus. Build fills the popup first for this reason.
            if (submenu == model_.MainMenu() && !top) {
                // The whole main menu: the popup of the same submenus.
                QAction* whole = menu->addMenu(popup_);
                if (!whole)
                    return false;
                whole->setText(Text(label));
                continue;
            }
            // The window owns the child, because addMenu takes no ownership; that lets one QMenu
            // hang in the bar and the popup at once. A child whose filling failed also goes with
            // the window.
            QMenu* child = new (std::nothrow) QMenu(Text(label), window_);
            if (!child || !Fill(child, submenu, false))
                return false;
            if (top) {
                Bar()->addMenu(child);
                popup_->addMenu(child);
                // The next menu of the bar may open right after this one
                // closes (arrow keys): the borrowed bar waits for the loop.
                QObject::connect(child, &QMenu::aboutToHide, child,
                                 [this] { QMetaObject::invokeMethod(Bar(), [this] { ReturnBar(); }, Qt::QueuedConnection); });
            } else {
                menu->addMenu(child);
            }
            continue;
        }
        const int number = MenuNumber(choice);
        // Only an item with neither number nor label is a separator. A labelled item with number 0
        // is still shown, and choosing it ends in the default branch of Run.
        if (number == 0 && label[0] == '\0') {
            menu->addSeparator();
            continue;
        }
        if (!AddItem(menu, label, number))
            return false;
    }
    return true;
}

bool WindowMenus::Build(QMainWindow* window, View* view, EditView* edit_view, bool show_bar, WindowCall before,
                        WindowCall font, void* argument)
{
    font_ = font;
    window_ = window;
    view_ = view;
    edit_view_ = edit_view;
    before_ = before;
    argument_ = argument;
    // The model needs the EditView and the main menu before the first Fill, which reads its items
    // and recognises the main menu by its pointer.
    model_.SetEditView(edit_view);
    model_.SetMainMenu(edit_view->MainMenu());
    bar_shown_ = show_bar;
    popup_ = new (std::nothrow) QMenu(window);
    context_ = new (std::nothrow) QMenu(window);
    if (!popup_ || !context_ || !Bar())
        return false;
    if (!Fill(popup_, model_.MainMenu(), true) || !AddBarItem(popup_))
        return false;
    if (!Fill(context_, edit_view->ContextMenu(), false) || !AddBarItem(context_))
        return false;
    Bar()->setVisible(bar_shown_);
    return true;
}

void WindowMenus::Detach()
{
    // Run returns at once without a view, so an item chosen between here and the end of the window
    // has no effect.
    view_ = nullptr;
    edit_view_ = nullptr;
    model_.SetEditView(nullptr);
}

void WindowMenus::SetBarShown(bool shown)
{
    bar_shown_ = shown;
    // An explicit choice ends the borrowing, so a ReturnBar still queued finds nothing to do.
    bar_borrowed_ = false;
    if (QMenuBar* bar = Bar())
        bar->setVisible(shown);
}

void WindowMenus::Run(int number)
{
    if (!view_)
        return;
    if (before_)
        before_(argument_);
    // Number 207 runs core command 7. The numbers below 200 are the window's own and are handled
    // in the switch.
    if (number >= kMenuFirstCommand && number <= kMenuLastCommand) {
        if (edit_view_)
            edit_view_->RunCommandNumber(static_cast<unsigned>(number - kMenuFirstCommand));
        return;
    }
    switch (number) {
    case kMenuShowMenu:
        view_->ShowMenu();
        break;
    case kMenuToggleBar:
        SetBarShown(!bar_shown_);
        break;
    case kMenuAbout:
        view_->ShowAbout();
        break;
    case kMenuFont:
        if (font_)
            font_(argument_);
        break;
    case kMenuGettingStarted:
        if (!ShowTextWindow(kGettingStartedTitle, kGettingStartedText))
            view_->ShowMessage(kGettingStartedTitle, kGettingStartedText);
        break;
    default:
        break;
    }
}

void WindowMenus::ShowMenu(const QPoint& origin)
{
    QMenuBar* bar = Bar();
    if (bar_shown_ && bar) {
        const QList<QAction*> actions = bar->actions();
        if (!actions.isEmpty())
            bar->setActiveAction(actions.first());
        return;
    }
    if (popup_)
        popup_->popup(origin);
}

bool WindowMenus::OpenByHotLetter(char letter)
{
    QMenuBar* bar = Bar();
    if (!bar || !letter)
        return false;
    // The cast matters for letters above 127: a plain char may be negative there, and tolower is
    // defined just for unsigned char values and EOF.
    const int wanted = std::tolower(static_cast<unsigned char>(letter));
    for (QAction* action : bar->actions()) {
        QMenu* menu = action->menu();
        const QByteArray label = action->text().toLatin1();
        const char hot = MenuHotLetter(label.constData());
        if (!menu || !hot || std::tolower(static_cast<unsigned char>(hot)) != wanted)
            continue;
        if (!bar_shown_ && !bar_borrowed_) {
            // The bar shows for as long as one of its menus is open.
            bar_borrowed_ = true;
            // The order counts: the bar is shown, the layout gives it its place at once instead of
            // on a later event, and only then does the menu open, positioned by the bar.
            bar->setVisible(true);
            if (window_ && window_->layout())
                window_->layout()->activate();
        }
        bar->setActiveAction(action);
        return true;
    }
    return false;
}

void WindowMenus::ReturnBar()
{
    QMenuBar* bar = Bar();
    if (!bar_borrowed_ || !bar)
        return;
    // When the arrow keys moved on to the next menu, that menu is open by now and keeps the bar;
    // its own closing queues this call again.
    for (QAction* action : bar->actions())
        if (action->menu() && action->menu()->isVisible())
            return;
    bar_borrowed_ = false;
    bar->setVisible(bar_shown_);
    if (window_ && window_->centralWidget())
        window_->centralWidget()->setFocus();
}

void WindowMenus::ShowContextMenu(const QPoint& global)
{
    if (context_)
        context_->popup(global);
}

}  // namespace tsl
