#include "live/station/StationVotes.h"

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

    // How many of the gateway's not-stored votes (with those held when the last end was told) the
    // instructor has been told of: later refusals of votes held then were told already.
    long g_told = 0;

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
    GatewayPort &gateway = GatewayPort::current();
    return gateway.isMoviraGatewayConnected() ? gateway.pendingVotes() : 0;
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

void afterDeliveredOrAsked(
    QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then)
{
    const int pending = heldVotes();
    if (pending == 0) {
        then();
        return;
    }
    qCInfo(lcStationVotes, "Waiting for %d votes of the base station to reach the service", pending);
    askWhileHeld(context, limit, then);
}

int tellNotCounted()
{
    GatewayPort &gateway = GatewayPort::current();
    if (!gateway.isMoviraGatewayConnected())
        return 0;
    // In this order: the gateway takes a vote off the held ones before it counts it as not stored.
    const long notStored = long { gateway.votesNotCounted() };
    const long held = gateway.pendingVotes();
    // A vote told of as held that the service took after all brings the ledger back down.
    const long untold = std::max(0L, notStored + held - g_told);
    g_told = notStored + held;
    if (untold == 0)
        return 0;
    qCWarning(lcStationVotes, "%ld votes of the base station were not counted by the service", untold);
    AlertPresenter::current().runModal(votesNotCountedAlert(untold));
    return static_cast<int>(untold);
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

Alert votesNotCountedAlert(long votes)
{
    Alert alert;
    alert.messageText = QString::fromLatin1(kVotesNotCountedMessage).arg(votes);
    alert.informativeText = QString::fromLatin1(kVotesNotCountedInformative);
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
