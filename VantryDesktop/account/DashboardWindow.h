#pragma once
// The window the login window hands over to after sign-in, as the login window sees it, and the
// factory that makes it (the dashboard; tests hand in their own).

#include "records/KeloProfileV2.h"

#include "core/VantryID.h"

#include <functional>
#include <memory>
#include <optional>

class QWidget;
class TWDependencyResolver;

// What the dashboard tells the login window.
class DashboardWindowDelegate {
public:
    virtual ~DashboardWindowDelegate() = default;
    // The first course load ended well: the dashboard may take the screen.
    virtual void initializationCompleted() = 0;
    virtual void initializationFailed() = 0;
    // The instructor signed out; the credentials are gone already.
    virtual void onLogout() = 0;
};

class DashboardWindow {
public:
    virtual ~DashboardWindow() = default;
    virtual QWidget *window() = 0;
    // Takes the instructor's profile and loads what the window shows; ends in one delegate call.
    virtual void initializeWithProfile(const KeloProfileV2Ptr &profile) = 0;
    virtual bool applicationShouldTerminate() = 0;
    // The application is quitting: a live session is ended on the service and its base-station
    // session stopped; done runs once that is over (at once when nothing is live).
    virtual void endLiveSessionForTermination(const std::function<void()> &done) { done(); }
    virtual bool handlesApplicationReopen() = 0;
    virtual void isMoviraGatewayConnectedUpdated(bool connected) = 0;
};

// How a web launch asked the dashboard to start.
enum class DashboardStart { Plain, StartPoll, StartQuiz };

using DashboardWindowFactory = std::function<std::unique_ptr<DashboardWindow>(DashboardStart start,
    const std::optional<VantryID> &courseId, DashboardWindowDelegate *delegate,
    TWDependencyResolver &resolver)>;
