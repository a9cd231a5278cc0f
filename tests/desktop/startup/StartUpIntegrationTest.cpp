// The program itself, started against the fake service on loopback as a user would start it: the
// splash, the update check, the login window, a failed check, and a second launch. Each run has a
// home of its own (settings, caches, the running-instance socket) and answers its alerts by itself.
#include "FakeService.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

namespace {

// Runs the real desktop program as a child process and judges it from outside: by its output, its
// exit code, the requests the fake service recorded and the log files it leaves. A test that
// expects an update check scripts the reply before launch(), because the program sends the request
// on its own during start-up. waitForOutput() then gathers output in a buffer the test owns, so
// one buffer can serve several waits, and stop() ends a program that would otherwise keep running.
// Processes launched within one test share the same home folder, which is how a second one finds
// the first.
class StartUpProgramTest : public FakeServiceTest {
protected:
    std::unique_ptr<SpawnedProcess> launch(const QStringList &arguments)
    {
        auto process = std::make_unique<SpawnedProcess>();
        // Starts from the system environment so that library paths and the like still reach the
        // program; the inserts below override single variables in this copy and leave the test
        // process's own environment alone.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KELO_SERVER"), service().baseUrl());
        environment.insert(QStringLiteral("KELO_ALERTS_AUTO_ANSWER"), QStringLiteral("1"));
        // Telemetry posts go nowhere: the port is closed.
        environment.insert(QStringLiteral("KELO_TELEMETRY_HOST"), QStringLiteral("127.0.0.1:9"));
        environment.insert(QStringLiteral("KELO_REACHABILITY_HOST"), QStringLiteral("127.0.0.1"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), home.path());
        // Each folder must exist before the program starts. Owner-only permissions matter for
        // XDG_RUNTIME_DIR, which the XDG convention requires to be closed to other users; the
        // other three simply get the same treatment.
        for (const char *variable :
            { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR" }) {
            const QString path = home.filePath(QString::fromLatin1(variable));
            QDir().mkpath(path);
            QFile::setPermissions(
                path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            environment.insert(QString::fromLatin1(variable), path);
        }
        process->setEnvironment(environment);
        // One stream for both channels lets the tests look for log lines without knowing which
        // channel they were written to, and compare their positions.
        process->mergeErrorIntoOutput();
        QString error;
        EXPECT_TRUE(process->start(QStringLiteral(KELO_DESKTOP_PROGRAM), arguments, &error))
            << error.toStdString();
        return process;
    }

    // Reads the program's output until it holds text (or the program ends or the time is up).
    bool waitForOutput(SpawnedProcess &process, QByteArray &output, const QByteArray &text)
    {
        // The wait also stops when the program ends, so a crash fails at once and not after 20
        // seconds. The second contains() then tells the two endings apart: a program that ended
        // without printing the text gives false.
        return waitUntil(
                   [&] {
                       output += process.readAvailable();
                       return output.contains(text) || !process.isRunning();
                   },
                   std::chrono::seconds(20))
            && output.contains(text);
    }

    // Asks politely first and kills only after five seconds without an exit. The last wait
    // collects the process in either case, so it is gone before the home folder is removed.
    static void stop(SpawnedProcess &process)
    {
        process.terminate();
        if (!process.waitForExit(5000))
            process.kill();
        process.waitForExit(5000);
    }

    QTemporaryDir home;
};

} // namespace

TEST_F(StartUpProgramTest, ShowsTheSplashChecksForAnUpdateAndOpensTheLoginWindow)
{
    service().script(QStringLiteral("POST"), QStringLiteral("vantry/v2/update/check"),
        FakeReply::json(200, R"({"versionCompare": 0, "optional": true})"));
    auto program = launch({});
    QByteArray output;
    // ASSERT and not EXPECT, because the checks below read this buffer and mean nothing if the
    // login window never came. The streamed output shows how far the program got.
    ASSERT_TRUE(waitForOutput(*program, output, "Login window shown")) << output.toStdString();
    EXPECT_TRUE(output.contains("Splash window made"));
    EXPECT_TRUE(output.contains("Login window started: Sign in with your e-mail address and password"))
        << output.toStdString();
    const RecordedRequest check
        = service().lastRequest(QStringLiteral("POST"), QStringLiteral("vantry/v2/update/check"));
    EXPECT_TRUE(check.body.contains("\"version\"")) << check.body.toStdString();
    // Both texts are known to be present by now, so indexOf() gives real positions and the
    // comparison is one of order.
    EXPECT_TRUE(output.indexOf("Splash window made") < output.indexOf("Login window shown"));
    stop(*program);
}

TEST_F(StartUpProgramTest, AnAddressAtLaunchSignsInWithItsTokenAndALaterOneOnlyAlerts)
{
    service().script(QStringLiteral("POST"), QStringLiteral("vantry/v2/update/check"),
        FakeReply::json(200, R"({"versionCompare": 0, "optional": true})"));
    auto program = launch({ QStringLiteral("kelo://login/SECRET") });
    QByteArray output;
    ASSERT_TRUE(waitForOutput(*program, output, "Login window shown")) << output.toStdString();
    EXPECT_TRUE(output.contains("Login window started: Signing in with the web-launch token"))
        << output.toStdString();

    // Uses the same home, and so the same runtime folder, as the running program. It is expected
    // to hand over and leave with code 0.
    auto second = launch({ QStringLiteral("kelo://login/OTHER") });
    EXPECT_TRUE(second->waitForExit());
    EXPECT_EQ(second->exitCode(), 0);
    // The alert comes from the first program, so the wait goes on filling the first program's
    // buffer.
    ASSERT_TRUE(waitForOutput(*program, output, "KELO is already running")) << output.toStdString();
    EXPECT_TRUE(program->isRunning());
    // A one-time token never reaches the log.
    EXPECT_FALSE(output.contains("SECRET"));
    EXPECT_FALSE(output.contains("OTHER"));
    stop(*program);
}

TEST_F(StartUpProgramTest, TheUpdatersArgumentSkipsTheCheck)
{
    auto program = launch({ QStringLiteral("keloLaunchArgs:updated:login:T") });
    QByteArray output;
    ASSERT_TRUE(waitForOutput(*program, output, "Login window shown")) << output.toStdString();
    EXPECT_TRUE(output.contains("web-launch token"));
    EXPECT_FALSE(output.contains("Splash window made"));
    // No reply is scripted in this test; the recorded requests show that the check was never sent,
    // which the missing splash alone would not prove.
    EXPECT_TRUE(
        service().requests(QStringLiteral("POST"), QStringLiteral("vantry/v2/update/check")).isEmpty());
    stop(*program);
}

TEST_F(StartUpProgramTest, AFailedCheckShowsConnectionErrorLogsItAndEnds)
{
    service().script(QStringLiteral("POST"), QStringLiteral("vantry/v2/update/check"),
        FakeReply::json(503, R"({"message": "down"})"));
    auto program = launch({});
    // Read while it runs: its output may not fit in the pipe.
    const QByteArray output = program->readAll(QDeadlineTimer(20000));
    ASSERT_TRUE(program->waitForExit());
    EXPECT_NE(program->exitCode(), 0);
    EXPECT_TRUE(output.contains("Connection Error")) << output.toStdString();
    EXPECT_FALSE(output.contains("Login window shown"));

    // The session's event log holds the failed request.
    QByteArray eventLog;
    QDirIterator files(home.filePath(QStringLiteral("XDG_CACHE_HOME")), { QStringLiteral("*.json") },
        QDir::Files, QDirIterator::Subdirectories);
    // The log's folder below the cache home is not assumed: each JSON file there is looked at, and
    // those whose path holds the event log's name are joined into one text.
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.fileName().contains(QLatin1String("com.talwerk.eventlog")) && file.open(QIODevice::ReadOnly))
            eventLog += file.readAll();
    }
    EXPECT_TRUE(eventLog.contains("HTTP Error")) << eventLog.toStdString();
    EXPECT_TRUE(eventLog.contains("503")) << eventLog.toStdString();
}
