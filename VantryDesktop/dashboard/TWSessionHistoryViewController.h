#pragma once
// The dashboard's session history panel: the table of the selected course's sessions with their per-row
// delete and end buttons, the export of all closed sessions with its progress, and the banner strip. Clicks
// on a session leave as notifications that the dashboard answers by opening the past session.

#include "dashboard/TWSessionHistoryModel.h"
#include "results/ResultsRefreshNotifications.h"

#include "alerts/AlertPresenter.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class TWDashboardBannerViewController;
class TWIndexButton;

inline constexpr char kCourseSessionNameWasClickedNotification[] = "courseSessionNameWasClicked";
inline constexpr char kCourseSessionHistoryRowWasDoubleClickedNotification[]
    = "courseSessionHistoryRowWasDoubleClicked";
inline constexpr char kSessionHistoryRowKey[] = "row";

inline constexpr char kSessionHistoryTitle[] = "Session History";
inline constexpr char kExportAllButtonTitle[] = "Export All";
inline constexpr char kAllSessionExportFileName[] = "KELO All Session Export";
inline constexpr char kInProgressLabel[] = "In progress";
inline constexpr char kDeleteSessionMessage[] = "Are you sure you want to delete this session?";
inline constexpr char kDeleteSessionDefault[] = "Delete";
inline constexpr char kDeleteSessionAlternate[] = "Cancel";
inline constexpr char kDeleteSessionInformative[]
    = "The session will be permanently removed from your course, "
      "and you and your students will no longer be able to access "
      "this data.";
inline constexpr char kEndSessionMessage[] = "End this session?";
inline constexpr char kEndSessionDefault[] = "Don't End";
inline constexpr char kEndSessionAlternate[] = "End Session";
inline constexpr char kEndSessionInformative[] = "Once you end this session, students can no longer join.";

class TWSessionHistoryViewController : public QWidget {
    Q_OBJECT
public:
    // frame is the panel's Qt frame in parent; it follows the parent's size. Starts hidden.
    TWSessionHistoryViewController(
        const QRect &frame, TWDependencyResolver &resolver, QWidget *parent = nullptr);
    ~TWSessionHistoryViewController() override;

    TWSessionHistoryModel *model() const { return m_model; }
    QLabel *sessionHistoryLabel() const { return m_sessionHistoryLabel; }
    QProgressBar *exportProgressIndicator() const { return m_exportProgressIndicator; }
    QPushButton *exportButtonView() const { return m_exportButton; }
    QTableView *getTable() const { return m_tableView; }
    TWDashboardBannerViewController *bannerViewController() const { return m_bannerViewController; }
    // The strip's height: 40 while a banner shows, 0 otherwise.
    int bannerHeight() const;
    // The cell widgets of a row (null outside the rows).
    TWIndexButton *sessionNameButton(int row) const;
    QLabel *dateLabel(int row) const;
    QLabel *inProgressLabel(int row) const;
    TWIndexButton *deleteSessionButton(int row) const;
    TWIndexButton *endSessionButton(int row) const;

    const TWSessionHistoryTableAdapterList &getSessionAdapters() const { return m_model->sessionAdapters(); }
    PastSessionV3Ptr getSessionForId(const VantryID &identifier) const
    {
        return m_model->sessionForId(identifier);
    }

    void updateSessions(const QList<PastSessionV3Ptr> &sessions);
    void updateTable();
    void updateIsControlsEnabled(bool disabledByDashboard);
    void updateCourseId(const QString &courseId);
    void updateIsAttendanceSessionActiveState(bool active);
    void showArchivedCoursesBanner();
    void hideArchivedCoursesBanner();
    void answerAndResultsWindowWillClose();

    // Actions.
    void exportButton();
    void sessionNameClicked(int row);
    void rowDoubleClicked();
    void deleteButton(int row);
    // The question deleteButton asks.
    static Alert deleteSessionAlert();
    void endSession(int row);

    void cleanup();

private:
    void createObservers();
    void removeObservers();
    void applyFlags();
    void setBannerHeight(int height);
    void updateBanner(const QString &labelText, const QString &buttonText, const QColor &backgroundColor,
        std::function<void()> action);
    QWidget *makeNameCell(int row);
    QWidget *makeDateCell(int row);
    template <typename Widget> Widget *cellChild(int row, int column, const char *name) const;

    QPointer<TWSessionHistoryModel> m_model;
    QWidget *m_bannerView = nullptr;
    TWDashboardBannerViewController *m_bannerViewController = nullptr;
    QLabel *m_sessionHistoryLabel = nullptr;
    QProgressBar *m_exportProgressIndicator = nullptr;
    QPushButton *m_exportButton = nullptr;
    QTableView *m_tableView = nullptr;
};
