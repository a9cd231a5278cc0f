/*
 * Runs one child program at a time, with pipes to its standard input and output, and talks to it
 * with blocking calls instead of an event loop. start() makes the pipes and spawns the child;
 * write() feeds it, and the read methods share fill(), which moves output into m_buffer, from
 * which lines or whole blocks are handed out. isRunning() also reaps the child and records its
 * exit code, so waitForExit() and the destructor work through it. A descriptor or process id of -1
 * means there is none.
 */
#include "SpawnedProcess.h"

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

SpawnedProcess::~SpawnedProcess()
{
    // The wait after the kill reaps the child, so that it does not stay behind as a zombie.
    if (isRunning()) {
        kill();
        waitForExit(5000);
    }
    closeDescriptors();
}

bool SpawnedProcess::start(const QString &program, const QStringList &arguments, QString *error)
{
    const auto fail = [&](const char *what, int code) {
        if (error)
            *error
                = QStringLiteral("%1 could not be started (%2: %3)")
                      .arg(program, QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(code)));
        closeDescriptors();
        return false;
    };
    // This does not go through fail(), which would close the pipes of the child still running.
    if (isRunning()) {
        if (error)
            *error = QStringLiteral("%1 is already running").arg(program);
        return false;
    }
    // An earlier child's pipes and unread output are dropped here, so they cannot mix with the new
    // child's.
    closeDescriptors();
    m_buffer.clear();
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0)
        return fail("pipe", errno);
    if (pipe2(output, O_CLOEXEC) != 0) {
        // errno is saved first, since close() may overwrite it.
        const int code = errno;
        ::close(input[0]);
        ::close(input[1]);
        return fail("pipe", code);
    }
    m_input = input[1];
    m_output = output[0];

    std::vector<QByteArray> storage;
    storage.push_back(program.toLocal8Bit());
    for (const QString &argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    // The pointers are taken only once storage has stopped growing, and storage must live until
    // the spawn call returns.
    std::vector<char *> argv;
    for (QByteArray &argument : storage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    // dup2 onto 0 and 1 clears close-on-exec for the child's ends only.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    // With forwarded output the child keeps this process's stdout, and the pipe carries its stderr
    // at most.
    if (!m_forwardOutput)
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    if (m_mergeError)
        posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
    const QByteArray workingDirectory = m_workingDirectory.toLocal8Bit();
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.constData());
    // The test ignores SIGPIPE (below); the child gets the default back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<QByteArray> environmentStorage;
    std::vector<char *> envp;
    if (m_environment) {
        for (const QString &entry : m_environment->toStringList())
            environmentStorage.push_back(entry.toLocal8Bit());
        for (QByteArray &entry : environmentStorage)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    m_exitCode = -1;
    const int spawned = posix_spawnp(
        &m_pid, argv[0], &actions, &attributes, argv.data(), m_environment ? envp.data() : environ);
    // The child's pipe ends are closed here too: while this process held output[1], reading would
    // never come to an end.
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    if (spawned != 0) {
        m_pid = -1;
        return fail("spawn", spawned);
    }
    // A child that ended must not end the test with SIGPIPE when it is written to.
    signal(SIGPIPE, SIG_IGN);
    return true;
}

bool SpawnedProcess::isRunning()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    // WNOHANG gives 0 while the child runs. A normal exit with 3 stores 3; death by a signal
    // stores -1. The id is then forgotten, because the system may reuse it and a later kill()
    // would hit another process.
    const pid_t reaped = waitpid(m_pid, &status, WNOHANG);
    if (reaped == 0)
        return true;
    if (reaped == m_pid)
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (reaped == m_pid || (reaped < 0 && errno == ECHILD))
        m_pid = -1;
    return m_pid > 0;
}

bool SpawnedProcess::write(const QByteArray &bytes)
{
    // A pipe may take only part of the bytes, so the rest is offered again. With the input closed
    // the result is false, even for no bytes.
    qsizetype written = 0;
    while (m_input >= 0 && written < bytes.size()) {
        const ssize_t n = ::write(m_input, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += n;
    }
    return m_input >= 0;
}

std::optional<QByteArray> SpawnedProcess::readLine(QDeadlineTimer deadline)
{
    for (;;) {
        // The line keeps its '\n': "ab\ncd" yields "ab\n" and leaves "cd". An unfinished line
        // stays buffered when time runs out or output ends.
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            QByteArray line = m_buffer.left(end + 1);
            m_buffer.remove(0, end + 1);
            return line;
        }
        if (deadline.hasExpired() || !fill(deadline))
            return std::nullopt;
    }
}

QByteArray SpawnedProcess::readAvailable()
{
    // One look without waiting, so at most one chunk joins what was already buffered.
    fill(QDeadlineTimer(0));
    return std::exchange(m_buffer, {});
}

QByteArray SpawnedProcess::readAll(QDeadlineTimer deadline)
{
    // Stops at the end of output or the deadline, and returns what came either way.
    while (!deadline.hasExpired() && fill(deadline)) { }
    return std::exchange(m_buffer, {});
}

bool SpawnedProcess::fill(QDeadlineTimer deadline)
{
    for (;;) {
        if (m_output < 0)
            return false;
        // True means only that output has not ended, not that bytes came. A deadline without end
        // needs its own -1, since max() would turn its negative remaining time into 0.
        pollfd readable { m_output, POLLIN, 0 };
        // A deadline that never expires waits for output or the end of it, however long a busy machine takes.
        const int ready = ::poll(
            &readable, 1, deadline.isForever() ? -1 : int(std::max<qint64>(0, deadline.remainingTime())));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return true; // nothing yet; the caller checks its deadline
        char chunk[65536];
        const ssize_t n = ::read(m_output, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(m_output);
            m_output = -1;
            return false;
        }
        m_buffer.append(chunk, n);
        return true;
    }
}

void SpawnedProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    // The -1 makes a repeated close harmless and later writes fail.
    m_input = -1;
}

bool SpawnedProcess::waitForExit(int milliseconds)
{
    const QDeadlineTimer deadline(milliseconds);
    // The state is checked before the deadline, so even 0 milliseconds notices a child that has
    // ended.
    while (isRunning()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SpawnedProcess::terminate()
{
    // Only sends the signal; the child still has to be reaped through isRunning() or
    // waitForExit().
    if (m_pid > 0)
        ::kill(m_pid, SIGTERM);
}

void SpawnedProcess::kill()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGKILL);
}

void SpawnedProcess::closeDescriptors()
{
    closeInput();
    if (m_output >= 0)
        ::close(m_output);
    m_output = -1;
}
