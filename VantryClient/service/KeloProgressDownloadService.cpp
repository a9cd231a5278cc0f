#include "service/KeloProgressDownloadService.h"

#include "core/VantryJSON.h"
#include "dispatch/MainQueue.h"
#include "service/OutcomeRules.h"
#include "service/ServiceLog.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

// One download: its handlers and its bytes. The reply's connections hold it, so it lives until
// the reply is gone, whatever becomes of the service.
struct KeloProgressDownloadService::Transfer : std::enable_shared_from_this<Transfer> {
    // The service whose counters this download moves and which progress calls hand over; null
    // once the service is gone or a later download has replaced this one.
    KeloProgressDownloadService *owner = nullptr;
    ProgressHandler progressHandler;
    RestCompletionHandler completionHandler;
    QByteArray data;
    QString url;
    QString method;

    void onResponse(QNetworkReply *reply);
    void onData(const QByteArray &chunk);
    void onFinished(QNetworkReply *reply);
};

namespace {

// Bytes the network layer may hold for a reply before it stops reading from the socket until
// the main thread has taken them: a busy main thread then slows the download instead of letting
// a file's worth of data pile up in the queue.
constexpr qint64 kReadBufferSize = 1024 * 1024;

} // namespace

void KeloProgressDownloadService::Transfer::onResponse(QNetworkReply *reply)
{
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    // A response without a length counts as announcing the largest one, as the platform's
    // "unknown length" of -1 read as unsigned does.
    const uint64_t expected
        = announced.isValid() ? announced.toULongLong() : std::numeric_limits<uint64_t>::max();
    qCDebug(lcVantryService, "Expected content length %llu", static_cast<unsigned long long>(expected));
    if (expected <= kMaximumPreallocatedLength) {
        if (data.isEmpty())
            data.reserve(qsizetype(expected));
    } else {
        qCInfo(lcVantryService,
            "Expected content length of %llu bytes is too large unable to preallocate response data",
            static_cast<unsigned long long>(expected));
    }
    if (owner)
        owner->m_totalBytes = expected;
}

void KeloProgressDownloadService::Transfer::onData(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    // Left to itself, QByteArray grows on append by copying everything into a block twice the
    // size, so near the end of a large file the old and the new block are both in memory. Grown
    // by reserve, the one block is enlarged in place.
    if (data.capacity() - data.size() < chunk.size())
        data.reserve(std::max(2 * data.capacity(), data.size() + chunk.size()));
    data.append(chunk);
    if (!owner)
        return;
    // Counted with the chunk just received: the export window divides this by the total, and a
    // count one chunk behind would never reach 100 % before the download ends.
    owner->m_bytesProcessed = uint64_t(data.size());
    // Through the main queue like the completion, so a download's progress calls all run before it.
    if (progressHandler) {
        MainQueue::async([self = shared_from_this()] {
            if (self->owner && self->progressHandler)
                self->progressHandler(self->owner, VantryError());
        });
    }
}

void KeloProgressDownloadService::Transfer::onFinished(QNetworkReply *reply)
{
    reply->deleteLater();
    if (reply->isOpen())
        onData(reply->readAll());
    const QByteArray bytes = std::exchange(data, QByteArray());

    const VantryError error = RestRequestService::transportError(reply);
    if (error) {
        qCWarning(lcVantryService, "Server error: %s", qUtf8Printable(error.localizedDescription()));
        MainQueue::complete(completionHandler, RestResult(), error);
        return;
    }
    const int64_t status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toLongLong();
    if (status >= 200 && status <= 299) {
        // The file as it was sent: an export in JSON is saved as the service wrote it, not as
        // this client would write the parsed tree again.
        MainQueue::complete(completionHandler, RestResult::fromData(bytes), VantryError());
        return;
    }
    // An error page of the file server is a failure, not the export: the pipeline turns it into
    // the service's error with the status as code (and the page as result).
    RestRequestService::parseDataWithMimeType(QString::fromLatin1(reply->rawHeader("Content-Type")), status,
        bytes, url, std::nullopt, method, VantryError(), completionHandler);
}

KeloProgressDownloadService::KeloProgressDownloadService(
    const std::shared_ptr<RestRequestService> &restService)
    : m_restRequestService(restService)
    , m_self(std::make_shared<KeloProgressDownloadService *>(this))
{
}

KeloProgressDownloadService::~KeloProgressDownloadService()
{
    *m_self = nullptr;
    if (m_current)
        m_current->owner = nullptr;
}

void KeloProgressDownloadService::exportGradebookWithSessionId(const QString &sessionId,
    const std::optional<VantryDate> &sessionDate, const QString &extension,
    const ProgressHandler &progressHandler, const RestCompletionHandler &completionHandler)
{
    const QString offset = RestRequestService::utcOffsetForDate(sessionDate.value_or(VantryDate::now()));
    const QString path
        = u"vantry/v1/session/gradebook/%1?format=%2&utcOffset=%3"_s.arg(sessionId, extension, offset);
    asyncRequestWithProgress(m_restRequestService->createRequest(
                                 path, u"GET"_s, std::nullopt, std::nullopt, kExportDownloadTimeout),
        progressHandler, completionHandler);
}

void KeloProgressDownloadService::exportWithCourseId(const QString &courseId, const QStringList &sessionIds,
    const QString &format, const QString &extension, const ProgressHandler &progressHandler,
    const RestCompletionHandler &completionHandler)
{
    const JsonListPtr sessions = JsonList::create();
    for (const QString &sessionId : sessionIds)
        sessions->append(sessionId);
    const JsonDictPtr body = JsonDict::create({ { u"format"_s, format }, { u"fileType"_s, extension },
        { u"course"_s, courseId }, { u"sessions"_s, sessions } });

    const std::shared_ptr<RestRequestService> rest = m_restRequestService;
    OutcomeRules::send(rest, RestOperation::ExportSessions, u"vantry/v1/gradebook/export/sessions"_s,
        // Each export prepares a file of its own: no other change writes it.
        u"POST"_s, OutcomeRules::Names(), VantryJSON::toJSONData(JsonValue(body)), u"application/json"_s,
        [self = m_self, rest, progressHandler, completionHandler](
            const RestResult &result, const VantryError &error) {
            VantryError failure = error;
            const QString fileUrl
                = result.dictionary() ? result.dictionary()->value(u"fileUrl"_s).toString() : QString();
            if (!failure && fileUrl.isEmpty())
                failure = VantryError::vantryErrorWithStatusCode(
                    kMissingExportFileErrorCode, QString::fromLatin1(kMissingExportFileMessage));
            if (failure) {
                qCWarning(
                    lcVantryService, "Server error: %s", qUtf8Printable(failure.localizedDescription()));
                if (completionHandler)
                    completionHandler(RestResult(), failure);
                return;
            }
            const MutableURLRequest request = rest->createRequestFullPath(
                fileUrl, u"GET"_s, std::nullopt, std::nullopt, kExportDownloadTimeout);
            // A service dropped while the file was being prepared still delivers the file.
            start(*self, rest, request, progressHandler, completionHandler);
        });
}

void KeloProgressDownloadService::exportWithCourse(const KeloCoursePtr &course, const QStringList &sessions,
    const QString &format, const QString &extension, const ProgressHandler &progressHandler,
    const RestCompletionHandler &completionHandler)
{
    exportWithCourseId(course ? course->identifier() : QString(), sessions, format, extension,
        progressHandler, completionHandler);
}

void KeloProgressDownloadService::asyncRequestWithProgress(const MutableURLRequest &request,
    const ProgressHandler &progressHandler, const RestCompletionHandler &completionHandler)
{
    start(this, m_restRequestService, request, progressHandler, completionHandler);
}

void KeloProgressDownloadService::start(KeloProgressDownloadService *owner,
    const std::shared_ptr<RestRequestService> &rest, const MutableURLRequest &request,
    const ProgressHandler &progressHandler, const RestCompletionHandler &completionHandler)
{
    auto transfer = std::make_shared<Transfer>();
    transfer->owner = owner;
    transfer->progressHandler = progressHandler;
    transfer->completionHandler = completionHandler;
    transfer->url = request.url().toString();
    transfer->method = request.httpMethod();
    if (owner) {
        if (owner->m_current)
            owner->m_current->owner = nullptr;
        owner->m_current = transfer;
        owner->m_totalBytes = 0;
        owner->m_bytesProcessed = 0;
    }

    QNetworkReply *reply = rest->sendRead(request);
    reply->setReadBufferSize(kReadBufferSize);
    QObject::connect(
        reply, &QNetworkReply::metaDataChanged, reply, [transfer, reply] { transfer->onResponse(reply); });
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [transfer, reply] { transfer->onData(reply->readAll()); });
    QObject::connect(
        reply, &QNetworkReply::finished, reply, [transfer, reply] { transfer->onFinished(reply); });
}

std::vector<KeloProgressDownloadPtr> KeloProgressDownloadService::filterExportList(
    const std::vector<KeloProgressDownloadPtr> &exportList, const QStringList &exportFilters)
{
    std::vector<KeloProgressDownloadPtr> kept;
    for (const KeloProgressDownloadPtr &format : exportList) {
        if (!format)
            continue;
        for (const QString &filter : exportFilters) {
            if (filter == format->category())
                kept.push_back(format);
        }
    }
    return kept;
}
