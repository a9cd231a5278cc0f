#pragma once
// Exports sessions and gradebooks: fetches the formats the service offers (once per model), lets the
// instructor pick a format and a place in the save panel, downloads the file with progress and saves the
// bytes unchanged. Each owner (the session history, a past polling or quizzing session) has its own model
// and observes its progress properties.

#include "core/VantryDate.h"
#include "core/VantryError.h"
#include "records/KeloProgressDownload.h"

#include <QObject>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class KeloProgressDownloadService;
class TWDependencyResolver;

// The property names owners observe.
inline constexpr char PROGRESS_DOWNLOAD_PERCENT_UPDATED[] = "progressPercent";
inline constexpr char PROGRESS_DOWNLOAD_IS_ACTIVE[] = "downloadInProgress";
inline constexpr char PROGRESS_DOWNLOAD_IS_INDETERMINATE[] = "progressIndeterminate";

// Export categories.
inline constexpr char kExportCategoryGradebooks[] = "gradebooks";
inline constexpr char kExportCategoryKelo[] = "kelo";
inline constexpr char kExportCategoryLms[] = "lms";

inline constexpr char kExportFormatsFailedMessage[]
    = "Could not retrieve supported export formats from server, Please check your network connection";
inline constexpr char kExportFailedMessage[] = "Export failed";
inline constexpr char kExportFailedNetworkMessage[] = "Export failed, Please check your network connection";
inline constexpr char kExportNotSavedMessage[] = "The export could not be saved to \"%1\": %2";
inline constexpr char kExportSavePanelTitle[] = "Export";
// The file was saved while changes were still being sent to the service; %1: the file, %2: the changes in
// their own words ("grade question"), joined by commas.
inline constexpr char kExportWithoutChangesMessage[]
    = "\"%1\" was saved, but it may not hold what is still being sent to the service: %2. Export again "
      "once it is sent.";

class TWExportModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint64 totalBytes READ totalBytes NOTIFY progressChanged)
    Q_PROPERTY(quint64 processedBytes READ processedBytes NOTIFY progressChanged)
    Q_PROPERTY(double progressPercent READ progressPercent NOTIFY progressPercentChanged)
    Q_PROPERTY(bool downloadInProgress READ downloadInProgress NOTIFY downloadInProgressChanged)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY progressIndeterminateChanged)
public:
    using FormatList = std::vector<KeloProgressDownloadPtr>;

    // The services come from the resolver when an export starts.
    explicit TWExportModel(TWDependencyResolver &resolver, QObject *parent = nullptr);
    ~TWExportModel() override;

    quint64 totalBytes() const { return m_totalBytes; }
    quint64 processedBytes() const { return m_processedBytes; }
    // processedBytes / totalBytes, from 0 to 1.
    double progressPercent() const { return m_progressPercent; }
    bool downloadInProgress() const { return m_downloadInProgress; }
    bool progressIndeterminate() const { return m_progressIndeterminate; }
    // Nothing until the service's list arrived; then kept for the model's life.
    const std::optional<FormatList> &supportedExports() const { return m_supportedExports; }
    const std::vector<std::unique_ptr<KeloProgressDownloadService>> &progressDownloads() const
    {
        return m_progressDownloads;
    }

    // What the running downloads report, and what the model makes of them together.
    struct DownloadCounts {
        quint64 totalBytes = 0;
        quint64 bytesProcessed = 0;
    };
    struct Progress {
        quint64 totalBytes = 0;
        quint64 processedBytes = 0;
        double percent = 0.0;
        bool indeterminate = true;
    };
    static Progress sumProgress(const std::vector<DownloadCounts> &downloads);

    void addProgressDownload(std::unique_ptr<KeloProgressDownloadService> download);
    void removeProgressDownload(KeloProgressDownloadService *download);
    // Sums the running downloads; a download whose size is not known yet adds nothing to the total.
    void updateProgress();
    void cleanup();

    // The entry point: fetches the formats on first use, then names, filters, asks and downloads.
    void getSupportedFormatsAndExportWithExportFilters(const QStringList &exportFilters,
        const QString &defaultFileName, const QString &courseId, const QStringList &sessionIds,
        const std::optional<VantryDate> &sessionDate);
    // The same with the formats already known.
    void exportWithExportFilters(const QStringList &exportFilters, const QString &defaultFileName,
        const QString &courseId, const QStringList &sessionIds, const std::optional<VantryDate> &sessionDate);
    // Every supported format proposes the name with slashes and backslashes made hyphens, then "_" and the
    // format's own default name when it has one.
    void setFileNames(const QString &name);
    // A copy of the chosen format whose fileName is the chosen file's URL text; nothing on cancel.
    KeloProgressDownloadPtr saveDialog(const FormatList &formats);
    // Asks for the file once the changes being sent to the service have settled (at most kChangesWaitMs):
    // the file then holds them. A file asked for with some still out says which, once it is saved.
    void downloadExport(const KeloProgressDownloadPtr &format, const QString &courseId,
        const QStringList &sessionIds, const std::optional<VantryDate> &sessionDate);
    static constexpr int kChangesWaitMs = 10000;
    // Tests: the wait for the changes goes through wait, handed its length and the step that ends it (to be
    // run on the main thread, never inside the call; nothing when the export went meanwhile): the test's own
    // clock. An empty one takes the timer again.
    using ChangesWait = std::function<void(int waitMs, const std::function<void()> &ended)>;
    static void setChangesWaitForTests(const ChangesWait &wait);

    void showExportError(const VantryError &error);
    void showExportErrorString(const QString &message);

    // Test seam: replaces what the service would have listed.
    void setSupportedExports(const FormatList &formats) { m_supportedExports = formats; }

signals:
    void progressChanged();
    void progressPercentChanged(double progressPercent);
    void downloadInProgressChanged(bool downloadInProgress);
    void progressIndeterminateChanged(bool progressIndeterminate);

private:
    void setDownloadInProgress(bool inProgress);
    // Whether a change in flight, by its name ("grade question"), can be in a sessions file: every change
    // that writes what the file holds, by the operations' table.
    static bool canBeInTheFile(const QString &change);
    // Calls done once the changes that can be in the file have settled (missing empty), or after the wait
    // with the names of those still out; never inside this call.
    void whenFileChangesSettled(std::function<void(const QStringList &missing)> done);
    void startDownload(const KeloProgressDownloadPtr &format, const QString &courseId,
        const QStringList &sessionIds, const std::optional<VantryDate> &sessionDate,
        const QStringList &missing);
    void downloadFinished(KeloProgressDownloadService *download, const QString &fileUrl,
        const QByteArray &bytes, const VantryError &error, const QStringList &missing);

    TWDependencyResolver &m_resolver;
    quint64 m_totalBytes = 0;
    quint64 m_processedBytes = 0;
    double m_progressPercent = 0.0;
    bool m_downloadInProgress = false;
    bool m_progressIndeterminate = true;
    std::optional<FormatList> m_supportedExports;
    std::vector<std::unique_ptr<KeloProgressDownloadService>> m_progressDownloads;
    // Exports chosen that wait for the changes in flight before they ask for their file.
    int m_waitingForChanges = 0;
};
