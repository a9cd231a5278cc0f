/*
 * Shows a small window naming the course and the instructor remote, and reports its session as
 * started without connecting to anything. factory() returns a maker of such windows, so that
 * callers work with them through the MasterToolbarWindow interface. The window is made in the
 * constructor; initialize() then announces the start.
 */
#include "session/StandInMasterToolbarWindowController.h"

#include "session/SessionLog.h"
#include "widgets/StandInWindow.h"

#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"

StandInMasterToolbarWindowController::StandInMasterToolbarWindowController(
    const JsonDictPtr &course, const QString &instructorRemote)
{
    // A null course gives an empty name between the quotation marks.
    const QString name = course != nullptr ? course->value(QStringLiteral("name")).toString() : QString();
    // One arg call fills both places, so a course name containing "%2" is shown as it is.
    m_window = new StandInWindow(QStringLiteral("Polling Session"),
        QStringLiteral("Stand-in for the live polling toolbar of \"%1\" (instructor remote %2). The session "
                       "runs until you end it; the dashboard comes back then.")
            .arg(name, instructorRemote.isEmpty() ? QStringLiteral("none") : instructorRemote),
        QStringLiteral("End Session"));
    m_window->setObjectName(QStringLiteral("StandInMasterToolbarWindow"));
}

StandInMasterToolbarWindowController::~StandInMasterToolbarWindowController()
{
    delete m_window.data();
}

MasterToolbarWindowFactory StandInMasterToolbarWindowController::factory()
{
    // The resolver is taken only to fit the factory's type.
    return [](const JsonDictPtr &course, const QString &instructorRemote,
               TWDependencyResolver &) -> std::unique_ptr<MasterToolbarWindow> {
        return std::make_unique<StandInMasterToolbarWindowController>(course, instructorRemote);
    };
}

QWidget *StandInMasterToolbarWindowController::window() const
{
    return m_window;
}

void StandInMasterToolbarWindowController::updateAttendeesWindowController(AttendeesWindow *attendeesWindow)
{
    m_attendeesWindow = attendeesWindow;
}

void StandInMasterToolbarWindowController::initialize()
{
    qCInfo(lcKeloSession, "The stand-in polling toolbar counts its session as started");
    // Queued rather than posted at once, so that observers of the start do not run inside the
    // caller's initialize() call.
    MainQueue::async(this, [this] {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kMasterToolbarSessionStartedNotification), this);
    });
}
