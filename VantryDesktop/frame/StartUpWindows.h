#pragma once
// The windows start-up opens, as the application delegate sees them, and the factories that make them:
// the update window is a plain stand-in until its own controller replaces its factory.

#include "records/KeloUpdateCheckResponseV2.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class TWAppDelegate;

// How the login window is asked to sign in.
enum class LoginWindowMode { Form, AutoSignin, WebLaunchToken };

// What the application delegate needs of the login window's controller.
class LoginWindow {
public:
    virtual ~LoginWindow() = default;
    // Signs in at once (remembered credentials, then a web-launch token) or shows the form.
    virtual void attemptInitializeAutoLogin() = 0;
    virtual void isMoviraGatewayConnectedUpdated(bool connected) = 0;
    // Whether the application may quit now.
    virtual bool applicationShouldTerminate() = 0;
    // The application is quitting: a live session is ended on the service first; done runs once that
    // is over (at once when nothing is live). The caller bounds the wait.
    virtual void endLiveSessionForTermination(const std::function<void()> &done) { done(); }
    // Brings the right window to the front; true when it did.
    virtual bool handlesApplicationReopen() = 0;
    // Closes the window, as its close button does, when another login window takes its place.
    virtual void performClose() = 0;
    virtual LoginWindowMode mode() const = 0;
};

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
    std::function<std::unique_ptr<QWidget>()> preferences;
    std::function<std::unique_ptr<QWidget>()> about;

    // The splash window, the stand-ins and plain windows for preferences and about; the login window's
    // menu goes to delegate, and its Quit to quit.
    static StartUpWindowFactories standard(TWAppDelegate *delegate, const std::function<void()> &quit);
};
