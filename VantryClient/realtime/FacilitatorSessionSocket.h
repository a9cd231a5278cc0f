#pragma once
// The session socket of a live polling or quizzing session: it decodes each batch of pushed
// events into records by the events' resource and hands them to its delegate (a
// FacilitatorSessionSocketDelegate; any other delegate hears only of state changes).

#include "realtime/FacilitatorSessionSocketDelegate.h"
#include "realtime/VantrySocket.h"

#include <QList>
#include <QString>

// The resources of pushed events.
inline constexpr char kPushSession[] = "session";
inline constexpr char kPushSessionJoin[] = "sessionJoin";
inline constexpr char kPushSessionLeave[] = "sessionLeave";
inline constexpr char kPushAnswer[] = "answer";
inline constexpr char kPushSubmitQuiz[] = "submitQuiz";
inline constexpr char kPushAttendanceSessionCreate[] = "attendanceSessionCreate";
inline constexpr char kPushAttendanceSessionEnd[] = "attendanceSessionEnd";
inline constexpr char kPushAttendanceSessionCheckIn[] = "attendanceSessionCheckIn";

class FacilitatorSessionSocket : public VantrySocket {
    Q_OBJECT

public:
    using VantrySocket::VantrySocket;

    // The delegate when it takes pushed events, else nothing.
    FacilitatorSessionSocketDelegate *facilitatorDelegate() const;

protected:
    // Chooses the handler by the resource name; an unknown name, an absent name or an empty batch
    // calls nothing. Every delegate call runs here, on the main thread.
    void notifiyDelegateForResource(
        const QString &resource, const QList<VantryResponsePtr> &responses) override;
    // Every handler reads its events' bodies as trees.
    bool readsPushedBodies() const override { return true; }

    // "session", "attendanceSessionCreate", "attendanceSessionEnd": only the batch's last event
    // counts. The others report one list of everything valid in the batch, in order; an event
    // whose body is missing, not JSON or not of the expected shape adds nothing.
    void handleSession(const QList<VantryResponsePtr> &responses);
    void handleSessionJoin(const QList<VantryResponsePtr> &responses);
    void handleSessionLeave(const QList<VantryResponsePtr> &responses);
    void handleAnswer(const QList<VantryResponsePtr> &responses);
    void handleSubmitQuiz(const QList<VantryResponsePtr> &responses);
    void handleAttendanceSessionCreate(const QList<VantryResponsePtr> &responses);
    void handleAttendanceSessionEnd(const QList<VantryResponsePtr> &responses);
    void handleAttendanceSessionCheckIn(const QList<VantryResponsePtr> &responses);

private:
    void reportLastIdentifier(const QList<VantryResponsePtr> &responses, const char *key,
        void (FacilitatorSessionSocketDelegate::*operation)(const VantryID &));
    // Calls the operation with the list unless it is empty.
    template <typename T>
    void reportList(
        const QList<T> &list, void (FacilitatorSessionSocketDelegate::*operation)(const QList<T> &));
};
