#include "live/station/StationVotes.h"

#include "live/station/KeptStationVotes.h"

#include "alerts/AlertPresenter.h"
#include "gateway/GatewayPort.h"

#include <QCoreApplication>

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>

Q_LOGGING_CATEGORY(lcStationVotes, "kelo.station.votes")

namespace StationVotes {

namespace {

    constexpr std::chrono::milliseconds kPollInterval { 50 };

    // How many of the gateway's not-stored votes, and of those that may not be stored, the instructor has
    // been told of. Both of the gateway's counts only grow, and each vote joins one of them once.
    long g_toldNotCounted = 0;
    long g_toldMaybeNotCounted = 0;
    constexpr std::chrono::milliseconds kFollowInterval { 200 };

    // Tells what the gateway's counts gained since the last time; the number told.
    int tellWhatIsKnown()
    {
        GatewayPort &gateway = GatewayPort::current();
        const long notStored = gateway.votesNotCounted();
        const long maybe = gateway.votesMaybeNotCounted();
        const long untold = std::max(0L, notStored - g_toldNotCounted);
        const long untoldMaybe = std::max(0L, maybe - g_toldMaybeNotCounted);
        g_toldNotCounted = notStored;
        g_toldMaybeNotCounted = maybe;
        if (untold == 0 && untoldMaybe == 0)
            return 0;
        qCWarning(lcStationVotes,
            "%ld votes of the base station were not counted by the service, %ld may not have been", untold,
            untoldMaybe);
        AlertPresenter::current().runModal(votesNotCountedAlert(untold, untoldMaybe));
        return static_cast<int>(untold + untoldMaybe);
    }

    // Follows the votes held at an end until the service answered them (or the gateway gave up on them),
    // then tells what became of them. One follower at a time; a later end extends its wait.
    struct Follower {
        QPointer<QTimer> timer;
        std::chrono::steady_clock::time_point deadline;
    };
    Follower &follower()
    {
        static Follower f;
        return f;
    }

    void followHeldVotes()
    {
        GatewayPort &gateway = GatewayPort::current();
        if (gateway.pendingVotes() + gateway.votesFinishing() == 0 || QCoreApplication::instance() == nullptr)
            return;
        Follower &f = follower();
        f.deadline = std::chrono::steady_clock::now() + kAnswerWait;
        if (f.timer)
            return;
        qCInfo(lcStationVotes, "Following %d votes of the base station to the service's answer",
            gateway.pendingVotes() + gateway.votesFinishing());
        auto *timer = new QTimer(QCoreApplication::instance());
        f.timer = timer;
        timer->setInterval(kFollowInterval);
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            GatewayPort &port = GatewayPort::current();
            const int left = port.pendingVotes() + port.votesFinishing();
            if (left != 0 && std::chrono::steady_clock::now() < follower().deadline)
                return;
            if (left != 0)
                qCWarning(
                    lcStationVotes, "%d votes of the base station still wait for the service's answer", left);
            timer->stop();
            timer->deleteLater();
            // Another end while the tell is up follows its own votes: this follower is done already.
            follower().timer = nullptr;
            tellWhatIsKnown();
        });
        timer->start();
    }

    // Polls the gateway until nothing is held or limit has passed, then calls done with what is held.
    void whenDeliveredOrLate(
        QObject *context, std::chrono::milliseconds limit, const std::function<void(int held)> &done)
    {
        auto *timer = new QTimer(context);
        timer->setInterval(kPollInterval);
        const auto deadline = std::chrono::steady_clock::now() + limit;
        QObject::connect(timer, &QTimer::timeout, context, [timer, deadline, done] {
            const int left = heldVotes();
            if (left != 0 && std::chrono::steady_clock::now() < deadline)
                return;
            timer->stop();
            timer->deleteLater();
            done(left);
        });
        timer->start();
    }

    void askWhileHeld(QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then)
    {
        whenDeliveredOrLate(context, limit, [context, limit, then](int held) {
            if (held == 0) {
                then();
                return;
            }
            qCWarning(
                lcStationVotes, "%d votes of the base station have not reached the service; asking", held);
            const QPointer<QObject> alive(context);
            const int answer = AlertPresenter::current().runModal(votesHeldAlert(held));
            if (!alive)
                return;
            if (answer == 1 || heldVotes() == 0) {
                if (answer == 1)
                    qCWarning(lcStationVotes, "The instructor ends with %d votes of the base station held",
                        heldVotes());
                then();
                return;
            }
            askWhileHeld(context, limit, then);
        });
    }

} // namespace

int heldVotes()
{
    // The station may be gone (pulled out) while the gateway still holds what it took.
    return GatewayPort::current().pendingVotes();
}

void afterDelivered(QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then)
{
    const int pending = heldVotes();
    if (pending == 0) {
        then();
        return;
    }
    qCInfo(lcStationVotes, "Waiting for %d votes of the base station to reach the service", pending);
    whenDeliveredOrLate(context, limit, [then](int left) {
        if (left != 0)
            qCWarning(
                lcStationVotes, "%d votes of the base station have not reached the service; going on", left);
        then();
    });
}

bool isLeftWithVotesKept(const QString &sessionId)
{
    return !sessionId.isEmpty() && KeptStationVotes::current().isWatching(sessionId);
}

void afterDeliveredOrAsked(QObject *context, const QString &sessionId, std::chrono::milliseconds limit,
    const std::function<void()> &then)
{
    // The gateway holds nothing once it has kept the votes for later: that is no delivery.
    const auto unlessKept = [sessionId, then] {
        if (isLeftWithVotesKept(sessionId)) {
            qCInfo(lcStationVotes,
                "Session %s was left with its votes kept: it ends on the service after them",
                qUtf8Printable(sessionId));
            return;
        }
        then();
    };
    const int pending = heldVotes();
    if (pending == 0) {
        unlessKept();
        return;
    }
    qCInfo(lcStationVotes, "Waiting for %d votes of the base station to reach the service", pending);
    askWhileHeld(context, limit, unlessKept);
}

bool isFollowingHeldVotes()
{
    return !follower().timer.isNull();
}

int tellNotCounted()
{
    // Votes still held may yet be stored (a post without its answer yet), or be refused: they are told
    // once the service answered them, never guessed now.
    const int told = tellWhatIsKnown();
    followHeldVotes();
    return told;
}

Alert votesHeldAlert(int votes)
{
    Alert alert;
    alert.messageText = QString::fromLatin1(kVotesHeldMessage).arg(votes);
    alert.informativeText = QString::fromLatin1(kVotesHeldInformative);
    alert.buttons = { QString::fromLatin1(kWaitLongerButton), QString::fromLatin1(kEndNowButton) };
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

Alert votesNotCountedAlert(long votes, long maybeNotCounted)
{
    Alert alert;
    if (votes > 0) {
        alert.messageText = QString::fromLatin1(kVotesNotCountedMessage).arg(votes);
        alert.informativeText = QString::fromLatin1(kVotesNotCountedInformative);
        if (maybeNotCounted > 0)
            alert.informativeText += QLatin1Char(' ')
                + QString::fromLatin1(kVotesMaybeNotCountedMessage).arg(maybeNotCounted) + QLatin1Char(' ')
                + QString::fromLatin1(kVotesMaybeNotCountedInformative);
    } else {
        alert.messageText = QString::fromLatin1(kVotesMaybeNotCountedMessage).arg(maybeNotCounted);
        alert.informativeText = QString::fromLatin1(kVotesMaybeNotCountedInformative);
    }
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

QString heldVotesMessage(int votes)
{
    return votes == 1
        ? QCoreApplication::translate("StationVotes", "1 clicker vote is still waiting for the service.")
        : QCoreApplication::translate("StationVotes", "%1 clicker votes are still waiting for the service.")
              .arg(votes);
}

bool leaveWithHeldVotes(const std::function<int(const Alert &)> &runModal)
{
    const int held = heldVotes();
    if (held == 0)
        return true;
    const bool leave = runModal(leaveWithHeldVotesAlert(held)) == 1;
    qCInfo(lcStationVotes, "Leaving the session with %d votes of the base station held: %s", held,
        leave ? "left" : "kept waiting");
    return leave;
}

Alert leaveWithHeldVotesAlert(int held)
{
    Alert alert;
    alert.messageText = heldVotesMessage(held);
    alert.informativeText = QCoreApplication::translate("StationVotes",
        "They are sent as soon as the connection is back. If you leave, they are kept and sent when "
        "the service answers again (at the next start if the application quits first), and the session "
        "ends there after them.");
    alert.buttons = { QCoreApplication::translate("StationVotes", kKeepWaitingButtonTitle),
        QCoreApplication::translate("StationVotes", kLeaveAnywayButtonTitle) };
    return alert;
}

} // namespace StationVotes
