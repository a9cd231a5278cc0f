#include "signals/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QStringList>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcPlatformSignals, "platform.signals", QtInfoMsg)

namespace {

constexpr TerminationSignals::Signal kQuitSignals[] = {
    { SIGHUP, "SIGHUP", true },
    { SIGINT, "SIGINT", true },
    { SIGQUIT, "SIGQUIT", true },
    { SIGTERM, "SIGTERM", false },
};
constexpr size_t kSignalCount = std::size(kQuitSignals);

// Written by the handler, read on the main thread: the handler may only use async-signal-safe calls.
int g_pipe[2] = { -1, -1 };
std::atomic<int> g_received { 0 };
// The signals received so far, one bit each (signal numbers stay below 32 on Linux for these).
std::atomic<unsigned> g_receivedMask { 0 };
std::atomic<bool> g_taken { false };
struct sigaction g_previous[kSignalCount];
bool g_handled[kSignalCount];
struct sigaction g_previousPipe;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned bit = 1u << (static_cast<unsigned>(signalNumber) & 31u);
    const unsigned before = g_receivedMask.fetch_or(bit);
    if (g_received.fetch_add(1) > 0) {
        // The instructor insisting (Ctrl-C or Ctrl-\ again, SIGTERM sent again) ends it now. Another signal
        // following the first is the same request from elsewhere (a session's end sends SIGTERM and then
        // SIGHUP; a terminal closed during Ctrl-C's quit): the quit under way, bounded, stores the station's
        // last votes and ends the session, which ending now would lose. So is SIGHUP again, which nobody
        // types: a closed terminal sends it twice (the shell passes it on to its job, then the kernel hangs
        // up the foreground group), and a log-out's SIGHUP may follow a launcher's.
        const bool insisting = (before & bit) != 0 && signalNumber != SIGHUP;
        if (insisting || signalNumber == SIGINT || signalNumber == SIGQUIT)
            _exit(128 + signalNumber);
        errno = savedErrno;
        return;
    }
    const char byte = static_cast<char>(signalNumber);
    // A full pipe cannot happen (one byte is ever written); a failed write leaves the request lost,
    // and the next signal then ends the process.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

std::span<const TerminationSignals::Signal> TerminationSignals::quitSignals()
{
    return kQuitSignals;
}

QString TerminationSignals::nameOf(int signalNumber)
{
    for (const Signal &each : kQuitSignals) {
        if (each.number == signalNumber)
            return QString::fromLatin1(each.name);
    }
    return QStringLiteral("signal %1").arg(signalNumber);
}

TerminationSignals::TerminationSignals(QObject *parent)
    : QObject(parent)
{
    if (g_taken.exchange(true)) {
        qCWarning(lcPlatformSignals, "The termination signals are taken already");
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_pipe) != 0) {
        qCWarning(lcPlatformSignals, "No channel for the termination signals: %s", strerror(errno));
        g_taken = false;
        return;
    }
    g_received = 0;
    g_receivedMask = 0;
    struct sigaction action { };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    QStringList taken;
    for (size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction current { };
        sigaction(kQuitSignals[i].number, nullptr, &current);
        const bool ignoredAtStart = current.sa_handler == SIG_IGN;
        g_handled[i] = !(kQuitSignals[i].keepsInheritedIgnore && ignoredAtStart);
        if (!g_handled[i]) {
            qCInfo(lcPlatformSignals, "%s stays ignored, as it was when the program started",
                kQuitSignals[i].name);
            continue;
        }
        if (ignoredAtStart)
            qCInfo(lcPlatformSignals,
                "%s was ignored when the program started; it is taken as a quit all the same",
                kQuitSignals[i].name);
        sigaction(kQuitSignals[i].number, &action, &g_previous[i]);
        taken << QString::fromLatin1(kQuitSignals[i].name);
    }
    struct sigaction ignore { };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &g_previousPipe);
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readSignal);
    m_installed = true;
    qCInfo(lcPlatformSignals, "Quitting on %s", qUtf8Printable(taken.join(QStringLiteral(", "))));
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    for (size_t i = 0; i < kSignalCount; ++i) {
        if (g_handled[i])
            sigaction(kQuitSignals[i].number, &g_previous[i], nullptr);
    }
    sigaction(SIGPIPE, &g_previousPipe, nullptr);
    delete m_notifier;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
    g_received = 0;
    g_receivedMask = 0;
    g_taken = false;
}

void TerminationSignals::readSignal()
{
    char byte = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) {
        const int signalNumber = static_cast<unsigned char>(byte);
        qCInfo(lcPlatformSignals, "Asked to quit by %s", qUtf8Printable(nameOf(signalNumber)));
        emit terminationRequested(signalNumber);
    }
}
