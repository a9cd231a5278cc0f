#pragma once
// The course toolbar's state: which of its three exclusive buttons is on, and the gradebook launch, which
// asks the service for a one-time sign-in token and opens the selected course's gradebook with it in the
// browser, or shows the gradebook alert and keeps the dashboard's controls disabled until its "OK".

#include "dashboard/TWDashboardModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class FacilitatorCredentialedRestApi;
class TWAlertWindowController;

// Posted by the model (object: the model).
inline constexpr char kShowDashboardProgressIndicatorNotification[] = "showDashboardProgressIndicator";
inline constexpr char kHideDashboardProgressIndicatorNotification[] = "hideDashboardProgressIndicator";
inline constexpr char kDashboardControlsShouldBeEnabledNotification[] = "dashboardControlsShouldBeEnabled";
inline constexpr char kDashboardControlsEnabledKey[] = "enabled";

// The gradebook address after the instructor web application's own (which ends with "#/").
inline constexpr char kGradebookLaunchFormat[] = "%1launch/%2?=gradebook&courseId=%3";

inline constexpr char kGradebookErrorTitle[] = "Unable to launch Gradebook";
inline constexpr char kGradebookErrorMessage[]
    = "KELO is having trouble launching the gradebook. You can also access your gradebook by signing in to";
inline constexpr char kGradebookErrorHyperlink[] = "KELO Dedezeraz";
inline constexpr char kGradebookErrorAfterHyperlink[] = "online.";
inline constexpr char kGradebookErrorOk[] = "OK";

class TWDashboardToolbarModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        int courseButtonState READ courseButtonState WRITE setCourseButtonState NOTIFY buttonStatesChanged)
    Q_PROPERTY(int sessionHistoryButtonState READ sessionHistoryButtonState WRITE setSessionHistoryButtonState
            NOTIFY buttonStatesChanged)
    Q_PROPERTY(
        int rosterButtonState READ rosterButtonState WRITE setRosterButtonState NOTIFY buttonStatesChanged)

public:
    // "Course" on; dashboardModel gives the selected course (not owned, may be null until handed).
    explicit TWDashboardToolbarModel(TWDashboardModel *dashboardModel, QObject *parent = nullptr);
    ~TWDashboardToolbarModel() override;

    // Button states, 1 on and 0 off: turning one on turns the other two off; turning one off changes
    // nothing else.
    int courseButtonState() const { return m_courseButtonState; }
    void setCourseButtonState(int state);
    int sessionHistoryButtonState() const { return m_sessionHistoryButtonState; }
    void setSessionHistoryButtonState(int state);
    int rosterButtonState() const { return m_rosterButtonState; }
    void setRosterButtonState(int state);

    TWDashboardModel *dashboardModel() const { return m_dashboardModel; }
    void setDashboardModel(TWDashboardModel *dashboardModel) { m_dashboardModel = dashboardModel; }
    // The gradebook alert while it shows.
    TWAlertWindowController *alertWindowController() const { return m_alertWindowController.get(); }

    // Fetches a new token (every launch fetches its own) and opens
    // "<webInstructorLaunch>launch/<token>?=gradebook&courseId=<course id>", both lower-cased, through the
    // URL opener. Without a selected course or a usable token it opens nothing and shows the alert.
    void loadAutologinToken(FacilitatorCredentialedRestApi &api, const QString &webInstructorLaunch);
    // The gradebook alert, with the dashboard's controls disabled until its "OK".
    void showGradebookErrorAlert();
    // The gradebook address of a token and a course id.
    static QString gradebookLaunchAddress(
        const QString &webInstructorLaunch, const QString &token, const QString &courseId);

signals:
    void buttonStatesChanged();

private:
    void setButtonState(int &state, int value);
    void tokenArrived(const std::optional<VantryID> &token, const QString &webInstructorLaunch);
    QString selectedCourseId() const;
    void dismissAlert();
    void postControlsEnabled(bool enabled);

    int m_courseButtonState = 1;
    int m_sessionHistoryButtonState = 0;
    int m_rosterButtonState = 0;
    QPointer<TWDashboardModel> m_dashboardModel;
    std::unique_ptr<TWAlertWindowController> m_alertWindowController;
};
