#include "widgets/ApplicationMenu.h"

#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace {

ApplicationMenuActions &sharedActions()
{
    static ApplicationMenuActions actions;
    return actions;
}

} // namespace

void ApplicationMenu::setActions(const ApplicationMenuActions &actions)
{
    sharedActions() = actions;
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
    add(QStringLiteral("KELO Help"), QStringLiteral("helpMenuItem"), actions.help,
        QKeySequence::HelpContents);
    menu->addSeparator();
    // Written out: the standard Quit key is empty where no desktop theme is loaded (a bare X server).
    add(QStringLiteral("Quit KELO"), QStringLiteral("quitMenuItem"), actions.quit,
        QKeySequence(Qt::CTRL | Qt::Key_Q));
}
