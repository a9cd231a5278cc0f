#include "live/station/KeptStationVotes.h"

#include "alerts/AlertPresenter.h"
#include "bundle/BundlePaths.h"
#include "core/PrivateFiles.h"
#include "dispatch/KWSerialQueue.h"
#include "dispatch/MainQueue.h"
#include "frame/TWDependencyResolver.h"
#include "gateway/GatewayPort.h"
#include "live/station/StationVotes.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/RestResult.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>

Q_LOGGING_CATEGORY(lcKeptStationVotes, "kelo.station.kept")

namespace {

constexpr int kVersion = 1;
constexpr char kFileSuffix[] = ".keptvotes";
constexpr char kLiveSuffix[] = ".livesession";
// The gateway's file of a session's batches written down before they went out (KeloGateway.h).
constexpr char kJournalSuffix[] = ".votejournal";
// A journal that no record names any longer is removed only once it has not changed for this long: a session
// open in a program running meanwhile writes its journal before its record.
constexpr std::chrono::seconds kUnownedJournalAge { 24 * 60 * 60 };

// The writes of live sessions' records, one after the other, off the main thread.
KWSerialQueue &writer()
{
    static const auto queue = KWSerialQueue::create(QStringLiteral("kelo.station.kept.writer"));
    return *queue;
}

// A session id is a UUID; anything else in it stays out of the file name.
QString fileNameOf(const QString &sessionId, const char *suffix)
{
    QString name = sessionId;
    for (QChar &c : name)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return name + QLatin1String(suffix);
}

bool isText(const QJsonValue &value, bool mayBeEmpty = false)
{
    return value.isString() && (mayBeEmpty || !value.toString().isEmpty());
}

} // namespace

KeptStationVotes::KeptStationVotes(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
{
    m_timer.setInterval(kCheckInterval);
    connect(&m_timer, &QTimer::timeout, this, &KeptStationVotes::check);
}

KeptStationVotes &KeptStationVotes::realInstance()
{
    static auto *kept = new KeptStationVotes(
        BundlePaths::applicationSupportFolder() + QStringLiteral("/kept-station-votes"));
    return *kept;
}

KeptStationVotes::EndSession KeptStationVotes::endingThrough(TWDependencyResolver &resolver)
{
    return [&resolver](const QString &sessionId, const QString &userId,
               const std::function<void(const VantryError &)> &done) {
        const auto api = resolver.getFacilitatorCredentialedRestApiService();
        // Signed out, or another instructor signed in meanwhile: the end waits for the session's own.
        if (api == nullptr || signedInUserId(resolver) != userId) {
            done(VantryError(QStringLiteral("KeptStationVotes"), -1,
                QStringLiteral("The instructor who left the session is not signed in")));
            return;
        }
        api->endSessionWithSessionId(
            sessionId, [done](const RestResult &, const VantryError &error) { done(error); });
    };
}

QString KeptStationVotes::signedInUserId(const TWDependencyResolver &resolver)
{
    const auto service = resolver.getCredentialService();
    const auto credentials = service != nullptr ? service->credentials() : nullptr;
    return credentials != nullptr ? credentials->userID().description() : QString();
}

QString KeptStationVotes::pathOf(const QString &sessionId) const
{
    return QDir(m_folder).filePath(fileNameOf(sessionId, kFileSuffix));
}

QString KeptStationVotes::livePathOf(const QString &sessionId) const
{
    return QDir(m_folder).filePath(fileNameOf(sessionId, kLiveSuffix));
}

QByteArray KeptStationVotes::toBytes(const Record &record)
{
    QJsonObject object { { QStringLiteral("version"), kVersion }, { QStringLiteral("userId"), record.userId },
        { QStringLiteral("sessionId"), record.sessionId },
        { QStringLiteral("questionId"), record.questionId }, { QStringLiteral("server"), record.server },
        { QStringLiteral("batches"), record.batches } };
    if (!record.name.isEmpty())
        object.insert(QStringLiteral("name"), record.name);
    if (record.live)
        object.insert(QStringLiteral("live"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<KeptStationVotes::Record> KeptStationVotes::fromFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return fromBytes(file.readAll(), error);
}

std::optional<KeptStationVotes::Record> KeptStationVotes::fromBytes(const QByteArray &bytes, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error != nullptr)
            *error = reason;
        return std::nullopt;
    };
    QJsonParseError parseError {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("not JSON: ") + parseError.errorString());
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("version")).toInt() != kVersion)
        return fail(QStringLiteral("not a file of this version"));
    if (!isText(object.value(QStringLiteral("userId"))) || !isText(object.value(QStringLiteral("sessionId")))
        || !isText(object.value(QStringLiteral("questionId")), true)
        || !isText(object.value(QStringLiteral("server")), true)
        || !object.value(QStringLiteral("batches")).isArray())
        return fail(QStringLiteral("the user, the session or the batches are missing"));
    Record record { object.value(QStringLiteral("userId")).toString(),
        object.value(QStringLiteral("sessionId")).toString(),
        object.value(QStringLiteral("questionId")).toString(),
        object.value(QStringLiteral("server")).toString(), object.value(QStringLiteral("batches")).toArray(),
        object.value(QStringLiteral("name")).toString(), object.value(QStringLiteral("live")).toBool() };
    for (const QJsonValue &value : record.batches) {
        const QJsonObject batch = value.toObject();
        const QJsonValue votes = batch.value(QStringLiteral("votes"));
        // A batch of another session would be sent under this one's name.
        if (!value.isObject() || batch.value(QStringLiteral("sessionId")).toString() != record.sessionId
            || !isText(batch.value(QStringLiteral("server")))
            || !isText(batch.value(QStringLiteral("batchId"))) || !isText(batch.value(QStringLiteral("body")))
            || !votes.isDouble() || votes.toDouble() < 0 || votes.toDouble() != double(votes.toInt()))
            return fail(QStringLiteral("a batch is incomplete"));
    }
    return record;
}

void KeptStationVotes::leave(const EndSession &endSession, const QString &userId, const QString &sessionId,
    const QString &questionId, const QString &server, bool withGatewaySession, const QString &name)
{
    if (sessionId.isEmpty() || isWatching(sessionId))
        return;
    Record record { userId, sessionId, questionId, server, {}, name };
    if (withGatewaySession) {
        GatewayPort &gateway = GatewayPort::current();
        const int kept = gateway.sessionLeave();
        record.batches = QJsonDocument::fromJson(gateway.keptBatches(sessionId)).array();
        qCInfo(lcKeptStationVotes, "Left session %s with %d votes of the base station kept for the service",
            qUtf8Printable(sessionId), kept);
    }
    // Left, it is no longer live: its record as left takes over (the gateway's written-down batches stay
    // until it ends, the copy of last resort while the record below cannot be written).
    m_notLive.insert(sessionId);
    QString error;
    if (PrivateFiles::write(pathOf(sessionId), toBytes(record), &error))
        removeLater(livePathOf(sessionId));
    else {
        // The gateway still sends them while the program runs; only a quit before that would lose them.
        qCWarning(lcKeptStationVotes, "The left session %s could not be written down: %s",
            qUtf8Printable(sessionId), qUtf8Printable(error));
        if (!record.batches.isEmpty()) {
            m_notWritten.append(sessionId);
            // The gateway's count of what it keeps for the session, not one made here.
            const int votes = GatewayPort::current().keptVotes(sessionId);
            // Told from the main loop: the caller (a window that a reconnect may close) goes on undisturbed.
            MainQueue::async(this, [votes, error] {
                Alert alert;
                alert.messageText = QCoreApplication::translate("KeptStationVotes", kNotWrittenMessage);
                alert.informativeText = votes == 1
                    ? QCoreApplication::translate("KeptStationVotes", kNotWrittenInformativeOne).arg(error)
                    : QCoreApplication::translate("KeptStationVotes", kNotWrittenInformative)
                          .arg(votes)
                          .arg(error);
                alert.windowLevel = kStatusWindowLevel;
                AlertPresenter::current().runModal(alert);
            });
        }
    }
    watch(record, endSession);
}

int KeptStationVotes::votesHeldInMemoryOnly() const
{
    int votes = 0;
    for (const QString &sessionId : m_notWritten)
        votes += GatewayPort::current().keptVotes(sessionId);
    return votes;
}

int KeptStationVotes::votesToSend() const
{
    int votes = 0;
    for (const Watched &watched : m_watched)
        if (!watched.record.batches.isEmpty())
            votes += GatewayPort::current().keptVotes(watched.record.sessionId);
    return votes;
}

bool KeptStationVotes::confirmQuit()
{
    const int votes = votesHeldInMemoryOnly();
    if (votes == 0)
        return true;
    Alert alert;
    alert.messageText = votes == 1 ? QCoreApplication::translate("KeptStationVotes", kQuitMessageOne)
                                   : QCoreApplication::translate("KeptStationVotes", kQuitMessage).arg(votes);
    alert.informativeText = QCoreApplication::translate(
        "KeptStationVotes", votes == 1 ? kQuitInformativeOne : kQuitInformative);
    alert.buttons = { QCoreApplication::translate("KeptStationVotes", kWaitButton),
        QCoreApplication::translate("KeptStationVotes", kQuitAnywayButton) };
    // Quitting anyway gives up votes held in memory only.
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    const bool quit = AlertPresenter::current().runModal(alert) == 1;
    qCWarning(lcKeptStationVotes, "Quitting with %d kept votes held in memory only: %s", votes,
        quit ? "quit anyway" : "waiting");
    return quit;
}

void KeptStationVotes::writeStationVotesDown()
{
    if (qEnvironmentVariableIsSet("KELO_VOTE_JOURNAL_OFF")) {
        qCWarning(lcKeptStationVotes, "The station's votes are not written down before they go out");
        GatewayPort::current().setVoteJournal(QString());
        return;
    }
    if (!PrivateFiles::makeFolder(m_folder)) {
        qCWarning(lcKeptStationVotes,
            "The folder %s could not be made: the station's votes are not written down",
            qUtf8Printable(m_folder));
        return;
    }
    GatewayPort::current().setVoteJournal(m_folder);
}

void KeptStationVotes::opened(const Record &record, bool untilWritten)
{
    if (record.sessionId.isEmpty() || m_notLive.contains(record.sessionId) || isWatching(record.sessionId))
        return;
    Record live = record;
    live.batches = QJsonArray();
    live.live = true;
    writeLater(livePathOf(record.sessionId), toBytes(live));
    if (untilWritten) {
        // Behind the writes asked before it, in their order.
        auto written = std::make_shared<std::promise<void>>();
        std::future<void> done = written->get_future();
        writer().async([written] { written->set_value(); });
        done.wait();
    }
}

void KeptStationVotes::closed(const QString &sessionId)
{
    if (sessionId.isEmpty() || m_notLive.contains(sessionId) || isWatching(sessionId))
        return;
    m_notLive.insert(sessionId);
    removeLater(livePathOf(sessionId), sessionId);
}

void KeptStationVotes::finishWrites()
{
    KWSerialQueue::finishWorkUnderWay();
}

void KeptStationVotes::writeLater(const QString &path, const QByteArray &bytes)
{
    writer().async([path, bytes] {
        QString error;
        // Through a temporary file synced and renamed over the old: a record is there whole or not at all.
        if (!PrivateFiles::write(path, bytes, &error))
            qCWarning(lcKeptStationVotes, "The live session could not be written down in %s: %s",
                qUtf8Printable(path), qUtf8Printable(error));
    });
}

void KeptStationVotes::removeLater(const QString &path, const QString &forgetJournalOf)
{
    // The gateway's batches after the record: a program that ends between the two leaves no record of a
    // session whose votes are gone.
    const QString journal = forgetJournalOf.isEmpty()
        ? QString()
        : QDir(m_folder).filePath(fileNameOf(forgetJournalOf, kJournalSuffix));
    // Records of it that come later (votes still gathered, the last posts' answers) would make the file anew,
    // and no start would read or remove it.
    if (!forgetJournalOf.isEmpty())
        GatewayPort::current().forgetVoteJournal(forgetJournalOf);
    writer().async([path, journal] {
        QFile::remove(path);
        if (!journal.isEmpty())
            QFile::remove(journal);
    });
}

void KeptStationVotes::takeUpLiveSessions(const QString &userId, const QString &server)
{
    const QDir folder(m_folder);
    const QStringList names = folder.entryList(
        { QLatin1Char('*') + QLatin1String(kLiveSuffix) }, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        QString error;
        std::optional<Record> record = fromFile(path, &error);
        if (!record) {
            qCWarning(lcKeptStationVotes, "The live session's file %s is damaged (%s); it is kept as it is",
                qUtf8Printable(path), qUtf8Printable(error));
            continue;
        }
        if (record->userId != userId || record->server != server) {
            qCInfo(lcKeptStationVotes,
                "The live session's file %s belongs to another user or server; it waits for them",
                qUtf8Printable(path));
            continue;
        }
        if (livePathOf(record->sessionId) != path) {
            qCWarning(lcKeptStationVotes,
                "The live session's file %s names another session (%s); it is kept as it is",
                qUtf8Printable(path), qUtf8Printable(record->sessionId));
            continue;
        }
        if (isWatching(record->sessionId))
            continue;
        if (QFile::exists(pathOf(record->sessionId))) {
            // Left before the program ended: that record holds what the service had not answered.
            QFile::remove(path);
            continue;
        }
        const std::optional<QByteArray> written = GatewayPort::current().journalBatches(record->sessionId);
        if (!written) {
            // Not the same as a session without votes: ended as one, its votes would be lost for good.
            qCWarning(lcKeptStationVotes,
                "The votes written down of the live session %s cannot be read; it is kept as it is, "
                "tried at the next start",
                qUtf8Printable(record->sessionId));
            continue;
        }
        record->batches = QJsonDocument::fromJson(*written).array();
        record->live = true;
        if (!PrivateFiles::write(pathOf(record->sessionId), toBytes(*record), &error)) {
            qCWarning(lcKeptStationVotes,
                "The live session %s could not be taken up (%s); tried at the next start",
                qUtf8Printable(record->sessionId), qUtf8Printable(error));
            continue;
        }
        QFile::remove(path);
        qCInfo(lcKeptStationVotes,
            "The session %s was live when the program ended: the %lld batches of its station votes the "
            "service "
            "had not answered go to it before it is ended",
            qUtf8Printable(record->sessionId), static_cast<long long>(record->batches.size()));
    }
}

void KeptStationVotes::sweepUnownedJournals()
{
    const QDir folder(m_folder);
    const QStringList names = folder.entryList(
        { QLatin1Char('*') + QLatin1String(kJournalSuffix) }, QDir::Files | QDir::Hidden, QDir::Name);
    const QDateTime oldBefore = QDateTime::currentDateTimeUtc().addSecs(-kUnownedJournalAge.count());
    for (const QString &name : names) {
        const QString base = name.left(name.size() - int(std::strlen(kJournalSuffix)));
        // A session of any user, live or left, still has its votes here.
        if (folder.exists(base + QLatin1String(kLiveSuffix))
            || folder.exists(base + QLatin1String(kFileSuffix)))
            continue;
        const QFileInfo info(folder.filePath(name));
        if (info.lastModified().toUTC() > oldBefore)
            continue;
        if (QFile::remove(info.filePath()))
            qCInfo(lcKeptStationVotes,
                "The votes written down in %s belong to no session any longer: removed",
                qUtf8Printable(info.filePath()));
    }
}

int KeptStationVotes::resume(const EndSession &endSession, const QString &userId, const QString &server)
{
    takeUpLiveSessions(userId, server);
    sweepUnownedJournals();
    int resumed = 0;
    const QDir folder(m_folder);
    const QStringList names = folder.entryList(
        { QLatin1Char('*') + QLatin1String(kFileSuffix) }, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        QString error;
        std::optional<Record> record = fromFile(path, &error);
        if (!record) {
            qCWarning(lcKeptStationVotes, "The left session's file %s is damaged (%s); it is kept as it is",
                qUtf8Printable(path), qUtf8Printable(error));
            continue;
        }
        if (record->userId != userId) {
            qCInfo(lcKeptStationVotes,
                "The left session's file %s belongs to another user; it waits for them",
                qUtf8Printable(path));
            continue;
        }
        if (record->server != server) {
            qCInfo(lcKeptStationVotes,
                "The left session's file %s belongs to another server (%s); it waits for it",
                qUtf8Printable(path), qUtf8Printable(record->server));
            continue;
        }
        if (pathOf(record->sessionId) != path) {
            qCWarning(lcKeptStationVotes,
                "The left session's file %s names another session (%s); it is kept as it is",
                qUtf8Printable(path), qUtf8Printable(record->sessionId));
            continue;
        }
        if (isWatching(record->sessionId))
            continue;
        GatewayPort &gateway = GatewayPort::current();
        int votes = 0;
        int notTaken = 0;
        for (const QJsonValue &value : record->batches) {
            const QJsonObject batch = value.toObject();
            const int batchVotes = batch.value(QStringLiteral("votes")).toInt();
            votes += batchVotes;
            if (!gateway.sendKeptBatch(record->sessionId, batch.value(QStringLiteral("server")).toString(),
                    batch.value(QStringLiteral("batchId")).toString(),
                    batch.value(QStringLiteral("body")).toString().toUtf8(), batchVotes))
                notTaken += batchVotes;
        }
        if (notTaken > 0) {
            // The gateway did not take them (its library missing, a batch it refused): "it keeps none" would
            // read as "through", and the session would end without them. The file stays for the next start,
            // the session open on the service, and the instructor hears of it.
            qCWarning(lcKeptStationVotes,
                "The gateway did not take the %d kept votes of the left session %s; its file is kept for the "
                "next start",
                notTaken, qUtf8Printable(record->sessionId));
            tellNotSent(notTaken, record->name);
            continue;
        }
        qCInfo(lcKeptStationVotes,
            "Taking up the left session %s again: %d votes of the base station to send",
            qUtf8Printable(record->sessionId), votes);
        watch(*record, endSession, true, votes);
        ++resumed;
    }
    return resumed;
}

void KeptStationVotes::watch(const Record &record, const EndSession &endSession, bool resumed, int keptVotes)
{
    Watched watched;
    watched.record = record;
    watched.endSession = endSession;
    watched.resumed = resumed;
    watched.keptVotes = keptVotes;
    m_watched.insert(record.sessionId, watched);
    m_timer.start();
    check();
}

void KeptStationVotes::check()
{
    const auto now = std::chrono::steady_clock::now();
    const QStringList sessions = m_watched.keys();
    for (const QString &sessionId : sessions) {
        auto found = m_watched.find(sessionId);
        if (found == m_watched.end() || found->ending || now < found->notBefore)
            continue;
        // Only a session with kept batches asks the gateway (which loads it).
        if (!found->record.batches.isEmpty() && GatewayPort::current().keptVotes(sessionId) > 0)
            continue;
        // The votes are through (stored, or refused and logged): the service may end the session now, and
        // its open question with it; ending it earlier would make it refuse them as late.
        if (!found->record.batches.isEmpty()) {
            // Written down as through before they are told: a restart before the end is answered sends only
            // the end, and the refusals are never sent (and told) a second time.
            found->record.batches = QJsonArray();
            QString error;
            if (!PrivateFiles::write(pathOf(sessionId), toBytes(found->record), &error))
                qCWarning(lcKeptStationVotes, "The left session %s could not be written down as through: %s",
                    qUtf8Printable(sessionId), qUtf8Printable(error));
            tellNotStored(found->record);
        }
        found->ending = true;
        qCInfo(lcKeptStationVotes, "Ending the left session %s on the service", qUtf8Printable(sessionId));
        const QPointer<KeptStationVotes> self(this);
        // A copy: an end that answers at once removes the entry that holds it.
        const EndSession endSession = found->endSession;
        endSession(sessionId, found->record.userId, [self, sessionId](const VantryError &error) {
            if (self)
                self->ended(sessionId, error);
        });
    }
    if (m_watched.isEmpty())
        m_timer.stop();
}

void KeptStationVotes::tellNotSent(int votes, const QString &name)
{
    // From the main loop: the sign-in that resumes goes on undisturbed by the alert.
    MainQueue::async(this, [votes, name] {
        Alert alert;
        alert.messageText = votes == 1
            ? QCoreApplication::translate("KeptStationVotes", kNotSentMessageOne)
            : QCoreApplication::translate("KeptStationVotes", kNotSentMessage).arg(votes);
        alert.informativeText
            = QCoreApplication::translate(
                "KeptStationVotes", votes == 1 ? kNotSentInformativeOne : kNotSentInformative)
                  .arg(name.isEmpty()
                          ? QCoreApplication::translate("KeptStationVotes", kLeftSessionWithoutNameAbout)
                          : QCoreApplication::translate("KeptStationVotes", kLeftSessionAbout).arg(name));
        alert.windowLevel = kStatusWindowLevel;
        AlertPresenter::current().runModal(alert);
    });
}

void KeptStationVotes::tellNotStored(const Record &record)
{
    const QString about = record.name.isEmpty()
        ? QCoreApplication::translate("KeptStationVotes", kLeftSessionWithoutNameAbout)
        : QCoreApplication::translate("KeptStationVotes", kLeftSessionAbout).arg(record.name);
    qCInfo(lcKeptStationVotes, "The kept votes of the left session %s are through",
        qUtf8Printable(record.sessionId));
    // From the main loop, through the one place that tells what the gateway's ledger holds: the check goes
    // on undisturbed by the alert.
    const QString sessionId = record.sessionId;
    MainQueue::async(
        this, [sessionId, about] { StationVotes::tellNotCounted(sessionId, std::nullopt, about); });
}

void KeptStationVotes::tellResumedEnded(const Record &record, int keptVotes)
{
    if (record.live) {
        tellLiveEnded(record, keptVotes);
        return;
    }
    const QString about = record.name.isEmpty()
        ? QCoreApplication::translate("KeptStationVotes", kLeftSessionWithoutNameAbout)
        : QCoreApplication::translate("KeptStationVotes", kLeftSessionAbout).arg(record.name);
    qCInfo(lcKeptStationVotes,
        "Told that the left session %s of an earlier run ended, after its %d kept votes",
        qUtf8Printable(record.sessionId), keptVotes);
    // From the main loop: the check goes on undisturbed by the alert.
    MainQueue::async(this, [about, keptVotes] {
        Alert alert;
        alert.messageText = QCoreApplication::translate("KeptStationVotes", kResumedEndedMessage);
        alert.informativeText = keptVotes > 0
            ? (keptVotes == 1
                    ? QCoreApplication::translate("KeptStationVotes", kResumedEndedInformativeOne).arg(about)
                    : QCoreApplication::translate("KeptStationVotes", kResumedEndedInformative)
                          .arg(about)
                          .arg(keptVotes))
            : QCoreApplication::translate("KeptStationVotes", kResumedEndedWithoutVotesInformative)
                  .arg(about);
        alert.windowLevel = kStatusWindowLevel;
        AlertPresenter::current().runModal(alert);
    });
}

void KeptStationVotes::tellLiveEnded(const Record &record, int keptVotes)
{
    const QString about = record.name.isEmpty()
        ? QCoreApplication::translate("KeptStationVotes", kLiveSessionWithoutNameAbout)
        : QCoreApplication::translate("KeptStationVotes", kLiveSessionAbout).arg(record.name);
    qCInfo(lcKeptStationVotes,
        "Told that the session %s, live when the program ended, has ended after its %d votes not confirmed",
        qUtf8Printable(record.sessionId), keptVotes);
    MainQueue::async(this, [about, keptVotes] {
        Alert alert;
        alert.messageText = QCoreApplication::translate("KeptStationVotes", kLiveEndedMessage);
        alert.informativeText = keptVotes > 0
            ? QCoreApplication::translate("KeptStationVotes", kLiveEndedInformative).arg(about).arg(keptVotes)
            : QCoreApplication::translate("KeptStationVotes", kLiveEndedWithoutVotesInformative).arg(about);
        alert.windowLevel = kStatusWindowLevel;
        AlertPresenter::current().runModal(alert);
    });
}

bool KeptStationVotes::isRefusedForGood(const VantryError &error)
{
    // The service's own answer of a fault in the request; not a lapse (a time-out, too many requests) nor a
    // refusal of the credentials, which a new sign-in mends.
    if (!error || error.domain() != QLatin1String(kVantryErrorDomain))
        return false;
    const int64_t status = error.code();
    return status >= 400 && status < 500 && status != 401 && status != 408 && status != 429;
}

void KeptStationVotes::ended(const QString &sessionId, const VantryError &error)
{
    auto found = m_watched.find(sessionId);
    if (found == m_watched.end())
        return;
    found->ending = false;
    if (isRefusedForGood(error)) {
        // Asking again would be refused again, at every start: the session is given up, its file with it.
        qCWarning(lcKeptStationVotes,
            "The service refused to end the left session %s (%s); it is not asked again",
            qUtf8Printable(sessionId), qUtf8Printable(error.localizedDescription()));
        m_notWritten.removeAll(sessionId);
        m_watched.erase(found);
        QFile::remove(pathOf(sessionId));
        removeLater(livePathOf(sessionId), sessionId);
        if (m_watched.isEmpty())
            m_timer.stop();
        return;
    }
    if (error) {
        found->retryPause = found->backoff.next();
        qCWarning(lcKeptStationVotes, "The left session %s did not end yet (%s); trying again in %lld ms",
            qUtf8Printable(sessionId), qUtf8Printable(error.localizedDescription()),
            static_cast<long long>(found->retryPause->count()));
        found->notBefore = std::chrono::steady_clock::now() + *found->retryPause;
        return;
    }
    qCInfo(lcKeptStationVotes, "The left session %s ended on the service", qUtf8Printable(sessionId));
    if (found->resumed)
        tellResumedEnded(found->record, found->keptVotes);
    m_notWritten.removeAll(sessionId);
    m_watched.erase(found);
    QFile::remove(pathOf(sessionId));
    removeLater(livePathOf(sessionId), sessionId);
    if (m_watched.isEmpty())
        m_timer.stop();
    emit sessionEnded(sessionId);
}
