#pragma once
// The base station's votes and answers on their way to the service, as a live session's end of a
// question, a quiz or the session needs them: everything the station took before the instructor's
// Stop must reach the service before the service closes what it belongs to, or the service refuses
// it as late. The one place that says how many are still held and how many the service did not store.

#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

struct Alert;

namespace StationVotes {

// How long an end waits for the station's votes: long enough for the gateway's next post after a
// short outage; beyond it the instructor is asked whether to wait longer.
inline constexpr std::chrono::milliseconds kDeliveryWait { 10000 };
// Of the program's four seconds to end a live session as it quits, what the station's last votes may take.
inline constexpr std::chrono::milliseconds kTerminationWait { 2000 };

// The instructor's choice when the wait runs out with votes held. Held is what the service has not answered:
// queued, or in a post the service may already have taken and not answered yet, so none of them is said not
// to have reached it.
inline constexpr char kVotesHeldMessage[] = "%1 clicker votes have not been confirmed by the service yet.";
inline constexpr char kVoteHeldMessage[] = "1 clicker vote has not been confirmed by the service yet.";
inline constexpr char kVotesHeldInformative[]
    = "Votes that reach the service after the end are not counted. Wait longer for them, or end now.";
inline constexpr char kVoteHeldInformative[]
    = "A vote that reaches the service after the end is not counted. Wait longer for it, or end now.";
inline constexpr char kWaitLongerButton[] = "Wait Longer";
inline constexpr char kEndNowButton[] = "End Now";
// What the instructor is told after an end: votes the service refused, set aside after it failed them
// again and again, or that the gateway gave up on before any post of them could have been stored.
// Each text for one vote and for more.
inline constexpr char kVotesNotCountedMessage[] = "%1 clicker votes were not counted.";
inline constexpr char kVoteNotCountedMessage[] = "1 clicker vote was not counted.";
inline constexpr char kVotesNotCountedInformative[]
    = "The service did not store them. The application's log lists the votes it set aside.";
inline constexpr char kVoteNotCountedInformative[]
    = "The service did not store it. The application's log lists the votes it set aside.";
// Votes whose last post got no answer before the gateway gave up on them: the service may have them.
inline constexpr char kVotesMaybeNotCountedMessage[] = "%1 clicker votes may not have been counted.";
inline constexpr char kVoteMaybeNotCountedMessage[] = "1 clicker vote may not have been counted.";
inline constexpr char kVotesMaybeNotCountedInformative[]
    = "The service did not answer them before the end: it may have stored them or not.";
inline constexpr char kVoteMaybeNotCountedInformative[]
    = "The service did not answer it before the end: it may have stored it or not.";
// Says whose votes a tell counts: "They were cast for question 3."
inline constexpr char kVotesCastForInformative[] = "They were cast for %1.";
inline constexpr char kVoteCastForInformative[] = "It was cast for %1.";

// Votes and answers the station took that the service has not answered yet, as the gateway's vote handler
// holds them, whatever the station's plug state.
int heldVotes();

// Runs then once the gateway holds no vote the service has not answered, or once limit has passed,
// whichever comes first (logging how many are still held): at once when none is pending, else from the
// main loop (never after context is gone). The station must have stopped taking votes (pollStop,
// quizStop) for the wait to end early. For the program's quitting, where no one is asked.
void afterDelivered(QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then);

// As afterDelivered, for an end the instructor asked for in the live session sessionId: when limit passes
// with votes still held, the instructor is asked (kVotesHeldMessage) whether to wait limit longer, again
// and again, or to end now; then runs once every vote is through or the instructor chose to end now. One
// such question is up at a time: a wait that runs out while it is up (a question's Stop, then End Session)
// takes its answer. Its number follows what is held, and it closes by itself once nothing is (every wait
// then goes on). Votes kept for later are not through: when the session was left meanwhile with its votes
// kept (the reconnect panel's Leave Anyway, the program ending while the question is up), then never runs,
// as the kept votes end the session on the service after them; an end sent now would come before them.
// The end of one question (questionId; "" for a quiz's answers) that the instructor ends with End Now gives
// its held votes up: a later end (the session's) neither waits nor asks for them again.
void afterDeliveredOrAsked(QObject *context, const QString &sessionId, std::chrono::milliseconds limit,
    const std::function<void()> &then, const std::optional<QString> &questionId = std::nullopt);
// How many waits that question answers (0 when it is not up).
int waitsOnHeldVotesQuestion();
// Whether the session was left with its votes kept for the service (KeptStationVotes watches it).
bool isLeftWithVotesKept(const QString &sessionId);

// After a question, a quiz or the session ended: tells the instructor, in one alert, how many of its votes
// (the session's, of one question, or of all its questions for none; "" for those taken outside a
// question, a quiz's answers) the service did not store and how many it may not have stored, from the
// gateway's ledger, once their fate is known: while the gateway holds some of them, they are followed
// (from the main loop) and told once it holds none. Each vote is told once, under its own question; about
// names them in the alert ("question 3"). A tell of all the session's questions names each of questions (by
// question id, "" for those taken outside a question) whose votes it tells. Returns the number told now.
using QuestionNames = QList<std::pair<QString, QString>>;
int tellNotCounted(const QString &sessionId, const std::optional<QString> &questionId,
    const QString &about = QString(), const QuestionNames &questions = {});
// Whether votes held at an end are still being followed to the service's answer.
bool isFollowingHeldVotes();

// Leaving a session whose station still holds votes for the service (the reconnect panel's Cancel): the
// instructor is told how many and may keep waiting. True to leave: at once when none is held (or there is
// no station), when the alert, run by runModal, is answered with its second button, or when it closed by
// itself because nothing was held any more; false when it closed because closesWith went (the session
// came back) or Keep Waiting. The alert's number follows what is held.
inline constexpr char kKeepWaitingButtonTitle[] = "Keep Waiting";
inline constexpr char kLeaveAnywayButtonTitle[] = "Leave Anyway";
QString heldVotesMessage(int votes);
// The question's message for that many votes held (kVotesHeldMessage).
QString votesHeldMessage(int votes);
bool leaveWithHeldVotes(QObject *closesWith, const std::function<int(const Alert &)> &runModal);

// The alerts the functions above show, for that many votes.
Alert votesHeldAlert(int votes);
Alert votesNotCountedAlert(long votes, long maybeNotCounted = 0, const QString &about = QString());
Alert leaveWithHeldVotesAlert(int votes);

} // namespace StationVotes
