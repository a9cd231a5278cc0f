#pragma once
// Signing the instructor out of the window after sign-in: the remembered credentials file and the three
// signed-in services go, the telemetry session starts afresh for whoever signs in next, and the login
// window, told last, takes over.

#include <functional>

class DashboardWindowDelegate;
class TWDependencyResolver;

class AccountSignOut {
public:
    // closeWindow puts the signed-in window away before the login window hears onLogout (which may let that
    // window go); a missing delegate skips only that call.
    static void instructorSignedOut(TWDependencyResolver &resolver, DashboardWindowDelegate *delegate,
        const std::function<void()> &closeWindow);
};
