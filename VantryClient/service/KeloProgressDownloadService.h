#pragma once
// Downloads the export files the service prepares (a session's gradebook, or the results of
// chosen sessions of a course) while counting the bytes that have arrived, so that the export
// window can show a progress bar; and picks the export formats of the wanted categories.
//
// Requests are built and signed by the credentialed pipeline but received here, chunk by chunk,
// into one growing buffer. One instance runs one download at a time: starting another makes the
// counters follow the new one (the earlier one still ends in its own completion, with its own
// bytes). Everything runs on the main thread.
//
// A download keeps running when its service is dropped: its completion still runs, but there
// are no more progress calls (they would have no service to hand over).

#include "core/VantryDate.h"
#include "core/VantryError.h"
#include "records/KeloCourse.h"
#include "records/KeloProgressDownload.h"
#include "service/RestRequestService.h"
#include "service/RestResult.h"
#include "signing/MutableURLRequest.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Seconds without transfer after which an export download fails; the service may take minutes
// to prepare a large gradebook before the first byte.
inline constexpr double kExportDownloadTimeout = 600.0;
// Bytes: a response announcing at most this many gets its whole buffer at once.
inline constexpr uint64_t kMaximumPreallocatedLength = 100000000;
// The error (service domain) of a prepared export whose reply names no file to download.
inline constexpr int64_t kMissingExportFileErrorCode = 0;
inline constexpr char kMissingExportFileMessage[] = "The service did not name the prepared export file.";

class KeloProgressDownloadService {
public:
    // Called on the main thread after chunks have arrived, with this service and no error; it
    // reads totalBytes() and bytesProcessed().
    using ProgressHandler
        = std::function<void(KeloProgressDownloadService *service, const VantryError &error)>;

    // The credentialed pipeline, which signs every request; required.
    explicit KeloProgressDownloadService(const std::shared_ptr<RestRequestService> &restService);
    ~KeloProgressDownloadService();
    KeloProgressDownloadService(const KeloProgressDownloadService &) = delete;
    KeloProgressDownloadService &operator=(const KeloProgressDownloadService &) = delete;

    std::shared_ptr<RestRequestService> restRequestService() const { return m_restRequestService; }
    void setRestRequestService(const std::shared_ptr<RestRequestService> &service)
    {
        m_restRequestService = service;
    }
    // The running download's announced length; 0 before its response, the largest value when the
    // response does not announce one.
    uint64_t totalBytes() const { return m_totalBytes; }
    // The bytes of the running download received so far, the latest chunk included.
    uint64_t bytesProcessed() const { return m_bytesProcessed; }

    // GET "vantry/v1/session/gradebook/<session id>?format=<extension>&utcOffset=<offset>", the
    // offset being the local zone's at the session date (now, without a date).
    void exportGradebookWithSessionId(const QString &sessionId, const std::optional<VantryDate> &sessionDate,
        const QString &extension, const ProgressHandler &progressHandler,
        const RestCompletionHandler &completionHandler);
    // Asks the service to prepare an export of the sessions (POST "vantry/v1/gradebook/export/
    // sessions"), then downloads the file at the address it answers with. A failure of the
    // preparation ends in the completion and no download starts.
    void exportWithCourseId(const QString &courseId, const QStringList &sessionIds, const QString &format,
        const QString &extension, const ProgressHandler &progressHandler,
        const RestCompletionHandler &completionHandler);
    // The same with the course's identifier.
    void exportWithCourse(const KeloCoursePtr &course, const QStringList &sessions, const QString &format,
        const QString &extension, const ProgressHandler &progressHandler,
        const RestCompletionHandler &completionHandler);
    // Downloads a built request with progress. The completion gets the file's bytes as they
    // came (a JSON file is not parsed), or an error: the transport's, or, for a reply outside
    // 200..299, the service's error with the status as code and the page as result.
    void asyncRequestWithProgress(const MutableURLRequest &request, const ProgressHandler &progressHandler,
        const RestCompletionHandler &completionHandler);

    // The formats whose category equals one of the filters, in the list's order; a format is
    // taken once for each filter it equals. No filters take nothing.
    static std::vector<KeloProgressDownloadPtr> filterExportList(
        const std::vector<KeloProgressDownloadPtr> &exportList, const QStringList &exportFilters);

private:
    struct Transfer;
    friend struct Transfer;

    // Starts a download; with an owner, the owner's counters follow it.
    static void start(KeloProgressDownloadService *owner, const std::shared_ptr<RestRequestService> &rest,
        const MutableURLRequest &request, const ProgressHandler &progressHandler,
        const RestCompletionHandler &completionHandler);

    std::shared_ptr<RestRequestService> m_restRequestService;
    uint64_t m_totalBytes = 0;
    uint64_t m_bytesProcessed = 0;
    // The running download; an earlier one no longer counts here once it is replaced.
    std::shared_ptr<Transfer> m_current;
    // This service while it lives, null after: what a reply arriving later asks first.
    std::shared_ptr<KeloProgressDownloadService *> m_self;
};
