#pragma once
// One telemetry session: the events of one run (or of one signed-in stretch of it) in memory, written
// at its end as one JSON file into the event-log folder, from where upload passes on a serial queue
// of their own send it to the collector.

#include "frame/telemetry/FennicUuid.h"

#include "core/JsonValue.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class KWSerialQueue;

namespace fennic {

// The current time in milliseconds since 1970 (VantryDate's clock), and its text form
// "yyyy-MM-ddTHH:mm:ss.SSSZ" in UTC.
class utc {
public:
    static int64_t now();
    static QString timestamp(int64_t ms);
};

class session {
public:
    static constexpr char kFolderName[] = "com.talwerk.eventlog";
    static constexpr double kStartUploadDelaySecs = 0.5;
    static constexpr double EVENTLOG_UPLOAD_DELAY_SECS = 10.0;
    static constexpr int kFileFormatVersion = 1;
    static constexpr char kClientName[] = "kelo-mac";

    session(const QString &configuration, const QString &app_version);
    session(const session &) = delete;
    session &operator=(const session &) = delete;

    // Appends an event record {"payload", "timestamp"} under the name. After end() nothing more is
    // kept: it could never be written.
    void log_event(const QString &name, const JsonDictPtr &payload);
    // Writes the session file once and schedules an upload pass; a second call does nothing.
    void end();

    // Zero means no signed-in user, and the file then has no "user-id".
    void set_user_id(const uuid &id);
    uuid user_id() const;
    uuid session_id() const { return m_session_id; }
    bool ended() const;

    // Schedules one upload pass on the event-log queue after the delay and returns at once.
    static void upload(double delay_seconds);
    // The user's cache folder with the bundle identifier; empty when the system names none.
    static QString get_cache_folder();
    // get_cache_folder() with "com.talwerk.eventlog".
    static QString eventlog_folder();
    // The serial queue of the upload passes, made on first use and kept for the whole run.
    static std::shared_ptr<KWSerialQueue> eventlog_queue();
    // Forgets the passes scheduled but not started and waits for the queue to run out; so a test
    // leaves no pass behind to touch the next test's folder.
    static void cancel_and_drain_uploads();
    // For the end of the program: forgets the passes scheduled but not started and aborts the one under
    // way (its files are kept for the next run), without waiting.
    static void stop_uploads();

private:
    // Lives for the whole event: logging may come from another thread than the main one (the
    // uncaught-exception path), and end() must not lose or tear an event logged beside it.
    mutable std::mutex m_mutex;
    bool m_ended = false;
    uuid m_user_id;
    const QString m_configuration;
    const QString m_app_version;
    const int64_t m_start_ms;
    int64_t m_end_ms = 0;
    const uuid m_session_id;
    const JsonDictPtr m_events;
};

} // namespace fennic
