/*
 * Collects named event records in memory and, when the session ends, turns them into one JSON file
 * for an upload pass to pick up. Logging and ending meet at one mutex and an ended flag, so
 * whichever takes the lock first decides whether a record gets into the file. Uploads belong to no
 * session object: they go from a timer on the main thread to a serial queue, and a shared
 * generation number lets a scheduled pass be dropped at either step.
 */
#include "frame/telemetry/FennicSession.h"

#include "frame/telemetry/FennicDevice.h"
#include "frame/telemetry/FennicUploadPass.h"
#include "frame/telemetry/TelemetryLog.h"

#include "bundle/BundlePaths.h"
#include "core/PrivateFiles.h"
#include "core/VantryDate.h"
#include "core/VantryJSON.h"
#include "dispatch/KWSerialQueue.h"
#include "dispatch/MainQueue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <atomic>
#include <condition_variable>

namespace fennic {

namespace {

    constexpr char kTimestampFormat[] = "yyyy-MM-dd'T'HH:mm:ss.zzz'Z'";

    // Raised by cancel_and_drain_uploads(): a pass scheduled under an older generation is dropped.
    std::atomic<int> s_uploadGeneration { 0 };

    // Returns the list under the name, first storing an empty one when the lookup gives none. It
    // may change the dictionary, so the caller must hold the session's mutex.
    JsonListPtr eventList(const JsonDictPtr &events, const QString &name)
    {
        JsonListPtr list = events->value(name).toList();
        if (!list) {
            list = JsonList::create();
            events->insert(name, list);
        }
        return list;
    }

} // namespace

int64_t utc::now()
{
    return VantryDate::now().toMilliseconds();
}

QString utc::timestamp(int64_t ms)
{
    // The Z in the format is literal text, so the time has to be in UTC for it to be true: 0 gives
    // "1970-01-01T00:00:00.000Z".
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QLatin1String(kTimestampFormat));
}

session::session(const QString &configuration, const QString &app_version)
    : m_configuration(configuration)
    , m_app_version(app_version)
    , m_start_ms(utc::now())
    , m_session_id(uuid::random())
    , m_events(JsonDict::create())
{
}

void session::log_event(const QString &name, const JsonDictPtr &payload)
{
    // Built before the lock is taken, so the time is that of the call and not of the end of a
    // wait. Records from two threads can therefore be stored slightly out of time order.
    const JsonDictPtr record = JsonDict::create({
        { QStringLiteral("payload"), payload ? payload : JsonDict::create() },
        { QStringLiteral("timestamp"), utc::timestamp(utc::now()) },
    });
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    eventList(m_events, name)->append(record);
}

void session::set_user_id(const uuid &id)
{
    std::lock_guard lock(m_mutex);
    m_user_id = id;
}

uuid session::user_id() const
{
    std::lock_guard lock(m_mutex);
    return m_user_id;
}

bool session::ended() const
{
    std::lock_guard lock(m_mutex);
    return m_ended;
}

void session::end()
{
    uuid userId;
    {
        std::lock_guard lock(m_mutex);
        if (m_ended)
            return;
        m_ended = true;
        m_end_ms = utc::now();
        // Copied under the lock because set_user_id() still works after the end; a later change no
        // longer reaches the file.
        userId = m_user_id;
    }
    // From here on the events no longer change: the file is made without holding the lock, so a
    // caller logging beside it never waits for the digest and the disk.
    const QString folder = eventlog_folder();
    if (folder.isEmpty() || !PrivateFiles::makeFolder(folder)) {
        qCWarning(lcKeloTelemetry) << "No event-log folder; the telemetry session" << m_session_id.toString()
                                   << "is lost";
        // This session has no file, but files of earlier sessions may still be waiting in the
        // folder.
        upload(EVENTLOG_UPLOAD_DELAY_SECS);
        return;
    }

    // The duration is in seconds: a start at 10000 ms and an end at 12500 ms give 2.5.
    const JsonDictPtr object = JsonDict::create({
        { QStringLiteral("version"), kFileFormatVersion },
        { QStringLiteral("app-ver"), m_app_version },
        { QStringLiteral("configuration"), m_configuration },
        { QStringLiteral("client"), kClientName },
        { QStringLiteral("session-id"), m_session_id.toString() },
        { QStringLiteral("device-id"), device::device_identifier(folder).toString() },
        { QStringLiteral("hardware-id"), device::hardware_identifier().toString() },
        { QStringLiteral("device"), device::device_block() },
        { QStringLiteral("timestamp"), utc::timestamp(m_end_ms) },
        { QStringLiteral("duration"), double(m_end_ms - m_start_ms) * 0.001 },
    });
    if (!userId.isZero())
        object->insert(QStringLiteral("user-id"), userId.toString());
    object->insert(QStringLiteral("events"), m_events);

    // The writer escapes every control character, so texts from exceptions, addresses and crash
    // reports can never make the file invalid JSON.
    const QByteArray bytes
        = VantryJSON::toJSONData(JsonDict::create({ { QStringLiteral("session"), object } }));
    // The identifier plus ".json" is the form that upload_pass::isSessionFileName() accepts; under
    // another name the file would never be sent.
    const QString path = QDir(folder).filePath(m_session_id.toString() + QLatin1String(".json"));
    QString error;
    if (!PrivateFiles::write(path, bytes, &error))
        qCWarning(lcKeloTelemetry) << "Could not write the telemetry session file" << path << error;
    upload(EVENTLOG_UPLOAD_DELAY_SECS);
}

void session::upload(double delay_seconds)
{
    const int generation = s_uploadGeneration.load();
    // A negative delay becomes 0, and fractions of a millisecond are cut off: 0.5 gives 500.
    const int delayMs = qMax(0, int(delay_seconds * 1000.0));
    // Timers need the main thread's loop; the pass itself runs on the queue.
    MainQueue::async([generation, delayMs] {
        QTimer::singleShot(delayMs, QCoreApplication::instance(), [generation] {
            if (generation != s_uploadGeneration.load())
                return;
            eventlog_queue()->async([generation] {
                // Compared again because the generation may have been raised while this task
                // waited behind another pass.
                if (generation == s_uploadGeneration.load())
                    upload_pass::run(eventlog_folder());
            });
        });
    });
}

QString session::get_cache_folder()
{
    if (BundlePaths::userCachesDirectory().isEmpty())
        return {};
    return BundlePaths::cachesFolder();
}

QString session::eventlog_folder()
{
    const QString cache = get_cache_folder();
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QLatin1String(kFolderName));
}

std::shared_ptr<KWSerialQueue> session::eventlog_queue()
{
    // A local static is initialised once even when two threads arrive together, so the passes
    // scheduled here share one serial queue and run one after another.
    static const std::shared_ptr<KWSerialQueue> queue = KWSerialQueue::create(QLatin1String(kFolderName));
    return queue;
}

void session::stop_uploads()
{
    // Raised before the abort: the other way round, the next pass in the queue could still find
    // its old generation valid and start.
    ++s_uploadGeneration;
    upload_pass::abort_under_way();
}

// Must not be called on the event-log queue itself, where it would wait for a task that can't
// start. A pass already under way is not aborted but waited for.
void session::cancel_and_drain_uploads()
{
    ++s_uploadGeneration;
    std::mutex mutex;
    std::condition_variable drained;
    bool done = false;
    eventlog_queue()->async([&] {
        // The lock is held during the notification, so the waiting caller can't return and destroy
        // the condition variable while it is still in use.
        std::lock_guard lock(mutex);
        done = true;
        drained.notify_one();
    });
    std::unique_lock lock(mutex);
    drained.wait(lock, [&] { return done; });
}

} // namespace fennic
