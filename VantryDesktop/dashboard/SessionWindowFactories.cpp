#include "dashboard/SessionWindowFactories.h"

#include "courses/window/TWCreateCourseWindowController.h"
#include "frame/TWReachability.h"
#include "quizzing/StandInCreateQuizzingSessionWindowController.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "session/attendees/TWAttendeesWindowController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"

namespace {

SessionWindowFactories &currentFactories()
{
    static SessionWindowFactories factories = SessionWindowFactories::standard();
    return factories;
}

} // namespace

SessionWindowFactories SessionWindowFactories::standard()
{
    SessionWindowFactories factories;
    factories.masterToolbarWindow = TWMasterToolbarWindowController::factory();
    factories.attendeesWindow = [](TWDependencyResolver &resolver) -> std::unique_ptr<AttendeesWindow> {
        return std::make_unique<TWAttendeesWindowController>(
            nullptr, nullptr, false, std::weak_ptr<FacilitatorSocketApi>(), resolver);
    };
    factories.createQuizzingSessionWindow = StandInCreateQuizzingSessionWindowController::factory();
    factories.quizzingSessionWindow = TWQuizzingSessionWindowController::factory();
    factories.courseWindow = TWCreateCourseWindowController::factory();
    factories.isNetworkReachable = [] { return TWReachability::sharedInstance().isReachable(); };
    return factories;
}

const SessionWindowFactories &SessionWindowFactories::current()
{
    return currentFactories();
}

ScopedSessionWindowFactories::ScopedSessionWindowFactories(SessionWindowFactories factories)
    : m_previous(std::exchange(currentFactories(), std::move(factories)))
{
}

ScopedSessionWindowFactories::~ScopedSessionWindowFactories()
{
    currentFactories() = std::move(m_previous);
}
