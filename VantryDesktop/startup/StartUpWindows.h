#pragma once
// The windows start-up opens, as the application delegate sees them, and the factories that make them.

#include "account/LoginWindow.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "update/SoftwareUpdateWindowDelegate.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TWAppDelegate;
class TWDependencyResolver;
class UserDefaults;

// Every window but the splash gets the delegate's resolver, and the preferences its user defaults.
struct StartUpWindowFactories {
    std::function<std::unique_ptr<QWidget>()> splash;
    // The token is given in the web-launch mode only.
    std::function<std::unique_ptr<LoginWindow>(
        LoginWindowMode mode, const QString &token, TWDependencyResolver &resolver)>
        login;
    std::function<std::unique_ptr<QWidget>(const KeloUpdateCheckResponseV2Ptr &reply, bool isTest,
        SoftwareUpdateWindowDelegate *delegate, TWDependencyResolver &resolver)>
        update;
    std::function<std::unique_ptr<QWidget>(TWDependencyResolver &resolver, UserDefaults &defaults)>
        preferences;
    std::function<std::unique_ptr<QWidget>(TWDependencyResolver &resolver)> about;

    // The splash, login, preferences, about and update windows; the login window's menu
    // goes to delegate, and its Quit to quit.
    static StartUpWindowFactories standard(TWAppDelegate *delegate, const std::function<void()> &quit);
};
