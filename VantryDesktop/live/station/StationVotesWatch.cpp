#include "live/station/StationVotesWatch.h"

#include "gateway/GatewayPort.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int kCheckIntervalMs = 1000;

} // namespace

StationVotesWatch::StationVotesWatch(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(kCheckIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, &StationVotesWatch::check);
}

void StationVotesWatch::start()
{
    m_timer.start();
}

void StationVotesWatch::stop()
{
    m_timer.stop();
}

void StationVotesWatch::check()
{
    // Whatever the station's plug state: a station pulled out leaves its votes with the gateway.
    const bool waiting = GatewayPort::current().votesDelayed();
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged(waiting);
}

void StationVotesWatch::showOn(QLabel *icon, bool waiting)
{
    if (icon == nullptr)
        return;
    const QString text = waiting ? QString::fromLatin1(kStationVotesWaitingText) : QString();
    icon->setToolTip(text);
    icon->setAccessibleName(text);
    if (waiting) {
        const int side = std::min(icon->width(), icon->height());
        icon->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(side, side));
    }
}
