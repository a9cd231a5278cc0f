/*
 * Supplies the start-up sequence with functions that build its windows on demand, so the
 * application delegate needs only their base types. Nothing is built when the set is made, but the
 * shared menu actions are registered at once. Splash and login, either of which can be the first
 * window, hold back until the fonts are read. The resolver arrives with each call that needs it,
 * while the menu actions and the quit function are kept as copies.
 */
#include "startup/StartUpWindows.h"

#include "about/TWAboutMenuWindowController.h"
#include "account/TWLoginWindowController.h"
#include "dashboard/TWDashboardWindowController.h"
#include "preferences/TWPreferencesWindowController.h"
#include "startup/KeloLaunchArguments.h"
#include "startup/StartUpWarmUp.h"
#include "startup/TWAppDelegate.h"
#include "startup/TWSplashScreenWindowController.h"
#include "update/TWSoftwareUpdateWindowController.h"
#include "widgets/ApplicationMenu.h"

#include "defaults/UserDefaults.h"

#include <QPointer>

StartUpWindowFactories StartUpWindowFactories::standard(
    TWAppDelegate *delegate, const std::function<void()> &quit)
{
    StartUpWindowFactories factories;
    factories.splash = [] {
        // Built while the fonts are read; shown, and so measured, once they are.
        auto splash = std::make_unique<TWSplashScreenWindowController>();
        // Comes before the wait on purpose: the main thread reads the icons while the font thread
        // is still busy, instead of standing idle.
        StartUpWarmUp::readStyleIcons();
        StartUpWarmUp::waitForFonts();
        return splash;
    };
    // The menu actions can outlive the delegate; the pointer then turns null and a menu choice
    // does nothing. The quit function has no such guard, so whatever it captures must stay valid
    // as long as the actions do.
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
    // Captures the actions by value, because this runs long after the enclosing function's locals
    // are gone.
    factories.login = [actions](LoginWindowMode mode, const QString &token,
                          TWDependencyResolver &resolver) -> std::unique_ptr<LoginWindow> {
        // The first window when the updater's relaunch skips the splash.
        StartUpWarmUp::waitForFonts();
        return std::make_unique<TWLoginWindowController>(
            mode, token, actions, TWDashboardWindowController::factory(), resolver);
    };
    factories.update = [quit](const KeloUpdateCheckResponseV2Ptr &reply, bool isTest,
                           SoftwareUpdateWindowDelegate *updateDelegate,
                           TWDependencyResolver &resolver) -> std::unique_ptr<QWidget> {
        SoftwareUpdateWindowContext context;
        // Only the address is passed on, so the resolver has to outlive the update window.
        context.resolver = &resolver;
        // These are the standard defaults even when the delegate was given others, since this
        // factory's signature carries none.
        context.defaults = &UserDefaults::standardUserDefaults();
        context.installation = UpdateInstallation::standard();
        // The reader of the relaunch argument is start-up's: both sides agree through it.
        context.installation.relaunchArgument = &KeloLaunchArguments::relaunchArgument;
        context.quit = quit;
        return std::make_unique<TWSoftwareUpdateWindowController>(
            reply, isTest, updateDelegate, std::move(context));
    };
    factories.preferences = [](TWDependencyResolver &resolver, UserDefaults &defaults) {
        return std::make_unique<TWPreferencesWindowController>(resolver, defaults);
    };
    factories.about = [](TWDependencyResolver &resolver) {
        return std::make_unique<TWAboutMenuWindowController>(resolver);
    };
    return factories;
}
