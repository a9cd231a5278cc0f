/*
 * Writes a crash report when the process gets a fatal signal, then lets the process die of that
 * signal. enable() does the work that may allocate or fail: it copies the paths and header into
 * static buffers, sets up a separate stack and installs the handler. The handler then writes from
 * those buffers with plain system calls and its own number formatting. The report goes to a
 * temporary file that is renamed at the end, so a partly written one does not appear under the
 * final name.
 */
#include "crash/CrashHandler.h"

#include "crash/CrashReport.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Everything the handler reads is prepared here beforehand: it may not allocate, lock or format.
char s_reportPath[PATH_MAX];
char s_temporaryPath[PATH_MAX];
char s_header[4096];
// The header is kept by length, without a terminating zero, so it may fill the buffer to the last
// byte.
size_t s_headerLength = 0;
std::atomic<bool> s_enabled { false };
// Set by the first crash to enter the handler, so that one report is written; enable() clears it.
std::atomic_flag s_handling = ATOMIC_FLAG_INIT;
void *s_alternateStack = nullptr;

constexpr int kMaxFrames = 128;
// A stack overflow leaves no room on the normal stack for a handler to run, hence a separate one.
constexpr size_t kAlternateStackSize = 256 * 1024;

// write() may take only part of the data, so the loop goes on from where it stopped. An
// interrupted call is repeated; other errors drop the rest, as the handler has no one to tell.
void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        length -= size_t(written);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

// Fills the buffer from its end, since the lowest digit comes first: -42 stores '2', '4', then
// '-', and the write starts at the '-'.
void writeNumber(int fd, long long value)
{
    char digits[24];
    int at = sizeof digits;
    const bool negative = value < 0;
    // Negating as unsigned keeps the smallest long long from overflowing.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value) : value;
    // The body runs at least once, so zero is written as "0".
    do {
        digits[--at] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative)
        digits[--at] = '-';
    writeAll(fd, digits + at, sizeof digits - size_t(at));
}

// Writes a fixed width, two digits a byte with leading zeros. For 0x1f, i = 0 puts 'f' in the last
// place and i = 1 puts '1' before it.
void writeHex(int fd, uintptr_t value)
{
    char digits[2 + 2 * sizeof value];
    digits[0] = '0';
    digits[1] = 'x';
    for (size_t i = 0; i < 2 * sizeof value; ++i)
        digits[sizeof digits - 1 - i] = "0123456789abcdef"[(value >> (4 * i)) & 0xf];
    writeAll(fd, digits, sizeof digits);
}

void writeReport(int signalNumber, const siginfo_t *info)
{
    // Truncation discards what an earlier, unfinished report left here; the mode lets only the
    // owner read it.
    const int fd = ::open(s_temporaryPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeText(fd, CrashReport::kFirstLine);
    writeText(fd, "\n");
    // Nothing is written between the header and "Signal:", so a header that is not empty has to
    // end with its own newline.
    writeAll(fd, s_header, s_headerLength);
    writeText(fd, "Signal: ");
    writeNumber(fd, signalNumber);
    writeText(fd, " (");
    writeText(fd, CrashHandler::signalName(signalNumber));
    writeText(fd, ")\nCode: ");
    writeNumber(fd, info ? info->si_code : 0);
    writeText(fd, "\nAddress: ");
    writeHex(fd, info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0);
    writeText(fd, "\nProcess: ");
    writeNumber(fd, ::getpid());
    writeText(fd, "\nThread: ");
    writeNumber(fd, ::syscall(SYS_gettid));
    writeText(fd, "\nTime: ");
    writeNumber(fd, static_cast<long long>(::time(nullptr)));
    writeText(fd, "\n\nBacktrace:\n");
    void *frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    ::fsync(fd);
    ::close(fd);
    ::rename(s_temporaryPath, s_reportPath);
}

void handleFatalSignal(int signalNumber, siginfo_t *info, void *)
{
    const int savedErrno = errno;
    // A second thread that crashes while the first one writes leaves the report to it.
    if (!s_handling.test_and_set())
        writeReport(signalNumber, info);
    // Die of the same signal, so the parent and the shell see what happened: the default action
    // comes back, and the signal (blocked while this handler runs) is delivered on return.
    struct sigaction fallback = {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signalNumber, &fallback, nullptr);
    errno = savedErrno;
    ::raise(signalNumber);
}

bool copyPath(char *target, size_t size, const QByteArray &path)
{
    // A path as long as the buffer is refused too, because the terminating zero needs a byte.
    if (path.isEmpty() || size_t(path.size()) >= size)
        return false;
    std::memcpy(target, path.constData(), size_t(path.size()));
    target[path.size()] = '\0';
    return true;
}

} // namespace

bool CrashHandler::enable(const QString &reportPath, const QByteArray &headerLines, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QByteArray path = QFile::encodeName(reportPath);
    const QByteArray temporary = QFile::encodeName(PendingCrashReport::temporaryPath(reportPath));
    if (!copyPath(s_reportPath, sizeof s_reportPath, path)
        || !copyPath(s_temporaryPath, sizeof s_temporaryPath, temporary))
        return fail(QStringLiteral("The crash report path is empty or too long: %1").arg(reportPath));
    if (size_t(headerLines.size()) > sizeof s_header)
        return fail(QStringLiteral("The crash report header is too long"));
    std::memcpy(s_header, headerLines.constData(), size_t(headerLines.size()));
    s_headerLength = size_t(headerLines.size());

    // The first back trace loads the unwinder, which allocates: do it now, not in the handler.
    void *frames[4];
    ::backtrace(frames, 4);

    // The stack is allocated once and kept for the life of the process; a later enable() uses it
    // again.
    if (!s_alternateStack) {
        s_alternateStack = std::malloc(kAlternateStackSize);
        if (!s_alternateStack)
            return fail(QStringLiteral("No memory for the crash handler's stack"));
    }
    stack_t stack = {};
    stack.ss_sp = s_alternateStack;
    stack.ss_size = kAlternateStackSize;
    // An alternate stack belongs to the thread that sets it, so this covers the thread calling
    // enable().
    if (::sigaltstack(&stack, nullptr) != 0)
        return fail(QStringLiteral("sigaltstack: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

    struct sigaction action = {};
    action.sa_sigaction = handleFatalSignal;
    // SA_SIGINFO passes the code and address, SA_ONSTACK switches to the alternate stack, and
    // SA_RESETHAND restores the default action on entry, so the same signal arriving again does
    // not re-enter the handler.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kFatalSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            return fail(QStringLiteral("sigaction(%1): %2")
                            .arg(QString::fromLatin1(signalName(signalNumber)),
                                QString::fromLocal8Bit(std::strerror(errno))));
    }
    s_handling.clear();
    // Set last, after each step above has succeeded.
    s_enabled = true;
    return true;
}

bool CrashHandler::isEnabled()
{
    return s_enabled;
}

// Returns string literals without allocating, because the handler calls it while writing the
// report.
const char *CrashHandler::signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}
