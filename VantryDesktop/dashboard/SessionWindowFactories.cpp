/*
 * Builds the set of window factories the dashboard opens session windows with, and adapts a course
 * window so that a live session can use it for its settings. standard() fills the set; the polling
 * toolbar and the quiz window are each handed a factory from sessionCourseSettingsWindows(), whose
 * result wraps a CourseWindow and turns its edit notifications into handler calls. The set in use
 * is one static object, which current() returns by reference and ScopedSessionWindowFactories
 * exchanges for its lifetime.
 */
#include "dashboard/SessionWindowFactories.h"

#include "courses/window/TWCreateCourseWindowController.h"
#include "frame/TWReachability.h"
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"
#include "quizzing/create/TWCreateQuizzingSessionWindowController.h"
#include "quizzing/settings/TWQuizzingSessionSettingsWindowController.h"
#include "quizzing/toolbar/TWQuizzingSessionWindowController.h"
#include "session/attendees/TWAttendeesWindowController.h"
#include "session/toolbar/TWMasterToolbarWindowController.h"

#include "notifications/NotificationCenter.h"

#include <QVariant>

namespace {

// The course window as a live session's settings window: opened on the session's course, and telling the
// session each edit of the course it saved.
class SessionCourseWindow : public SessionCourseSettingsWindow {
public:
    // Takes ownership of the window. A null one is accepted: window() then returns null and no
    // handler is ever registered.
    explicit SessionCourseWindow(std::unique_ptr<CourseWindow> window)
        : m_window(std::move(window))
    {
    }
    // The registration is keyed by the address of m_listener, so it must end before that member is
    // destroyed.
    ~SessionCourseWindow() override { NotificationCenter::defaultCenter().removeObserver(&m_listener); }

    QWidget *window() const override { return m_window ? m_window->courseWindow() : nullptr; }
    void setCourseWasEditedHandler(std::function<void(const JsonDictPtr &course)> handler) override
    {
        // Removing the old registration first makes a second call replace the handler; without it,
        // both handlers would run for one edit.
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        if (!m_window)
            return;
        // Observes this window's object only, so that edits saved in another course window do not
        // reach this session.
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kCourseWasEditedNotification), m_window->object(),
            [handler = std::move(handler)](const Notification &notification) {
                // The same notification can carry other actions; only the edit action is passed
                // on.
                if (notification.userInfo.value(QString::fromLatin1(kCourseWasEditedActionKey)).toString()
                    != QLatin1String(kCourseWasEditedAction))
                    return;
                // A missing or differently typed entry casts to a null pointer, so the handler
                // never receives a null course.
                if (const auto course = qvariant_cast<JsonDictPtr>(
                        notification.userInfo.value(QString::fromLatin1(kCourseWasEditedDictionaryKey))))
                    handler(course);
            });
    }

private:
    std::unique_ptr<CourseWindow> m_window;
    QObject m_listener;
};

} // namespace

SessionCourseSettingsWindowFactory sessionCourseSettingsWindows(
    CourseWindowFactory courseWindow, TWDependencyResolver &resolver, SessionCourseWindowKind kind)
{
    // The resolver is captured by reference and must outlive the returned factory, while the
    // course window factory is moved in and kept. Each call makes a new window.
    return [courseWindow = std::move(courseWindow), &resolver, kind](
               const JsonDictPtr &course) -> std::unique_ptr<SessionCourseSettingsWindow> {
        CourseWindowArguments arguments;
        arguments.isSessionActive = true;
        arguments.course = course;
        // A polling session skips this block and leaves the quiz settings, score settings and
        // selected tab as CourseWindowArguments initialises them.
        if (kind == SessionCourseWindowKind::Quizzing) {
            // A quiz's window shows the course's own quiz settings, and its stored score settings over the
            // defaults, from the first pane.
            arguments.quizSettings = KeloQuizSettingsV1::quizSettingsFromDictionary(
                course ? course->value(QStringLiteral("quizSettings")) : JsonValue());
            arguments.scoreSettings = KeloScoreSettings::scoreSettings();
            arguments.selectedTab = kCourseWindowCourseDetailsTab;
        }
        return std::make_unique<SessionCourseWindow>(courseWindow(resolver, arguments));
    };
}

namespace {

SessionWindowFactories &currentFactories()
{
    // Built at the first call and not at program start, so standard() does not run during static
    // initialisation.
    static SessionWindowFactories factories = SessionWindowFactories::standard();
    return factories;
}

} // namespace

SessionWindowFactories SessionWindowFactories::standard()
{
    SessionWindowFactories factories;
    factories.masterToolbarWindow
        = [](const JsonDictPtr &course, const QString &instructorRemote,
              TWDependencyResolver &resolver) -> std::unique_ptr<MasterToolbarWindow> {
        auto controller
            = std::make_unique<TWMasterToolbarWindowController>(course, instructorRemote, resolver);
        // The toolbar gets the means to make a settings window, not a window: none exists until
        // the toolbar calls the factory with a course.
        controller->setCourseSettingsWindowFactory(sessionCourseSettingsWindows(
            TWCreateCourseWindowController::factory(), resolver, SessionCourseWindowKind::Polling));
        return controller;
    };
    factories.attendeesWindow = [](TWDependencyResolver &resolver) -> std::unique_ptr<AttendeesWindow> {
        return std::make_unique<TWAttendeesWindowController>(
            nullptr, nullptr, false, std::weak_ptr<FacilitatorSocketApi>(), resolver);
    };
    factories.createQuizzingSessionWindow = TWCreateQuizzingSessionWindowController::factory();
    factories.quizzingSessionWindow
        = [](const QuizzingSessionWindowArguments &arguments,
              TWDependencyResolver &resolver) -> std::unique_ptr<QuizzingSessionWindow> {
        auto controller = std::make_unique<TWQuizzingSessionWindowController>(arguments, resolver);
        controller->setCourseSettingsWindowFactory(sessionCourseSettingsWindows(
            TWCreateCourseWindowController::factory(), resolver, SessionCourseWindowKind::Quizzing));
        return controller;
    };
    factories.answersAndResultsWindow = TWQuizzingAnswersAndResultsWindowController::factory(
        TWQuizzingSessionSettingsWindowController::factory());
    factories.courseWindow = TWCreateCourseWindowController::factory();
    // Asks at each call, so the answer reflects the network at the time of the failure and not
    // when the factories were made.
    factories.isNetworkReachable = [] { return TWReachability::sharedInstance().isReachable(); };
    return factories;
}

const SessionWindowFactories &SessionWindowFactories::current()
{
    return currentFactories();
}

// std::exchange installs the new set and hands back the old one in a single step. References
// obtained earlier from current() name the same object and so see the replacement too.
ScopedSessionWindowFactories::ScopedSessionWindowFactories(SessionWindowFactories factories)
    : m_previous(std::exchange(currentFactories(), std::move(factories)))
{
}

// Nested scopes must end in the reverse order of their creation; otherwise an outer scope's set
// would be put back after its end.
ScopedSessionWindowFactories::~ScopedSessionWindowFactories()
{
    currentFactories() = std::move(m_previous);
}
