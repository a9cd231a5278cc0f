// Sessions left during an outage: written down privately with the station's kept votes, read back at the next
// start for the same user and server only (a damaged file or another user's is left where it is), and ended
// on the service only once their votes are through, again after a failed end, and once.
#include "live/station/KeptStationVotes.h"
#include "live/station/StationVotes.h"

#include "FakeService.h"
#include "core/PrivateFiles.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

int mode(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

const QString kUser = QStringLiteral("11111111-1111-1111-1111-111111111111");
const QString kSession = QStringLiteral("22222222-2222-2222-2222-222222222222");

QJsonObject batch(const QString &sessionId, const QString &id, int votes, const QString &body)
{
    return QJsonObject { { QStringLiteral("sessionId"), sessionId },
        { QStringLiteral("server"), QStringLiteral("127.0.0.1:8080") }, { QStringLiteral("batchId"), id },
        { QStringLiteral("votes"), votes }, { QStringLiteral("body"), body } };
}

class KeptStationVotesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_gateway.setIsMoviraGatewayConnected(true);
        GatewayPort::setCurrent(&m_gateway);
    }
    void TearDown() override { GatewayPort::setCurrent(nullptr); }

    // Ends as the service answers from the script (an error text fails that end), then succeeds.
    KeptStationVotes::EndSession endSession()
    {
        return [this](const QString &sessionId, const QString &userId,
                   const std::function<void(const VantryError &)> &done) {
            m_ends.append(sessionId);
            m_endUsers.append(userId);
            if (!m_refusals.isEmpty()) {
                done(m_refusals.takeFirst());
                if (m_afterRefusal)
                    m_afterRefusal();
                return;
            }
            const QString failure = m_failures.isEmpty() ? QString() : m_failures.takeFirst();
            done(failure.isEmpty() ? VantryError() : VantryError(QStringLiteral("Test"), 503, failure));
        };
    }

    QString folder() const { return m_dir.filePath(QStringLiteral("kept")); }

    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        ASSERT_TRUE(PrivateFiles::write(QDir(folder()).filePath(name), bytes));
    }

    QTemporaryDir m_dir;
    FakeGatewayPort m_gateway;
    QStringList m_ends;
    QStringList m_endUsers;
    QStringList m_failures;
    QList<VantryError> m_refusals;
    // Runs once a refusal was handed over (and taken).
    std::function<void()> m_afterRefusal;
    // What the instructor is told, in tests that do not look at it themselves.
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
};

} // namespace

TEST_F(KeptStationVotesTest, ALeftSessionIsWrittenDownPrivatelyAndEndedOnlyOnceItsVotesAreThrough)
{
    KeptStationVotes kept(folder());
    const QByteArray batches = QJsonDocument(
        QJsonArray { batch(kSession, QStringLiteral("p-1"), 2, QStringLiteral("{\"a\": \"\\\"\"}")),
            batch(kSession, QStringLiteral("p-2"), 1, QStringLiteral("{}")) })
                                   .toJson();
    m_gateway.setPendingVotes(3);
    m_gateway.setKeptBatches(kSession, batches);
    m_gateway.setKeptVotes(kSession, 3);
    m_failures = { QStringLiteral("service away") };
    kept.leave(endSession(), kUser, kSession, QStringLiteral("Q"), QStringLiteral("127.0.0.1:8080"), true);

    EXPECT_TRUE(m_gateway.calls().contains(QStringLiteral("sessionLeave")));
    const QString path = kept.pathOf(kSession);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(folder()), 0700);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const auto record = KeptStationVotes::fromBytes(file.readAll(), &error);
    ASSERT_TRUE(record) << qPrintable(error);
    EXPECT_EQ(record->userId, kUser);
    EXPECT_EQ(record->sessionId, kSession);
    EXPECT_EQ(record->questionId, QStringLiteral("Q"));
    EXPECT_EQ(record->batches, QJsonDocument::fromJson(batches).array());
    EXPECT_TRUE(kept.isSendingVotesAny());

    // Not while votes are kept: the service would refuse them as late once their question ended.
    const int asked = m_gateway.keptVotesAsked();
    ASSERT_TRUE(waitUntil([&] { return m_gateway.keptVotesAsked() >= asked + 2; }, 30s));
    EXPECT_TRUE(m_ends.isEmpty());
    m_gateway.setKeptVotes(kSession, 0);
    // Through: what is left to send is the end alone.
    ASSERT_TRUE(waitUntil([&] { return !kept.isSendingVotesAny(); }, 30s));
    // The first end fails (the service is still away); the next one, later, ends it.
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession, kSession }));
    EXPECT_FALSE(QFile::exists(path));

    // Left again (the same session), the station pulled out meanwhile: the gateway is asked all the same (its
    // vote handler holds what the station took), and the session ends once.
    m_gateway.clearCalls();
    m_gateway.setIsMoviraGatewayConnected(false);
    kept.leave(endSession(), kUser, kSession, QString(), QString(), true);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_TRUE(m_gateway.calls().contains(QStringLiteral("sessionLeave"))) << "whatever the plug state";
    EXPECT_EQ(m_ends.size(), 3);
}

// An end the service refuses for good (the session deleted meanwhile, or not the instructor's) is not asked
// again, at this start or the next: the file goes, with a line in the log. A lapse of the service's is tried
// again, as is a refusal of the credentials (the instructor signs in again), after pauses that back off as
// every re-send does: drawn from the upper half of a ceiling that doubles.
TEST_F(KeptStationVotesTest, AnEndTheServiceRefusesForGoodIsNotAskedAgain)
{
    KeptStationVotes kept(folder());
    m_refusals = { VantryError::vantryErrorWithStatusCode(429, QStringLiteral("Too many requests")),
        VantryError::vantryErrorWithStatusCode(401, QStringLiteral("Not signed in")),
        VantryError::vantryErrorWithStatusCode(404, QStringLiteral("No such session")) };
    QList<std::optional<std::chrono::milliseconds>> pauses;
    m_afterRefusal = [&] { pauses << kept.retryPause(kSession); };
    kept.leave(endSession(), kUser, kSession, QString(), QString(), false);
    // Kept for its end alone: no votes to send.
    EXPECT_FALSE(kept.isSendingVotesAny());
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession, kSession, kSession }));
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession)));
    ASSERT_EQ(pauses.size(), 3);
    EXPECT_FALSE(pauses[2]) << "given up: no next try";
    for (int failed = 0; failed < 2; ++failed) {
        ASSERT_TRUE(pauses[failed]) << "failed end " << failed;
        const std::chrono::milliseconds ceiling = RetryBackoff::kFirst * (1 << failed);
        EXPECT_GE(*pauses[failed], ceiling / 2) << "failed end " << failed;
        EXPECT_LE(*pauses[failed], ceiling) << "failed end " << failed;
    }
}

// A left session whose record cannot be written (here its folder cannot be made) is told to the instructor at
// once, not only logged; while its votes are held in memory only, quitting says so and offers to wait.
TEST_F(KeptStationVotesTest, ARecordThatCannotBeWrittenIsToldAndQuittingAsksWhileItsVotesAreHeld)
{
    QFile blocker(folder());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    KeptStationVotes kept(folder());
    m_gateway.setPendingVotes(3);
    m_gateway.setKeptBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-1"), 3, QStringLiteral("{}")) })
            .toJson());
    m_gateway.setKeptVotes(kSession, 3);
    EXPECT_TRUE(kept.confirmQuit()) << "nothing held yet";
    kept.leave(endSession(), kUser, kSession, QString(), QStringLiteral("127.0.0.1:8080"), true);
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession)));
    ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == 1; }));
    EXPECT_EQ(alerts.alerts().first().messageText,
        QStringLiteral("The votes of the session you left could not be saved."));
    EXPECT_TRUE(alerts.alerts().first().informativeText.startsWith(
        QStringLiteral("3 clicker votes are kept in memory only")))
        << qPrintable(alerts.alerts().first().informativeText);

    alerts.answerWith(0);
    EXPECT_FALSE(kept.confirmQuit()) << "Wait";
    alerts.answerWith(1);
    EXPECT_TRUE(kept.confirmQuit()) << "Quit Anyway";
    ASSERT_EQ(alerts.alerts().size(), 3);
    EXPECT_EQ(alerts.alerts().last().messageText, QStringLiteral("3 clicker votes have not been saved."));
    EXPECT_EQ(alerts.alerts().last().buttons,
        (QStringList { QStringLiteral("Wait"), QStringLiteral("Quit Anyway") }));
    // What quitting names as still to be sent: the gateway's count.
    EXPECT_EQ(kept.watchedCount(), 1);
    EXPECT_EQ(kept.votesToSend(), 3);

    // The last one, in the singular.
    m_gateway.setKeptVotes(kSession, 1);
    alerts.answerWith(1);
    EXPECT_TRUE(kept.confirmQuit());
    ASSERT_EQ(alerts.alerts().size(), 4);
    EXPECT_EQ(alerts.alerts().last().messageText, QStringLiteral("1 clicker vote has not been saved."));
    EXPECT_EQ(alerts.alerts().last().informativeText,
        QStringLiteral(
            "It is kept in memory only and is sent when the service answers again. If you quit now, it "
            "is lost."));

    // Once the service took them, quitting asks no one.
    m_gateway.setKeptVotes(kSession, 0);
    EXPECT_TRUE(kept.confirmQuit());
    EXPECT_EQ(alerts.alerts().size(), 4);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
}

// The votes of a left session that the service refused (its kept batches, posted after the leave or at the
// next start) are told once the batches are through, naming the session, and once: no later end tells them.
TEST_F(KeptStationVotesTest, ALeftSessionsRefusedVotesAreToldNamingTheSession)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    KeptStationVotes kept(folder());
    m_gateway.setPendingVotes(5);
    m_gateway.setKeptBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-1"), 5, QStringLiteral("{}")) })
            .toJson());
    m_gateway.setKeptVotes(kSession, 5);
    kept.leave(endSession(), kUser, kSession, QStringLiteral("Q"), QStringLiteral("127.0.0.1:8080"), true,
        QStringLiteral("Biology 101"));
    QFile file(kept.pathOf(kSession));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto record = KeptStationVotes::fromBytes(file.readAll());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->name, QStringLiteral("Biology 101"));

    // The service refuses two of them (the question ended meanwhile) and stores the rest; the session's
    // first end finds the service busy.
    m_refusals = { VantryError::vantryErrorWithStatusCode(503, QStringLiteral("Unavailable")) };
    m_gateway.setVoteCounts(kSession, QStringLiteral("Q"), { 0, 0, 2, 0 });
    m_gateway.setKeptVotes(kSession, 0);
    ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == 1; }, 30s));
    // Written down as through before they were told: a restart before the end is answered sends them no
    // more, and they are never refused and told a second time.
    ASSERT_TRUE(waitUntil([&] { return m_ends.size() == 1; }, 30s));
    QFile through(kept.pathOf(kSession));
    ASSERT_TRUE(through.open(QIODevice::ReadOnly));
    const auto left = KeptStationVotes::fromBytes(through.readAll());
    ASSERT_TRUE(left);
    EXPECT_TRUE(left->batches.isEmpty());
    EXPECT_EQ(left->sessionId, kSession);
    EXPECT_EQ(alerts.alerts().first().messageText, QStringLiteral("2 clicker votes were not counted."));
    EXPECT_TRUE(alerts.alerts().first().informativeText.startsWith(
        QStringLiteral("They were cast for the session of Biology 101 you left.")))
        << qPrintable(alerts.alerts().first().informativeText);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(StationVotes::tellNotCounted(kSession, std::nullopt), 0) << "told once";
    EXPECT_EQ(alerts.alerts().size(), 1);
}

TEST_F(KeptStationVotesTest, TheNextStartSendsTheSignedInUsersSessionsAndLeavesTheOthersWhereTheyAre)
{
    const QString other = QStringLiteral("33333333-3333-3333-3333-333333333333");
    KeptStationVotes earlier(folder());
    const QByteArray mine
        = KeptStationVotes::toBytes({ kUser, kSession, QStringLiteral("Q"), QStringLiteral("h:1"),
            QJsonArray { batch(kSession, QStringLiteral("p-7"), 4, QStringLiteral("{\"votes\": 4}")) } });
    writeFile(QFileInfo(earlier.pathOf(kSession)).fileName(), mine);
    const QByteArray theirs = KeptStationVotes::toBytes({ QStringLiteral("someone else"), other, QString(),
        QStringLiteral("h:1"), QJsonArray { batch(other, QStringLiteral("o-1"), 1, QStringLiteral("{}")) } });
    writeFile(QFileInfo(earlier.pathOf(other)).fileName(), theirs);
    const QString elsewhere = QStringLiteral("55555555-5555-5555-5555-555555555555");
    writeFile(QFileInfo(earlier.pathOf(elsewhere)).fileName(),
        KeptStationVotes::toBytes(
            { kUser, elsewhere, QString(), QStringLiteral("another:80"), QJsonArray() }));
    writeFile(QStringLiteral("damaged.keptvotes"), mine.left(mine.size() / 2));
    // Named for one session, holding another's: not sent under either.
    writeFile(QStringLiteral("44444444-4444-4444-4444-444444444444.keptvotes"), mine);

    KeptStationVotes kept(folder());
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 1);
    EXPECT_EQ(m_gateway.calls(),
        QStringList({ QStringLiteral("sendKeptBatch ") + kSession
            + QStringLiteral(" 127.0.0.1:8080 p-7 4 {\"votes\": 4}") }));
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession }));
    // The start says what it did with the session it found open, and with its kept votes.
    const auto told = [&] {
        QList<Alert> found;
        for (const Alert &alert : m_alerts.alerts())
            if (alert.messageText == QString::fromLatin1(KeptStationVotes::kResumedEndedMessage))
                found.append(alert);
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }));
    ASSERT_EQ(told().size(), 1);
    EXPECT_TRUE(told().front().informativeText.contains(QStringLiteral("Its 4 clicker votes")))
        << told().front().informativeText.toStdString();
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession)));
    EXPECT_TRUE(QFile::exists(kept.pathOf(other)));
    EXPECT_TRUE(QFile::exists(kept.pathOf(elsewhere))) << "of another server";
    EXPECT_TRUE(QFile::exists(QDir(folder()).filePath(QStringLiteral("damaged.keptvotes"))));
    EXPECT_TRUE(QFile::exists(
        QDir(folder()).filePath(QStringLiteral("44444444-4444-4444-4444-444444444444.keptvotes"))));

    // Their owner's next start takes theirs; a second look at the same files sends nothing again.
    m_gateway.clearCalls();
    EXPECT_EQ(kept.resume(endSession(), QStringLiteral("someone else"), QStringLiteral("h:1")), 1);
    EXPECT_EQ(m_gateway.calls().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(other); }, 30s));
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 0);
    EXPECT_EQ(m_endUsers, QStringList({ kUser, QStringLiteral("someone else") }))
        << "each ended as its own user";
}

TEST_F(KeptStationVotesTest, DamagedFilesAreToldApart)
{
    const QByteArray good = KeptStationVotes::toBytes({ kUser, kSession, QString(), QString(),
        QJsonArray { batch(kSession, QStringLiteral("p-1"), 1, QStringLiteral("{}")) } });
    ASSERT_TRUE(KeptStationVotes::fromBytes(good));
    const auto with = [&](const char *key, const QJsonValue &value) {
        QJsonObject object = QJsonDocument::fromJson(good).object();
        object.insert(QLatin1String(key), value);
        return QJsonDocument(object).toJson();
    };
    const auto withBatch = [&](const char *key, const QJsonValue &value) {
        QJsonObject one = batch(kSession, QStringLiteral("p-1"), 1, QStringLiteral("{}"));
        one.insert(QLatin1String(key), value);
        return with("batches", QJsonArray { one });
    };
    const std::pair<const char *, QByteArray> cases[] = {
        { "empty", QByteArray() },
        { "cut short", good.left(good.size() - 3) },
        { "not an object", QByteArrayLiteral("[1, 2]") },
        { "another version", with("version", 2) },
        { "no user", with("userId", QString()) },
        { "no session", with("sessionId", 7) },
        { "batches not a list", with("batches", QStringLiteral("x")) },
        { "a batch that is no object", with("batches", QJsonArray { 3 }) },
        { "a batch of another session", withBatch("sessionId", QStringLiteral("other")) },
        { "a batch without identity", withBatch("batchId", QString()) },
        { "a batch without a body", withBatch("body", QJsonValue()) },
        { "negative votes", withBatch("votes", -1) },
        { "votes not a whole number", withBatch("votes", 1.5) },
    };
    for (const auto &[name, bytes] : cases) {
        SCOPED_TRACE(name);
        QString error;
        EXPECT_FALSE(KeptStationVotes::fromBytes(bytes, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

// A gateway that does not take the kept batches (its library missing, a batch refused) keeps none of them:
// that is not "through". The file stays for the next start, the session is not ended without its votes, and
// the instructor is told; a gateway that takes them then sends them and ends the session after them.
TEST_F(KeptStationVotesTest, KeptVotesTheGatewayDoesNotTakeStayWithTheirSessionAndAreTold)
{
    ScriptedAlertPresenter alerts;
    const ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    const QByteArray bytes = KeptStationVotes::toBytes({ kUser, kSession, QString(), QStringLiteral("h:1"),
        QJsonArray { batch(kSession, QStringLiteral("p-1"), 3, QStringLiteral("{}")),
            batch(kSession, QStringLiteral("p-2"), 2, QStringLiteral("{}")) },
        QStringLiteral("Biology 101") });
    KeptStationVotes kept(folder());
    writeFile(QFileInfo(kept.pathOf(kSession)).fileName(), bytes);

    m_gateway.setTakesKeptBatches(false);
    kept.resume(endSession(), kUser, QStringLiteral("h:1"));
    EXPECT_FALSE(kept.isWatching(kSession));
    ASSERT_TRUE(waitUntil([&] { return alerts.alerts().size() == 1; }));
    EXPECT_EQ(alerts.alerts().front().messageText,
        QStringLiteral("5 clicker votes of a session you left could not be sent."));
    EXPECT_TRUE(alerts.alerts().front().informativeText.contains(
        QStringLiteral("the session of Biology 101 you left")));
    EXPECT_TRUE(m_ends.isEmpty()) << "the session was ended without its votes";
    QFile file(kept.pathOf(kSession));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();

    m_gateway.setTakesKeptBatches(true);
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession }));
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession)));
}

// A live session is written down while it is open (off the main thread, privately, with its open question),
// so that an end the program does not choose (a kill, a crash, a power cut) leaves it on the disk. The next
// start of the same user sends the station's batches the gateway wrote down and the service had not answered,
// once, ends the session after them, says so, and leaves nothing behind; another user's waits, a damaged file
// is kept.
TEST_F(KeptStationVotesTest, ALiveSessionIsWrittenDownWhileOpenAndTheNextStartEndsItAfterItsUnansweredVotes)
{
    const QString other = QStringLiteral("33333333-3333-3333-3333-333333333333");
    {
        KeptStationVotes earlier(folder());
        earlier.opened({ kUser, kSession, QString(), QStringLiteral("h:1"), QJsonArray(),
            QStringLiteral("Biology 101") });
        earlier.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray(),
            QStringLiteral("Biology 101") });
        earlier.opened(
            { QStringLiteral("someone else"), other, QString(), QStringLiteral("h:1"), QJsonArray() });
        KeptStationVotes::finishWrites();
        const QString path = earlier.livePathOf(kSession);
        ASSERT_TRUE(QFile::exists(path));
        EXPECT_EQ(mode(path), 0600);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto record = KeptStationVotes::fromBytes(file.readAll());
        ASSERT_TRUE(record);
        EXPECT_EQ(record->questionId, QStringLiteral("Q1")) << "the question open last";
        EXPECT_TRUE(record->live);
        EXPECT_FALSE(QFile::exists(earlier.pathOf(kSession))) << "not a left session";
        // The program is killed here: nothing more is written.
    }
    // The gateway's batches of it, written down before they went out (read through journalBatches here).
    writeFile(kSession + QStringLiteral(".votejournal"), "{}");
    writeFile(
        QStringLiteral("44444444-4444-4444-4444-444444444444.livesession"), "{\"version\": 1, \"userId\"");

    KeptStationVotes kept(folder());
    m_gateway.setJournalBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-3"), 3, QStringLiteral("{\"v\": 3}")),
                          batch(kSession, QStringLiteral("p-4"), 1, QStringLiteral("{\"v\": 1}")) })
            .toJson());
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 1);
    EXPECT_EQ(m_gateway.calls(),
        QStringList({ QStringLiteral("sendKeptBatch ") + kSession
                + QStringLiteral(" 127.0.0.1:8080 p-3 3 {\"v\": 3}"),
            QStringLiteral("sendKeptBatch ") + kSession
                + QStringLiteral(" 127.0.0.1:8080 p-4 1 {\"v\": 1}") }));
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession }));
    const auto told = [&] {
        QList<Alert> found;
        for (const Alert &alert : m_alerts.alerts())
            if (alert.messageText == QString::fromLatin1(KeptStationVotes::kLiveEndedMessage))
                found.append(alert);
        return found;
    };
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }));
    ASSERT_EQ(told().size(), 1);
    EXPECT_EQ(told().front().informativeText,
        QStringLiteral(
            "KELO ended while the session of Biology 101 was live. Its 4 clicker votes that the service "
            "had not confirmed have been sent to the service, and the session has now been ended there."));
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(kept.livePathOf(kSession)));
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession)));
    EXPECT_FALSE(QFile::exists(QDir(folder()).filePath(kSession + QStringLiteral(".votejournal"))));
    EXPECT_TRUE(QFile::exists(kept.livePathOf(other))) << "another user's waits for them";
    EXPECT_TRUE(QFile::exists(
        QDir(folder()).filePath(QStringLiteral("44444444-4444-4444-4444-444444444444.livesession"))));

    // Nothing twice: another look finds nothing of it.
    m_gateway.clearCalls();
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 0);
    EXPECT_TRUE(m_gateway.calls().isEmpty());
    EXPECT_EQ(m_ends.size(), 1);

    // Their owner's start ends theirs, without votes (the gateway wrote none down).
    EXPECT_EQ(kept.resume(endSession(), QStringLiteral("someone else"), QStringLiteral("h:1")), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(other); }, 30s));
    EXPECT_EQ(m_endUsers, QStringList({ kUser, QStringLiteral("someone else") }));
}

// A journal the next start cannot read (no gateway, no folder, a file it cannot open) is not a session
// without votes: the live session and its journal stay as they are, nothing is sent or ended, and a start
// that can read it takes it up.
TEST_F(KeptStationVotesTest, ALiveSessionWhoseVotesCannotBeReadIsKeptAsItIs)
{
    {
        KeptStationVotes earlier(folder());
        earlier.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray(),
            QStringLiteral("Biology 101") });
        KeptStationVotes::finishWrites();
    }
    const QString journal = QDir(folder()).filePath(kSession + QStringLiteral(".votejournal"));
    writeFile(QFileInfo(journal).fileName(), "{}");

    KeptStationVotes kept(folder());
    m_gateway.setJournalBatches(kSession, QByteArray());
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 0);
    KeptStationVotes::finishWrites();
    EXPECT_TRUE(m_gateway.calls().isEmpty());
    EXPECT_TRUE(m_ends.isEmpty());
    EXPECT_TRUE(QFile::exists(kept.livePathOf(kSession)));
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession))) << "not taken up as a session without votes";
    EXPECT_TRUE(QFile::exists(journal));

    m_gateway.setJournalBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-1"), 2, QStringLiteral("{\"v\": 2}")) })
            .toJson());
    EXPECT_EQ(kept.resume(endSession(), kUser, QStringLiteral("h:1")), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_gateway.calls(),
        QStringList({ QStringLiteral("sendKeptBatch ") + kSession
            + QStringLiteral(" 127.0.0.1:8080 p-1 2 {\"v\": 2}") }));
    EXPECT_EQ(m_ends, QStringList({ kSession }));
}

// A live session that ended on the service, or that the instructor left, is not taken up as live by a next
// start.
TEST_F(KeptStationVotesTest, ALiveSessionClosedOrLeftIsNoLongerWrittenDownAsLive)
{
    const QString other = QStringLiteral("33333333-3333-3333-3333-333333333333");
    const auto journalOf = [this](const QString &sessionId) {
        return QDir(folder()).filePath(sessionId + QStringLiteral(".votejournal"));
    };
    writeFile(QFileInfo(journalOf(kSession)).fileName(), "{}");
    writeFile(QFileInfo(journalOf(other)).fileName(), "{}");
    KeptStationVotes kept(folder());
    kept.opened({ kUser, kSession, QString(), QStringLiteral("h:1"), QJsonArray() });
    kept.closed(kSession);
    // A question's news that comes after the end writes nothing.
    kept.opened({ kUser, kSession, QStringLiteral("Q"), QStringLiteral("h:1"), QJsonArray() });
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(kept.livePathOf(kSession)));
    EXPECT_FALSE(QFile::exists(journalOf(kSession)));
    EXPECT_EQ(m_gateway.forgottenJournals(), QStringList({ kSession }))
        << "records of it that come later are not written to a file made anew";

    // Left: its record as left takes over, and the gateway's written-down batches stay until it has ended.
    m_failures = { QStringLiteral("service away") };
    kept.opened({ kUser, other, QString(), QStringLiteral("h:1"), QJsonArray() });
    kept.leave(endSession(), kUser, other, QString(), QStringLiteral("h:1"), true);
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(kept.livePathOf(other)));
    EXPECT_TRUE(QFile::exists(kept.pathOf(other)));
    EXPECT_TRUE(QFile::exists(journalOf(other))) << "the copy of last resort until it has ended";
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(other); }, 30s));
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(journalOf(other)));
}

// A journal that no record of any user names any longer (made anew after its session ended, or left by a
// removal that did not happen) is removed by a start once it is old; one a record names, or a new one (a
// session open in another program writes its journal before its record), stays.
TEST_F(KeptStationVotesTest, AStartRemovesOldJournalsThatNoRecordNames)
{
    const QString named = QStringLiteral("33333333-3333-3333-3333-333333333333");
    const QString left = QStringLiteral("44444444-4444-4444-4444-444444444444");
    const QString fresh = QStringLiteral("55555555-5555-5555-5555-555555555555");
    const QString orphan = QStringLiteral("66666666-6666-6666-6666-666666666666");
    const auto journalOf = [this](const QString &sessionId) {
        return QDir(folder()).filePath(sessionId + QStringLiteral(".votejournal"));
    };
    {
        KeptStationVotes earlier(folder());
        earlier.opened(
            { QStringLiteral("someone else"), named, QString(), QStringLiteral("h:1"), QJsonArray() });
        KeptStationVotes::finishWrites();
    }
    writeFile(left + QStringLiteral(".keptvotes"), "{\"version\": 1, \"userId\"");
    for (const QString &sessionId : { named, left, fresh, orphan })
        writeFile(QFileInfo(journalOf(sessionId)).fileName(), "{}");
    const QDateTime old = QDateTime::currentDateTimeUtc().addDays(-2);
    for (const QString &sessionId : { named, left, orphan }) {
        QFile file(journalOf(sessionId));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }

    KeptStationVotes kept(folder());
    kept.resume(endSession(), kUser, QStringLiteral("h:1"));
    EXPECT_TRUE(QFile::exists(journalOf(named))) << "another user's session waits for them";
    EXPECT_TRUE(QFile::exists(journalOf(left)));
    EXPECT_TRUE(QFile::exists(journalOf(fresh)));
    EXPECT_FALSE(QFile::exists(journalOf(orphan)));
}

// A session about to take votes is on the disk when opened returns (the gateway writes its votes down at
// once): a kill right after leaves the next start a session to send them to.
TEST_F(KeptStationVotesTest, ASessionOpenedUntilWrittenIsOnTheDiskWhenItReturns)
{
    KeptStationVotes kept(folder());
    for (int i = 0; i < 50; ++i)
        kept.opened({ kUser, kSession, QStringLiteral("Q%1").arg(i), QStringLiteral("h:1"), QJsonArray() });
    kept.opened({ kUser, kSession, QStringLiteral("last"), QStringLiteral("h:1"), QJsonArray() }, true);
    QFile file(kept.livePathOf(kSession));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "not written down yet";
    const auto record = KeptStationVotes::fromBytes(file.readAll());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->questionId, QStringLiteral("last")) << "after the writes asked before it";
}
