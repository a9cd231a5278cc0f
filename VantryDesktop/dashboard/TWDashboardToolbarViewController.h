#pragma once
// The course toolbar strip across the top of the dashboard's right side: the exclusive "Course",
// "Session History" and "Roster" buttons, which only report their presses (the dashboard switches its
// panel), and the gradebook link, which asks the dashboard for credentials and then launches the
// gradebook through its model with the signed-in service.

#include "courses/roster/CourseRosterNotifications.h"
#include "dashboard/TWDashboardToolbarModel.h"

#include "widgets/TWClickableTextField.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class TWDependencyResolver;

// Posted by the toolbar (object: the pressed button, or the controller for the credentials).
inline constexpr char kCourseToolbarCourseButtonPressedNotification[] = "courseToolbarCourseButtonPressed";
inline constexpr char kCourseToolbarSessionHistoryButtonPressedNotification[]
    = "courseToolbarSessionHistoryButtonPressed";
inline constexpr char kAskDashboardForCredentialsNotification[] = "askDashboardForCredentials";

inline constexpr char kLaunchGradebookLabel[] = "Launch Gradebook";

class TWDashboardToolbarViewController : public QObject {
    Q_OBJECT
public:
    // dashboardModel: the dashboard's model, whose selection names the gradebook's course; resolver: where
    // the signed-in service and the web application's address come from (not owned).
    TWDashboardToolbarViewController(
        TWDashboardModel *dashboardModel, TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWDashboardToolbarViewController() override;

    TWDashboardToolbarModel *model() const { return m_model; }
    // Full width, 30 high; owned by the controller until a parent view takes it.
    QWidget *rootView() const { return m_rootView; }
    QPushButton *courseButton() const { return m_courseButton; }
    QPushButton *sessionHistoryButton() const { return m_sessionHistoryButton; }
    QPushButton *rosterButton() const { return m_rosterButton; }
    TWClickableTextField *launchGradebookLabel() const { return m_launchGradebookLabel; }

    void updateDashboardController(TWDashboardModel *dashboardModel);
    // The buttons' actions: turn their own state on and post their notification, also when already on.
    void courseButtonPressed();
    void sessionHistoryButtonPressed();
    void rosterButtonPressed();
    // The link's action: asks the dashboard for credentials ("askDashboardForCredentials").
    void launchGradebook();
    void updateCourseButtonState(int state);
    // Launches the gradebook with the signed-in service; signed out it shows the gradebook alert.
    void loadAutologinToken();

private:
    void buildView();
    void showButtonStates();
    void pressed(
        QPushButton *button, void (TWDashboardToolbarModel::*setState)(int), const char *notification);

    TWDashboardToolbarModel *m_model;
    TWDependencyResolver &m_resolver;
    QPointer<QWidget> m_rootView;
    QPushButton *m_courseButton = nullptr;
    QPushButton *m_sessionHistoryButton = nullptr;
    QPushButton *m_rosterButton = nullptr;
    TWClickableTextField *m_launchGradebookLabel = nullptr;
};
