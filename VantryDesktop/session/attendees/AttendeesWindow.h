#pragma once
// The dashboard's one attendees window, as the dashboard and the live sessions use it: the dashboard makes
// it once and hands it to each session it starts.

#include "live/LiveAttendeesWindow.h"
#include "session/attendees/TWPollingSessionAttendeeAdapter.h"

#include <QList>
#include <QString>

class QObject;
class QWidget;
class TWPollingSessionModel;

// The attendance news of a course, posted by the attendees window's model and by the dashboard's model,
// which may both include this interface; the attendees window takes those of its own course.
inline constexpr char kDidCheckAttendanceSessionStatusNotification[] = "didCheckAttendanceSessionStatus";
inline constexpr char kDidLoadAttendanceInfoNotification[] = "didLoadAttendanceInfo";

class AttendeesWindow : public LiveAttendeesWindow {
public:
    // The sender of its notifications (the attendee count the toolbar shows); null for one that posts none.
    virtual QObject *object() { return nullptr; }

    // Lays out the drawers and counts for the current session kind; called before it shows.
    virtual void setupUIState() = 0;
    // "" when no course is selected.
    virtual void updateCourseId(const QString &courseId) = 0;
    // Attaches a live polling session's model (nil detaches).
    virtual void updatePollingSessionModel(TWPollingSessionModel *model) = 0;
    // Fetches the course's attendance status and, when one runs, its attendees.
    virtual void checkAttendanceStatus() = 0;
    // Drops the attendance session's rows from the table.
    virtual void cleanupAttendanceSessionAttendees() = 0;
    virtual void cleanup() = 0;

    // ---- What a running polling session tells the window (LiveAttendeesWindow has the rest) ----
    virtual void updateAfterPollingSessionAttendeeDidJoin(const TWPollingSessionAttendeeAdapterPtr &attendee)
    {
        Q_UNUSED(attendee)
    }
    virtual void updateAfterPollingSessionAttendeesDidLeave(
        const QList<TWPollingSessionAttendeeAdapterPtr> &attendees)
    {
        Q_UNUSED(attendees)
    }
    // Detaches the polling session at its end: its rows become attendance rows.
    virtual void cleanupPollingSessionState() { }
};
