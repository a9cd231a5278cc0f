/*
 * Keeps a session toolbar's state and reports changes to it. The setters here emit their change
 * signal only when the value differs; the overlay flag also posts a notification on each call. A
 * repeating timer, started on construction, drives the network icon through the same kind of
 * setter. Once a poll model is observed, each polling start it posts replaces the stored question
 * id, until the references are cleared.
 */
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "records/KeloQuestionV5.h"
#include "session/TWPollingSessionModel.h"

#include "notifications/NotificationCenter.h"

QString MASTER_TOOLBAR_IS_INSTANT_SESSION;
QString MASTER_TOOLBAR_TOOLBAR_IS_COLLAPSED;
QString MASTER_TOOLBAR_NETWORK_ICON_FRAME_COUNTER;

namespace {

// Must equal the number of entries in kNetworkActivityAnimationImageNames, since the counter picks
// one of them.
constexpr int kNetworkIconFrameCount = 4;
constexpr int kNetworkIconIntervalMs = 250;

// "self.toolbarIsCollapsed" gives "toolbarIsCollapsed", which must match the Q_PROPERTY name.
QString lastKeyPathComponent(const char *keyPath)
{
    return QString::fromLatin1(keyPath).split(QLatin1Char('.')).last();
}

} // namespace

TWMasterToolbarViewModel::TWMasterToolbarViewModel(QObject *parent)
    : QObject(parent)
{
    // These globals stay empty until the first model is built, so read them only after that. Later
    // models write the same values again.
    MASTER_TOOLBAR_IS_INSTANT_SESSION = lastKeyPathComponent("self.isInstantSession");
    MASTER_TOOLBAR_TOOLBAR_IS_COLLAPSED = lastKeyPathComponent("self.toolbarIsCollapsed");
    MASTER_TOOLBAR_NETWORK_ICON_FRAME_COUNTER = lastKeyPathComponent("self.networkIconFrameCounter");
    m_networkIconTimer = new QTimer(this);
    m_networkIconTimer->setInterval(kNetworkIconIntervalMs);
    connect(m_networkIconTimer, &QTimer::timeout, this, &TWMasterToolbarViewModel::animateNetworkIcon);
    m_networkIconTimer->start();
}

TWMasterToolbarViewModel::~TWMasterToolbarViewModel()
{
    clearReferences();
}

void TWMasterToolbarViewModel::observePollModel(QObject *pollModel)
{
    // The lambda captures this, so the registration must end before the object does; the
    // destructor sees to that.
    NotificationCenter::defaultCenter().observeOnlyFrom(this,
        QString::fromLatin1(kOnPollingStartedNotification), { pollModel },
        [this](const Notification &n) { pollingStarted(n); });
}

void TWMasterToolbarViewModel::clearReferences()
{
    removeObservers();
}

void TWMasterToolbarViewModel::removeObservers()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWMasterToolbarViewModel::stopNetworkIconTimer()
{
    delete m_networkIconTimer;
    // Nulling the pointer makes a second call harmless and lets networkIconTimer() report the
    // stop.
    m_networkIconTimer = nullptr;
}

void TWMasterToolbarViewModel::setIsInstantSession(bool instant)
{
    if (m_isInstantSession == instant)
        return;
    m_isInstantSession = instant;
    emit isInstantSessionChanged();
}

void TWMasterToolbarViewModel::setToolbarIsCollapsed(bool collapsed)
{
    if (m_toolbarIsCollapsed == collapsed)
        return;
    // Stored before the signal, so that slots reading the property see the new value.
    m_toolbarIsCollapsed = collapsed;
    emit toolbarIsCollapsedChanged();
}

void TWMasterToolbarViewModel::setNetworkIconFrameCounter(int counter)
{
    if (m_networkIconFrameCounter == counter)
        return;
    m_networkIconFrameCounter = counter;
    emit networkIconFrameCounterChanged();
}

void TWMasterToolbarViewModel::setStationVotesWaiting(bool waiting)
{
    if (m_stationVotesWaiting == waiting)
        return;
    m_stationVotesWaiting = waiting;
    emit stationVotesWaitingChanged();
}

void TWMasterToolbarViewModel::setIsBlockingOverlayHidden(bool hidden)
{
    // Compared before the store, which would otherwise hide the change.
    const bool changed = m_isBlockingOverlayHidden != hidden;
    m_isBlockingOverlayHidden = hidden;
    if (changed)
        emit isBlockingOverlayHiddenChanged();
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kBlockingOverlayHiddenDidChangeNotification),
        this, { { QString::fromLatin1(kIsBlockingOverlayHiddenKey), hidden } });
}

void TWMasterToolbarViewModel::animateNetworkIcon()
{
    const int next = m_networkIconFrameCounter + 1;
    // Counts 0, 1, 2, 3, then 0 again, one round a second at 250 ms a step.
    setNetworkIconFrameCounter(next >= kNetworkIconFrameCount ? 0 : next);
}

void TWMasterToolbarViewModel::pollingStarted(const Notification &notification)
{
    const KeloQuestionV5Ptr question
        = notification.userInfo.value(QString::fromLatin1(kQuestionKey)).value<KeloQuestionV5Ptr>();
    // A start without a question clears the id instead of keeping the previous one.
    m_questionId = question ? question->identifier() : std::nullopt;
}
