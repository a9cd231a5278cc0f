#pragma once
// What start-up drives of the login window: the window is the account feature's, start-up only makes it
// through its factory and asks it these.

#include <functional>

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
