#pragma once
// The login window until the sign-in windows exist: it says which way it was asked to sign in, and offers
// the application's menu (about, preferences, help, quit).

#include "frame/StartUpWindows.h"

#include <QMainWindow>

#include <functional>

class QLabel;

class StandInLoginWindow : public QMainWindow, public LoginWindow {
    Q_OBJECT
public:
    struct MenuActions {
        std::function<void()> about;
        std::function<void()> preferences;
        std::function<void()> help;
        std::function<void()> quit;
    };

    StandInLoginWindow(LoginWindowMode mode, const MenuActions &actions, QWidget *parent = nullptr);

    // "Sign in with the form", ...; never the token itself.
    static QString modeText(LoginWindowMode mode);
    QString text() const;

    void attemptInitializeAutoLogin() override;
    void isMoviraGatewayConnectedUpdated(bool connected) override;
    bool applicationShouldTerminate() override { return true; }
    bool handlesApplicationReopen() override;
    void performClose() override
    {
        m_closingForReplacement = true;
        close();
    }
    LoginWindowMode mode() const override { return m_mode; }
    bool baseStationShown() const { return m_baseStationShown; }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    LoginWindowMode m_mode;
    std::function<void()> m_quit;
    QLabel *m_label = nullptr;
    QLabel *m_baseStation = nullptr;
    bool m_baseStationShown = false;
    bool m_closingForReplacement = false;
};
