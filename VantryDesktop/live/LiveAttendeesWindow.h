#pragma once
// The dashboard's attendees window as a live session (polling or quizzing) drives it: shown and hidden
// with the session's button, told of the attendance session's news the session's socket pushes, and
// veiled while another window of the session asks the instructor something. The window belongs to the
// dashboard, which lends it to each session; it lives in session/, which quizzing/ may not include, so
// what both kinds of session call lives here.

#include "live/TWAttendeesQuizzingSession.h"
#include "records/TWAttendanceSessionCheckinEventV1.h"

#include <QList>
#include <QString>

class QWidget;

class LiveAttendeesWindow {
public:
    virtual ~LiveAttendeesWindow() = default;
    virtual QWidget *window() const = 0;

    virtual void updateIsWindowVisible(bool visible) = 0;
    virtual bool getIsWindowVisible() const = 0;
    virtual void updateIsAttendanceSessionActiveState(bool active, const QString &attendanceSessionId) = 0;
    virtual bool getIsAttendanceSessionActive() const = 0;

    // ---- What a running session tells the window; a window that shows none of it may ignore them ----
    // Loads the running attendance session's attendees over the session socket, when the window has one.
    virtual void loadAttendanceInfo() { }
    // Merges check-ins pushed by the service into the attendance rows.
    virtual void updateAfterAttendanceSessionCheckinEventsDidOccur(
        const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns)
    {
        Q_UNUSED(checkIns)
    }
    virtual void updateQuizzingSessionModel(const TWAttendeesQuizzingSessionPtr &model) { Q_UNUSED(model) }
    virtual void updateQuizzingSessionAttendees() { }
    virtual void refreshTable() { }
    // Detaches the quizzing session at its end.
    virtual void cleanupQuizzingSessionState() { }
    // The grey veil while another window of the session asks the instructor something.
    virtual void updateIsBlockingOverlayHidden(bool hidden) { Q_UNUSED(hidden) }
    virtual void updateBlockingOverlayAlpha(double alpha) { Q_UNUSED(alpha) }
    virtual void updateIsWindowMovable(bool movable) { Q_UNUSED(movable) }
};
