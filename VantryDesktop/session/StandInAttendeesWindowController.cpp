/*
 * Keeps the course and attendance state it is told and shows them as one line of text in a small
 * window. setupUIState writes that text from the stored members; a change of the attendance state
 * calls it, while a new course id is only stored and shows at the next call. The visible flag is
 * set from two sides, by updateIsWindowVisible and by the event filter.
 */
#include "session/StandInAttendeesWindowController.h"

#include "widgets/StandInWindow.h"

#include <QEvent>

StandInAttendeesWindowController::StandInAttendeesWindowController()
{
    m_window = new StandInWindow(QStringLiteral("Participants"), QString(), QStringLiteral("Close"));
    m_window->setObjectName(QStringLiteral("StandInAttendeesWindow"));
    m_window->installEventFilter(this);
    setupUIState();
}

StandInAttendeesWindowController::~StandInAttendeesWindowController()
{
    // The QPointer is null if the window was destroyed elsewhere, and deleting null does nothing.
    delete m_window.data();
}

QWidget *StandInAttendeesWindowController::window() const
{
    return m_window;
}

void StandInAttendeesWindowController::setupUIState()
{
    if (m_window == nullptr)
        return;
    // Both values go into one arg call, so a "%2" inside the course id stays plain text.
    m_window->setText(
        QStringLiteral("Stand-in for the attendees window. Course: %1. Attendance session: %2.")
            .arg(m_courseId.isEmpty() ? QStringLiteral("none") : m_courseId,
                m_isAttendanceSessionActive ? QStringLiteral("running") : QStringLiteral("none")));
}

void StandInAttendeesWindowController::updateIsWindowVisible(bool visible)
{
    m_isWindowVisible = visible;
    if (m_window != nullptr)
        m_window->setVisible(visible);
}

void StandInAttendeesWindowController::updateIsAttendanceSessionActiveState(
    bool active, const QString &attendanceSessionId)
{
    m_isAttendanceSessionActive = active;
    m_attendanceSessionId = attendanceSessionId;
    setupUIState();
}

void StandInAttendeesWindowController::cleanup()
{
    // The model is only borrowed, so the pointer is dropped and nothing is deleted.
    m_pollingSessionModel = nullptr;
}

bool StandInAttendeesWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: filters also see the window's last events while it is being destroyed, when it is
    // no longer a StandInWindow to compare as one.
    if (event->type() == QEvent::Close && watched == m_window)
        m_isWindowVisible = false;
    return QObject::eventFilter(watched, event);
}
