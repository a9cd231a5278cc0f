/*
 * Posts the session files of a folder one by one and decides from each reply whether the file
 * goes, stays or has its failure count raised. Each post blocks its thread in a nested event loop,
 * which the reply ends, with a timer to abort a slow one. The abort generation and the pointer to
 * the current reply are shared by the whole process, and a mutex orders an abort against the start
 * and end of a wait. The pointer has room for one reply, so passes must not overlap.
 */
#include "frame/telemetry/FennicUploadPass.h"

#include "frame/telemetry/FennicErrorCount.h"
#include "frame/telemetry/FennicUuid.h"
#include "frame/telemetry/TelemetryLog.h"

#include "dispatch/MainQueue.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <atomic>
#include <mutex>

namespace fennic {

namespace {

    constexpr char kSessionFileSuffix[] = ".json";
    constexpr char kCollectorPort[] = ":8080";
    constexpr char kCollectorPath[] = "/prod";
    constexpr char kHostVariable[] = "KELO_TELEMETRY_HOST";

    std::atomic<std::chrono::milliseconds::rep> s_timeoutMs { 60000 };

    // Raised by abort_under_way(): a post or pass that began under an older value stops.
    std::atomic<int> s_abortGeneration { 0 };
    // The reply of the post under way (on the pass's thread), for abort_under_way().
    std::mutex s_underWayMutex;
    QNetworkReply *s_underWay = nullptr;

    // Failures below HTTP, where the collector was never reached: the file waits for a later pass
    // without using up one of its tries.
    bool unreachable(QNetworkReply::NetworkError error)
    {
        switch (error) {
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
            return true;
        default:
            return false;
        }
    }

} // namespace

QString upload_pass::get_eventlog_host()
{
    QString host = qEnvironmentVariable(kHostVariable);
    if (host.isEmpty())
        host = QStringLiteral(KELO_TELEMETRY_HOST_DEFAULT);
    // A host that brings its own port keeps it: "example:9000" gives "example:9000/prod", while
    // "example" gives "example:8080/prod".
    if (!host.contains(u':'))
        host += QLatin1String(kCollectorPort);
    return host + QLatin1String(kCollectorPath);
}

QString upload_pass::collector_address()
{
    return QStringLiteral("http://%1.event.osx").arg(get_eventlog_host());
}

std::chrono::milliseconds upload_pass::timeout()
{
    return std::chrono::milliseconds(s_timeoutMs.load());
}

void upload_pass::setTimeout(std::chrono::milliseconds timeout)
{
    s_timeoutMs = timeout.count();
}

bool upload_pass::isSessionFileName(const QString &name)
{
    const QLatin1String suffix(kSessionFileSuffix);
    // A sidecar, "<identifier>.json.errcnt", fails the suffix test and so is never posted as a
    // session.
    return name.endsWith(suffix) && !uuid::parse(name.chopped(suffix.size())).isZero();
}

void upload_pass::run(const QString &folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    // The names are a snapshot: files that send() deletes don't disturb the loop, and files added
    // meanwhile wait for a later pass.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    const int generation = s_abortGeneration.load();
    for (const QString &name : names) {
        if (s_abortGeneration.load() != generation)
            break;
        if (isSessionFileName(name))
            send(dir.filePath(name));
    }
    // A worker thread runs no event loop of its own between passes: what the network classes left
    // for deletion goes now rather than with the thread.
    if (!MainQueue::isCurrent())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void upload_pass::abort_under_way()
{
    // The lock keeps the reply alive while the call is queued, since send() clears the pointer
    // under the same lock before it deletes the reply.
    std::lock_guard lock(s_underWayMutex);
    ++s_abortGeneration;
    // Queued to the reply's own thread, where its pass waits for it; a reply gone by then takes the call with
    // it.
    if (s_underWay != nullptr)
        QMetaObject::invokeMethod(s_underWay, &QNetworkReply::abort, Qt::QueuedConnection);
}

upload_pass::outcome upload_pass::send(const QString &path)
{
    const int count = error_count::read(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return outcome::skipped;
    const QByteArray body = file.readAll();
    // A read error shows only here, not in the bytes; without the check part of a file could be
    // posted and the whole then deleted as delivered.
    if (file.error() != QFileDevice::NoError)
        return outcome::skipped;
    file.close();

    const int generation = s_abortGeneration.load();
    // Made for each call, so that it belongs to the thread of the pass, and declared here so that
    // it outlives the reply.
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(collector_address()) };
    request.setRawHeader("Authorization", kAuthorization);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply *reply = network.post(request, body);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool timedOut = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // abort() ends the reply with an error that unreachable() doesn't list, so without the flag a
    // timeout would use up one of the file's tries.
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        reply->abort();
    });
    timer.start(timeout());
    bool aborted = false;
    {
        // Either the abort came first and the changed generation shows here, or the pointer is set
        // and the abort finds the reply. Without the shared lock an abort could slip between the
        // two steps and be missed.
        std::lock_guard lock(s_underWayMutex);
        aborted = s_abortGeneration.load() != generation;
        if (!aborted)
            s_underWay = reply;
    }
    // A reply that has already finished has no signal left to end the loop.
    if (!aborted && !reply->isFinished())
        loop.exec();
    timer.stop();
    {
        // Cleared before the reply is deleted, so that no abort meets a dead pointer. The
        // generation is read again to catch an abort during the wait.
        std::lock_guard lock(s_underWayMutex);
        s_underWay = nullptr;
        aborted = s_abortGeneration.load() != generation;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    delete reply;
    // Tested before the status: even a file accepted just as the abort came is kept, and will be
    // posted again.
    if (aborted) {
        qCInfo(lcKeloTelemetry) << "Telemetry upload of" << path << "stopped: the program ends";
        return outcome::kept;
    }

    // Any status outside 200 to 299, such as 404, falls through to the count below, as does an
    // error without a status that unreachable() doesn't list.
    if (!timedOut && status.isValid()) {
        const int code = status.toInt();
        if (code >= 200 && code <= 299) {
            error_count::remove(path);
            return outcome::deleted;
        }
    } else if (timedOut || unreachable(error)) {
        qCInfo(lcKeloTelemetry) << "Telemetry upload of" << path << "deferred:"
                                << (timedOut ? QStringLiteral("timed out") : QString::number(int(error)));
        return outcome::kept;
    }

    const int failures = count + 1;
    qCInfo(lcKeloTelemetry) << "Telemetry upload of" << path << "failed" << failures << "times, status"
                            << status.toInt() << "error" << int(error);
    // With a limit of 11, a stored 9 becomes 10 and is written back, while a stored 10 becomes 11
    // and the file is deleted undelivered.
    if (failures >= kFailureLimit) {
        error_count::remove(path);
        return outcome::deleted;
    }
    error_count::write(path, failures);
    return outcome::counted;
}

} // namespace fennic
