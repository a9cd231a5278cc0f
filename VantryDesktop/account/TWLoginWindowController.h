#pragma once
// The login window: the sign-in form and its flows at work (spinner, blocking overlay, inline error),
// the account windows it opens, and the dashboard it creates after sign-in and takes back at sign-out.
// It lives for the whole run and stands between the application delegate and the dashboard.

#include "account/DashboardWindow.h"
#include "account/LoginModelDelegate.h"
#include "account/LoginWindow.h"
#include "account/TWLoginViewModel.h"
#include "widgets/ApplicationMenu.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class TWClickableTextField;
class TWDependencyResolver;
namespace Ui {
class TWLoginWindow;
}

inline constexpr char kAccountNotFoundMessage[] = "Account not found. Please check your email and password.";
inline constexpr char kCouldNotConnectMessage[] = "Could not connect.";
inline constexpr char kAutoLoginFailedMessage[]
    = "An error occurred logging you into KELO. Please try again.";
// The sign-in link's answer was lost after it went out: the service may have used it, and it works once.
inline constexpr char kAutoLoginUnknownMessage[]
    = "The connection broke before the service answered your sign-in link, which works only once. Sign in "
      "with your email and password, or open KELO again from your course page for a new link.";
inline constexpr char kLoginProblemMessage[]
    = "We had a problem logging you in. Please check your internet connection and try again.";
inline constexpr char kForgotPasswordText[] = "Forgot password?";

class TWLoginWindowController : public QMainWindow,
                                public LoginWindow,
                                public LoginModelDelegate,
                                public DashboardWindowDelegate {
    Q_OBJECT
public:
    using MenuActions = ApplicationMenuActions;

    // The token is read in the web-launch mode only.
    TWLoginWindowController(LoginWindowMode mode, const QString &token, const MenuActions &actions,
        DashboardWindowFactory dashboardFactory, TWDependencyResolver &resolver);
    ~TWLoginWindowController() override;

    // "Sign in with the form", ...; never the token itself.
    static QString modeText(LoginWindowMode mode);

    TWLoginViewModel *viewModel() const { return m_viewModel.get(); }
    DashboardWindow *dashboardWindowController() const { return m_dashboard.get(); }
    QWidget *createAccountWindow() const { return m_createAccountWindow; }
    QWidget *forgotPasswordWindow() const { return m_forgotPasswordWindow; }

    // LoginWindow
    void attemptInitializeAutoLogin() override;
    void isMoviraGatewayConnectedUpdated(bool connected) override;
    bool applicationShouldTerminate() override;
    void endLiveSessionForTermination(const std::function<void()> &done) override;
    bool handlesApplicationReopen() override;
    void performClose() override;
    LoginWindowMode mode() const override { return m_mode; }

    // LoginModelDelegate
    void loggedInWithProfile(const KeloProfileV2Ptr &profile) override;
    void loginFailed(const VantryError &error) override;
    void autoLoginFailed(const VantryError &error) override;
    void getProfileFailed() override;

    // DashboardWindowDelegate
    void initializationCompleted() override;
    void initializationFailed() override;
    void onLogout() override;

    void showWindow();
    // The spinner beside the sign-in button, turning while shown.
    void showProgressIndicator(bool shown);
    void showDashboardWithProfile(const KeloProfileV2Ptr &profile);
    void signin();
    void forgotPasswordPressed();
    void createAccountButton();
    bool signInButtonShouldBeEnabled() const;
    void reset();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void bindControls();
    void controlTextDidChange();
    void showInlineError(const QString &message);
    void setDashboardWindowController(std::unique_ptr<DashboardWindow> dashboard);
    // Drops the dashboard later: it may be the one calling.
    void releaseDashboard();
    // Opens the new account's dashboard when the window made one, else shows the empty form again.
    void createAccountWindowWillClose(const KeloProfileV2Ptr &profile);

    LoginWindowMode m_mode;
    MenuActions m_actions;
    DashboardWindowFactory m_dashboardFactory;
    TWDependencyResolver &m_resolver;
    std::unique_ptr<Ui::TWLoginWindow> m_ui;
    std::unique_ptr<TWLoginViewModel> m_viewModel;
    std::unique_ptr<DashboardWindow> m_dashboard;
    QWidget *m_overlay = nullptr;
    TWClickableTextField *m_forgotPasswordHyperlink = nullptr;
    QPointer<QWidget> m_createAccountWindow;
    QPointer<QWidget> m_forgotPasswordWindow;
    bool m_closingForReplacement = false;
};
