#include "startup/TWAppDelegate.h"

#include "frame/FrameLog.h"
#include "frame/KeloCache.h"
#include "frame/PreferencesPlist.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWReachability.h"
#include "frame/TWWebLaunchService.h"
#include "frame/telemetry/KeloFennicExceptionPayload.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/TWCrashReporter.h"
#include "frame/telemetry/TWFennic.h"
#include "service/CredentialStorageService.h"
#include "service/FacilitatorUncredentialedRestApi.h"
#include "startup/KeloLaunchArguments.h"
#include "update/UpdateFailure.h"
#include "update/UpdateInstaller.h"
#include "update/UpdateVerification.h"
#include "widgets/TWAlertViewModel.h"

#include "alerts/AlertPresenter.h"
#include "alerts/UrlOpener.h"
#include "alerts/WindowLevels.h"
#include "bundle/BundleInfo.h"
#include "bundle/BundlePaths.h"
#include "core/PrivateFiles.h"
#include "core/VantryDate.h"
#include "defaults/UserDefaults.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "gateway/GatewayPort.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"
#include "usb/UsbDeviceWatch.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

// The requests in flight: the process's network managers belong to the application object.
QList<QNetworkReply *> networkReplies()
{
    QCoreApplication *application = QCoreApplication::instance();
    return application != nullptr ? application->findChildren<QNetworkReply *>() : QList<QNetworkReply *>();
}

} // namespace

TWAppDelegate::TWAppDelegate(TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
}

TWAppDelegate::~TWAppDelegate()
{
    if (m_providesAlertAddress)
        TWAlertViewModel::setInstructorWebAppUrlProvider(nullptr);
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->removeEventFilter(this);
}

UserDefaults &TWAppDelegate::defaults() const
{
    return m_defaults != nullptr ? *m_defaults : UserDefaults::standardUserDefaults();
}

void TWAppDelegate::applicationWillFinishLaunching()
{
    m_webLaunchUrl.reset();
}

void TWAppDelegate::handleKeloProtocolUrl(const std::optional<QString> &address)
{
    if (m_launchedOnce) {
        Alert alert;
        alert.messageText = QString::fromLatin1(kAlreadyRunningMessage);
        alert.buttons = QStringList { QStringLiteral("OK") };
        AlertPresenter::current().runModal(alert);
        return;
    }
    if (!address)
        return;
    // The address may carry a one-time sign-in token: only its scheme goes to the log.
    qCInfo(lcKeloFrame, "Received launch protocol (%s) from web",
        qPrintable(address->section(QLatin1Char(':'), 0, 0)));
    if (const auto path = KeloLaunchArguments::webLaunchPathFromAddress(*address))
        m_webLaunchUrl = path;
}

void TWAppDelegate::applicationDidFinishLaunching(const QStringList &arguments)
{
    m_launchedOnce = true;
    TWReachability::sharedInstance();
    if (m_runsProcessServices)
        PreferencesPlist::registerDefaultSettingsFromFile(defaults());
    setupPreferencesKeyHandler();
    if (m_runsProcessServices) {
        // Uncaught exceptions are caught where events are delivered (KeloApplication).
        TWFennic::startSession(BundleInfo::shortVersionString());
        TWCrashReporter::initCrashReporter();
    }
    const ServerEnvironment environment
        = m_launchEnvironment.value_or(ServerEnvironments::defaultEnvironment());
    const QString host = QUrl(environment.server).host();
    getKeloCommandlineLaunchArgs(arguments);
    // Before any credentials are read: those of an earlier version move out of the cache folder, and those
    // of a run that ended without quitting go, unless the instructor asked to be remembered.
    if (m_runsProcessServices) {
        // What an earlier version left in the cache and data folders open to others becomes the user's alone.
        PrivateFiles::tighten(BundlePaths::cachesFolder());
        PrivateFiles::tighten(BundlePaths::applicationSupportFolder());
        for (const QString &moved : KeloCache::settleCredentialsFiles(shouldAutoLogin()))
            qCInfo(lcKeloFrame, "Moved the remembered sign-in to %s", qUtf8Printable(moved));
    }
    m_resolver.initWithKeloServicesWithCurrentServer(environment.server, environment.searchServer,
        environment.ltiServer, environment.webInstructorLaunch,
        KeloCache::fullAccountCredentialsPathWithEnvironment(host), m_webLaunchUrl);
    // The alerts ask through this delegate, which may be gone (with the resolver it was given)
    // before the next alert is made; the destructor takes the provider back as well.
    TWAlertViewModel::setInstructorWebAppUrlProvider([self = QPointer<TWAppDelegate>(this)] {
        return self ? self->m_resolver.currentWebInstructorLaunchString() : QString();
    });
    m_providesAlertAddress = true;
    if (m_didAutoUpdate) {
        didCheckForUpdate();
        return;
    }
    if (m_updateFailure) {
        // Told before anything else, from the event loop (a signal meanwhile can end the program), then the
        // check as always: a required update is never gone around.
        MainQueue::async(this, [this] {
            tellFailedUpdate();
            startUpdateCheck();
        });
        return;
    }
    startUpdateCheck();
}

void TWAppDelegate::startUpdateCheck()
{
    // The check goes out before the splash is built, so that its round trip runs meanwhile; its
    // answer comes through the event loop, after the splash is up.
    checkIfSoftwareUpdateIsAvailable();
    setSplashScreenWindowController(m_factories.splash ? m_factories.splash() : nullptr);
}

void TWAppDelegate::tellFailedUpdate()
{
    const UpdateFailure failure = m_updateFailure.value_or(UpdateFailure());
    qCWarning(lcKeloFrame, "Started again after an update that could not be installed (%s)",
        qPrintable(UpdateFailure::reasonName(failure.reason)));
    AlertPresenter::current().runModal(failure.alert(QCoreApplication::applicationDirPath()));
}

void TWAppDelegate::getKeloCommandlineLaunchArgs(const QStringList &arguments)
{
    const auto argument = KeloLaunchArguments::findLaunchArgument(arguments);
    if (!argument)
        return;
    // A start by the updater skips the check, except after an update that failed: the old version then
    // tells why, and checks (and offers a required update) again.
    m_didAutoUpdate = !KeloLaunchArguments::marksFailedUpdate(*argument);
    if (!m_didAutoUpdate)
        m_updateFailure = UpdateFailure::fromArguments(arguments);
    m_webLaunchUrl = KeloLaunchArguments::webLaunchPathFromLaunchArgument(*argument);
    qCInfo(lcKeloFrame, "Commandline webLaunchUrl read (%s)", m_webLaunchUrl ? "a path" : "no path");
}

void TWAppDelegate::checkIfSoftwareUpdateIsAvailable()
{
    const auto api = m_resolver.getFacilitatorUncredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloFrame(), api != nullptr))
        return;
    qCInfo(lcKeloFrame, "Checking for an update");
    const QList<QNetworkReply *> earlier = networkReplies();
    api->checkUpdateRequiredForVersion(BundleInfo::shortVersionString(),
        MainQueue::bound(this, [this](const KeloUpdateCheckResponseV2Ptr &reply, const VantryError &error) {
            updateCheckDidFinish(reply, error);
        }));
    // Qt starts a request that carries a body at the next turn of the event loop, which the splash
    // would hold back for as long as it takes to build and show: started here, the round trip runs
    // meanwhile. Only the new request's start is delivered early; its answer still comes through
    // the event loop, after the splash is up.
    for (QNetworkReply *started : networkReplies()) {
        if (!earlier.contains(started))
            QCoreApplication::sendPostedEvents(started, QEvent::MetaCall);
    }
}

void TWAppDelegate::updateCheckDidFinish(const KeloUpdateCheckResponseV2Ptr &reply, const VantryError &error)
{
    if (error) {
        KeloFennicHttpErrorPayload payload(error);
        payload.setLogInfo(
            QStringLiteral("%1 %2\n").arg(__LINE__).arg(QLatin1String("checkIfSoftwareUpdateIsAvailable")));
        KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
        qCWarning(lcKeloFrame, "The update check failed: %s", qPrintable(error.localizedDescription()));
        Alert alert;
        alert.messageText = QString::fromLatin1(kConnectionErrorMessage);
        alert.informativeText = QString::fromLatin1(kConnectionErrorInformative);
        alert.iconPath = QString::fromLatin1(kLoginAlertIcon);
        alert.buttons = QStringList { QStringLiteral("OK") };
        // There is only the one button: whatever ends the alert ends the application.
        AlertPresenter::current().runModal(alert);
        emit terminateRequested(1);
        return;
    }
    setSplashScreenWindowController(nullptr);
    auto response = reply != nullptr ? reply : std::make_shared<KeloUpdateCheckResponseV2>();
    // An offer is trusted only from a protected channel: over plain http from another host, anyone on the way
    // could announce an address and a digest of his own.
    const QUrl checkedAt(m_launchEnvironment.value_or(ServerEnvironments::defaultEnvironment()).server);
    if (reply != nullptr && !UpdateVerification::refusalOfAddress(checkedAt).isEmpty()) {
        if (reply->versionCompare() != 0 || !reply->directDownloadURL().isEmpty())
            qCWarning(lcKeloFrame, "The update offer is ignored: it came over plain http from %s",
                qPrintable(checkedAt.host()));
        response = std::make_shared<KeloUpdateCheckResponseV2>();
    }
    const bool isTest = defaults().boolForKey(QString::fromLatin1(kDoTestUpdate));
    if (isTest) {
        response->setVersion(defaults().stringForKey(QString::fromLatin1(kTestUpdateVersion)));
        const QString requiredKey = QString::fromLatin1(kTestUpdateIsRequired);
        response->setOptional(!(defaults().contains(requiredKey) && defaults().boolForKey(requiredKey)));
        response->setVersionCompare(computeVersionCompare(response->version()));
    }
    const bool offered = computeVersionCompare(BundleInfo::shortVersionString()) < response->versionCompare()
        && userShouldBeRemindedToUpdateSoftware()
        && !userOptedToSkipMostRecentSoftwareUpdate(response->version());
    // The instructor was just told that this update could not be installed: an optional one waits for the
    // next start rather than come back as new at once.
    if (offered && m_updateFailure && response->optional()) {
        qCInfo(lcKeloFrame, "The update to %s failed just now; it is offered again at the next start",
            qPrintable(response->version()));
        didCheckForUpdate();
        return;
    }
    if (offered) {
        qCInfo(lcKeloFrame, "Offering the update to %s", qPrintable(response->version()));
        setSoftwareUpdateWindowController(
            m_factories.update ? m_factories.update(response, isTest, this, m_resolver) : nullptr);
        return;
    }
    didCheckForUpdate();
}

qint64 TWAppDelegate::computeVersionCompare(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return 0;
    // The leading digits of each part, as the service's own numbers are read.
    const auto leadingNumber = [](const QString &part) {
        qsizetype end = 0;
        while (end < part.size() && part.at(end).isDigit() && part.at(end).unicode() < 128)
            ++end;
        return end == 0 ? qint64(0) : part.left(end).toLongLong();
    };
    return leadingNumber(parts.at(0)) * 10000 + leadingNumber(parts.at(1)) * 1000
        + leadingNumber(parts.at(2));
}

bool TWAppDelegate::shouldAutoLogin() const
{
    return defaults().boolForKey(QString::fromLatin1(kKeloAutoLogin));
}

bool TWAppDelegate::userOptedToSkipMostRecentSoftwareUpdate(const QString &version) const
{
    const QString key = QString::fromLatin1(kSkipVersion);
    return defaults().contains(key) && defaults().stringForKey(key) == version;
}

bool TWAppDelegate::userShouldBeRemindedToUpdateSoftware() const
{
    const QString key = QString::fromLatin1(kDateToRemindUserToUpdateSoftware);
    if (!defaults().contains(key))
        return true;
    const QDateTime remindAt = defaults().dateForKey(key);
    return !remindAt.isValid()
        || remindAt.toMSecsSinceEpoch() / 1000.0 <= VantryDate::now().timeIntervalSince1970();
}

void TWAppDelegate::updateCheckComplete()
{
    setSoftwareUpdateWindowController(nullptr);
    didCheckForUpdate();
}

void TWAppDelegate::didCheckForUpdate()
{
    LoginWindowMode mode = LoginWindowMode::Form;
    QString token;
    const auto webLaunch = m_resolver.getWebLaunchService();
    if (const auto loginToken = webLaunch != nullptr ? webLaunch->consumeLoginToken() : std::nullopt) {
        mode = LoginWindowMode::WebLaunchToken;
        token = *loginToken;
    } else if (shouldAutoLogin()) {
        VantryError error;
        const auto storage = m_resolver.getCredentialStorageService();
        const auto credentials = storage != nullptr ? storage->loadLoginFromKeychain(&error) : nullptr;
        if (credentials != nullptr && !error) {
            m_resolver.startCredentialsServiceWithCredentials(credentials);
            mode = LoginWindowMode::AutoSignin;
        }
    }
    qCInfo(lcKeloFrame, "Opening the login window (%s)",
        mode == LoginWindowMode::WebLaunchToken   ? "web-launch token"
            : mode == LoginWindowMode::AutoSignin ? "remembered credentials"
                                                  : "sign-in form");
    setLoginWindow(m_factories.login ? m_factories.login(mode, token, m_resolver) : nullptr);
}

void TWAppDelegate::replaceWindow(std::unique_ptr<QWidget> &held, std::unique_ptr<QWidget> next)
{
    if (held != nullptr)
        held->close();
    held = std::move(next);
    if (held != nullptr) {
        held->show();
        held->raise();
        held->activateWindow();
    }
}

void TWAppDelegate::setSplashScreenWindowController(std::unique_ptr<QWidget> splash)
{
    replaceWindow(m_splash, std::move(splash));
}

void TWAppDelegate::setSoftwareUpdateWindowController(std::unique_ptr<QWidget> window)
{
    replaceWindow(m_updateWindow, std::move(window));
    if (m_updateWindow != nullptr)
        reportStartedToUpdater();
}

void TWAppDelegate::reportStartedToUpdater()
{
    const QString path = qEnvironmentVariable(kUpdateStartedFileVariable);
    if (path.isEmpty())
        return;
    // Once, and never for the programs this one starts.
    qunsetenv(kUpdateStartedFileVariable);
    QFile started(path);
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid()) + '\n';
    if (!started.open(QIODevice::WriteOnly | QIODevice::NewOnly) || started.write(pid) != pid.size()) {
        qCWarning(lcKeloFrame, "Cannot tell the updater that this version started (%s)",
            qPrintable(started.errorString()));
        return;
    }
    started.close();
    qCInfo(lcKeloFrame, "Told the updater that this version started");
}

void TWAppDelegate::setLoginWindow(std::unique_ptr<LoginWindow> loginWindow)
{
    if (m_loginWindow != nullptr)
        m_loginWindow->performClose();
    m_loginWindow = std::move(loginWindow);
    if (m_loginWindow != nullptr) {
        reportStartedToUpdater();
        m_loginWindow->attemptInitializeAutoLogin();
    }
    // The base station is first asked for once the login window is up: opening the gateway loads
    // its network and TLS libraries, which would hold the first window back for as long again.
    if (m_loginWindow != nullptr && !m_watchesBaseStation) {
        m_watchesBaseStation = true;
        QTimer::singleShot(0, this, &TWAppDelegate::startBaseStationWatch);
    }
}

void TWAppDelegate::startBaseStationWatch()
{
    registerForUSBDetection();
    usbDeviceChanged();
}

bool TWAppDelegate::applicationShouldTerminate()
{
    return m_loginWindow == nullptr || m_loginWindow->applicationShouldTerminate();
}

void TWAppDelegate::endLiveSessionForTermination(const std::function<void()> &done)
{
    if (m_loginWindow != nullptr)
        m_loginWindow->endLiveSessionForTermination(done);
    else
        done();
}

void TWAppDelegate::applicationWillTerminate()
{
    // A sign-in the instructor did not ask to be remembered leaves nothing of its secret key on disk.
    if (!shouldAutoLogin()) {
        if (const auto storage = m_resolver.getCredentialStorageService())
            storage->removeLoginCredentialsFromKeychain();
    }
    if (m_runsProcessServices) {
        TWFennic::end();
        TWFennic::stopUploads();
    }
}

bool TWAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (hasVisibleWindows || m_loginWindow == nullptr)
        return false;
    return m_loginWindow->handlesApplicationReopen();
}

void TWAppDelegate::setIsMoviraGatewayConnected(bool connected)
{
    if (m_isMoviraGatewayConnected == connected)
        return;
    m_isMoviraGatewayConnected = connected;
    // The session windows ask the gateway port whether a station is attached.
    GatewayPort::current().setIsMoviraGatewayConnected(connected);
    emit isMoviraGatewayConnectedChanged(connected);
}

void TWAppDelegate::registerForUSBDetection()
{
    auto *watch = new UsbDeviceWatch(kMoviraUsbVendorId, this);
    watch->setObjectName(QStringLiteral("usbDeviceWatch"));
    connect(watch, &UsbDeviceWatch::deviceChanged, this, &TWAppDelegate::usbDeviceChanged);
    watch->start();
}

void TWAppDelegate::usbDeviceChanged()
{
    setIsMoviraGatewayConnected(GatewayPort::current().isGatewayConnected());
    if (m_loginWindow != nullptr)
        m_loginWindow->isMoviraGatewayConnectedUpdated(m_isMoviraGatewayConnected);
}

void TWAppDelegate::setupPreferencesKeyHandler()
{
    if (QCoreApplication::instance() != nullptr)
        QCoreApplication::instance()->installEventFilter(this);
}

bool TWAppDelegate::isPreferencesKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers needed = Qt::ControlModifier | Qt::ShiftModifier;
    return event.type() == QEvent::KeyRelease && (event.modifiers() & needed) == needed
        && event.key() == Qt::Key_P;
}

bool TWAppDelegate::isPreferencesKeyRelease(const QKeyEvent &event)
{
    if (event.key() != Qt::Key_P || event.isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers needed = Qt::ControlModifier | Qt::ShiftModifier;
    if (event.type() == QEvent::KeyPress) {
        m_preferencesKeyPressed = (event.modifiers() & needed) == needed;
        return false;
    }
    if (event.type() != QEvent::KeyRelease)
        return false;
    const bool pressedWithModifiers = std::exchange(m_preferencesKeyPressed, false);
    return pressedWithModifiers || isPreferencesKey(event);
}

bool TWAppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // Swallowed at its first delivery, so the key opens the preferences once.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        && isPreferencesKeyRelease(*static_cast<QKeyEvent *>(event))) {
        openPreferences();
        return true;
    }
    if (event->type() == QEvent::Close && (watched == m_preferences.get() || watched == m_about.get()))
        windowWillClose(watched);
    return QObject::eventFilter(watched, event);
}

void TWAppDelegate::openPreferences()
{
    if (m_preferences != nullptr || !m_factories.preferences)
        return;
    m_preferences = m_factories.preferences(m_resolver, defaults());
    if (m_preferences == nullptr)
        return;
    ModalSession::showApplicationModal(m_preferences.get());
}

void TWAppDelegate::openAboutMenu()
{
    if (!m_factories.about)
        return;
    std::unique_ptr<QWidget> about = m_factories.about(m_resolver);
    if (about == nullptr)
        return;
    // One about window at a time; the one open closes, and puts the levels back, first.
    if (m_about != nullptr)
        m_about->close();
    m_about = std::move(about);
    // The floating session windows drop to the normal level before the window shows, so that they never
    // cover it.
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kWindowLevelsShouldChangeNotification), this,
        QVariantMap { { QString::fromLatin1(kWindowLevelKey), kNormalWindowLevel } });
    ModalSession::showApplicationModal(m_about.get());
}

void TWAppDelegate::windowWillClose(QObject *window)
{
    // Each is released once its close has been delivered.
    if (window == m_about.get()) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kWindowLevelsShouldChangeNotification),
            this, QVariantMap { { QString::fromLatin1(kWindowLevelKey), kStatusWindowLevel } });
        m_about.release()->deleteLater();
    } else if (window == m_preferences.get()) {
        m_preferences.release()->deleteLater();
    }
}

QUrl TWAppDelegate::supportUrl()
{
    return QUrl(ServerEnvironments::supportSiteUrl());
}

void TWAppDelegate::help()
{
    UrlOpener::current().openUrl(supportUrl());
}

void TWAppDelegate::reportUncaughtException(const std::exception *exception)
{
    KeloFennicExceptionPayload payload(exception);
    KeloFennicExceptionPayload::logNetworkErrorInFennicWithInfo(payload);
    TWFennic::end();
    qCCritical(lcKeloFrame, "Uncaught exception: %s", qPrintable(payload.exceptionMessage()));
    Alert alert;
    alert.messageText = QString::fromLatin1(kUnexpectedErrorMessage);
    alert.informativeText = payload.exceptionMessage();
    alert.style = AlertStyle::Critical;
    alert.buttons = QStringList { QStringLiteral("OK") };
    AlertPresenter::current().runModal(alert);
}
