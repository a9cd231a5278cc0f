#include "startup/DesktopApplication.h"

#include "frame/FrameLog.h"
#include "frame/TWDependencyResolver.h"
#include "live/station/KeptStationVotes.h"
#include "startup/KeloLaunchArguments.h"
#include "startup/SingleInstance.h"
#include "startup/StartUpWarmUp.h"
#include "startup/TWAppDelegate.h"
#include "update/UpdateFailure.h"
#include "update/UpdateInstaller.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWSendingNotice.h"
#include "widgets/TWUnsavedTextRegistry.h"
#include "widgets/TWWindowPlacement.h"

#include "alerts/AlertPresenter.h"
#include "alerts/WindowLevels.h"
#include "service/RestChangesInFlight.h"
#include "signals/TerminationSignals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

DesktopApplication::DesktopApplication(QObject *parent)
    : QObject(parent)
{
    QApplication::setQuitOnLastWindowClosed(false);
    // Alerts in the application's own alert window, and windows that open where the user looks.
    TWAlertPresenter::install();
    TWWindowPlacement::installDefaultPlacement();
    // Every way out of a window does what quitting does for it: what its fields take is sent, what they
    // refuse is asked about.
    TWUnsavedTextRegistry::installWindowExits(this);
    TWUnsavedTextRegistry::setProgramEnding(false);
    // A change the service has not answered for a moment says so in the window it was made in.
    TWSendingNotice::install(this);
    m_terminationSignals = new TerminationSignals(this);
    connect(m_terminationSignals, &TerminationSignals::terminationRequested, this,
        &DesktopApplication::quitFromSignal);
}

DesktopApplication::~DesktopApplication()
{
    TWUnsavedTextRegistry::setProgramEnding(false);
    m_warmUp.reset();
    TWWindowPlacement::uninstallDefaultPlacement();
    if (AlertPresenter::applicationPresenter() == &TWAlertPresenter::shared())
        AlertPresenter::setApplicationPresenter(nullptr);
}

bool DesktopApplication::launch(const QStringList &arguments)
{
    m_singleInstance = new SingleInstance(SingleInstance::defaultName(), this);
    if (m_singleInstance->forwardOrListen(arguments)) {
        qCInfo(lcKeloFrame, "Handed the launch to the running instance");
        return false;
    }
    QStringList launchArguments = arguments;
    if (startsPreviousVersionAfterInterruptedUpdate(launchArguments))
        return false;
    connect(m_singleInstance, &SingleInstance::launched, this, &DesktopApplication::receiveLaunch);
    // The first windows' fonts and pictures are read beside the steps before them.
    m_warmUp = std::make_unique<StartUpWarmUp>();
    // The process's one resolver: the delegate starts its services and hands it to every window.
    m_appDelegate = new TWAppDelegate(TWDependencyResolver::sharedInstance(), this);
    m_appDelegate->setWindowFactories(StartUpWindowFactories::standard(m_appDelegate, [this] { quit(); }));
    connect(m_appDelegate, &TWAppDelegate::terminateRequested, this, &DesktopApplication::terminate);
    m_appDelegate->applicationWillFinishLaunching();
    // An address the program was started with arrives before launch finishes, as the platform's
    // handler (the .desktop entry's %u) passes it.
    for (const QString &argument : launchArguments) {
        if (argument.startsWith(QLatin1String("kelo:"), Qt::CaseInsensitive))
            m_appDelegate->handleKeloProtocolUrl(argument);
    }
    m_appDelegate->applicationDidFinishLaunching(launchArguments);
    return true;
}

bool DesktopApplication::startsPreviousVersionAfterInterruptedUpdate(QStringList &arguments)
{
    // The one instance mends an update that a crash or a power loss cut short (never one started while
    // another runs, which may be the version the updater is watching).
    const QString installed = UpdateInstallation::standard().installedApplicationFolder;
    const QString ownFolder = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    const bool runsFromInstalled
        = !ownFolder.isEmpty() && ownFolder == QFileInfo(installed).canonicalFilePath();
    const UpdateInstaller::MendedUpdate mended = UpdateInstaller::mendInterruptedUpdate(installed);
    for (const QString &removed : mended.removed)
        qCInfo(lcKeloFrame, "Removed %s, left by an update that did not end", qUtf8Printable(removed));
    for (const QString &removed :
        UpdateInstaller::removeAbandonedPrivateFolders(UpdateInstallation::standard().temporaryFolder))
        qCInfo(lcKeloFrame, "Removed %s, left by an update that was killed", qUtf8Printable(removed));
    if (mended.outcome == UpdateInstaller::MendedUpdate::Outcome::NewVersionStays)
        qCInfo(lcKeloFrame, "An update was cut short after its new version had started: it stays in %s",
            qUtf8Printable(installed));
    if (mended.outcome == UpdateInstaller::MendedUpdate::Outcome::NotMended)
        qCWarning(lcKeloFrame,
            "An update was cut short before its new version had started, and the previous version could not "
            "be put back in %s yet: the next start tries again",
            qUtf8Printable(installed));
    if (!mended.restoredPrevious || !runsFromInstalled) {
        // This program stays: it tells what the update that was cut short left installed, as the previous
        // version would after a relaunch (unless it was started as an update's already, which says so
        // itself).
        const std::optional<UpdateFailure> told = UpdateFailure::ofMendedUpdate(mended, installed);
        if (told && !KeloLaunchArguments::findLaunchArgument(arguments))
            arguments << QString::fromLatin1(kKeloLaunchArgsUpdateFailed) << told->argument();
        return false;
    }
    // This program is the new version that never showed that it starts: the previous one is back in its
    // folder and starts in its place, as after a failed update (it offers the update again).
    qCWarning(lcKeloFrame,
        "An update was cut short before its new version had started: the previous version "
        "is back in %s and starts in place of this one",
        qUtf8Printable(installed));
    delete m_singleInstance;
    m_singleInstance = nullptr;
    UpdateFailure failure;
    failure.reason = UpdateFailure::Reason::Interrupted;
    failure.installedFolder = installed;
    QStringList relaunch { QString::fromLatin1(kKeloLaunchArgsUpdateFailed), failure.argument() };
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("kelo:"), Qt::CaseInsensitive))
            relaunch.append(argument);
    }
    const QString program = QDir(installed).filePath(QString::fromLatin1(kUpdateProgramName));
    if (!QProcess::startDetached(program, relaunch))
        qCWarning(lcKeloFrame, "Cannot start %s", qUtf8Printable(program));
    return true;
}

void DesktopApplication::receiveLaunch(const QStringList &arguments)
{
    if (m_appDelegate == nullptr)
        return;
    bool hadAddress = false;
    for (const QString &argument : arguments) {
        if (argument.startsWith(QLatin1String("kelo:"), Qt::CaseInsensitive)) {
            hadAddress = true;
            m_appDelegate->handleKeloProtocolUrl(argument);
        }
    }
    if (!hadAddress)
        m_appDelegate->applicationShouldHandleReopen(false);
}

void DesktopApplication::quit()
{
    // Quitting closes the open windows, and closing the login form asks to quit: once is enough. The
    // questions below wait in loops of their own, where a signal or another window may have begun quitting
    // meanwhile.
    const auto underWay = [this] { return m_quitting || m_endingLiveSession || m_savingTypedText; };
    if (underWay())
        return;
    if (m_appDelegate != nullptr && !m_appDelegate->applicationShouldTerminate())
        return;
    if (underWay())
        return;
    // Votes of a left session that could not be saved go with the process: asked apart from any session.
    if (!KeptStationVotes::current().confirmQuit() || underWay())
        return;
    saveTypedTextThen(true, [this] { endLiveSessionThenTerminate(true); });
}

void DesktopApplication::saveTypedTextThen(bool mayAsk, std::function<void()> next)
{
    m_savingTypedText = true;
    m_savingAsks = mayAsk;
    // A signal's saving may take over a quit's: what the quit's answers bring after that no longer counts.
    const int saving = ++m_typedTextSaving;
    const QPointer<DesktopApplication> self(this);
    auto go = std::make_shared<std::function<void()>>(std::move(next));
    // Whether every window answered: what is left to wait for is then only what was sent.
    auto walked = std::make_shared<bool>(false);
    const auto logNotConfirmed = [] {
        qCWarning(lcKeloFrame,
            "Changes sent to the service were not all confirmed in time; not confirmed: %s",
            qUtf8Printable(RestChangesInFlight::pending().join(QStringLiteral("; "))));
    };
    if (!mayAsk) {
        // A signal does not wait for ever: what is not on the service by then is logged by its window.
        QTimer::singleShot(kUnsavedTextWaitMs, this, [this, go, saving, walked, logNotConfirmed] {
            if (!m_savingTypedText || m_typedTextSaving != saving)
                return;
            if (*walked)
                logNotConfirmed();
            else
                qCWarning(lcKeloFrame, "Typed text was not all saved in time; quitting all the same");
            m_savingTypedText = false;
            if (*go)
                std::exchange(*go, nullptr)();
        });
    }
    TWUnsavedTextRegistry::saveAll(mayAsk, [self, go, saving, walked, logNotConfirmed](bool leave) {
        if (!self || !self->m_savingTypedText || self->m_typedTextSaving != saving)
            return;
        if (!leave) {
            self->m_savingTypedText = false;
            qCInfo(lcKeloFrame, "Quitting canceled: the instructor kept unsaved text");
            return;
        }
        *walked = true;
        // What the windows sent as their editing ended reaches the service before the connections close; with
        // nothing in flight this goes on at once.
        RestChangesInFlight::whenSettled(
            self, kUnsavedTextWaitMs, [self, go, saving, logNotConfirmed](bool settled) {
                if (!self->m_savingTypedText || self->m_typedTextSaving != saving)
                    return;
                self->m_savingTypedText = false;
                if (!settled)
                    logNotConfirmed();
                if (*go)
                    std::exchange(*go, nullptr)();
            });
    });
}

void DesktopApplication::quitFromSignal(int signalNumber)
{
    qCInfo(lcKeloFrame, "Quitting on signal %d", signalNumber);
    if (m_askedNotConfirmed && !m_quitting) {
        // The instructor was asked about what the service had not confirmed: a signal does not wait longer.
        qCWarning(lcKeloFrame, "Quitting on the signal with %s not confirmed",
            qUtf8Printable(notConfirmed().names().join(QStringLiteral(", "))));
        terminate(0);
        return;
    }
    if (m_quitting || m_endingLiveSession)
        return;
    if (m_savingTypedText) {
        // A signal during a quit's question ends the program without asking more: what the quit has not
        // reached is taken as a plain signal takes it, and what went out is waited for, bounded.
        if (m_savingAsks) {
            saveTypedTextThen(false, [this] { endLiveSessionThenTerminate(false); });
            return;
        }
        // A second signal does not wait for the first one's saving.
        m_savingTypedText = false;
        endLiveSessionThenTerminate(false);
        return;
    }
    saveTypedTextThen(false, [this] { endLiveSessionThenTerminate(false); });
}

void DesktopApplication::endLiveSessionThenTerminate(bool mayAsk)
{
    m_endingLiveSession = true;
    // Past every question now: the windows closing as the program ends ask nothing more.
    TWUnsavedTextRegistry::setProgramEnding(true);
    // What a signal's end keeps of a live session is told at the next start as what it was: live, not left.
    if (!mayAsk)
        KeptStationVotes::current().endingOnSignal();
    // A service that does not answer does not keep the program without a word: the wait is bounded.
    QTimer::singleShot(kLiveSessionEndWaitMs, this, [this, mayAsk] { endWaitRanOut(mayAsk); });
    if (m_appDelegate == nullptr) {
        m_liveSessionEnded = true;
        terminateOnceSettled();
        return;
    }
    const QPointer<DesktopApplication> self(this);
    m_appDelegate->endLiveSessionForTermination([self] {
        if (!self)
            return;
        self->m_liveSessionEnded = true;
        self->terminateOnceSettled();
    });
}

void DesktopApplication::terminateOnceSettled()
{
    if (!m_liveSessionEnded)
        return;
    KeptStationVotes &kept = KeptStationVotes::current();
    if (kept.isWatchingAny()) {
        // A session handed to its kept votes (a slow service had not taken them) is not ended yet: the
        // program looks again as each one ends there.
        if (!std::exchange(m_watchingKeptSessions, true))
            connect(&kept, &KeptStationVotes::sessionEnded, this, &DesktopApplication::terminateOnceSettled);
        return;
    }
    // The session's end, and what was sent before it (a question's end, a grade), confirmed: nothing to ask.
    RestChangesInFlight::whenSettled(this, kLiveSessionEndWaitMs, [this](bool settled) {
        if (settled && m_liveSessionEnded && !KeptStationVotes::current().isWatchingAny())
            terminate(0);
    });
}

DesktopApplication::NotConfirmed DesktopApplication::notConfirmed() const
{
    NotConfirmed open;
    open.sessionEnd = !m_liveSessionEnded;
    const KeptStationVotes &kept = KeptStationVotes::current();
    open.leftSessions = kept.watchedCount();
    open.keptVotes = kept.votesToSend();
    for (const RestChangesInFlight::Change &change : RestChangesInFlight::changes())
        open.changes.append(change.what);
    // A change counted without a name (a send of a window's own) still keeps the answer open.
    if (open.isEmpty() && RestChangesInFlight::count() > 0)
        open.changes = RestChangesInFlight::pending();
    return open;
}

namespace {

// The name the session's own end goes by, as a session's end is sent.
const QString &endSessionName()
{
    static const QString name = QStringLiteral("end session");
    return name;
}

// The changes in flight that are not the end of a session named already: each name once, with how many of it.
QList<std::pair<QString, qsizetype>> otherChanges(const DesktopApplication::NotConfirmed &open)
{
    const bool sessionNamed = open.sessionEnd || (open.leftSessions > 0 && open.keptVotes == 0);
    QList<std::pair<QString, qsizetype>> named;
    for (const QString &change : open.changes) {
        if (sessionNamed && change == endSessionName())
            continue;
        const auto found = std::find_if(
            named.begin(), named.end(), [&change](const auto &each) { return each.first == change; });
        if (found == named.end())
            named.append({ change, 1 });
        else
            ++found->second;
    }
    return named;
}

} // namespace

QStringList DesktopApplication::NotConfirmed::names() const
{
    QStringList names;
    if (sessionEnd)
        names.append(endSessionName());
    if (leftSessions > 0) {
        // Beside the live session's end, the left ones are named apart, in their number: two sessions are
        // never counted as one "end session".
        const QString ends = sessionEnd
            ? (leftSessions == 1 ? QStringLiteral("end 1 session left earlier")
                                 : QStringLiteral("end %1 sessions left earlier").arg(leftSessions))
            : leftSessions == 1 ? endSessionName()
                                : QStringLiteral("end %1 sessions").arg(leftSessions);
        if (keptVotes == 1)
            names.append(QStringLiteral("1 clicker vote, then ") + ends);
        else if (keptVotes > 1)
            names.append(QStringLiteral("%1 clicker votes, then %2").arg(keptVotes).arg(ends));
        else if (!names.contains(ends))
            names.append(ends);
    }
    for (const auto &[change, times] : otherChanges(*this))
        names.append(times == 1 ? change : QStringLiteral("%1 (%2 changes)").arg(change).arg(times));
    return names;
}

Alert DesktopApplication::notConfirmedAlert(const NotConfirmed &open)
{
    // How many things are open, to speak of "it" or "them".
    qsizetype things = (open.sessionEnd ? 1 : 0) + open.leftSessions + open.keptVotes;
    for (const auto &each : otherChanges(open))
        things += each.second;
    QStringList said {
        QString::fromLatin1(kNotConfirmedWaitingFor).arg(open.names().join(QStringLiteral(", "))),
        QString::fromLatin1(things == 1 ? kNotConfirmedChoiceOne : kNotConfirmedChoiceMany)
    };
    if (open.sessionEnd)
        said.append(QString::fromLatin1(kNotConfirmedSessionOpen));
    if (open.keptVotes == 1)
        said.append(QString::fromLatin1(kNotConfirmedKeptVote));
    else if (open.keptVotes > 1)
        said.append(QString::fromLatin1(
            open.leftSessions == 1 ? kNotConfirmedKeptVotes : kNotConfirmedKeptVotesSessions)
                        .arg(open.keptVotes));
    else if (open.leftSessions > 0 && open.sessionEnd)
        said.append(open.leftSessions == 1
                ? QString::fromLatin1(kNotConfirmedLeftSessionBeside)
                : QString::fromLatin1(kNotConfirmedLeftSessionsBeside).arg(open.leftSessions));
    else if (open.leftSessions > 0)
        said.append(QString::fromLatin1(
            open.leftSessions == 1 ? kNotConfirmedLeftSession : kNotConfirmedLeftSessions));
    Alert alert;
    alert.messageText = QString::fromLatin1(kNotConfirmedMessage);
    alert.informativeText = said.join(u' ');
    alert.buttons = { QString::fromLatin1(kWaitLongerButton), QString::fromLatin1(kQuitAnywayButton) };
    // Waiting changes nothing; quitting may leave the service without what the instructor did.
    alert.cancelButton = 0;
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    return alert;
}

void DesktopApplication::endWaitRanOut(bool mayAsk)
{
    if (m_quitting)
        return;
    const NotConfirmed notYet = notConfirmed();
    if (notYet.isEmpty()) {
        terminate(0);
        return;
    }
    const QStringList open = notYet.names();
    // Named as the question names them (kept clicker votes and a session's end are no send under way); the
    // sends under way follow in full.
    const QStringList sends = RestChangesInFlight::pending();
    qCWarning(lcKeloFrame, "Not confirmed by the service in time: %s%s",
        qUtf8Printable(open.join(QStringLiteral(", "))),
        qUtf8Printable(sends.isEmpty()
                ? QString()
                : QStringLiteral(" (sent: %1)").arg(sends.join(QStringLiteral("; ")))));
    if (!mayAsk) {
        qCWarning(lcKeloFrame, "Quitting on the signal with %s not confirmed",
            qUtf8Printable(open.join(QStringLiteral(", "))));
        terminate(0);
        return;
    }
    m_askedNotConfirmed = true;
    const QPointer<DesktopApplication> self(this);
    const int answer = AlertPresenter::current().runModal(notConfirmedAlert(notYet));
    // The service may have answered meanwhile, and the program ended with it.
    if (!self || m_quitting)
        return;
    if (answer != 1) {
        qCInfo(lcKeloFrame, "Waiting longer for the service to confirm: %s",
            qUtf8Printable(open.join(QStringLiteral(", "))));
        if (notConfirmed().isEmpty()) {
            terminate(0);
            return;
        }
        QTimer::singleShot(kLiveSessionEndWaitMs, this, [this] { endWaitRanOut(true); });
        terminateOnceSettled();
        return;
    }
    qCWarning(lcKeloFrame, "Quitting anyway with %s not confirmed",
        qUtf8Printable(open.join(QStringLiteral(", "))));
    terminate(0);
}

void DesktopApplication::terminate(int exitCode)
{
    if (m_quitting)
        return;
    m_quitting = true;
    TWUnsavedTextRegistry::setProgramEnding(true);
    qCInfo(lcKeloFrame, "Quitting");
    if (m_appDelegate != nullptr)
        m_appDelegate->applicationWillTerminate();
    QCoreApplication::exit(exitCode);
}
