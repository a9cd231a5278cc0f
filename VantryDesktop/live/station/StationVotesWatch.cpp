#include "live/station/StationVotesWatch.h"

#include "alerts/AlertPresenter.h"
#include "gateway/GatewayPort.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QStyle>
#include <QTimer>

Q_LOGGING_CATEGORY(lcStationVotesWatch, "kelo.station.votes")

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
    if (const VoteJournalTrouble trouble = GatewayPort::current().takeVoteJournalTrouble();
        trouble != VoteJournalTrouble::None) {
        const Alert alert = voteJournalTroubleAlert(trouble);
        qCWarning(lcStationVotesWatch, "%s", qUtf8Printable(alert.messageText));
        // From the main loop: the alert's own loop must not run inside this timer's call, nor end with the
        // watch (a session that ends meanwhile); the trouble is taken, so it is told this once.
        QTimer::singleShot(
            0, QCoreApplication::instance(), [alert] { AlertPresenter::current().runModal(alert); });
    }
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

Alert StationVotesWatch::voteJournalTroubleAlert(VoteJournalTrouble trouble)
{
    QString why;
    switch (trouble) {
    case VoteJournalTrouble::DiskFull:
        why = QStringLiteral("the disk is full");
        break;
    case VoteJournalTrouble::ReadOnly:
        why = QStringLiteral("its folder cannot be written");
        break;
    case VoteJournalTrouble::None:
    case VoteJournalTrouble::Other:
        why = QStringLiteral("the disk refuses the writes");
        break;
    }
    Alert alert;
    alert.messageText = QString::fromLatin1(kVoteJournalTroubleMessage).arg(why);
    alert.informativeText = QString::fromLatin1(kVoteJournalTroubleInformative);
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}
