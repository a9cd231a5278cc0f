/*
 * Leads the user from the offer of an update to one of two ends: updateCheckComplete, where the
 * delegate releases this window, or closeAndQuit, which ends the program. Download Now runs
 * through performDownload, the model's download, autoUpdate on a worker thread and startUpdater
 * back on the main thread. m_downloadFolder names the folder this window must still discard, and
 * it is emptied when another step takes that over. The flags m_installing, m_dismissing,
 * m_closingOnOwnBehalf and m_failureAnswered keep a late close, key or alert from giving a second
 * answer.
 */
#include "update/TWSoftwareUpdateWindowController.h"

#include "frame/PreferencesPlist.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "update/TWSoftwareUpdateView.h"
#include "update/TWSoftwareUpdateViewModel.h"
#include "update/UpdateLog.h"
#include "update/UpdateVerification.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWColoredProgressIndicatorBar.h"
#include "widgets/TWImages.h"
#include "widgets/TWProgressIndicatorView.h"

#include "alerts/AlertPresenter.h"
#include "alerts/UrlOpener.h"
#include "bundle/Localizer.h"
#include "core/VantryDate.h"
#include "defaults/UserDefaults.h"
#include "dispatch/MainQueue.h"
#include "notifications/NotificationCenter.h"
#include "service/FacilitatorUncredentialedRestApi.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QThreadPool>

namespace {

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

// The progress bar sits between the release notes and the buttons, above the busy veil.
const QRect kProgressBarFrame(110, 286, 385, 6);

} // namespace

TWSoftwareUpdateWindowController::TWSoftwareUpdateWindowController(const KeloUpdateCheckResponseV2Ptr &reply,
    bool isTest, SoftwareUpdateWindowDelegate *delegate, SoftwareUpdateWindowContext context, QWidget *parent)
    : TWInputBlockingWindow(parent)
    , m_isTest(isTest)
    , m_delegate(delegate)
    , m_context(std::move(context))
{
    setObjectName(QStringLiteral("TWSoftwareUpdateWindow"));
    setWindowTitle(localized(kSoftwareUpdateWindowTitle));
    setFixedSize(kWindowWidth, kWindowHeight);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    setPalette(background);
    setAutoFillBackground(true);

    // The view, the veil and the progress bar are siblings in this container, so raise() can
    // settle which of them lies on top.
    m_containerView = new QWidget(this);
    m_containerView->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    // The model comes first because the view reads the versions and the variant from it while
    // being built.
    m_model = new TWSoftwareUpdateViewModel(reply, this);
    m_softwareUpdateView
        = new TWSoftwareUpdateView(QSize(kWindowWidth, kWindowHeight), *m_model, m_containerView);
    setWebView(m_softwareUpdateView->releaseNotesWebView());
    setWindowShouldBlockInput(false);

    m_spinnerOverlayView = new TWProgressIndicatorView(m_containerView);
    m_spinnerOverlayView->hide();
    m_downloadProgressBar = new TWColoredProgressIndicatorBar(m_containerView);
    m_downloadProgressBar->setObjectName(QStringLiteral("downloadProgressBar"));
    m_downloadProgressBar->setBackgroundColor(QColor(0xd0, 0xd0, 0xd0));
    m_downloadProgressBar->setBarColor(QColor(0x00, 0x6c, 0xa7));
    m_downloadProgressBar->setGeometry(kProgressBarFrame);
    m_downloadProgressBar->hide();

    // Return presses Download Now (keyPressEvent); the button shows as the default one.
    m_softwareUpdateView->downloadNowButton()->setDefault(true);
    observeView();

    // Emitted from inside loadReleaseNotes, so the veil is already up when the constructor
    // returns.
    connect(m_model, &TWSoftwareUpdateViewModel::releaseNotesLoadStarted, this, [this] {
        qCInfo(lcKeloUpdate, "Web view didStartProvisionalLoadForFrame");
        controlsShouldBeEnabled(false);
        showActivitySpinner();
    });
    connect(m_model, &TWSoftwareUpdateViewModel::releaseNotesLoaded, this,
        &TWSoftwareUpdateWindowController::releaseNotesLoaded);
    connect(m_model, &TWSoftwareUpdateViewModel::releaseNotesLoadFailed, this, [this] {
        qCWarning(lcKeloUpdate, "Error: Web view didFailProvisionalLoadWithError");
        showNetworkError();
    });
    // Links open outside, and only over https: never in the notes' view, never a local file or a command.
    QTextBrowser *notes = m_softwareUpdateView->releaseNotesWebView();
    notes->setOpenLinks(false);
    notes->setOpenExternalLinks(false);
    // With openLinks off the browser still emits anchorClicked but does not navigate, so this
    // handler alone decides what a click does.
    connect(notes, &QTextBrowser::anchorClicked, this,
        &TWSoftwareUpdateWindowController::releaseNotesLinkClicked);
    connect(m_model, &TWSoftwareUpdateViewModel::downloadProgress, this,
        &TWSoftwareUpdateWindowController::downloadProgressed);
    // Runs directly from the model's completion, so m_installing is set before control returns to
    // the event loop.
    connect(m_model, &TWSoftwareUpdateViewModel::downloadFinished, this,
        &TWSoftwareUpdateWindowController::autoUpdate);
    connect(m_model, &TWSoftwareUpdateViewModel::downloadFailed, this, [this](const VantryError &error) {
        // Discarded and then forgotten, so that the destructor does not act on the same folder
        // again.
        UpdateInstaller::discard(m_downloadFolder);
        m_downloadFolder = UpdateDownloadFolder();
        KeloFennicHttpErrorPayload payload(error);
        // __LINE__ changes whenever lines are added above, so a logged number fits only the build
        // that wrote it.
        payload.setLogInfo(QStringLiteral("%1 %2\n").arg(__LINE__).arg(QLatin1String("performDownload")));
        KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
        showUpdateFailure(QString(), localized(kUpdateDownloadFailedReason));
    });

    // One alert serves every failure of the update; showUpdateFailure rewrites its labels each
    // time.
    m_alertWindowController = std::make_unique<TWAlertWindowController>(
        QString::fromLatin1(kAutoUpdateErrorAlertWindow), m_model->updateDownloadPath());
    // Minutes before class the instructor goes on with the version installed (Continue); the link still leads
    // to the download page. A required update is never gone around: its button ends the application.
    const auto answer = [this] {
        // Closing a visible dialog emits finished, which already leads to updateFailureDismissed.
        // The direct call below is then the second one and is absorbed by m_failureAnswered.
        if (QDialog *alert = m_alertWindowController->window())
            alert->close();
        updateFailureDismissed();
    };
    if (m_model->updateIsOptional())
        m_alertWindowController->addDefaultButtonWithTitle(localized(kUpdateFailureContinueButton), answer);
    else
        m_alertWindowController->updateDefaultButtonActionWithHandler(answer);
    // Escape and the close box dismiss the alert without its button: the window goes on all the same.
    if (QDialog *alert = m_alertWindowController->window())
        connect(alert, &QDialog::finished, this, &TWSoftwareUpdateWindowController::updateFailureDismissed);

    // Without services (the screenshot gallery) the notes are the caller's to fill.
    if (m_context.resolver == nullptr)
        return;
    // Notes the offer does not name (a pretended update), or that would come over a connection anyone on the
    // way could change, are not loaded.
    const QUrl notesAddress = m_model->releaseNotesPagePath();
    // An empty refusal means the address may be used. The empty address is tested on its own so
    // that a missing page is not logged as a refused one.
    if (notesAddress.isEmpty() || !UpdateVerification::refusalOfAddress(notesAddress).isEmpty()) {
        if (!notesAddress.isEmpty())
            qCWarning(lcKeloUpdate, "The release notes are not loaded from %s",
                qPrintable(UpdateVerification::refusalOfAddress(notesAddress)));
        m_softwareUpdateView->releaseNotesWebView()->setPlainText(localized(kNoReleaseNotesText));
        return;
    }
    // Kept last: loadReleaseNotes emits its first signal at once, so the connections above must
    // already stand. Without the service the alert is put off to the event loop, since it runs
    // modally and may end in closeAndQuit, neither of which belongs in a constructor.
    if (const auto api = m_context.resolver->getFacilitatorUncredentialedRestApiService())
        m_model->loadReleaseNotes(*api);
    else
        MainQueue::async(this, [this] { showNetworkError(); });
}

TWSoftwareUpdateWindowController::~TWSoftwareUpdateWindowController()
{
    // The registered handlers hold a plain this, so none may remain once the window is gone.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The alert goes with this window: its end is no answer to act on any more.
    m_failureAnswered = true;
    // The alert controller is a member and is destroyed after this body has run. A finished signal
    // sent at that point would call into a window already half taken down.
    if (m_alertWindowController != nullptr && m_alertWindowController->window() != nullptr)
        disconnect(m_alertWindowController->window(), nullptr, this, nullptr);
    // A download cut short by the window's end leaves nothing behind.
    UpdateInstaller::discard(m_downloadFolder);
}

void TWSoftwareUpdateWindowController::observeView()
{
    NotificationCenter &center = NotificationCenter::defaultCenter();
    const auto observe = [&](const char *name, void (TWSoftwareUpdateWindowController::*handler)()) {
        // Naming the view as the sender keeps a press in another update window from being answered
        // here.
        center.addObserver(this, QString::fromLatin1(name), m_softwareUpdateView,
            [this, handler](const Notification &) { (this->*handler)(); });
    };
    observe(kSoftwareUpdateDownloadNowButtonWasPressedNotification,
        &TWSoftwareUpdateWindowController::softwareUpdateDownloadNowButtonWasPressed);
    observe(kSoftwareUpdateRemindMeLaterButtonWasPressedNotification,
        &TWSoftwareUpdateWindowController::softwareUpdateRemindMeLaterButtonWasPressed);
    observe(kSoftwareUpdateQuitButtonWasPressedNotification,
        &TWSoftwareUpdateWindowController::softwareUpdateQuitButtonWasPressed);
    observe(kSoftwareUpdateSkipThisVersionButtonWasPressedNotification,
        &TWSoftwareUpdateWindowController::softwareUpdateSkipThisVersionButtonWasPressed);
}

void TWSoftwareUpdateWindowController::releaseNotesLoaded(const QString &page, bool isRichText)
{
    qCInfo(lcKeloUpdate, "Web view didFinishLoadForFrame");
    QTextBrowser *notes = m_softwareUpdateView->releaseNotesWebView();
    if (isRichText)
        notes->setHtml(page);
    else
        notes->setPlainText(page);
    // Undoes what releaseNotesLoadStarted set up: the veil and the blocked input.
    hideActivitySpinner();
    controlsShouldBeEnabled(true);
}

void TWSoftwareUpdateWindowController::releaseNotesLinkClicked(const QUrl &address)
{
    if (address.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0
        || address.host().isEmpty()) {
        qCWarning(lcKeloUpdate, "A link of the release notes is not opened: it does not lead to https");
        return;
    }
    UrlOpener::current().openUrl(address);
}

Alert TWSoftwareUpdateWindowController::testerAlert()
{
    Alert alert;
    alert.messageText = localized(kTesterMessage);
    alert.informativeText = localized(kTesterDownloadInformative);
    alert.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
    // The position is the answer: 0 downloads and 1 goes on without the update. The caller tests
    // for 0 and cancelButton points at 1, so a change of order concerns all three places.
    alert.buttons = QStringList { localized(kTesterDownloadButton), localized(kTesterBypassButton) };
    // Dismissed, nothing is downloaded.
    alert.cancelButton = 1;
    return alert;
}

void TWSoftwareUpdateWindowController::softwareUpdateDownloadNowButtonWasPressed()
{
    if (!m_isTest) {
        performDownload();
        return;
    }
    // runModal lets other events run, and one of them may delete this window. The QPointer turns
    // null then, and no member may be touched.
    const QPointer<TWSoftwareUpdateWindowController> self(this);
    const int answer = AlertPresenter::current().runModal(testerAlert());
    if (self == nullptr)
        return;
    // Only Download downloads; any other way out of the alert goes on without updating.
    if (answer == 0)
        performDownload();
    else
        updateCheckComplete();
}

void TWSoftwareUpdateWindowController::softwareUpdateRemindMeLaterButtonWasPressed()
{
    // Without defaults nothing is remembered, but the check still completes.
    if (m_context.defaults != nullptr) {
        // Seconds become whole milliseconds: 1700000000 s plus the model's 0.001 s gives
        // 1700000000001 ms. Rounding matters, because a product a hair below the whole number
        // would lose that millisecond if it were cut off.
        const qint64 remindAt = qRound64(
            (VantryDate::now().timeIntervalSince1970() + m_model->amountOfTimeFromCurrentDateToRemindUser())
            * 1000.0);
        m_context.defaults->setDate(
            QDateTime::fromMSecsSinceEpoch(remindAt), QString::fromLatin1(kDateToRemindUserToUpdateSoftware));
        m_context.defaults->synchronize();
    }
    updateCheckComplete();
}

void TWSoftwareUpdateWindowController::softwareUpdateSkipThisVersionButtonWasPressed()
{
    if (m_context.defaults != nullptr) {
        // The offered version itself is stored, not a mere yes, so the choice is tied to that one
        // version.
        m_context.defaults->setString(m_model->latestVersionNumber(), QString::fromLatin1(kSkipVersion));
        m_context.defaults->synchronize();
        // Done after the new value is set, so the plist is written from defaults that already hold
        // it. Remind Me Later does not write it.
        PreferencesPlist::writePreferencesToPlist(*m_context.defaults);
    }
    updateCheckComplete();
}

void TWSoftwareUpdateWindowController::softwareUpdateQuitButtonWasPressed()
{
    // Only a real run ends the program here; a test run shows a notice and then completes the
    // check.
    if (!m_isTest) {
        closeAndQuit();
        return;
    }
    const QPointer<TWSoftwareUpdateWindowController> self(this);
    showTestAlert();
    if (self != nullptr)
        updateCheckComplete();
}

void TWSoftwareUpdateWindowController::performDownload()
{
    // The two conditions meet without a gap: the model clears its download and then emits
    // downloadFinished, whose handler sets m_installing before anything else can run.
    if (m_model->isDownloading() || m_installing)
        return;
    // Found out before the download, not by the script after this program has ended.
    if (const InstallRefusal refusal = UpdateInstaller::refusalOfInstallation(m_context.installation);
        refusal.refused()) {
        // Still ahead of the spinner and the blocked input, so a refusal has neither of them to
        // undo.
        refuseInstallation(refusal);
        return;
    }
    const auto api = m_context.resolver != nullptr
        ? m_context.resolver->getFacilitatorUncredentialedRestApiService()
        : nullptr;
    // The failures below go through showUpdateFailure, which takes the spinner down again.
    showActivitySpinner();
    controlsShouldBeEnabled(false);
    if (api == nullptr) {
        showUpdateFailure(QString(), localized(kUpdateDownloadFailedReason));
        return;
    }
    // Nothing is fetched that could not be checked afterwards, nor over a connection anyone could change.
    QString refusal = UpdateVerification::refusalOfAddress(m_model->directDownloadURL());
    // The digest is looked at only when the address has passed. The log gets the exact reason,
    // while the alert shows one common text for both.
    if (refusal.isEmpty())
        refusal = UpdateVerification::refusalOfDigest(m_model->directDownloadSHA256());
    if (!refusal.isEmpty()) {
        qCWarning(lcKeloUpdate, "The update is refused: %s", qPrintable(refusal));
        showUpdateFailure(localized(kUpdateNotVerifiedMessage), localized(kUpdateNotVerifiedReason));
        return;
    }
    m_downloadFolder = UpdateInstaller::makeDownloadFolder(m_context.installation.temporaryFolder);
    // A folder that is not ready carries its reason in error, which goes to the log only.
    if (!m_downloadFolder.isReady()) {
        qCWarning(lcKeloUpdate, "The update cannot be downloaded: %s", qPrintable(m_downloadFolder.error));
        showUpdateFailure(QString(), localized(kUpdatePrepareFailedReason));
        return;
    }
    qCInfo(
        lcKeloUpdate, "Downloading the update from %s", qPrintable(m_model->directDownloadURL().toString()));
    m_downloadProgressBar->updateMinValue(0);
    m_downloadProgressBar->updateMaxValue(0);
    m_downloadProgressBar->updateValue(0);
    m_downloadProgressBar->show();
    // showActivitySpinner has just raised the veil to the top, so the bar must be raised after it
    // to stay visible.
    m_downloadProgressBar->raise();
    // The model opens imagePath only if the file exists, so the folder has to be made before this
    // call.
    m_model->downloadUpdate(*api, m_downloadFolder.imagePath, m_context.installation.downloadCap);
}

void TWSoftwareUpdateWindowController::downloadProgressed(qint64 received, qint64 total)
{
    // An unknown length leaves the range empty: the bar shows its background only.
    m_downloadProgressBar->updateMinValue(0);
    // Qt reports an unknown length as -1, which becomes a maximum of 0. With 5 of 20 million bytes
    // received, the bar stands at a quarter.
    m_downloadProgressBar->updateMaxValue(total > 0 ? double(total) : 0.0);
    m_downloadProgressBar->updateValue(double(received));
}

void TWSoftwareUpdateWindowController::autoUpdate()
{
    // From here until a failure or the end of the program, closing the window and starting another
    // download have no effect.
    m_installing = true;
    // The folder passes from the window to the task. If the member still named it, the destructor
    // could discard the files while the worker reads them.
    const UpdateDownloadFolder download = m_downloadFolder;
    m_downloadFolder = UpdateDownloadFolder();
    // Copied on the main thread, so the worker never touches the model.
    const QString digest = m_model->directDownloadSHA256();
    // Checking and unpacking may take a while: off the main thread, back to it with the outcome.
    QThreadPool::globalInstance()->start([this, download, digest, self = QPointer<QObject>(this)] {
        const PreparedUpdate update = UpdateInstaller::prepare(download, digest);
        // Back on the main thread self can be tested without racing the window's deletion, and the
        // plain this is used only after that test. If the window is gone, the prepared files still
        // have to be discarded, so this step runs regardless.
        MainQueue::async([self, this, update] {
            if (self == nullptr) {
                UpdateInstaller::discard(update);
                return;
            }
            startUpdater(update);
        });
    });
}

void TWSoftwareUpdateWindowController::startUpdater(const PreparedUpdate &update)
{
    if (!update.isReady()) {
        qCWarning(lcKeloUpdate, "The update cannot be installed: %s", qPrintable(update.error));
        // Reset before the alert appears: while it is set, closeEvent ignores closing and
        // dismiss() gives no answer.
        m_installing = false;
        // A failed check gets its own title and reason. The other failures share the standard
        // title and differ only between an unusable download and a failed preparation.
        if (update.unverified)
            showUpdateFailure(localized(kUpdateNotVerifiedMessage), localized(kUpdateNotVerifiedReason));
        else
            showUpdateFailure(QString(),
                localized(update.unusable ? kUpdateUnpackFailedReason : kUpdatePrepareFailedReason));
        return;
    }
    const auto webLaunch
        = m_context.resolver != nullptr ? m_context.resolver->getWebLaunchService() : nullptr;
    // Without the launch service the arguments are simply empty, and the update goes on.
    const TWWebLaunchService::WebArgs webArgs
        = webLaunch != nullptr ? webLaunch->originalWebArgs() : TWWebLaunchService::WebArgs();
    // The values may hold one-time tokens: only the keys go to the log.
    qCInfo(
        lcKeloUpdate, "keloLaunchArgs: %s", qPrintable(QStringList(webArgs.keys()).join(QLatin1Char(','))));
    const QString relaunchArgument = m_context.installation.relaunchArgument
        ? m_context.installation.relaunchArgument(webArgs)
        : QString();
    // The script's path comes first because the program started is a shell, which passes what
    // follows on to the script.
    const QStringList arguments = QStringList(update.scriptPath)
        + UpdateInstaller::scriptArguments(update, m_context.installation.installedApplicationFolder,
            relaunchArgument, QCoreApplication::applicationPid());
    const QString program = QString::fromLatin1(kUpdaterShell);
    // A context without startProcess counts as a failed start, and the call is then not attempted.
    const bool started
        = m_context.installation.startProcess && m_context.installation.startProcess(program, arguments);
    if (!started) {
        qCWarning(lcKeloUpdate, "The updater script did not start");
        // Discarded only on this path. After a successful start the files stay, as the script runs
        // from them.
        UpdateInstaller::discard(update);
        m_installing = false;
        showUpdateFailure(QString(), localized(kUpdaterNotStartedReason));
        return;
    }
    qCInfo(lcKeloUpdate, "Started the updater for %s; quitting",
        qPrintable(m_context.installation.installedApplicationFolder));
    // m_installing is still set here; closeAndQuit sets m_closingOnOwnBehalf, which lets the close
    // pass closeEvent all the same.
    closeAndQuit();
}

void TWSoftwareUpdateWindowController::refuseInstallation(const InstallRefusal &refusal)
{
    qCWarning(lcKeloUpdate, "The update cannot be installed in %s: %s",
        qPrintable(m_context.installation.installedApplicationFolder), qPrintable(refusal.detail));
    Alert alert;
    // The title for every kind of refusal but the package manager's, which replaces it and adds no
    // further text.
    alert.messageText = localized(kInstallFolderNotWritableMessage);
    const QString folder = refusal.detail;
    switch (refusal.kind) {
    case InstallRefusal::Kind::PackageManager:
        alert.messageText = localized(kInstalledByPackageManagerMessage);
        break;
    case InstallRefusal::Kind::FolderNotWritable:
        alert.informativeText = localized(kInstallFolderNotWritableInformative).arg(folder);
        break;
    case InstallRefusal::Kind::FolderGone:
        alert.informativeText = localized(kInstallFolderGoneInformative).arg(folder);
        break;
    case InstallRefusal::Kind::NotApplicationFolder:
        alert.informativeText = localized(kNotApplicationFolderInformative).arg(folder);
        break;
    case InstallRefusal::Kind::NoProgram:
        alert.informativeText = localized(kNoProgramInformative).arg(folder);
        break;
    case InstallRefusal::Kind::ForeignEntries: {
        // A few names are enough to find the folder's other files.
        QStringList named = refusal.foreignEntries.mid(0, 5);
        // With 7 foreign entries the text shows five names and an ellipsis; with 5 it shows them
        // all and no ellipsis.
        if (refusal.foreignEntries.size() > named.size())
            named.append(QStringLiteral("…"));
        // Both values go into one arg() call, so a folder whose own name contains "%2" is not
        // filled in by mistake.
        alert.informativeText
            = localized(kForeignEntriesInformative).arg(folder, named.join(QStringLiteral(", ")));
        break;
    }
    case InstallRefusal::Kind::JournalTaken:
        alert.informativeText = localized(kJournalTakenInformative).arg(folder);
        break;
    case InstallRefusal::Kind::None:
        break;
    }
    alert.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
    alert.buttons = QStringList { QStringLiteral("OK") };
    // The same guard as around the tester's alert: the window may be deleted while the alert is
    // open.
    const QPointer<TWSoftwareUpdateWindowController> self(this);
    AlertPresenter::current().runModal(alert);
    if (self == nullptr)
        return;
    // An optional update can wait (the window stays for Remind Me Later or Skip); a required one is never
    // gone around.
    if (!m_model->updateIsOptional())
        closeAndQuit();
}

void TWSoftwareUpdateWindowController::showUpdateFailure(const QString &title, const QString &reason)
{
    hideActivitySpinner();
    m_downloadProgressBar->hide();
    if (m_alertWindowController == nullptr || m_alertWindowController->window() == nullptr)
        return;
    QDialog *alert = m_alertWindowController->window();
    // The labels are found by their object names in the alert's layout; one that is absent is
    // passed over.
    if (auto *titleLabel = alert->findChild<QLabel *>(QStringLiteral("titleLabel")))
        titleLabel->setText(title.isEmpty() ? localized(kUpdateFailedTitle) : title);
    // Why, then the layout's own sentence, which leads to the download page's link.
    if (auto *messageLabel = alert->findChild<QLabel *>(QStringLiteral("messageLabel"))) {
        // The layout's own sentence is saved once, before it is first overwritten. Read afresh at
        // a second failure, it would still contain the first reason, and the reasons would pile
        // up.
        if (m_layoutMessage.isNull())
            m_layoutMessage = messageLabel->text();
        messageLabel->setText(
            reason.isEmpty() ? m_layoutMessage : reason + QLatin1Char(' ') + m_layoutMessage);
    }
    m_alertWindowController->window()->setWindowModality(Qt::ApplicationModal);
    // Armed anew for each failure, before the alert shows. Left true by an earlier answer, it
    // would make updateFailureDismissed ignore this one.
    m_failureAnswered = false;
    m_alertWindowController->showWindow();
}

void TWSoftwareUpdateWindowController::updateFailureDismissed()
{
    // One dismissal can arrive twice, from the button's handler and from the dialog's finished
    // signal; only the first counts.
    if (m_failureAnswered)
        return;
    m_failureAnswered = true;
    if (m_model->updateIsOptional()) {
        // The delegate releases this window and with it the alert whose button may run this: later.
        MainQueue::async(this, [this] { updateCheckComplete(); });
        return;
    }
    closeAndQuit();
}

void TWSoftwareUpdateWindowController::showActivitySpinner()
{
    // Raised each time it is shown, since the progress bar may have been raised above it earlier.
    m_spinnerOverlayView->show();
    m_spinnerOverlayView->raise();
}

void TWSoftwareUpdateWindowController::hideActivitySpinner()
{
    m_spinnerOverlayView->hide();
}

void TWSoftwareUpdateWindowController::controlsShouldBeEnabled(bool enabled)
{
    setWindowShouldBlockInput(!enabled);
}

void TWSoftwareUpdateWindowController::showNetworkError()
{
    Alert alert;
    alert.messageText = localized(kReleaseNotesErrorMessage);
    alert.informativeText = localized(kReleaseNotesErrorInformative);
    alert.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
    alert.buttons = QStringList { QStringLiteral("OK") };
    const QPointer<TWSoftwareUpdateWindowController> self(this);
    // Reached both when the notes fail to load and when the service is absent. An optional offer
    // survives the alert; a required one ends the program below.
    AlertPresenter::current().runModal(alert);
    if (self == nullptr)
        return;
    // An optional update can wait: the window stays, without notes, for the instructor to go on.
    if (m_model->updateIsOptional()) {
        hideActivitySpinner();
        controlsShouldBeEnabled(true);
        return;
    }
    // The message asks the user to relaunch; with no window left there is nothing else to do here.
    closeAndQuit();
}

void TWSoftwareUpdateWindowController::showTestAlert()
{
    Alert alert;
    alert.informativeText = localized(kTesterQuitInformative);
    alert.iconPath = TWImages::path(QString::fromLatin1(kAlertIconImage));
    alert.buttons = QStringList { QStringLiteral("OK") };
    // Nothing of the window is touched after the alert returns; the caller checks whether it still
    // exists.
    AlertPresenter::current().runModal(alert);
}

void TWSoftwareUpdateWindowController::keyPressEvent(QKeyEvent *event)
{
    // Both keys end here even when the button is hidden or disabled, so the base class does not
    // see them. click() takes the same road as a press with the mouse.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        QPushButton *download = m_softwareUpdateView->downloadNowButton();
        if (download->isVisible() && download->isEnabled())
            download->click();
        return;
    }
    // Only a bare Escape dismisses; with a modifier held it goes to the base class.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        dismiss();
        return;
    }
    TWInputBlockingWindow::keyPressEvent(event);
}

void TWSoftwareUpdateWindowController::closeEvent(QCloseEvent *event)
{
    // While the update is being put in place the window stays: the program ends for the updater in a moment.
    if (m_installing && !m_closingOnOwnBehalf) {
        event->ignore();
        return;
    }
    // The base class finishes with the event first. dismiss() only queues the answer, so the
    // window is not released while it is still closing.
    TWInputBlockingWindow::closeEvent(event);
    // Closed by hand: the answer that changes nothing, as Escape gives it.
    if (!m_closingOnOwnBehalf)
        dismiss();
}

void TWSoftwareUpdateWindowController::dismiss()
{
    // Escape followed by the close box, or either of them twice, queues a single answer.
    if (m_dismissing)
        return;
    m_dismissing = true;
    // Later, from the event loop: the answer releases this window, which may be inside its own close event.
    MainQueue::async(this, [this] {
        // Cleared before the answer is given, so a window that stays open can be dismissed again.
        m_dismissing = false;
        // Looked at again because things may have changed since the call was queued: another
        // answer may have ended the window, or an installation may have begun.
        if (m_closingOnOwnBehalf || m_installing)
            return;
        if (m_model->updateIsOptional())
            softwareUpdateRemindMeLaterButtonWasPressed();
        else
            softwareUpdateQuitButtonWasPressed();
    });
}

void TWSoftwareUpdateWindowController::updateCheckComplete()
{
    // The delegate releases this window: nothing of it may be touched afterwards.
    m_closingOnOwnBehalf = true;
    // Without a delegate nothing releases the window; only the flag is set.
    if (m_delegate != nullptr)
        m_delegate->updateCheckComplete();
}

void TWSoftwareUpdateWindowController::closeAndQuit()
{
    // Set before close(), so that closeEvent neither holds the window back during an installation
    // nor queues a dismissal.
    m_closingOnOwnBehalf = true;
    close();
    // A local copy, so the function being run does not live in a member that quitting may destroy.
    const std::function<void()> quit = m_context.quit;
    if (quit)
        quit();
}
