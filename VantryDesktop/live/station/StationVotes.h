#pragma once
// The base station's votes and answers on their way to the service, as a live session's end of a
// question, a quiz or the session needs them: everything the station took before the instructor's
// Stop must reach the service before the service closes what it belongs to, or the service refuses
// it as late.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

struct Alert;

namespace StationVotes {

// How long an end waits for the station's votes: long enough for the gateway's next post after a
// short outage; beyond it the end goes ahead (the service is likely unreachable for it too).
inline constexpr std::chrono::milliseconds kDeliveryWait { 10000 };
// Of the program's four seconds to end a live session as it quits, what the station's last votes may take.
inline constexpr std::chrono::milliseconds kTerminationWait { 2000 };

// Runs then once the gateway holds no vote the service has not answered, or once limit has passed,
// whichever comes first: at once when none is pending, else from the main loop (never after context
// is gone). The station must have stopped taking votes (pollStop, quizStop) for the wait to end early.
void afterDelivered(QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then);

// Leaving a session whose station still holds votes for the service (the reconnect panel's Cancel): the
// instructor is told how many and may keep waiting. True to leave: at once when none is held (or there is
// no station), else when the alert, run by runModal, is answered with its second button.
inline constexpr char kKeepWaitingButtonTitle[] = "Keep Waiting";
inline constexpr char kLeaveAnywayButtonTitle[] = "Leave Anyway";
QString heldVotesMessage(int votes);
bool leaveWithHeldVotes(const std::function<int(const Alert &)> &runModal);

} // namespace StationVotes
