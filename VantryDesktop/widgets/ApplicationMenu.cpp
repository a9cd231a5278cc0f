#include "widgets/ApplicationMenu.h"

#include "widgets/TWUnsavedTextRegistry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace {

ApplicationMenuActions &sharedActions()
{
    static ApplicationMenuActions actions;
    return actions;
}

// Written out: the standard Quit key is empty where no desktop theme is loaded (a bare X server).
QKeySequence quitKeys()
{
    return QKeySequence(Qt::CTRL | Qt::Key_Q);
}

QKeySequence helpKeys()
{
    return QKeySequence(QKeySequence::HelpContents);
}

// The menu's keys in every window of the program, also those that carry no menu (the attendees window, a
// results window) or whose menu has not got the press (the focus on a control that Qt's window shortcut does
// not reach). A window's own menu item takes the key first, as a shortcut; only a press that no shortcut took
// arrives here, so one press runs its item once.
class ApplicationKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        if (QApplication::activePopupWidget() != nullptr)
            return false;
        const auto *press = static_cast<QKeyEvent *>(event);
        if (press->isAutoRepeat())
            return false;
        const QKeySequence pressed(press->keyCombination());
        const ApplicationMenuActions &actions = sharedActions();
        const std::function<void()> *action = pressed == quitKeys() ? &actions.quit
            : pressed == helpKeys()                                 ? &actions.help
                                                                    : nullptr;
        if (action == nullptr || !*action)
            return false;
        // A modal window (a question) answers its own keys, as the menu bar's items do not reach past it
        // either. A modal form is no question: Quit from it asks about what it holds, rather than doing
        // nothing at all.
        if (QWidget *modal = QApplication::activeModalWidget();
            modal != nullptr && !(action == &actions.quit && TWUnsavedTextRegistry::isGuardedForm(modal)))
            return false;
        // Copied: the action may replace the shared ones (signing out).
        const std::function<void()> run = *action;
        run();
        return true;
    }
};

void installApplicationKeys()
{
    static QPointer<ApplicationKeys> keys;
    QCoreApplication *application = QCoreApplication::instance();
    if (keys != nullptr || application == nullptr)
        return;
    keys = new ApplicationKeys(application);
    application->installEventFilter(keys);
}

} // namespace

void ApplicationMenu::setActions(const ApplicationMenuActions &actions)
{
    sharedActions() = actions;
    installApplicationKeys();
}

const ApplicationMenuActions &ApplicationMenu::actions()
{
    return sharedActions();
}

QMenu *ApplicationMenu::addTo(QMenuBar *bar, const ApplicationMenuActions &actions)
{
    QMenu *menu = bar->addMenu(QStringLiteral("KELO"));
    fill(menu, bar->window(), actions);
    return menu;
}

QMenu *ApplicationMenu::attachTo(QWidget *window, const ApplicationMenuActions &actions)
{
    auto *menu = new QMenu(QStringLiteral("KELO"), window);
    fill(menu, window, actions);
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(window, &QWidget::customContextMenuRequested, menu,
        [menu, window](const QPoint &at) { menu->popup(window->mapToGlobal(at)); });
    return menu;
}

void ApplicationMenu::fill(QMenu *menu, QWidget *window, const ApplicationMenuActions &actions)
{
    menu->setObjectName(QStringLiteral("applicationMenu"));
    // The shortcuts work wherever the focus is in the window, also while the menu bar is hidden.
    const auto add = [menu, window](const QString &title, const QString &name,
                         const std::function<void()> &action, const QKeySequence &keys) {
        QAction *item = menu->addAction(title);
        item->setObjectName(name);
        item->setShortcut(keys);
        if (!keys.isEmpty())
            window->addAction(item);
        if (action)
            QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
    };
    add(QStringLiteral("About KELO"), QStringLiteral("aboutMenuItem"), actions.about, {});
    // The preferences key is the application's own (released Ctrl+Shift+P, with any other modifiers): the
    // item only names it, so that one press never opens the window twice.
    add(QStringLiteral("Preferences…\tCtrl+Shift+P"), QStringLiteral("preferencesMenuItem"),
        actions.preferences, {});
    add(QStringLiteral("KELO Help"), QStringLiteral("helpMenuItem"), actions.help, helpKeys());
    menu->addSeparator();
    add(QStringLiteral("Quit KELO"), QStringLiteral("quitMenuItem"), actions.quit, quitKeys());
}
