#pragma once
// A child program whose stdin and stdout are pipes to the test (stderr is the test's own), for
// peers the tests talk to line by line.
//
// Started with posix_spawn rather than QProcess: QProcess starts its child with a vfork-like clone
// whose child runs Qt's code, and with it ThreadSanitizer's interceptors, in this process's memory
// until it executes the program. What the child leaves in the sanitizer's state of the starting
// thread hides that thread's later locks from it, and sound code is reported as racing. The child of
// posix_spawn runs only the C library's own code until then.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

class SpawnedProcess {
public:
    SpawnedProcess() = default;
    // A child still running is killed and waited for.
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess &) = delete;
    SpawnedProcess &operator=(const SpawnedProcess &) = delete;

    // For the next start: the child's environment (the test's own by default), and its stderr
    // into the same pipe as its stdout.
    void setEnvironment(const QProcessEnvironment &environment) { m_environment = environment; }
    void mergeErrorIntoOutput() { m_mergeError = true; }
    // Its stdout is the test's own (nothing is read from it).
    void forwardOutput() { m_forwardOutput = true; }
    void setWorkingDirectory(const QString &directory) { m_workingDirectory = directory; }

    // The program is looked for on PATH unless it has a '/'. False, with the reason in error, when
    // it could not be started.
    bool start(const QString &program, const QStringList &arguments, QString *error = nullptr);
    bool isRunning();
    // The child's process id; -1 before a start.
    pid_t pid() const { return m_pid; }

    // Blocks until all of it is written; false when the child no longer reads.
    bool write(const QByteArray &bytes);
    // The next line, with its '\n'; nothing once the deadline passes or the child closed its stdout.
    std::optional<QByteArray> readLine(QDeadlineTimer deadline);
    // What the child wrote so far and was not taken, without waiting.
    QByteArray readAvailable();
    // Everything the child writes until it closes its stdout (or the deadline passes).
    QByteArray readAll(QDeadlineTimer deadline);
    // The child sees the end of its input.
    void closeInput();

    // Whether the child ended within the time (it is then reaped).
    // Waits for the process to end; with no bound (the default) until it does, a busy machine being no reason
    // to give up on an exit that is coming.
    bool waitForExit(int milliseconds = -1);
    // The status of a child that exited, -1 for one that was killed or has not ended.
    int exitCode() const { return m_exitCode; }
    void terminate();
    void kill();

private:
    void closeDescriptors();
    // Reads once what the pipe holds into the buffer, waiting up to the deadline; false at its end.
    bool fill(QDeadlineTimer deadline);

    pid_t m_pid = -1;
    int m_input = -1; // the child's stdin
    int m_output = -1; // the child's stdout
    QByteArray m_buffer; // read from stdout, not yet taken
    std::optional<QProcessEnvironment> m_environment;
    bool m_mergeError = false;
    bool m_forwardOutput = false;
    QString m_workingDirectory;
    int m_exitCode = -1;
};
