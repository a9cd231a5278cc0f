#pragma once
// The state of one live session's floating toolbar: the course being taught, whether the toolbar is
// collapsed, the frame of its network-activity icon, the reconnect state and whether the grey
// overlays are hidden. The session controller writes it; the toolbar view observes it.
//
// Main thread only. The owner calls clearReferences() and stopNetworkIconTimer() before letting it go.

#include "core/JsonValue.h"
#include "core/VantryID.h"
#include "session/TWCourseProvider.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

struct Notification;

inline constexpr char kBlockingOverlayHiddenDidChangeNotification[] = "blockingOverlayHiddenDidChange";
inline constexpr char kIsBlockingOverlayHiddenKey[] = "isBlockingOverlayHidden"; // bool
inline constexpr char kDummySessionName[] = "Dummy Session Name";
// The four frames of the network-activity icon, in order.
inline constexpr const char *kNetworkActivityAnimationImageNames[] = {
    "template_master_toolbar_connectinglevel1",
    "template_master_toolbar_connectinglevel2",
    "template_master_toolbar_connectinglevel3",
    "template_master_toolbar_connectinglevel4",
};

// The observation keys of the toolbar view.
extern QString MASTER_TOOLBAR_IS_INSTANT_SESSION;
extern QString MASTER_TOOLBAR_TOOLBAR_IS_COLLAPSED;
extern QString MASTER_TOOLBAR_NETWORK_ICON_FRAME_COUNTER;

class TWMasterToolbarViewModel : public QObject, public TWCourseProvider {
    Q_OBJECT
    Q_PROPERTY(
        bool isInstantSession READ isInstantSession WRITE setIsInstantSession NOTIFY isInstantSessionChanged)
    Q_PROPERTY(bool toolbarIsCollapsed READ toolbarIsCollapsed WRITE setToolbarIsCollapsed NOTIFY
            toolbarIsCollapsedChanged)
    Q_PROPERTY(int networkIconFrameCounter READ networkIconFrameCounter WRITE setNetworkIconFrameCounter
            NOTIFY networkIconFrameCounterChanged)
    Q_PROPERTY(bool isBlockingOverlayHidden READ isBlockingOverlayHidden WRITE setIsBlockingOverlayHidden
            NOTIFY isBlockingOverlayHiddenChanged)
    Q_PROPERTY(bool stationVotesWaiting READ stationVotesWaiting WRITE setStationVotesWaiting NOTIFY
            stationVotesWaitingChanged)

public:
    // Its icon timer running (four ticks a second).
    explicit TWMasterToolbarViewModel(QObject *parent = nullptr);
    ~TWMasterToolbarViewModel() override;

    // The course-provider operation: the course dictionary of the session.
    JsonDictPtr getCourse() const override { return m_currentCourseMap; }

    // Takes "onPollingStarted" from the session's poll window model alone (none before): the question
    // kept is the one started there. The session model passes each start on without a question, which
    // is not heard here.
    void observePollModel(QObject *pollModel);
    // Ends every observation; safe to call twice.
    void clearReferences();
    void removeObservers();

    bool isQuizzingEnabled() const { return m_isQuizzingEnabled; }
    void setIsQuizzingEnabled(bool enabled) { m_isQuizzingEnabled = enabled; }
    bool isInstantSession() const { return m_isInstantSession; }
    void setIsInstantSession(bool instant);
    JsonDictPtr currentCourseMap() const { return m_currentCourseMap; }
    void setCurrentCourseMap(const JsonDictPtr &course) { m_currentCourseMap = course; }
    std::optional<QStringList> hiddenWindowsOnReconnect() const { return m_hiddenWindowsOnReconnect; }
    void setHiddenWindowsOnReconnect(const std::optional<QStringList> &windows)
    {
        m_hiddenWindowsOnReconnect = windows;
    }
    bool toolbarIsCollapsed() const { return m_toolbarIsCollapsed; }
    void setToolbarIsCollapsed(bool collapsed);
    int networkIconFrameCounter() const { return m_networkIconFrameCounter; }
    void setNetworkIconFrameCounter(int counter);
    // Null once the session controller stopped it.
    QTimer *networkIconTimer() const { return m_networkIconTimer; }
    // Stops the icon's animation for good.
    void stopNetworkIconTimer();
    bool isReconnecting() const { return m_isReconnecting; }
    void setIsReconnecting(bool reconnecting) { m_isReconnecting = reconnecting; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &name) { m_sessionName = name; }
    bool reconnectFailed() const { return m_reconnectFailed; }
    void setReconnectFailed(bool failed) { m_reconnectFailed = failed; }
    bool isBlockingOverlayHidden() const { return m_isBlockingOverlayHidden; }
    // Stores the flag and posts "blockingOverlayHiddenDidChange", even when it did not change.
    void setIsBlockingOverlayHidden(bool hidden);
    bool isCloseRequested() const { return m_isCloseRequested; }
    void setIsCloseRequested(bool requested) { m_isCloseRequested = requested; }
    bool isTargetGradingModeEnabled() const { return m_isTargetGradingModeEnabled; }
    void setIsTargetGradingModeEnabled(bool enabled) { m_isTargetGradingModeEnabled = enabled; }
    // The base station's votes wait for the service (shown on the network icon).
    bool stationVotesWaiting() const { return m_stationVotesWaiting; }
    void setStationVotesWaiting(bool waiting);
    // The question started last.
    std::optional<VantryID> questionId() const { return m_questionId; }
    void setQuestionId(const std::optional<VantryID> &id) { m_questionId = id; }

    // The icon timer's action: the next of the four frames.
    void animateNetworkIcon();

signals:
    void isInstantSessionChanged();
    void toolbarIsCollapsedChanged();
    void networkIconFrameCounterChanged();
    void isBlockingOverlayHiddenChanged();
    void stationVotesWaitingChanged();

private:
    void pollingStarted(const Notification &notification);

    bool m_isQuizzingEnabled = false;
    bool m_isInstantSession = false;
    JsonDictPtr m_currentCourseMap = JsonDict::create();
    std::optional<QStringList> m_hiddenWindowsOnReconnect;
    bool m_toolbarIsCollapsed = false;
    int m_networkIconFrameCounter = 0;
    QTimer *m_networkIconTimer = nullptr;
    bool m_isReconnecting = false;
    QString m_sessionName;
    bool m_reconnectFailed = false;
    bool m_isBlockingOverlayHidden = true;
    bool m_isCloseRequested = false;
    bool m_isTargetGradingModeEnabled = false;
    bool m_stationVotesWaiting = false;
    std::optional<VantryID> m_questionId;
};
