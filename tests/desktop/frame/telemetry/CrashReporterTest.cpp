// Crash reports: a child process armed with the crash handler dies of a fatal signal and leaves a
// report; the next start sends it once as "Crash Report" and removes it.
#include "TelemetryTestSupport.h"

#include "frame/telemetry/KeloFennicCrashPayload.h"
#include "frame/telemetry/TWCrashReporter.h"

#include "crash/CrashReport.h"

#include <QJsonArray>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char **environ;

namespace {

struct ChildEnd {
    bool signalled = false;
    int signalNumber = 0;
    int exitCode = -1;
};

// Runs the crash child (which inherits this process's environment, the test's cache folder too).
ChildEnd runCrashChild(const char *how)
{
    const char *program = KELO_CRASH_CHILD;
    char *const argv[] = { const_cast<char *>(program), const_cast<char *>(how), nullptr };
    pid_t pid = 0;
    ChildEnd end;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        ADD_FAILURE() << "could not start " << program;
        return end;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    end.signalled = WIFSIGNALED(status);
    end.signalNumber = end.signalled ? WTERMSIG(status) : 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

class CrashReporterTest : public TelemetryFolderTest {
protected:
    QString reportPath() const { return TWCrashReporter::pendingReportPath(); }
    QString pendingText() const
    {
        QFile file(reportPath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void writePending(const QByteArray &bytes) const
    {
        QFile file(reportPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Starts a session, sends what is pending, and ends the session: the crash events it logged.
    QJsonArray crashEventsOfOneStart()
    {
        TWFennic::startSession(QStringLiteral("7.8.9"));
        const fennic::uuid id = *TWFennic::sessionID();
        TWCrashReporter::sendPendingReport();
        TWFennic::end();
        return sessionObject(id.toString() + QLatin1String(".json"))["events"]
            .toObject()[QLatin1String(kFennicCrashReportEvent)]
            .toArray();
    }
};

} // namespace

TEST_F(CrashReporterTest, eachFatalSignalLeavesAReport)
{
    const struct {
        const char *name;
        int number;
    } cases[] = { { "SIGSEGV", SIGSEGV }, { "SIGBUS", SIGBUS }, { "SIGILL", SIGILL }, { "SIGFPE", SIGFPE },
        { "SIGABRT", SIGABRT } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(reportPath());
        const ChildEnd end = runCrashChild(c.name);
        // The child still dies of its own signal after the report is written.
        EXPECT_TRUE(end.signalled) << "exit code " << end.exitCode;
        EXPECT_EQ(end.signalNumber, c.number);

        const QString text = pendingText();
        QString error;
        const std::optional<CrashReport> report = CrashReport::fromData(text.toUtf8(), &error);
        ASSERT_TRUE(report) << qPrintable(error) << "\n" << qPrintable(text);
        EXPECT_EQ(report->signalNumber(), c.number);
        EXPECT_TRUE(
            text.contains(QStringLiteral("Signal: %1 (%2)").arg(c.number).arg(QLatin1String(c.name))));
        EXPECT_TRUE(text.contains(QLatin1String("Version: ")));
        // At least one frame, from the child program itself.
        const QString trace = text.section(QLatin1String("\nBacktrace:\n"), 1);
        EXPECT_TRUE(trace.contains(QLatin1String("telemetry_crash_child"))) << qPrintable(trace);
        EXPECT_FALSE(QFile::exists(PendingCrashReport::temporaryPath(reportPath())));
    }
}

TEST_F(CrashReporterTest, aCrashIsReportedOnceAtTheNextStart)
{
    const ChildEnd end = runCrashChild("SIGSEGV");
    ASSERT_TRUE(end.signalled);
    ASSERT_EQ(end.signalNumber, SIGSEGV);
    ASSERT_TRUE(QFile::exists(reportPath()));
    const QString text = pendingText();

    const QJsonArray events = crashEventsOfOneStart();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].toObject()["payload"].toObject()["crashReport"].toString(), text);
    EXPECT_FALSE(QFile::exists(reportPath()));

    // The start after that has nothing to send.
    EXPECT_TRUE(crashEventsOfOneStart().isEmpty());
}

TEST_F(CrashReporterTest, anUnreadableReportIsPurgedWithoutAnEvent)
{
    const QByteArray unreadable[] = {
        QByteArray(),
        QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 16),
        QByteArray("Crash report\nSignal: 11 (SIGSEGV)\n"), // cut short before its back trace
        QByteArray("Crash report\nSignal: 2 (SIGINT)\n\nBacktrace:\n"), // not a fatal signal
        QByteArray("Not a crash report\nSignal: 11 (SIGSEGV)\n\nBacktrace:\n"),
    };
    for (const QByteArray &bytes : unreadable) {
        SCOPED_TRACE(bytes.toStdString());
        writePending(bytes);
        EXPECT_TRUE(crashEventsOfOneStart().isEmpty());
        EXPECT_FALSE(QFile::exists(reportPath()));
    }
}

TEST_F(CrashReporterTest, aReportThatCannotBeLoadedOrRemovedGivesNoEventAtAnyStart)
{
    // A folder where the report should be: it can neither be read nor removed as a file. It stays
    // for the next start, which fails the same way, and no start logs anything for it.
    ASSERT_TRUE(QDir().mkpath(reportPath()));
    EXPECT_TRUE(crashEventsOfOneStart().isEmpty());
    EXPECT_TRUE(QFileInfo(reportPath()).isDir());
    EXPECT_TRUE(crashEventsOfOneStart().isEmpty());
}
