#pragma once
// What the session socket of a live session tells the window controller that runs it: the
// pushed events, decoded into records. Every operation is optional (the defaults do nothing),
// runs on the main thread, and receives only valid records and identifiers.

#include "core/VantryID.h"
#include "realtime/SessionSocketDelegate.h"
#include "records/KeloAnswerUpdate.h"
#include "records/ParticipantJoinEvent.h"
#include "records/TWAttendanceSessionCheckinEventV1.h"

#include <QList>

class FacilitatorSessionSocketDelegate : public SessionSocketDelegate {
public:
    // The session the service made (the last one of a batch).
    virtual void sessionEvent(const VantryID &sessionId) { Q_UNUSED(sessionId); }
    virtual void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) { Q_UNUSED(answers); }
    virtual void sessionJoinedEvent(const QList<ParticipantJoinEventPtr> &participants)
    {
        Q_UNUSED(participants);
    }
    // The user ids of the participants who left.
    virtual void sessionLeaveEvent(const QList<VantryID> &userIds) { Q_UNUSED(userIds); }
    // The user ids of the participants who submitted their quiz.
    virtual void submitQuizEvent(const QList<VantryID> &userIds) { Q_UNUSED(userIds); }
    virtual void attendanceSessionCreateEvent(const VantryID &attendanceId) { Q_UNUSED(attendanceId); }
    virtual void attendanceSessionEndEvent(const VantryID &attendanceId) { Q_UNUSED(attendanceId); }
    virtual void attendanceSessionCheckInEvent(const QList<TWAttendanceSessionCheckinEventV1Ptr> &checkIns)
    {
        Q_UNUSED(checkIns);
    }
};
