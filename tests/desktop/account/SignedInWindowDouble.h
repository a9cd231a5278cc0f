#pragma once
// The sign-in tests' window after sign-in: it says who is signed in and offers Sign Out, which drops
// the credentials and takes the instructor back to an empty login form, as the dashboard does.

#include "account/DashboardWindow.h"

#include <QMainWindow>

class QLabel;

class SignedInWindowDouble : public QMainWindow, public DashboardWindow {
    Q_OBJECT
public:
    SignedInWindowDouble(DashboardStart start, const std::optional<VantryID> &courseId,
        DashboardWindowDelegate *delegate, TWDependencyResolver &resolver);

    static DashboardWindowFactory factory();

    QWidget *window() override { return this; }
    // Shows the profile and reports the start as complete (there is nothing to load).
    void initializeWithProfile(const KeloProfileV2Ptr &profile) override;
    bool applicationShouldTerminate() override { return true; }
    bool handlesApplicationReopen() override;
    void isMoviraGatewayConnectedUpdated(bool connected) override;

    QString text() const;
    // The account menu's Sign Out.
    void signOut();

private:
    DashboardWindowDelegate *m_delegate;
    TWDependencyResolver &m_resolver;
    QString m_startText;
    QLabel *m_label = nullptr;
    QLabel *m_baseStation = nullptr;
};
