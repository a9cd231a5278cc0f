#include "live/station/KeptStationVotes.h"
#include "live/station/SessionLocks.h"

#include "alerts/AlertPresenter.h"
#include "bundle/BundlePaths.h"
#include "core/PrivateFiles.h"
#include "dispatch/KWSerialQueue.h"
#include "dispatch/MainQueue.h"
#include "files/SessionFiles.h"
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
#include <cerrno>
#include <chrono>
#include <cstdio>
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

// The take-ups of earlier runs' sessions, one after the other, off the main thread; apart from the writes,
// which a session opened meanwhile waits for.
KWSerialQueue &takeUpQueue()
{
    static const auto queue = KWSerialQueue::create(QStringLiteral("kelo.station.kept.takeup"));
    return *queue;
}

// A record's head: the fields before its batches, which toBytes writes first.
constexpr qsizetype kHeadBytes = 64 * 1024;
constexpr char kBatchesKey[] = ",\"batches\":[";

// The gateway names its journal of the session so too (from the id's UTF-8, as it is handed the id).
QString fileNameOf(const QString &sessionId, const char *suffix)
{
    return QString::fromStdString(session_files::nameOf(sessionId.toUtf8().toStdString()))
        + QLatin1String(suffix);
}

// Renames a file within the session files' folder (one disk: a rename, never a copy); false, logged, when it
// cannot be done.
bool renamed(const QString &from, const QString &to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    qCWarning(lcKeptStationVotes, "%s could not be renamed %s: %s", qUtf8Printable(from), qUtf8Printable(to),
        std::strerror(errno));
    return false;
}

// Whether the journal at path is the session's: its batch and vote records name their session (a note of an
// answer names none, a record a power cut tore is passed over). Only one whose records name this session and
// no other is: at a name two ids share, it may be the other's.
bool isJournalOf(const QString &path, const QString &sessionId)
{
    const int fd = session_files::openOwn(QFile::encodeName(path).constData(), O_RDONLY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool named = false;
    while (!file.atEnd()) {
        const QJsonValue id
            = QJsonDocument::fromJson(file.readLine()).object().value(QStringLiteral("sessionId"));
        if (!id.isString())
            continue;
        if (id.toString() != sessionId)
            return false;
        named = true;
    }
    return named && file.error() == QFileDevice::NoError;
}

// Where a session's file found at path is read from: path when it bears the session's name. A file an earlier
// version wrote under the name it gave an id of more than ASCII letters, digits and '-' (which two ids could
// share; its contents named this session) is moved to the present name first, and the journal at that former
// name with it when its records name this session, so that it is written and removed under that from now on.
// The journal goes first: a program that ends between the two leaves the record at its former name, moved
// again at the next start, never one at its present name without its journal. Empty when path is not the
// session's or could not be moved.
QString presentPathOf(const QDir &folder, const QString &path, const QString &sessionId, const char *suffix)
{
    const QString present = folder.filePath(fileNameOf(sessionId, suffix));
    if (path == present)
        return present;
    const QString former
        = QString::fromStdString(session_files::formerNameOf(sessionId.toUtf8().toStdString()));
    if (path != folder.filePath(former + QLatin1String(suffix)) || QFileInfo::exists(present))
        return QString();
    const QString formerJournal = folder.filePath(former + QLatin1String(kJournalSuffix));
    const QString journal = folder.filePath(fileNameOf(sessionId, kJournalSuffix));
    struct stat status { };
    if (::lstat(QFile::encodeName(journal).constData(), &status) != 0
        && ::lstat(QFile::encodeName(formerJournal).constData(), &status) == 0) {
        if (!isJournalOf(formerJournal, sessionId))
            qCInfo(lcKeptStationVotes, "The journal %s is not the session %s's: it stays where it is",
                qUtf8Printable(formerJournal), qUtf8Printable(sessionId));
        else if (!renamed(formerJournal, journal))
            return QString();
    }
    if (!renamed(path, present))
        return QString();
    qCInfo(lcKeptStationVotes, "The session %s's file %s is now %s", qUtf8Printable(sessionId),
        qUtf8Printable(path), qUtf8Printable(present));
    return present;
}

// Removes the file when it is a regular file of the user's: a link or another's file at a session's name is
// left as it is, and said.
void removeOwn(const QString &path)
{
    // A refusal of the name says EPERM; anything else is the removal's own failure (a read-only folder).
    if (!session_files::removeOwn(QFile::encodeName(path).constData())) {
        const int error = errno;
        qCWarning(lcKeptStationVotes, "%s %s and is left as it is: %s", qUtf8Printable(path),
            error == EPERM ? "is not a file of this user's" : "could not be removed", std::strerror(error));
    }
}

// The session's lock beside its records (SessionLocks).
QString lockNameOf(const QString &sessionId)
{
    return fileNameOf(sessionId, "");
}

// How the instructor is told of a live session of an earlier run ("the session of Biology 101").
QString liveSessionAbout(const KeptStationVotes::Record &record)
{
    return record.name.isEmpty()
        ? QCoreApplication::translate("KeptStationVotes", KeptStationVotes::kLiveSessionWithoutNameAbout)
        : QCoreApplication::translate("KeptStationVotes", KeptStationVotes::kLiveSessionAbout)
              .arg(record.name);
}

bool isText(const QJsonValue &value, bool mayBeEmpty = false)
{
    return value.isString() && (mayBeEmpty || !value.toString().isEmpty());
}

} // namespace

KeptStationVotes::KeptStationVotes(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_folder(folder)
    , m_locks(std::make_shared<SessionLocks>(folder))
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
    QJsonObject head { { QStringLiteral("version"), kVersion }, { QStringLiteral("userId"), record.userId },
        { QStringLiteral("sessionId"), record.sessionId },
        { QStringLiteral("questionId"), record.questionId }, { QStringLiteral("server"), record.server } };
    if (!record.name.isEmpty())
        head.insert(QStringLiteral("name"), record.name);
    if (record.live)
        head.insert(QStringLiteral("live"), true);
    // One JSON object as before, its batches (megabytes, for a big class) last: whose it is reads from its
    // head alone (ownerOf).
    QByteArray bytes = QJsonDocument(head).toJson(QJsonDocument::Compact);
    bytes.chop(1);
    bytes += ",\"batches\":";
    bytes += QJsonDocument(record.batches).toJson(QJsonDocument::Compact);
    bytes += '}';
    return bytes;
}

std::optional<KeptStationVotes::Record> KeptStationVotes::fromFile(const QString &path, QString *error)
{
    // The file itself, never a link's target, and only one of the user's.
    const int fd = session_files::openOwn(QFile::encodeName(path).constData(), O_RDONLY);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = fd < 0 && (errno == ELOOP || errno == EPERM)
                ? QStringLiteral("not a file of this user's (a link, or another's)")
                : fd < 0 ? QString::fromLocal8Bit(std::strerror(errno))
                         : file.errorString();
        if (fd >= 0)
            ::close(fd);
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
    // Kept as the program ends on a signal: the session was live, not left.
    Record record { userId, sessionId, questionId, server, {}, name, m_endingOnSignal };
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
    if (PrivateFiles::write(pathOf(sessionId), toBytes(record), &error, PrivateFiles::Link::Refused))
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
    // Locked before its record is there: another KELO of the user finds it held from the start.
    writer().async([locks = m_locks, name = lockNameOf(record.sessionId)] { locks->keep(name); });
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
        if (!PrivateFiles::write(path, bytes, &error, PrivateFiles::Link::Refused))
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
    // The session is done here once its records are gone: its lock goes after them.
    const QString lock = forgetJournalOf.isEmpty() ? QString() : lockNameOf(forgetJournalOf);
    writer().async([path, journal, lock, locks = m_locks] {
        removeOwn(path);
        if (!journal.isEmpty())
            removeOwn(journal);
        if (!lock.isEmpty())
            locks->release(lock);
    });
}

// What a take-up found, handed from its thread to the main loop.
struct KeptStationVotes::TakeUp {
    struct Found {
        Record record;
        // Its batches as the gateway takes them again, made off the main thread.
        struct Batch {
            QString server;
            QString batchId;
            QByteArray body;
            int votes = 0;
        };
        QList<Batch> batches;
        int votes = 0;
    };
    QList<Found> found;
    // Live sessions whose journal could not be read, with the journal's path.
    QList<std::pair<Record, QString>> unreadable;
    // Live sessions of this user and server that another KELO has in hand.
    QList<Record> openElsewhere;
};

namespace {

// The records of one kind in the folder, as a start takes them up: the one place they are listed. With locks,
// only those no other program has in hand (claimed until SessionLocks::releaseClaims), the others' names in
// heldElsewhere.
QStringList recordsIn(const QString &folder, const char *suffix, SessionLocks *locks = nullptr,
    QStringList *heldElsewhere = nullptr)
{
    const QDir dir(folder);
    QStringList names
        = dir.entryList({ QLatin1Char('*') + QLatin1String(suffix) }, QDir::Files | QDir::Hidden, QDir::Name);
    if (locks != nullptr)
        names = locks->claim(names, QLatin1String(suffix), heldElsewhere);
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths.append(dir.filePath(name));
    return paths;
}

QString pathIn(const QString &folder, const QString &sessionId, const char *suffix)
{
    return QDir(folder).filePath(fileNameOf(sessionId, suffix));
}

// A record listed under the name an earlier version gave its session, now moved to its present one: the lock
// claimed under the former name guards nothing any more, and the present name's is claimed instead. False
// when another program has the present name's in hand.
bool claimUnderPresentName(
    SessionLocks &locks, const QString &listedPath, const QString &presentPath, const char *suffix)
{
    const QString listed = QFileInfo(listedPath).fileName();
    const QString present = QFileInfo(presentPath).fileName();
    if (present == listed)
        return true;
    const bool claimed = !locks.claim({ present }, QLatin1String(suffix)).isEmpty();
    locks.release(listed.left(listed.size() - int(std::strlen(suffix))));
    return claimed;
}

// Removes the gateway's files of sessions that no record of any user names any longer, once they are old: a
// file a running session is about to name stays.
void sweepUnownedJournals(const QString &folder)
{
    const QDir dir(folder);
    const QDateTime oldBefore = QDateTime::currentDateTimeUtc().addSecs(-kUnownedJournalAge.count());
    for (const QString &path : recordsIn(folder, kJournalSuffix)) {
        const QString name = QFileInfo(path).fileName();
        const QString base = name.left(name.size() - int(std::strlen(kJournalSuffix)));
        // A session of any user, live or left, still has its votes here.
        if (dir.exists(base + QLatin1String(kLiveSuffix)) || dir.exists(base + QLatin1String(kFileSuffix)))
            continue;
        const QFileInfo info(path);
        if (info.lastModified().toUTC() > oldBefore)
            continue;
        if (session_files::removeOwn(QFile::encodeName(info.filePath()).constData()))
            qCInfo(lcKeptStationVotes,
                "The votes written down in %s belong to no session any longer: removed",
                qUtf8Printable(info.filePath()));
    }
}

} // namespace

std::optional<KeptStationVotes::Owner> KeptStationVotes::ownerOf(const QString &path)
{
    // Read as fromFile reads it: a link or another's file at the name tells nothing of whose the record is.
    const int fd = session_files::openOwn(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    // The head toBytes writes before the batches; a record written otherwise (before it did) has none.
    const QByteArray head = file.read(kHeadBytes);
    const qsizetype batches = head.indexOf(kBatchesKey);
    if (batches < 0)
        return std::nullopt;
    // Up to the batches, closed: the object of the fields before them. (The key cannot be inside a text
    // before it: a text's quotes are escaped.)
    const QJsonObject object = QJsonDocument::fromJson(head.left(batches) + '}').object();
    if (!isText(object.value(QStringLiteral("userId"))) || !isText(object.value(QStringLiteral("sessionId")))
        || !isText(object.value(QStringLiteral("server")), true))
        return std::nullopt;
    return Owner { object.value(QStringLiteral("userId")).toString(),
        object.value(QStringLiteral("server")).toString(),
        object.value(QStringLiteral("sessionId")).toString() };
}

// Off the main thread: reads nothing twice, and touches no object of the main thread's (the gateway's port is
// the application's, or a test's that outlives the take-up; the locks may be called from any thread).
std::shared_ptr<KeptStationVotes::TakeUp> KeptStationVotes::takeUp(const QString &folder,
    const QString &userId, const QString &server, const QSet<QString> &watching, GatewayPort &gateway,
    SessionLocks &locks)
{
    auto result = std::make_shared<TakeUp>();
    const QDir dir(folder);
    // Left sessions' records this take-up made of live ones: in hand already, not read back.
    QSet<QString> made;
    // The live sessions an earlier run wrote down for this user and server, with the gateway's batches of
    // each that the service has not answered, written down as left ones. One another KELO runs now is its.
    QStringList elsewhere;
    for (const QString &listed : recordsIn(folder, kLiveSuffix, &locks, &elsewhere)) {
        QString error;
        std::optional<Record> record = fromFile(listed, &error);
        if (!record) {
            qCWarning(lcKeptStationVotes, "The live session's file %s is damaged (%s); it is kept as it is",
                qUtf8Printable(listed), qUtf8Printable(error));
            continue;
        }
        if (record->userId != userId || record->server != server) {
            qCInfo(lcKeptStationVotes,
                "The live session's file %s belongs to another user or server; it waits for them",
                qUtf8Printable(listed));
            continue;
        }
        const QString path = presentPathOf(dir, listed, record->sessionId, kLiveSuffix);
        if (path.isEmpty()) {
            qCWarning(lcKeptStationVotes,
                "The live session's file %s names another session (%s); it is kept as it is",
                qUtf8Printable(listed), qUtf8Printable(record->sessionId));
            continue;
        }
        if (!claimUnderPresentName(locks, listed, path, kLiveSuffix))
            continue;
        if (watching.contains(record->sessionId))
            continue;
        const QString leftPath = pathIn(folder, record->sessionId, kFileSuffix);
        if (QFile::exists(leftPath)) {
            // The file at the left record's name may be another session's, left under the name an earlier
            // version gave it ("x.2E" wrote "x_2E", now the name of "x."): taken for this one's, the live
            // record would go and its journal's votes never be sent. The other's moves to its own name below,
            // and this one is taken up at the next start.
            const std::optional<Record> left = fromFile(leftPath);
            if (!left || left->sessionId != record->sessionId) {
                qCWarning(lcKeptStationVotes,
                    "%s is not the session %s's left record; its live record is kept as it is, taken up at "
                    "a next start",
                    qUtf8Printable(leftPath), qUtf8Printable(record->sessionId));
                continue;
            }
            // Left before the program ended: that record holds what the service had not answered.
            removeOwn(path);
            continue;
        }
        const std::optional<QByteArray> written = gateway.journalBatches(record->sessionId);
        if (!written) {
            // Not the same as a session without votes: ended as one, its votes would be lost for good.
            qCWarning(lcKeptStationVotes,
                "The votes written down of the live session %s cannot be read; it is kept as it is, "
                "tried at the next start",
                qUtf8Printable(record->sessionId));
            result->unreadable.append({ *record, pathIn(folder, record->sessionId, kJournalSuffix) });
            continue;
        }
        record->batches = QJsonDocument::fromJson(*written).array();
        record->live = true;
        if (!PrivateFiles::write(leftPath, toBytes(*record), &error, PrivateFiles::Link::Refused)) {
            qCWarning(lcKeptStationVotes,
                "The live session %s could not be taken up (%s); tried at the next start",
                qUtf8Printable(record->sessionId), qUtf8Printable(error));
            continue;
        }
        removeOwn(path);
        qCInfo(lcKeptStationVotes,
            "The session %s was live when the program ended: the %lld batches of its station votes the "
            "service "
            "had not answered go to it before it is ended",
            qUtf8Printable(record->sessionId), static_cast<long long>(record->batches.size()));
        made.insert(leftPath);
        result->found.append({ std::move(*record), {}, 0 });
    }
    for (const QString &name : std::as_const(elsewhere)) {
        const std::optional<Record> record = fromFile(dir.filePath(name));
        if (record && record->userId == userId && record->server == server)
            result->openElsewhere.append(*record);
    }
    sweepUnownedJournals(folder);
    for (const QString &listed : recordsIn(folder, kFileSuffix, &locks)) {
        if (made.contains(listed))
            continue;
        // Whose it is, from its head: another's (or one taken up already), however big, is not parsed.
        if (const std::optional<Owner> owner = ownerOf(listed)) {
            if (owner->userId != userId || owner->server != server) {
                qCInfo(lcKeptStationVotes,
                    "The left session's file %s belongs to another user or server; it waits "
                    "for them",
                    qUtf8Printable(listed));
                continue;
            }
            if (watching.contains(owner->sessionId))
                continue;
        }
        QString error;
        std::optional<Record> record = fromFile(listed, &error);
        if (!record) {
            qCWarning(lcKeptStationVotes, "The left session's file %s is damaged (%s); it is kept as it is",
                qUtf8Printable(listed), qUtf8Printable(error));
            continue;
        }
        if (record->userId != userId) {
            qCInfo(lcKeptStationVotes,
                "The left session's file %s belongs to another user; it waits for them",
                qUtf8Printable(listed));
            continue;
        }
        if (record->server != server) {
            qCInfo(lcKeptStationVotes,
                "The left session's file %s belongs to another server (%s); it waits for it",
                qUtf8Printable(listed), qUtf8Printable(record->server));
            continue;
        }
        const QString path = presentPathOf(dir, listed, record->sessionId, kFileSuffix);
        if (path.isEmpty()) {
            qCWarning(lcKeptStationVotes,
                "The left session's file %s names another session (%s); it is kept as it is",
                qUtf8Printable(listed), qUtf8Printable(record->sessionId));
            continue;
        }
        if (!claimUnderPresentName(locks, listed, path, kFileSuffix))
            continue;
        if (watching.contains(record->sessionId))
            continue;
        result->found.append({ std::move(*record), {}, 0 });
    }
    // The bodies as the gateway takes them, made here rather than on the main thread.
    for (TakeUp::Found &found : result->found)
        for (const QJsonValue &value : std::as_const(found.record.batches)) {
            const QJsonObject batch = value.toObject();
            const int votes = batch.value(QStringLiteral("votes")).toInt();
            found.votes += votes;
            found.batches.append({ batch.value(QStringLiteral("server")).toString(),
                batch.value(QStringLiteral("batchId")).toString(),
                batch.value(QStringLiteral("body")).toString().toUtf8(), votes });
        }
    return result;
}

void KeptStationVotes::resume(const EndSession &endSession, const QString &userId, const QString &server)
{
    const QSet<QString> watching(m_watched.keyBegin(), m_watched.keyEnd());
    GatewayPort *gateway = &GatewayPort::current();
    const QPointer<KeptStationVotes> self(this);
    ++m_takeUpsUnderWay;
    takeUpQueue().async(
        [self, folder = m_folder, userId, server, watching, gateway, endSession, locks = m_locks] {
            const std::shared_ptr<TakeUp> found = takeUp(folder, userId, server, watching, *gateway, *locks);
            MainQueue::async([self, found, endSession, locks] {
                if (self)
                    self->tookUp(*found, endSession);
                else
                    // Nothing watches what was claimed: the records wait for the next start.
                    locks->releaseClaims();
            });
        });
}

void KeptStationVotes::tookUp(const TakeUp &takeUp, const EndSession &endSession)
{
    tellOpenElsewhere(takeUp.openElsewhere);
    int resumed = 0;
    GatewayPort &gateway = GatewayPort::current();
    for (const TakeUp::Found &found : takeUp.found) {
        const Record &record = found.record;
        // Left, or taken up by an earlier resume, while this one read.
        if (isWatching(record.sessionId))
            continue;
        int notTaken = 0;
        for (const TakeUp::Found::Batch &batch : found.batches)
            if (!gateway.sendKeptBatch(
                    record.sessionId, batch.server, batch.batchId, batch.body, batch.votes))
                notTaken += batch.votes;
        if (notTaken > 0) {
            // The gateway did not take them (its library missing, a batch it refused): "it keeps none" would
            // read as "through", and the session would end without them. The file stays for the next start,
            // the session open on the service, and the instructor hears of it.
            qCWarning(lcKeptStationVotes,
                "The gateway did not take the %d kept votes of the left session %s; its file is kept for the "
                "next start",
                notTaken, qUtf8Printable(record.sessionId));
            tellNotSent(notTaken, record.name);
            continue;
        }
        qCInfo(lcKeptStationVotes,
            "Taking up the left session %s again: %d votes of the base station to send",
            qUtf8Printable(record.sessionId), found.votes);
        watch(record, endSession, true, found.votes);
        ++resumed;
    }
    // The whole pass is over once the last take-up under way is: what it claimed and did not keep (watch) is
    // given back. (An earlier one's release would free what a later one has read and not yet watched.)
    if (--m_takeUpsUnderWay == 0)
        m_locks->releaseClaims();
    for (const auto &[record, journal] : takeUp.unreadable)
        tellUnreadable(record, journal);
    emit takenUp(resumed);
}

void KeptStationVotes::tellUnreadable(const Record &record, const QString &journal)
{
    if (m_toldUnreadable.contains(record.sessionId))
        return;
    m_toldUnreadable.insert(record.sessionId);
    const QString about = liveSessionAbout(record);
    MainQueue::async(this, [about, journal] {
        Alert alert;
        alert.messageText = QCoreApplication::translate("KeptStationVotes", kUnreadableMessage);
        alert.informativeText
            = QCoreApplication::translate("KeptStationVotes", kUnreadableInformative).arg(about, journal);
        alert.windowLevel = kStatusWindowLevel;
        AlertPresenter::current().runModal(alert);
    });
}

void KeptStationVotes::watch(const Record &record, const EndSession &endSession, bool resumed, int keptVotes)
{
    m_locks->keep(lockNameOf(record.sessionId));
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
            if (!PrivateFiles::write(
                    pathOf(sessionId), toBytes(found->record), &error, PrivateFiles::Link::Refused))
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
    const QString about = liveSessionAbout(record);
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

void KeptStationVotes::tellOpenElsewhere(const QList<Record> &records)
{
    for (const Record &record : records) {
        if (m_toldOpenElsewhere.contains(record.sessionId))
            continue;
        m_toldOpenElsewhere.insert(record.sessionId);
        const QString about = liveSessionAbout(record);
        qCInfo(lcKeptStationVotes, "The session %s is live in another KELO: left to it",
            qUtf8Printable(record.sessionId));
        // From the main loop: the sign-in goes on undisturbed by the alert.
        MainQueue::async(this, [about] {
            Alert alert;
            alert.messageText = QCoreApplication::translate("KeptStationVotes", kOpenElsewhereMessage);
            alert.informativeText
                = QCoreApplication::translate("KeptStationVotes", kOpenElsewhereInformative).arg(about);
            alert.windowLevel = kStatusWindowLevel;
            AlertPresenter::current().runModal(alert);
        });
    }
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
        removeOwn(pathOf(sessionId));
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
    removeOwn(pathOf(sessionId));
    removeLater(livePathOf(sessionId), sessionId);
    if (m_watched.isEmpty())
        m_timer.stop();
    emit sessionEnded(sessionId);
}
