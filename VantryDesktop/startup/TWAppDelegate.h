#pragma once
// Runs start-up in its fixed order, takes web-launch addresses and the updater's argument, watches for
// the clicker base station, decides after the update check how the login window signs in, and answers
// the questions on quitting and on a second launch.

#include "frame/ApplicationNotifications.h"
#include "frame/ServerEnvironments.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "startup/StartUpWindows.h"
#include "update/UpdateFailure.h"

#include "core/VantryError.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QKeyEvent;
class TWDependencyResolver;
class UserDefaults;

// The key path of the base-station flag, for observers of the application delegate.
inline constexpr char APP_DELEGATE_IS_CLICKER_GATEWAY_CONNECTED[] = "IsMoviraGatewayConnected";
inline constexpr char kAlreadyRunningMessage[] = "KELO is already running";
inline constexpr char kConnectionErrorMessage[] = "Connection Error";
inline constexpr char kConnectionErrorInformative[]
    = "A problem prevented KELO from launching. Check your internet connection and try again.";
inline constexpr char kLoginAlertIcon[] = ":/widgets/template_desktop_login_alert_icon.svg";
inline constexpr char kUnexpectedErrorMessage[] = "An unexpected error occurred";
// The clicker base station's USB vendor.
inline constexpr unsigned kMoviraUsbVendorId = 0x1881;

class TWAppDelegate : public QObject, public SoftwareUpdateWindowDelegate {
    Q_OBJECT
    Q_PROPERTY(bool IsMoviraGatewayConnected READ isMoviraGatewayConnected WRITE setIsMoviraGatewayConnected
            NOTIFY isMoviraGatewayConnectedChanged)
public:
    // Starts the services of resolver and hands it to the windows it makes; uses the standard user defaults
    // and the launch environment unless told otherwise (tests).
    explicit TWAppDelegate(TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWAppDelegate() override;

    void setUserDefaults(UserDefaults *defaults) { m_defaults = defaults; }
    void setLaunchEnvironment(const ServerEnvironment &environment) { m_launchEnvironment = environment; }
    void setWindowFactories(StartUpWindowFactories factories) { m_factories = std::move(factories); }
    // Without it start-up neither reads the settings file nor starts telemetry or the crash handler.
    void setRunsProcessServices(bool runs) { m_runsProcessServices = runs; }

    // Before launch finishes: clears the address.
    void applicationWillFinishLaunching();
    // A "kelo://" address: taken before launch finishes; afterwards it only brings the
    // "already running" alert.
    void handleKeloProtocolUrl(const std::optional<QString> &address);
    // The start-up sequence, with the process arguments.
    void applicationDidFinishLaunching(const QStringList &arguments);

    bool applicationShouldTerminate();
    // Between the answer to quit and the end: a live session is ended on the service; done runs
    // once that is over.
    void endLiveSessionForTermination(const std::function<void()> &done);
    void applicationWillTerminate();
    // A second launch without an address; true when a window was brought to the front.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    void getKeloCommandlineLaunchArgs(const QStringList &arguments);
    void checkIfSoftwareUpdateIsAvailable();
    // The update check, with the splash while it runs.
    void startUpdateCheck();
    // After a failed update: that it could not be installed, why and what to do.
    void tellFailedUpdate();
    // The update check's completion: the decision between the update window and the login window.
    void updateCheckDidFinish(const KeloUpdateCheckResponseV2Ptr &reply, const VantryError &error);
    void didCheckForUpdate();
    void updateCheckComplete() override;

    bool shouldAutoLogin() const;
    bool userOptedToSkipMostRecentSoftwareUpdate(const QString &version) const;
    bool userShouldBeRemindedToUpdateSoftware() const;
    static qint64 computeVersionCompare(const QString &version);

    // The USB watch's callback: asks the gateway again and tells the login window.
    void usbDeviceChanged();

    void openPreferences();
    void openAboutMenu();
    void help();
    // The preferences key: Ctrl+Shift+P released (other modifiers may be held).
    static bool isPreferencesKey(const QKeyEvent &event);
    // The same, with the modifiers held when P went down: they are often let go before P (and always
    // with XTest's key presses), so that P's release no longer carries them.
    bool isPreferencesKeyRelease(const QKeyEvent &event);

    // Logs the exception to telemetry, writes the session's log and shows it; the caller then quits.
    static void reportUncaughtException(const std::exception *exception);

    bool isMoviraGatewayConnected() const { return m_isMoviraGatewayConnected; }
    void setIsMoviraGatewayConnected(bool connected);
    bool launchedOnce() const { return m_launchedOnce; }
    bool didAutoUpdate() const { return m_didAutoUpdate; }
    // Started again after an update that could not be installed: why.
    const std::optional<UpdateFailure> &updateFailure() const { return m_updateFailure; }
    std::optional<QString> webLaunchUrl() const { return m_webLaunchUrl; }
    LoginWindow *loginWindow() const { return m_loginWindow.get(); }
    QWidget *splashScreenWindow() const { return m_splash.get(); }
    QWidget *softwareUpdateWindow() const { return m_updateWindow.get(); }
    QWidget *preferencesWindow() const { return m_preferences.get(); }
    QWidget *aboutWindow() const { return m_about.get(); }

    void setSplashScreenWindowController(std::unique_ptr<QWidget> splash);
    void setSoftwareUpdateWindowController(std::unique_ptr<QWidget> window);
    void setLoginWindow(std::unique_ptr<LoginWindow> loginWindow);

    // The support web site help opens.
    static QUrl supportUrl();

signals:
    void isMoviraGatewayConnectedChanged(bool connected);
    // Start-up cannot go on (the update check failed): the application quits with this code.
    void terminateRequested(int exitCode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void replaceWindow(std::unique_ptr<QWidget> &held, std::unique_ptr<QWidget> next);
    void setupPreferencesKeyHandler();
    void registerForUSBDetection();
    // Asks the gateway whether a base station is attached, then follows the USB bus.
    void startBaseStationWatch();
    void windowWillClose(QObject *window);
    UserDefaults &defaults() const;
    // Tells the updater that started this program (KELO_UPDATE_STARTED_FILE) that its first window is up, so
    // that it lets the old version go; once.
    static void reportStartedToUpdater();

    TWDependencyResolver &m_resolver;
    bool m_providesAlertAddress = false;
    UserDefaults *m_defaults = nullptr;
    std::optional<ServerEnvironment> m_launchEnvironment;
    StartUpWindowFactories m_factories;
    bool m_runsProcessServices = true;

    bool m_isMoviraGatewayConnected = false;
    bool m_launchedOnce = false;
    // P went down with Ctrl and Shift held, and has not been let go yet.
    bool m_preferencesKeyPressed = false;
    bool m_watchesBaseStation = false;
    bool m_didAutoUpdate = false;
    std::optional<UpdateFailure> m_updateFailure;
    std::optional<QString> m_webLaunchUrl;
    std::unique_ptr<LoginWindow> m_loginWindow;
    std::unique_ptr<QWidget> m_splash;
    std::unique_ptr<QWidget> m_updateWindow;
    std::unique_ptr<QWidget> m_preferences;
    std::unique_ptr<QWidget> m_about;
};
