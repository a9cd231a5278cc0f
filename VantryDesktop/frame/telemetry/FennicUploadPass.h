#pragma once
// One pass over the event-log folder: every session file is posted to the collector, one after
// another, and deleted, kept or counted by the outcome.

#include <QString>

#include <chrono>

namespace fennic {

class upload_pass {
public:
    // What became of one file.
    enum class outcome {
        deleted, // accepted (2xx), or refused for the last time
        counted, // refused or failed; tried again on a later pass
        kept, // the collector could not be reached; the count is unchanged
        skipped, // unreadable
    };

    static constexpr int kFailureLimit = 11;
    static constexpr char kAuthorization[]
        = "Hvzjp HYy4DlY7JsQFf6MhKuBvPeW1o9ixNjw2HjUpZhXVaMMqAxfUwDVcLO9PaFYm";

    // The collector's host, port and path ("<host>:8080/prod"): the build's host, or the
    // environment's KELO_TELEMETRY_HOST ("host" or "host:port") when it is set.
    static QString get_eventlog_host();
    // "http://<host>:8080/prod.event.osx"
    static QString collector_address();

    // A collector that accepts the connection and never answers would otherwise hold the upload
    // queue for the rest of the run; a timed-out post counts as "could not be reached".
    static std::chrono::milliseconds timeout();
    static void setTimeout(std::chrono::milliseconds timeout);

    // Runs one pass on the calling thread (which must be able to run a Qt event loop); a folder
    // that cannot be listed is no work.
    static void run(const QString &folder);
    // Posts one file and acts on the reply.
    static outcome send(const QString &path);
    // For the end of the program, from any thread: the post under way is aborted at once and the pass it
    // belongs to sends nothing more; their files are kept, their counts unchanged, for the next run.
    // Passes started afterwards run as usual.
    static void abort_under_way();
    // Whether a folder entry is a session file: "<identifier>.json" with a non-zero identifier.
    static bool isSessionFileName(const QString &name);
};

} // namespace fennic
