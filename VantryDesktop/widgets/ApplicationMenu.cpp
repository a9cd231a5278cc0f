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
    menu->setObjectName(QStringLiteral("applicationMenu"));
    const auto add = [menu](const QString &title, const QString &name, const std::function<void()> &action,
                         const QKeySequence &keys) {
        QAction *item = menu->addAction(title);
        item->setObjectName(name);
        item->setShortcut(keys);
        if (action)
            QObject::connect(item, &QAction::triggered, menu, [action] { action(); });
    };
    add(QStringLiteral("About KELO"), QStringLiteral("aboutMenuItem"), actions.about, {});
    add(QStringLiteral("Preferences…"), QStringLiteral("preferencesMenuItem"), actions.preferences, {});
    add(QStringLiteral("KELO Help"), QStringLiteral("helpMenuItem"), actions.help,
        QKeySequence::HelpContents);
    menu->addSeparator();
    add(QStringLiteral("Quit KELO"), QStringLiteral("quitMenuItem"), actions.quit, QKeySequence::Quit);
    return menu;
}
