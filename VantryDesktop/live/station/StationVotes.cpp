#include "live/station/StationVotes.h"

#include "alerts/AlertPresenter.h"
#include "gateway/GatewayPort.h"

#include <QCoreApplication>

#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcStationVotes, "kelo.station.votes")

namespace StationVotes {

namespace {

    constexpr std::chrono::milliseconds kPollInterval { 50 };

} // namespace

void afterDelivered(QObject *context, std::chrono::milliseconds limit, const std::function<void()> &then)
{
    const int pending = GatewayPort::current().pendingVotes();
    if (pending == 0) {
        then();
        return;
    }
    qCInfo(lcStationVotes, "Waiting for %d votes of the base station to reach the service", pending);
    auto *timer = new QTimer(context);
    timer->setInterval(kPollInterval);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    QObject::connect(timer, &QTimer::timeout, context, [timer, deadline, then] {
        const int left = GatewayPort::current().pendingVotes();
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (left != 0 && !late)
            return;
        if (left != 0)
            qCWarning(
                lcStationVotes, "%d votes of the base station have not reached the service; going on", left);
        timer->stop();
        timer->deleteLater();
        then();
    });
    timer->start();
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
    GatewayPort &gateway = GatewayPort::current();
    if (!gateway.isMoviraGatewayConnected())
        return true;
    const int held = gateway.pendingVotes();
    if (held == 0)
        return true;
    Alert alert;
    alert.messageText = heldVotesMessage(held);
    alert.informativeText = QCoreApplication::translate("StationVotes",
        "They are sent as soon as the connection is back. Votes that have not reached the service when you "
        "leave the session are not counted.");
    alert.buttons = { QCoreApplication::translate("StationVotes", kKeepWaitingButtonTitle),
        QCoreApplication::translate("StationVotes", kLeaveAnywayButtonTitle) };
    const bool leave = runModal(alert) == 1;
    qCInfo(lcStationVotes, "Leaving the session with %d votes of the base station held: %s", held,
        leave ? "left" : "kept waiting");
    return leave;
}

} // namespace StationVotes
