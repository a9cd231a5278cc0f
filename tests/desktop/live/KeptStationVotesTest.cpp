// Sessions left during an outage: written down privately with the station's kept votes, read back at the next
// start for the same user and server only (a damaged file or another user's is left where it is), and ended
// on the service only once their votes are through, again after a failed end, and once.
#include "live/station/KeptStationVotes.h"
#include "live/station/SessionLocks.h"
#include "live/station/StationVotes.h"

#include "FakeService.h"
#include "SessionFileNames.h"
#include "SpawnedProcess.h"
#include "core/PrivateFiles.h"
#include "dispatch/MainQueue.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>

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

// The name of the session's lock: its records' base name (SessionLocks).
QString lockNameOf(const KeptStationVotes &kept, const QString &sessionId)
{
    return QFileInfo(kept.livePathOf(sessionId)).completeBaseName();
}

QString lockPathOf(const KeptStationVotes &kept, const QString &sessionId)
{
    return kept.livePathOf(sessionId).replace(
        QStringLiteral(".livesession"), QLatin1String(SessionLocks::kSuffix));
}

// What the program logs while it lives, from any thread.
class LogCapture {
public:
    LogCapture() { s_previous = qInstallMessageHandler(&LogCapture::take); }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    static QString text()
    {
        const std::lock_guard guard(s_mutex);
        return s_lines.join(QLatin1Char('\n'));
    }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        const std::lock_guard guard(s_mutex);
        s_lines.append(message);
    }

    inline static std::mutex s_mutex;
    inline static QStringList s_lines;
    inline static QtMessageHandler s_previous = nullptr;
};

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

    // The alerts told so far with this message.
    QList<Alert> alertsSaying(const char *message) const
    {
        QList<Alert> found;
        for (const Alert &alert : m_alerts.alerts())
            if (alert.messageText == QString::fromLatin1(message))
                found.append(alert);
        return found;
    }

    // A sign-in's take-up, to its end: the sessions it took up.
    int resume(KeptStationVotes &kept, const QString &userId, const QString &server)
    {
        std::optional<int> taken;
        const QMetaObject::Connection told
            = QObject::connect(&kept, &KeptStationVotes::takenUp, [&](int sessions) { taken = sessions; });
        kept.resume(endSession(), userId, server);
        const bool ended = waitUntil([&] { return taken.has_value(); }, 60s);
        QObject::disconnect(told);
        EXPECT_TRUE(ended) << "the take-up did not end";
        return taken.value_or(-1);
    }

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
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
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
    EXPECT_EQ(resume(kept, QStringLiteral("someone else"), QStringLiteral("h:1")), 1);
    EXPECT_EQ(m_gateway.calls().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(other); }, 30s));
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0);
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

// A session's files bear the names the gateway gives them (its journal removed by the name it was written
// under), and two sessions never share one, whatever characters their ids hold.
TEST_F(KeptStationVotesTest, ASessionsFilesBearTheGatewaysNamesAndTwoSessionsNeverShareOne)
{
    KeptStationVotes kept(folder());
    QSet<QString> names;
    for (const SessionFileName &session : kSessionFileNames) {
        SCOPED_TRACE(session.name);
        const QString id = QString::fromUtf8(session.id);
        const QString name = QString::fromLatin1(session.name);
        EXPECT_EQ(
            QFileInfo(kept.pathOf(id)).fileName().toStdString(), std::string(session.name) + ".keptvotes");
        EXPECT_EQ(QFileInfo(kept.livePathOf(id)).fileName().toStdString(),
            std::string(session.name) + ".livesession");
        names.insert(QFileInfo(kept.pathOf(id)).fileName());
        // The gateway's journal of it goes with the session's end.
        writeFile(name + QStringLiteral(".votejournal"), "{}");
        kept.closed(id);
    }
    KeptStationVotes::finishWrites();
    EXPECT_EQ(size_t(names.size()), kSessionFileNameCount);
    const QStringList left = QDir(folder()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << "removed another file than the gateway wrote: "
                                << qPrintable(left.join(QLatin1Char(' ')));
}

// A link or another user's file at a session's name is neither read, written nor removed: a record elsewhere
// is never taken for the session's, nor are the class's answers written to it.
TEST_F(KeptStationVotesTest, ALinkOrAnothersFileAtASessionsNameIsNeitherReadWrittenNorRemoved)
{
    QTemporaryDir elsewhere;
    const QByteArray record = KeptStationVotes::toBytes({ kUser, kSession, QString(), QStringLiteral("h:1"),
        QJsonArray { batch(kSession, QStringLiteral("p-1"), 1, QStringLiteral("{}")) } });
    const QString target = elsewhere.filePath(QStringLiteral("record"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(record), record.size());
    }
    ASSERT_TRUE(PrivateFiles::makeFolder(folder()));
    KeptStationVotes kept(folder());
    const QString journal = QDir(folder()).filePath(kSession + QStringLiteral(".votejournal"));
    for (const QString &path : { kept.pathOf(kSession), kept.livePathOf(kSession), journal })
        ASSERT_TRUE(QFile::link(target, path));

    QString error;
    EXPECT_FALSE(KeptStationVotes::fromFile(kept.pathOf(kSession), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("not a file of this user's"))) << qPrintable(error);
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0) << "a record elsewhere taken up";
    EXPECT_TRUE(m_gateway.calls().filter(QStringLiteral("sendKeptBatch")).isEmpty());

    // Left: its record is not written through the link, and the instructor hears that it was not saved.
    m_gateway.setKeptBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-2"), 2, QStringLiteral("{}")) })
            .toJson());
    m_gateway.setKeptVotes(kSession, 2);
    kept.leave(endSession(), kUser, kSession, QString(), QStringLiteral("h:1"), true);
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(m_alerts.alerts().cbegin(), m_alerts.alerts().cend(), [](const Alert &alert) {
            return alert.messageText == QString::fromLatin1(KeptStationVotes::kNotWrittenMessage);
        });
    }));
    // Ended: what stands at its names stays as it was.
    m_gateway.setKeptVotes(kSession, 0);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    KeptStationVotes::finishWrites();
    for (const QString &path : { kept.pathOf(kSession), kept.livePathOf(kSession), journal })
        EXPECT_TRUE(QFileInfo(path).isSymLink()) << qPrintable(path) << " removed";
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), record) << "written through the link";

    // Only the superuser can give a file away.
    if (::geteuid() != 0)
        return;
    const QString other = QStringLiteral("33333333-3333-3333-3333-333333333333");
    const QString theirs = kept.pathOf(other);
    writeFile(QFileInfo(theirs).fileName(),
        KeptStationVotes::toBytes({ kUser, other, QString(), QStringLiteral("h:1"), QJsonArray() }));
    ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    EXPECT_FALSE(KeptStationVotes::fromFile(theirs));
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0) << "another's file taken up";
    EXPECT_TRUE(QFile::exists(theirs));
}

// A session's file an earlier version wrote under the name it gave an id of more than letters, digits and '-'
// is taken up and moved to the session's present name, its journal with it, and removed under that at the
// end.
TEST_F(KeptStationVotesTest, ASessionsFilesUnderTheirFormerNamesAreTakenUpUnderTheirPresentOnes)
{
    const QString left = QStringLiteral("a.b");
    const QString live = QStringLiteral("c d");
    writeFile(QStringLiteral("a_b.keptvotes"),
        KeptStationVotes::toBytes({ kUser, left, QString(), QStringLiteral("h:1"),
            QJsonArray { batch(left, QStringLiteral("p-1"), 1, QStringLiteral("{}")) } }));
    writeFile(QStringLiteral("c_d.livesession"),
        KeptStationVotes::toBytes(
            { kUser, live, QString(), QStringLiteral("h:1"), QJsonArray(), QString(), true }));
    // The gateway's records name their session (a note of an answer names none).
    writeFile(QStringLiteral("a_b.votejournal"),
        "{\"answered\":\"p-0\"}\n{\"batch\":\"p-1\",\"sessionId\":\"a.b\"}\n");
    writeFile(QStringLiteral("c_d.votejournal"), "{\"vote\":1,\"sessionId\":\"c d\"}\n");

    KeptStationVotes kept(folder());
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 2);
    EXPECT_TRUE(m_gateway.calls().contains(QStringLiteral("sendKeptBatch a.b 127.0.0.1:8080 p-1 1 {}")))
        << qPrintable(m_gateway.calls().join(QLatin1Char('\n')));
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatchingAny(); }, 30s));
    KeptStationVotes::finishWrites();
    // Each ended once, whichever first.
    m_ends.sort();
    EXPECT_EQ(m_ends, QStringList({ left, live }));
    // Each file, the journals with them, moved and removed under its present name: none is left.
    const QStringList files = QDir(folder()).entryList(QDir::Files);
    EXPECT_TRUE(files.isEmpty()) << qPrintable(files.join(QLatin1Char(' ')));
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
    resume(kept, kUser, QStringLiteral("h:1"));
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
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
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
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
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
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0);
    EXPECT_TRUE(m_gateway.calls().isEmpty());
    EXPECT_EQ(m_ends.size(), 1);

    // Their owner's start ends theirs, without votes (the gateway wrote none down).
    EXPECT_EQ(resume(kept, QStringLiteral("someone else"), QStringLiteral("h:1")), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(other); }, 30s));
    EXPECT_EQ(m_endUsers, QStringList({ kUser, QStringLiteral("someone else") }));
}

// A journal the next start cannot read (no gateway, no folder, a file it cannot open) is not a session
// without votes: the live session and its journal stay as they are, nothing is sent or ended, the instructor
// is told, and a start that can read it takes it up.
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
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0);
    KeptStationVotes::finishWrites();
    EXPECT_TRUE(m_gateway.calls().isEmpty());
    EXPECT_TRUE(m_ends.isEmpty());
    EXPECT_TRUE(QFile::exists(kept.livePathOf(kSession)));
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession))) << "not taken up as a session without votes";
    EXPECT_TRUE(QFile::exists(journal));
    // Told to the instructor, not only logged: which session, that its votes could not be read, that it is
    // still open, and what to look at.
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts().front().messageText,
        QStringLiteral("The clicker votes of a session that was live when KELO ended could not be read."));
    EXPECT_EQ(m_alerts.alerts().front().informativeText,
        QStringLiteral(
            "KELO ended while the session of Biology 101 was live. The votes it saved on this computer "
            "could not be read, so they have not been sent and the session is still open on the "
            "service. KELO tries again at each start; check that it can read ")
            + journal + QStringLiteral(" (the disk, the file's permissions)."));
    // Once a run: a second sign-in that cannot read it either says nothing more.
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0);
    bool turned = false;
    MainQueue::async([&] { turned = true; });
    ASSERT_TRUE(waitUntil([&] { return turned; }));
    EXPECT_EQ(m_alerts.alerts().size(), 1);

    m_gateway.setJournalBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-1"), 2, QStringLiteral("{\"v\": 2}")) })
            .toJson());
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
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
    resume(kept, kUser, QStringLiteral("h:1"));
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

// A second program of the same user (a second login, a home two machines share), here a child process that
// holds the locks of its sessions as a running KELO does: a take-up leaves its live session and its left one
// alone and says the live one is open in it; once that program is killed, its locks die with it and the next
// take-up takes both up as any killed program's.
TEST_F(KeptStationVotesTest, SessionsAnotherRunningKeloHoldsAreLeftAloneUntilItIsKilled)
{
    const QString left = QStringLiteral("33333333-3333-3333-3333-333333333333");
    {
        KeptStationVotes earlier(folder());
        earlier.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray(),
            QStringLiteral("Biology 101") });
        KeptStationVotes::finishWrites();
        writeFile(QFileInfo(earlier.pathOf(left)).fileName(),
            KeptStationVotes::toBytes({ kUser, left, QString(), QStringLiteral("h:1"),
                QJsonArray { batch(left, QStringLiteral("p-9"), 2, QStringLiteral("{\"v\": 2}")) } }));
    }
    KeptStationVotes kept(folder());
    SpawnedProcess other;
    QString error;
    ASSERT_TRUE(other.start(QStringLiteral(KELO_SESSION_LOCK_CHILD),
        { folder(), lockNameOf(kept, kSession), lockNameOf(kept, left) }, &error))
        << qPrintable(error);
    for (const QString &sessionId : { kSession, left })
        ASSERT_EQ(other.readLine(QDeadlineTimer(30s)).value_or(QByteArray()),
            QByteArrayLiteral("held ") + lockNameOf(kept, sessionId).toUtf8() + '\n');
    m_gateway.setJournalBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-3"), 3, QStringLiteral("{\"v\": 3}")) })
            .toJson());

    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 0);
    KeptStationVotes::finishWrites();
    EXPECT_TRUE(m_gateway.calls().isEmpty());
    EXPECT_TRUE(m_ends.isEmpty());
    EXPECT_FALSE(kept.isWatchingAny());
    EXPECT_TRUE(QFile::exists(kept.livePathOf(kSession)));
    EXPECT_FALSE(QFile::exists(kept.pathOf(kSession))) << "not taken up";
    EXPECT_TRUE(QFile::exists(kept.pathOf(left)));
    const auto told = [&] { return alertsSaying(KeptStationVotes::kOpenElsewhereMessage); };
    ASSERT_TRUE(waitUntil([&] { return !told().isEmpty(); }));
    ASSERT_EQ(told().size(), 1) << "the live one alone";
    EXPECT_EQ(told().front().informativeText,
        QStringLiteral(
            "KELO on another screen or computer runs the session of Biology 101. This KELO leaves it "
            "alone."));

    other.kill();
    ASSERT_TRUE(other.waitForExit());
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 2);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatchingAny(); }, 30s));
    m_ends.sort();
    EXPECT_EQ(m_ends, QStringList({ kSession, left }));
    EXPECT_EQ(m_gateway.calls().size(), 2) << "the batches of both sent";
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(kept.livePathOf(kSession)));
    EXPECT_FALSE(QFile::exists(kept.pathOf(left)));
    EXPECT_TRUE(QDir(folder()).entryList({ QStringLiteral("*.lock") }).isEmpty()) << "gone with the sessions";
    EXPECT_EQ(told().size(), 1);
}

// The sessions a running KELO has in hand are locked as they go live (before their record is there), stay
// locked while a left one is sent and ended, and are free once they ended: another KELO of the user (another
// object here: the locks of one process's open files meet as two programs' do) takes none of them up
// meanwhile, and the first one's own later sign-in neither.
TEST_F(KeptStationVotesTest, TheSessionsARunningKeloHasInHandAreLockedUntilTheyEnd)
{
    const QString other = QStringLiteral("33333333-3333-3333-3333-333333333333");
    KeptStationVotes first(folder());
    KeptStationVotes second(folder());
    first.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray() }, true);
    EXPECT_EQ(resume(second, kUser, QStringLiteral("h:1")), 0);
    EXPECT_EQ(resume(first, kUser, QStringLiteral("h:1")), 0) << "its own live session";
    EXPECT_TRUE(m_ends.isEmpty());
    EXPECT_TRUE(QFile::exists(first.livePathOf(kSession)));

    // Left while the service is away: the first ends it once the service answers, the second never.
    m_failures = { QStringLiteral("service away") };
    first.leave(endSession(), kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), false);
    ASSERT_EQ(m_ends, QStringList({ kSession }));
    ASSERT_TRUE(first.isWatching(kSession));
    EXPECT_EQ(resume(second, kUser, QStringLiteral("h:1")), 0);
    EXPECT_FALSE(second.isWatchingAny());
    ASSERT_TRUE(waitUntil([&] { return !first.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession, kSession }));
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(lockPathOf(first, kSession)));

    // Ended on the service while live: its lock goes with its record.
    first.opened({ kUser, other, QString(), QStringLiteral("h:1"), QJsonArray() }, true);
    EXPECT_TRUE(QFile::exists(lockPathOf(first, other)));
    first.closed(other);
    KeptStationVotes::finishWrites();
    EXPECT_FALSE(QFile::exists(first.livePathOf(other)));
    EXPECT_FALSE(QFile::exists(lockPathOf(first, other)));
}

// A lock that cannot be taken (its name here held by a folder) stops nothing: the live session is written
// down all the same, the log says why, and a take-up goes on as it would without locks.
TEST_F(KeptStationVotesTest, ALockThatCannotBeTakenStopsNeitherTheLiveSessionNorItsTakeUp)
{
    const LogCapture log;
    KeptStationVotes first(folder());
    ASSERT_TRUE(PrivateFiles::makeFolder(lockPathOf(first, kSession)));
    first.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray() }, true);
    first.opened({ kUser, kSession, QStringLiteral("Q2"), QStringLiteral("h:1"), QJsonArray() }, true);
    EXPECT_TRUE(QFile::exists(first.livePathOf(kSession)));
    EXPECT_EQ(LogCapture::text().count(QStringLiteral("cannot be taken")), 1)
        << qPrintable(LogCapture::text());

    KeptStationVotes second(folder());
    EXPECT_EQ(resume(second, kUser, QStringLiteral("h:1")), 1);
    ASSERT_TRUE(waitUntil([&] { return !second.isWatching(kSession); }, 30s));
    EXPECT_EQ(m_ends, QStringList({ kSession }));
}

namespace {

// The files of a folder opened since the watch began, by name, as the kernel saw them opened.
class FolderOpens {
public:
    explicit FolderOpens(const QString &folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        // Each open with its close: the kernel folds two opens in a row, unread, into one.
        EXPECT_GE(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CLOSE), 0);
    }
    ~FolderOpens() { ::close(m_fd); }
    FolderOpens(const FolderOpens &) = delete;
    FolderOpens &operator=(const FolderOpens &) = delete;

    // Every open so far (the kernel queues each as it happens).
    QStringList opened()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if (event->len > 0 && (event->mask & IN_OPEN) != 0)
                    m_opened.append(QFile::decodeName(event->name));
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_opened;
    }

private:
    int m_fd;
    QStringList m_opened;
};

} // namespace

// A big journal (here three batches, of 2,000, 2,000 and 1 votes) is taken up at the next start off the main
// thread, read once: the main loop goes on turning while the read is held, and the record made of it is
// handed over as made, not read back from the disk.
TEST_F(KeptStationVotesTest, ABigJournalIsTakenUpInOneReadOffTheMainThread)
{
    {
        KeptStationVotes earlier(folder());
        earlier.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray(),
                           QStringLiteral("Biology 101") },
            true);
    }
    writeFile(kSession + QStringLiteral(".votejournal"), "{}");
    const auto bodyOf = [](int votes) {
        QJsonArray events;
        for (int i = 0; i < votes; ++i)
            events.append(QJsonObject {
                { QStringLiteral("eventType"), QStringLiteral("7") }, { QStringLiteral("vote"), i } });
        return QString::fromUtf8(QJsonDocument(
            QJsonObject { { QStringLiteral("gatewayEvents"),
                events } }).toJson(QJsonDocument::Compact));
    };
    const QJsonArray batches { batch(kSession, QStringLiteral("p-v1-2000"), 2000, bodyOf(2000)),
        batch(kSession, QStringLiteral("p-v2001-4000"), 2000, bodyOf(2000)),
        batch(kSession, QStringLiteral("p-v4001-4001"), 1, bodyOf(1)) };
    m_gateway.setJournalBatches(kSession, QJsonDocument(batches).toJson(QJsonDocument::Compact));
    // The take-up's read held until the main loop has turned.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading { false };
    std::atomic<bool> onMainThread { true };
    QThread *const mainThread = QThread::currentThread();
    m_gateway.setJournalReadHook([&, released] {
        onMainThread = QThread::currentThread() == mainThread;
        reading = true;
        released.wait_for(60s);
    });
    auto releaseOnce = qScopeGuard([&] { release.set_value(); });

    // Not through before the test has looked.
    m_gateway.setKeptVotes(kSession, 4001);
    KeptStationVotes kept(folder());
    FolderOpens opens(folder());
    std::optional<int> taken;
    QObject::connect(&kept, &KeptStationVotes::takenUp, [&](int sessions) { taken = sessions; });
    kept.resume(endSession(), kUser, QStringLiteral("h:1"));
    ASSERT_TRUE(waitUntil([&] { return reading.load(); }, 60s));
    EXPECT_FALSE(onMainThread);
    bool turned = false;
    QTimer::singleShot(0, [&] { turned = true; });
    ASSERT_TRUE(waitUntil([&] { return turned; }, 60s)) << "the main loop did not turn during the take-up";
    EXPECT_FALSE(taken) << "the take-up ended while its read was held";

    releaseOnce.dismiss();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return taken.has_value(); }, 60s));
    EXPECT_EQ(*taken, 1);
    EXPECT_EQ(m_gateway.journalReads(), 1);
    QStringList sent;
    for (const QString &call : m_gateway.calls())
        sent.append(call.section(QLatin1Char(' '), 0, 4));
    EXPECT_EQ(sent,
        QStringList({ QStringLiteral("sendKeptBatch ") + kSession
                + QStringLiteral(" 127.0.0.1:8080 p-v1-2000 2000"),
            QStringLiteral("sendKeptBatch ") + kSession + QStringLiteral(" 127.0.0.1:8080 p-v2001-4000 2000"),
            QStringLiteral("sendKeptBatch ") + kSession
                + QStringLiteral(" 127.0.0.1:8080 p-v4001-4001 1") }));
    const QString made = QFileInfo(kept.pathOf(kSession)).fileName();
    EXPECT_FALSE(opens.opened().contains(made)) << "the record made of the journal was read back";
    // On the disk all the same, for a start after a kill now.
    const auto record = KeptStationVotes::fromFile(kept.pathOf(kSession));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->batches, batches);
    EXPECT_TRUE(record->live);
    m_gateway.setKeptVotes(kSession, 0);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
}

// What a take-up claims stays claimed while it reads off the main thread and until the main loop has handed
// it over: another KELO of the user (its locks here, which meet this object's as another program's do) finds
// the session in hand meanwhile. What the take-up did not take (the gateway took none of its votes) is free
// again once the pass is over, for whichever program starts next.
TEST_F(KeptStationVotesTest, ATakeUpHoldsWhatItClaimedFromItsReadUntilThePassIsOver)
{
    {
        KeptStationVotes earlier(folder());
        earlier.opened({ kUser, kSession, QStringLiteral("Q1"), QStringLiteral("h:1"), QJsonArray(),
                           QStringLiteral("Biology 101") },
            true);
    }
    m_gateway.setJournalBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-1"), 3, QStringLiteral("{}")) })
            .toJson());
    m_gateway.setTakesKeptBatches(false);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> reading { false };
    m_gateway.setJournalReadHook([&reading, released] {
        reading = true;
        released.wait_for(60s);
    });
    auto releaseOnce = qScopeGuard([&] { release.set_value(); });

    KeptStationVotes kept(folder());
    std::optional<int> taken;
    QObject::connect(&kept, &KeptStationVotes::takenUp, [&](int sessions) { taken = sessions; });
    kept.resume(endSession(), kUser, QStringLiteral("h:1"));
    ASSERT_TRUE(waitUntil([&] { return reading.load(); }, 60s));
    const QString name = lockNameOf(kept, kSession);
    SessionLocks another(folder());
    const auto claimedByAnother = [&] {
        const bool free
            = !another.claim({ name + QStringLiteral(".keptvotes") }, QLatin1String(".keptvotes")).isEmpty();
        another.releaseClaims();
        return free;
    };
    EXPECT_FALSE(claimedByAnother()) << "free while the take-up read it";

    releaseOnce.dismiss();
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return taken.has_value(); }, 60s));
    EXPECT_EQ(*taken, 0);
    EXPECT_TRUE(QFile::exists(kept.pathOf(kSession))) << "kept for the next start";
    EXPECT_TRUE(claimedByAnother()) << "still claimed after the pass";
}

// A record says whose it is in its head, before its batches; records written before it did (the keys in
// another order) read as ever.
TEST_F(KeptStationVotesTest, ARecordSaysWhoseItIsBeforeItsBatches)
{
    const KeptStationVotes::Record record { kUser, kSession, QStringLiteral("Q"), QStringLiteral("h:1"),
        QJsonArray {
            batch(kSession, QStringLiteral("p-1"), 2, QStringLiteral("{\"a\": \",\\\"batches\\\":[\"}")) },
        QStringLiteral("Biology \"101\", \"batches\":["), true };
    const QByteArray bytes = KeptStationVotes::toBytes(record);
    ASSERT_TRUE(bytes.startsWith("{\"")) << bytes.constData();
    EXPECT_LT(bytes.indexOf("\"userId\""), bytes.indexOf("\"batches\"")) << bytes.constData();
    const auto read = KeptStationVotes::fromBytes(bytes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->batches, record.batches);
    EXPECT_EQ(read->name, record.name);
    EXPECT_TRUE(read->live);
    writeFile(QStringLiteral("new.keptvotes"), bytes);
    const auto owner = KeptStationVotes::ownerOf(QDir(folder()).filePath(QStringLiteral("new.keptvotes")));
    ASSERT_TRUE(owner);
    EXPECT_EQ(owner->userId, kUser);
    EXPECT_EQ(owner->server, QStringLiteral("h:1"));
    EXPECT_EQ(owner->sessionId, kSession);

    // As records were written before: one JSON object of the same keys, in Qt's order.
    QJsonObject earlier = QJsonDocument::fromJson(bytes).object();
    const QByteArray before = QJsonDocument(earlier).toJson(QJsonDocument::Compact);
    ASSERT_TRUE(before.startsWith("{\"batches\""));
    const auto readBefore = KeptStationVotes::fromBytes(before);
    ASSERT_TRUE(readBefore);
    EXPECT_EQ(readBefore->batches, record.batches);
    writeFile(QStringLiteral("before.keptvotes"), before);
    EXPECT_FALSE(KeptStationVotes::ownerOf(QDir(folder()).filePath(QStringLiteral("before.keptvotes"))))
        << "no head: read whole";
}

// A live session left before the program ended has its record as left (what the service had not answered
// then): a start takes that one up and drops the live one, never writing the journal's batches over it.
TEST_F(KeptStationVotesTest, TheLiveTakeUpLeavesALeftSessionsRecordAsItIs)
{
    {
        // The earlier program ends here, its session's lock with it.
        KeptStationVotes earlier(folder());
        earlier.opened({ kUser, kSession, QString(), QStringLiteral("h:1"), QJsonArray() }, true);
        const QJsonArray left { batch(kSession, QStringLiteral("left-1"), 2, QStringLiteral("{\"v\": 2}")) };
        writeFile(QFileInfo(earlier.pathOf(kSession)).fileName(),
            KeptStationVotes::toBytes({ kUser, kSession, QString(), QStringLiteral("h:1"), left }));
        KeptStationVotes::finishWrites();
    }
    m_gateway.setJournalBatches(kSession,
        QJsonDocument(
            QJsonArray { batch(kSession, QStringLiteral("journal-1"), 5, QStringLiteral("{\"v\": 5}")) })
            .toJson());

    KeptStationVotes kept(folder());
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
    EXPECT_EQ(m_gateway.calls(),
        QStringList({ QStringLiteral("sendKeptBatch ") + kSession
            + QStringLiteral(" 127.0.0.1:8080 left-1 2 {\"v\": 2}") }));
    EXPECT_FALSE(QFile::exists(kept.livePathOf(kSession)));
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
}

// A session kept as the program ends on a signal (its votes or its end not confirmed) was live, not left: the
// next start says what happened.
TEST_F(KeptStationVotesTest, ASessionKeptAtASignalsEndIsToldAsLiveWhenKeloEnded)
{
    m_gateway.setPendingVotes(3);
    m_gateway.setKeptBatches(kSession,
        QJsonDocument(QJsonArray { batch(kSession, QStringLiteral("p-1"), 3, QStringLiteral("{}")) })
            .toJson());
    m_gateway.setKeptVotes(kSession, 3);
    {
        KeptStationVotes ending(folder());
        ending.endingOnSignal();
        ending.leave(endSession(), kUser, kSession, QStringLiteral("Q"), QStringLiteral("h:1"), true,
            QStringLiteral("Biology 101"));
        KeptStationVotes::finishWrites();
        // The program ends here, the votes still with the gateway (and its session's lock with it).
    }
    m_gateway.setKeptVotes(kSession, 0);
    KeptStationVotes kept(folder());
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
    ASSERT_TRUE(waitUntil([&] { return !kept.isWatching(kSession); }, 30s));
    ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
    EXPECT_EQ(m_alerts.alerts().last().messageText, QString::fromLatin1(KeptStationVotes::kLiveEndedMessage));
    EXPECT_EQ(m_alerts.alerts().last().informativeText,
        QStringLiteral(
            "KELO ended while the session of Biology 101 was live. Its 3 clicker votes that the service "
            "had not confirmed have been sent to the service, and the session has now been ended there."));
}

// The former name of one id may be the present name of another ("x.2E" was written "x_2E", which is now the
// name of "x."): moving a record from its former name must not take along a journal that, at that name, is
// another session's. Here "x." was left by an earlier run (its record and journal under its present name)
// and "x.2E" was live in an older version (its record under its former name).
TEST_F(KeptStationVotesTest, AMoveFromAFormerNameTakesNoOtherSessionsJournalAlong)
{
    const QString left = QStringLiteral("x.");
    const QString live = QStringLiteral("x.2E");
    writeFile(QStringLiteral("x_2E.keptvotes"),
        KeptStationVotes::toBytes({ kUser, left, QString(), QStringLiteral("h:1"),
            QJsonArray { batch(left, QStringLiteral("p-1"), 1, QStringLiteral("{}")) } }));
    writeFile(QStringLiteral("x_2E.votejournal"), "the journal of x.");
    writeFile(QStringLiteral("x_2E.livesession"),
        KeptStationVotes::toBytes(
            { kUser, live, QString(), QStringLiteral("h:1"), QJsonArray(), QString(), true }));
    m_gateway.setJournalBatches(live, QByteArrayLiteral("[]"));
    // The service away: both sessions wait for their end, their files with them.
    m_failures = QStringList(8, QStringLiteral("away"));

    KeptStationVotes kept(folder());
    kept.resume(endSession(), kUser, QStringLiteral("h:1"));
    KeptStationVotes::finishWrites();

    const auto contentsOf = [this](const QString &name) {
        QFile file(QDir(folder()).filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_EQ(contentsOf(QStringLiteral("x_2E.votejournal")), QByteArray("the journal of x."))
        << "the journal of x. was moved to another session's name ("
        << qPrintable(QDir(folder()).entryList(QDir::Files).join(u' ')) << ")";
    EXPECT_NE(contentsOf(QStringLiteral("x_2E2E.votejournal")), QByteArray("the journal of x."));
}

// The other way round: "x." live at its present name, "x.2E" left by an older version under its former one
// (the same name, "x_2E"): the live session is not taken for left (its record removed, its journal never
// sent), nor is the other's record written over. The left one moves to its present name and is taken up; the
// live one is taken up at the next start.
TEST_F(KeptStationVotesTest, ALiveSessionIsNotTakenForTheLeftOneOfAnotherAtItsName)
{
    const QString live = QStringLiteral("x.");
    const QString left = QStringLiteral("x.2E");
    writeFile(QStringLiteral("x_2E.keptvotes"),
        KeptStationVotes::toBytes({ kUser, left, QString(), QStringLiteral("h:1"),
            QJsonArray { batch(left, QStringLiteral("p-1"), 1, QStringLiteral("{}")) } }));
    writeFile(QStringLiteral("x_2E.livesession"),
        KeptStationVotes::toBytes(
            { kUser, live, QString(), QStringLiteral("h:1"), QJsonArray(), QString(), true }));
    m_gateway.setJournalBatches(live,
        QJsonDocument(QJsonArray { batch(live, QStringLiteral("q-1"), 2, QStringLiteral("{}")) }).toJson());
    // The service away: both sessions wait for their end, their files with them.
    m_failures = QStringList(8, QStringLiteral("away"));

    KeptStationVotes kept(folder());
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1);
    EXPECT_TRUE(kept.isWatching(left));
    EXPECT_EQ(resume(kept, kUser, QStringLiteral("h:1")), 1) << "the live session was lost";
    EXPECT_TRUE(kept.isWatching(live));
    EXPECT_TRUE(m_gateway.calls().contains(QStringLiteral("sendKeptBatch x. 127.0.0.1:8080 q-1 2 {}")))
        << qPrintable(m_gateway.calls().join(QLatin1Char('\n')));
}

// A name of three characters a byte outgrows a file name's 255 bytes from an id of about 80 bytes outside
// letters, digits and '-' (here 50 characters of two bytes each): such a session is still written down.
TEST_F(KeptStationVotesTest, ASessionOfALongIdIsWrittenDownAllTheSame)
{
    const QString id = QString(50, QChar(0xE9));
    KeptStationVotes kept(folder());
    kept.opened({ kUser, id, QString(), QStringLiteral("h:1"), QJsonArray() }, true);
    EXPECT_TRUE(QFile::exists(kept.livePathOf(id)))
        << "no record at " << qPrintable(kept.livePathOf(id)) << " ("
        << QFileInfo(kept.livePathOf(id)).fileName().size() << " characters)";
}
