#pragma once
// The windows start-up opens, as the application delegate sees them, and the factories that make them:
// the update window is a plain stand-in until its own controller replaces its factory.

#include "account/LoginWindow.h"
#include "records/KeloUpdateCheckResponseV2.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TWAppDelegate;
class TWDependencyResolver;
class UserDefaults;

// Told by the update window when the user goes on without updating.
class SoftwareUpdateWindowDelegate {
public:
    virtual ~SoftwareUpdateWindowDelegate() = default;
    virtual void updateCheckComplete() = 0;
};

struct StartUpWindowFactories {
    std::function<std::unique_ptr<QWidget>()> splash;
    // The token is given in the web-launch mode only.
    std::function<std::unique_ptr<LoginWindow>(LoginWindowMode mode, const QString &token)> login;
    std::function<std::unique_ptr<QWidget>(
        const KeloUpdateCheckResponseV2Ptr &reply, bool isTest, SoftwareUpdateWindowDelegate *delegate)>
        update;
    // The windows that change or read the server environment get the delegate's resolver, and the
    // preferences its user defaults.
    std::function<std::unique_ptr<QWidget>(TWDependencyResolver &resolver, UserDefaults &defaults)>
        preferences;
    std::function<std::unique_ptr<QWidget>(TWDependencyResolver &resolver)> about;

    // The splash, login, preferences and about windows and the update stand-in; the login window's menu
    // goes to delegate, and its Quit to quit.
    static StartUpWindowFactories standard(TWAppDelegate *delegate, const std::function<void()> &quit);
};
