// Upload passes against the fake collector on loopback: what each reply does to a session file and
// its error count, which files are sent at all, and the pass that a session schedules.
#include "TelemetryTestSupport.h"

#include "FakeService.h"

#include "frame/telemetry/FennicUuid.h"

#include "dispatch/KWSerialQueue.h"

#include <QTcpServer>

#include <sys/xattr.h>

namespace {

// Used both to script the fake's replies and to pick out its recorded requests, so it has to equal
// the path that collector_address() builds.
constexpr char kCollector[] = "/prod.event.osx";
using fennic::upload_pass;
using Outcome = fennic::upload_pass::outcome;

// Starts a fake collector for each test and points the uploader at it through the environment.
// Tests write session files into the folder, script a reply, send, and then look at the files,
// their counts and the recorded posts.
class TelemetryUploadTest : public TelemetryFolderTest {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(m_service.start(&error)) << qPrintable(error);
        // Has to follow start(), because the port is not known until the service listens.
        m_collectorHost = std::make_unique<ScopedEnvironment>(
            "KELO_TELEMETRY_HOST", QByteArrayLiteral("127.0.0.1:") + QByteArray::number(m_service.port()));
        // These tests write files without a session having run first, so the folder may not exist
        // yet.
        ASSERT_TRUE(QDir().mkpath(folder()));
    }
    void TearDown() override
    {
        // The base class tears down first, while the environment still names the loopback
        // collector; the override is lifted after that.
        TelemetryFolderTest::TearDown();
        m_collectorHost.reset();
    }

    // A session file with the count already at `count`; its path.
    QString writeSessionFile(const QString &name, int count = 0, const QByteArray &body = "{\"session\":{}}")
    {
        const QString path = QDir(folder()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        // Closing flushes the buffered bytes, so a send that opens the path itself finds the whole
        // body.
        file.close();
        // With a count of 0 nothing is stored, which leaves the file as one that has not failed
        // yet; reading its count must still give 0.
        if (count > 0) {
            EXPECT_TRUE(fennic::error_count::write(path, count));
        }
        return path;
    }
    // An upper-case identifier with ".json", the kind of name a session gives its file and a pass
    // picks up.
    static QString randomName() { return fennic::uuid::random().toString() + QLatin1String(".json"); }
    QList<RecordedRequest> posts()
    {
        return m_service.requests(QStringLiteral("POST"), QLatin1String(kCollector));
    }

    FakeService m_service;
    std::unique_ptr<ScopedEnvironment> m_collectorHost;
};

// A loopback port that nothing listens on.
quint16 closedPort()
{
    // Listening without a port number lets the system choose a free one. The server is destroyed
    // on return, which closes that port again.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

} // namespace

TEST_F(TelemetryUploadTest, acceptedFileIsDeletedAfterOneAuthorizedPost)
{
    const QByteArray body = "{\"session\":{\"version\":1}}";
    const QString path = writeSessionFile(randomName(), 0, body);
    m_service.script(QStringLiteral("POST"), QLatin1String(kCollector),
        FakeReply::text(201, "", QStringLiteral("text/plain")));

    // send handles one file on the calling thread and returns once its fate is settled, so the
    // file and the request can be checked straight away.
    EXPECT_EQ(upload_pass::send(path), Outcome::deleted);
    EXPECT_FALSE(QFile::exists(path));
    const QList<RecordedRequest> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    // The body goes out byte for byte as it was stored, without being parsed and written anew.
    EXPECT_EQ(sent[0].body, body);
    EXPECT_EQ(sent[0].header("Authorization"), QByteArray(upload_pass::kAuthorization));
    EXPECT_EQ(sent[0].header("Content-Type"), "application/json");
}

TEST_F(TelemetryUploadTest, replyOutcomesCountKeepOrDelete)
{
    struct Case {
        const char *name;
        int countBefore;
        FakeReply reply;
        Outcome outcome;
        int countAfter; // -1: the file is gone
    };
    // Three rules: a 201 or 204 deletes the file whatever its count, an error status adds one, and
    // a connection that breaks without a reply changes nothing. Ten failures are tolerated: with
    // 10 stored, the next makes 11 and the file goes.
    const std::vector<Case> cases = {
        { "204 after failures", 4, FakeReply::text(204, "", QStringLiteral("text/plain")), Outcome::deleted,
            -1 },
        { "500 counts once", 0, FakeReply::json(500, "{}"), Outcome::counted, 1 },
        { "400 counts on", 3, FakeReply::json(400, "{}"), Outcome::counted, 4 },
        { "the eleventh failure deletes", 10, FakeReply::json(500, "{}"), Outcome::deleted, -1 },
        { "connection dropped keeps", 2, FakeReply::dropped(), Outcome::kept, 2 },
    };
    for (const Case &c : cases) {
        // A new name for each case, so no count carries over from the case before.
        const QString path = writeSessionFile(randomName(), c.countBefore);
        m_service.script(QStringLiteral("POST"), QLatin1String(kCollector), c.reply);
        EXPECT_EQ(upload_pass::send(path), c.outcome) << c.name;
        if (c.countAfter < 0) {
            EXPECT_FALSE(QFile::exists(path)) << c.name;
            // The count's side file has to go with the session file, or it would stay behind with
            // nothing to belong to.
            EXPECT_FALSE(QFile::exists(fennic::error_count::sidecarPath(path))) << c.name;
        } else {
            EXPECT_TRUE(QFile::exists(path)) << c.name;
            EXPECT_EQ(fennic::error_count::read(path), c.countAfter) << c.name;
        }
    }
}

TEST_F(TelemetryUploadTest, unreachableOrSilentCollectorLeavesFileAndCountAlone)
{
    const QByteArray body = "{\"session\":{\"events\":{}}}";
    const QString path = writeSessionFile(randomName(), 3, body);

    // Refused: nothing listens.
    {
        // Overrides the fixture's address within this block alone; the send after it reaches the
        // fake again.
        ScopedEnvironment host(
            "KELO_TELEMETRY_HOST", QByteArrayLiteral("127.0.0.1:") + QByteArray::number(closedPort()));
        EXPECT_EQ(upload_pass::send(path), Outcome::kept);
    }
    // Accepted, never answered within the time-out.
    upload_pass::setTimeout(std::chrono::milliseconds(300));
    // The reply comes after 3000 ms, ten times the time-out of 300 ms, so the wait is sure to run
    // out first.
    m_service.script(QStringLiteral("POST"), QLatin1String(kCollector),
        FakeReply::json(201, "").after(std::chrono::milliseconds(3000)));
    EXPECT_EQ(upload_pass::send(path), Outcome::kept);
    // One post in all: the refused attempt never reached the fake, and the timed-out one was not
    // repeated.
    EXPECT_EQ(posts().size(), 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    EXPECT_EQ(fennic::error_count::read(path), 3);
}

// At the program's end the post under way to a collector that never answers is aborted at once, and its
// pass sends nothing more: the files and their counts wait for the next run.
TEST_F(TelemetryUploadTest, passUnderWayIsAbortedAtTheEnd)
{
    // Different counts, 2 and none, so that a change to either file's count would show.
    const QString first = writeSessionFile(fennic::uuid::random().toString() + QLatin1String(".json"), 2);
    const QString second = writeSessionFile(fennic::uuid::random().toString() + QLatin1String(".json"));
    // Ten minutes, far beyond the default time-out, so the post can end neither by a reply nor by
    // itself while the test waits.
    m_service.script(QStringLiteral("POST"), QLatin1String(kCollector),
        FakeReply::json(201, "").after(std::chrono::milliseconds(600000)));
    // Written on the queue's thread and read on this one, hence atomic. The block holds it by
    // reference, so the test waits for the pass to finish before leaving the scope.
    std::atomic<bool> passEnded = false;
    fennic::session::eventlog_queue()->async([&] {
        upload_pass::run(folder());
        passEnded = true;
    });
    // Stopping has to find a post under way, so the test first waits until the collector has
    // received it. Which of the two files went first does not matter.
    ASSERT_TRUE(waitUntil([&] { return posts().size() == 1; }));

    fennic::session::stop_uploads();
    // The default time-out is a minute: without the abort the pass would still be waiting.
    ASSERT_TRUE(waitUntil([&] { return passEnded.load(); }));
    // Still one post: the abort ended the whole pass, not just the current file, and did not count
    // as a failure of either file.
    EXPECT_EQ(posts().size(), 1);
    EXPECT_TRUE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(fennic::error_count::read(first), 2);
    EXPECT_EQ(fennic::error_count::read(second), 0);

    // A pass started afterwards sends again.
    m_service.script(QStringLiteral("POST"), QLatin1String(kCollector),
        FakeReply::text(201, "", QStringLiteral("text/plain")));
    // Runs on this thread and returns when the pass is over. Stopping ends the passes under way
    // but does not block later ones.
    upload_pass::run(folder());
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_FALSE(QFile::exists(second));
}

TEST_F(TelemetryUploadTest, passSendsOnlyFilesNamedBySessionIds)
{
    // Names are matched without regard to case, so this one is sent although sessions write upper
    // case.
    const QString lowerCase = fennic::uuid::random().toString().toLower() + QLatin1String(".json");
    const QString upperCase = randomName();
    writeSessionFile(lowerCase);
    writeSessionFile(upperCase);
    // Has the form of an identifier but is the zero value that parsing also gives for malformed
    // text, so it does not count as a session.
    writeSessionFile(QStringLiteral("00000000-0000-0000-0000-000000000000.json"));
    writeSessionFile(QStringLiteral("not-a-session.json"));
    writeSessionFile(fennic::uuid::random().toString() + QLatin1String(".txt"));
    writeSessionFile(QStringLiteral(".device"), 0, QByteArray(16, 'd'));
    writeSessionFile(randomName() + QLatin1String(".errcnt"), 0, QByteArray(1, 1));

    upload_pass::run(folder());

    EXPECT_EQ(posts().size(), 2);
    // Without QDir::Hidden the listing would leave out ".device", whose name starts with a dot.
    QStringList left = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(left.contains(lowerCase));
    EXPECT_FALSE(left.contains(upperCase));
    // The five are the zero identifier, "not-a-session.json", the ".txt" file, ".device" and the
    // ".errcnt" file.
    EXPECT_EQ(left.size(), 5);
    EXPECT_TRUE(left.contains(QStringLiteral(".device")));
}

TEST_F(TelemetryUploadTest, countSurvivesWithoutExtendedAttributes)
{
    // Forces the side file to hold the count, whatever the file system supports.
    fennic::error_count::setExtendedAttributesEnabled(false);
    const QString path = writeSessionFile(randomName());
    m_service.script(QStringLiteral("POST"), QLatin1String(kCollector), FakeReply::json(400, "{}"));

    // The one scripted reply answers every post here. Failures 1 to 10 raise the count and keep
    // the file; the eleventh, after the loop, deletes it together with its side file.
    for (int expected = 1; expected <= 10; ++expected) {
        ASSERT_EQ(upload_pass::send(path), Outcome::counted);
        ASSERT_EQ(fennic::error_count::read(path), expected);
    }
    EXPECT_TRUE(QFile::exists(fennic::error_count::sidecarPath(path)));
    EXPECT_EQ(upload_pass::send(path), Outcome::deleted);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(fennic::error_count::sidecarPath(path)));
    EXPECT_EQ(posts().size(), 11);
}

TEST_F(TelemetryUploadTest, countIsAUserAttributeWhereTheFileSystemKeepsThem)
{
    const QString path = writeSessionFile(randomName());
    const QByteArray name = QFile::encodeName(path);
    const unsigned char probe = 0;
    // Tries the attribute on the file itself, since support depends on where the folder lies. The
    // probe is removed afterwards so that the count starts from nothing.
    if (::setxattr(name.constData(), fennic::error_count::kAttributeName, &probe, 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    ::removexattr(name.constData(), fennic::error_count::kAttributeName);

    m_service.script(QStringLiteral("POST"), QLatin1String(kCollector), FakeReply::json(503, "{}"));
    EXPECT_EQ(upload_pass::send(path), Outcome::counted);
    unsigned char value = 0;
    // getxattr returns the size of the value: the count is stored as a single raw byte, not as
    // text.
    EXPECT_EQ(::getxattr(name.constData(), fennic::error_count::kAttributeName, &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(QFile::exists(fennic::error_count::sidecarPath(path)));
}

TEST_F(TelemetryUploadTest, scheduledPassSendsWhatEndedSessionsLeft)
{
    fennic::session session(QStringLiteral("prod"), QStringLiteral("1.0"));
    session.log_event(QStringLiteral("HTTP Error"), JsonDict::create({ { QStringLiteral("status"), 500 } }));
    session.end();
    const QString path = QDir(folder()).filePath(session.session_id().toString() + QLatin1String(".json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Read before the upload is scheduled, because the file is gone once it has been accepted.
    const QByteArray written = file.readAll();

    // A delay of 0 still runs the pass asynchronously, so the test waits for the file to disappear
    // before it looks at the requests.
    fennic::session::upload(0);
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(path); }));
    const QList<RecordedRequest> sent = posts();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, written);
}

TEST(TelemetryCollectorAddressTest, buildHostOrTheEnvironmentsHostAndPort)
{
    {
        // A host without a port gets 8080; one with a port, as in the next block, keeps its own.
        // The scheme and the path are the same in both.
        ScopedEnvironment host("KELO_TELEMETRY_HOST", "collector.test");
        EXPECT_EQ(upload_pass::collector_address(), "http://collector.test:8080/prod.event.osx");
    }
    {
        ScopedEnvironment host("KELO_TELEMETRY_HOST", "127.0.0.1:4321");
        EXPECT_EQ(upload_pass::collector_address(), "http://127.0.0.1:4321/prod.event.osx");
    }
    ScopedEnvironment host("KELO_TELEMETRY_HOST", "");
    EXPECT_EQ(upload_pass::collector_address(), "http://telemetry.kelo.invalid:8080/prod.event.osx");
}
