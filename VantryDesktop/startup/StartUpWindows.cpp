#include "startup/StartUpWindows.h"

#include "about/TWAboutMenuWindowController.h"
#include "account/TWLoginWindowController.h"
#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "preferences/TWPreferencesWindowController.h"
#include "startup/StartUpWarmUp.h"
#include "startup/TWAppDelegate.h"
#include "startup/TWSplashScreenWindowController.h"
#include "widgets/ApplicationMenu.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A small window with a text and, when given, one button.
std::unique_ptr<QWidget> plainWindow(const QString &title, const QString &text, const QString &objectName,
    const QString &buttonTitle = {}, const std::function<void()> &onButton = {})
{
    auto window = std::make_unique<QWidget>();
    window->setObjectName(objectName);
    window->setWindowTitle(title);
    auto *layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(24, 24, 24, 24);
    auto *label = new QLabel(text, window.get());
    label->setWordWrap(true);
    layout->addWidget(label);
    if (!buttonTitle.isEmpty()) {
        auto *button = new QPushButton(buttonTitle, window.get());
        button->setDefault(true);
        QObject::connect(button, &QPushButton::clicked, window.get(), onButton);
        layout->addWidget(button, 0, Qt::AlignRight);
    }
    window->resize(380, 140);
    return window;
}

} // namespace

StartUpWindowFactories StartUpWindowFactories::standard(
    TWAppDelegate *delegate, const std::function<void()> &quit)
{
    StartUpWindowFactories factories;
    factories.splash = [] {
        // Built while the fonts are read; shown, and so measured, once they are.
        auto splash = std::make_unique<TWSplashScreenWindowController>();
        StartUpWarmUp::readStyleIcons();
        StartUpWarmUp::waitForFonts();
        return splash;
    };
    QPointer<TWAppDelegate> target(delegate);
    const auto call = [target](void (TWAppDelegate::*action)()) {
        return [target, action] {
            if (target)
                (target->*action)();
        };
    };
    const ApplicationMenuActions actions { call(&TWAppDelegate::openAboutMenu),
        call(&TWAppDelegate::openPreferences), call(&TWAppDelegate::help), quit };
    // Every main window's menu does what the login window's does.
    ApplicationMenu::setActions(actions);
    factories.login = [actions](LoginWindowMode mode, const QString &token) -> std::unique_ptr<LoginWindow> {
        // The first window when the updater's relaunch skips the splash.
        StartUpWarmUp::waitForFonts();
        return std::make_unique<TWLoginWindowController>(mode, token, actions,
            TWDashboardWindowController::factory(), TWDependencyResolver::sharedInstance());
    };
    factories.update = [](const KeloUpdateCheckResponseV2Ptr &reply, bool isTest,
                           SoftwareUpdateWindowDelegate *updateDelegate) -> std::unique_ptr<QWidget> {
        const QString text
            = QStringLiteral("KELO %1 is available%2.")
                  .arg(reply->version(), isTest ? QStringLiteral(" (test update)") : QString());
        return plainWindow(QStringLiteral("Software Update"), text, QStringLiteral("TWSoftwareUpdateWindow"),
            QStringLiteral("Continue"), [updateDelegate] { updateDelegate->updateCheckComplete(); });
    };
    factories.preferences = [](TWDependencyResolver &resolver, UserDefaults &defaults) {
        return std::make_unique<TWPreferencesWindowController>(resolver, defaults);
    };
    factories.about = [](TWDependencyResolver &resolver) {
        return std::make_unique<TWAboutMenuWindowController>(resolver);
    };
    return factories;
}
