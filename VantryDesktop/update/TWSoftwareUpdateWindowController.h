#pragma once
// The software-update window, opened by start-up when the service offers a newer version: the release notes,
// and Download Now, Remind Me Later and Skip This Version (optional update) or Download Now and Quit
// (required). Download Now fetches the update with a progress bar into a private folder, unpacks and checks
// it there (UpdateInstaller), starts the updater script and quits; a failure shows the update error alert
// with a link to the manual download page, and the installed application stays as it was: its button ends the
// application for a required update, and goes on with the installed version (Continue) for an optional one;
// Escape and its close box do as its button does. So do Escape and the close box of the window itself: they
// give the answer that changes nothing, Remind Me Later for an optional update, Quit for a required one.
// A download from an address that is not https (or this machine's own), or without the digest the update
// check announced, is refused (UpdateVerification) with "The update could not be verified." in that alert.
// Release notes come only from such an address too, and their links open only when they lead to https; an
// update without notes (a pretended one) shows a line saying so.

#include "update/SoftwareUpdateWindowDelegate.h"
#include "update/TWInputBlockingWindow.h"
#include "update/UpdateFailure.h"
#include "update/UpdateInstaller.h"

#include "alerts/AlertPresenter.h"
#include "records/KeloUpdateCheckResponseV2.h"

#include <QByteArray>

#include <functional>
#include <memory>

class QKeyEvent;
class TWAlertWindowController;
class TWColoredProgressIndicatorBar;
class TWDependencyResolver;
class TWProgressIndicatorView;
class TWSoftwareUpdateView;
class TWSoftwareUpdateViewModel;
class UserDefaults;

inline constexpr char kSoftwareUpdateWindowTitle[] = "Software Update";
inline constexpr char kReleaseNotesErrorMessage[] = "Connection Error";
inline constexpr char kReleaseNotesErrorInformative[]
    = "Unable to connect with the server. A network timeout occurred. Check your internet connection and try "
      "relaunching the application.";
// When the update could not replace the installed application (found before it is downloaded).
inline constexpr char kInstalledByPackageManagerMessage[]
    = "KELO was installed by your system's package manager; update it there.";
inline constexpr char kInstallFolderNotWritableMessage[] = "KELO cannot install the update in its folder.";
inline constexpr char kInstallFolderNotWritableInformative[]
    = "You cannot change %1. Ask whoever installed KELO to install the update.";
inline constexpr char kInstallFolderGoneInformative[]
    = "%1 is not there any more: KELO's folder was moved or removed while KELO ran. Start KELO again from "
      "where it is now, or install it again from the download page.";
// An update replaces the whole folder: it is refused where the folder is not KELO's alone (the texts are
// UpdateFailure's, which the updater's failures share).
// The failure alert's button for an optional update: the instructor goes on with the installed version.
inline constexpr char kUpdateFailureContinueButton[] = "Continue";
// In place of release notes that the offer does not name, or names at an address that cannot be trusted.
inline constexpr char kNoReleaseNotesText[] = "There are no release notes for this version.";
inline constexpr char kTesterMessage[] = "Tester Message";
inline constexpr char kTesterDownloadButton[] = "Download";
inline constexpr char kTesterBypassButton[] = "Bypass Updater";
inline constexpr char kTesterDownloadInformative[]
    = "The app normally downloads an update here, but since the test option was enabled, you can skip this "
      "process if needed. Selecting the 'Download' option will continue with the typical non-test behavior";
inline constexpr char kTesterQuitInformative[]
    = "The app normally shuts down here, but will continue since the testing option for required update was "
      "enabled. This gives the tester an opportunity to turn the setting off without being locked out of the "
      "app.";

// What the window needs of the application: the services, the settings, where to install, and how to end.
struct SoftwareUpdateWindowContext {
    TWDependencyResolver *resolver = nullptr;
    UserDefaults *defaults = nullptr;
    UpdateInstallation installation;
    // Ends the application (the update window cannot quit it itself).
    std::function<void()> quit;
};

class TWSoftwareUpdateWindowController : public TWInputBlockingWindow {
    Q_OBJECT
public:
    static constexpr int kWindowWidth = 526;
    static constexpr int kWindowHeight = 340;

    // Builds the window and starts loading the release notes; the caller shows it.
    TWSoftwareUpdateWindowController(const KeloUpdateCheckResponseV2Ptr &reply, bool isTest,
        SoftwareUpdateWindowDelegate *delegate, SoftwareUpdateWindowContext context,
        QWidget *parent = nullptr);
    ~TWSoftwareUpdateWindowController() override;

    TWSoftwareUpdateViewModel *model() const { return m_model; }
    TWSoftwareUpdateView *softwareUpdateView() const { return m_softwareUpdateView; }
    TWProgressIndicatorView *spinnerOverlayView() const { return m_spinnerOverlayView; }
    TWColoredProgressIndicatorBar *downloadProgressBar() const { return m_downloadProgressBar; }
    // The alert of a failed update; made with the window, shown only on a failure.
    TWAlertWindowController *alertWindowController() const { return m_alertWindowController.get(); }
    bool isTest() const { return m_isTest; }

    void softwareUpdateDownloadNowButtonWasPressed();
    // The tester's question before a download: Download or Bypass.
    static Alert testerAlert();
    void softwareUpdateRemindMeLaterButtonWasPressed();
    void softwareUpdateQuitButtonWasPressed();
    void softwareUpdateSkipThisVersionButtonWasPressed();

    void performDownload();
    // Installs the download written in the private folder: prepared on a worker, then the script is started
    // and the application ends, or the failure alert shows.
    void autoUpdate();

    void showActivitySpinner();
    void hideActivitySpinner();
    void controlsShouldBeEnabled(bool enabled);
    void showNetworkError();
    void showTestAlert();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void observeView();
    void releaseNotesLoaded(const QString &page, bool isRichText);
    // Opens a link of the release notes, only when it leads to https.
    void releaseNotesLinkClicked(const QUrl &address);
    void downloadProgressed(qint64 received, qint64 total);
    void startUpdater(const PreparedUpdate &update);
    // Tells the user why the update cannot be installed here; a required update then ends the application.
    void refuseInstallation(const InstallRefusal &refusal);
    // The update error alert; with a title, that title in place of the layout's own; reason says why.
    void showUpdateFailure(const QString &title, const QString &reason);
    void updateCheckComplete();
    // Closes the window on the application's own behalf (no quit), then ends the application.
    void closeAndQuit();
    // Escape or the close box: Remind Me Later for an optional update, Quit for a required one.
    void dismiss();
    // The failure alert was dismissed: its button, Escape, its close box; the window goes on as the button
    // says, whichever way it went.
    void updateFailureDismissed();

    bool m_isTest = false;
    SoftwareUpdateWindowDelegate *m_delegate = nullptr;
    SoftwareUpdateWindowContext m_context;
    TWSoftwareUpdateViewModel *m_model = nullptr;
    QWidget *m_containerView = nullptr;
    TWSoftwareUpdateView *m_softwareUpdateView = nullptr;
    TWProgressIndicatorView *m_spinnerOverlayView = nullptr;
    TWColoredProgressIndicatorBar *m_downloadProgressBar = nullptr;
    std::unique_ptr<TWAlertWindowController> m_alertWindowController;
    // The private folder the download under way is written into.
    UpdateDownloadFolder m_downloadFolder;
    bool m_installing = false;
    bool m_closingOnOwnBehalf = false;
    // Escape or the close box was given, and its answer is on its way.
    bool m_dismissing = false;
    // The failure alert showing has been answered: its button's way on is taken once.
    bool m_failureAnswered = true;
    // The failure alert's own sentence before the link, which each reason leads into.
    QString m_layoutMessage;
};
