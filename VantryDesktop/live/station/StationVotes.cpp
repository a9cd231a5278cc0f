#include "live/station/StationVotes.h"

#include "gateway/GatewayPort.h"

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

} // namespace StationVotes
