#include "results/TWExportModel.h"

#include "results/ResultsLog.h"

#include "frame/TWDependencyResolver.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "widgets/TWWindowControllerBase.h"

#include "service/FacilitatorCredentialedRestApi.h"
#include "service/KeloProgressDownloadService.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"
#include "service/RestOperations.h"

#include "alerts/FileRevealer.h"
#include "alerts/SavePanel.h"
#include "dispatch/MainQueue.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace {

QString localized(const char *text)
{
    return QCoreApplication::translate("TWExportModel", text);
}

TWExportModel::ChangesWait &changesWait()
{
    static TWExportModel::ChangesWait wait;
    return wait;
}

void logExportFailure(const VantryError &error, const char *operation, int line)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(QString::asprintf("%d %s\n", line, operation));
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

} // namespace

TWExportModel::TWExportModel(TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
}

TWExportModel::~TWExportModel()
{
    qCDebug(lcKeloResults, "TWExportModel released");
    cleanup();
}

void TWExportModel::cleanup()
{
    // Nothing is registered elsewhere: the model's service completions are bound to it, so they end with it,
    // and running downloads stay until their completion or the model's release.
}

void TWExportModel::addProgressDownload(std::unique_ptr<KeloProgressDownloadService> download)
{
    m_progressDownloads.push_back(std::move(download));
    setDownloadInProgress(true);
    updateProgress();
}

void TWExportModel::removeProgressDownload(KeloProgressDownloadService *download)
{
    const auto found = std::find_if(m_progressDownloads.begin(), m_progressDownloads.end(),
        [download](const auto &running) { return running.get() == download; });
    if (found != m_progressDownloads.end())
        m_progressDownloads.erase(found);
    if (m_progressDownloads.empty() && m_waitingForChanges == 0)
        setDownloadInProgress(false);
    updateProgress();
}

void TWExportModel::setDownloadInProgress(bool inProgress)
{
    if (m_downloadInProgress == inProgress)
        return;
    m_downloadInProgress = inProgress;
    emit downloadInProgressChanged(inProgress);
}

TWExportModel::Progress TWExportModel::sumProgress(const std::vector<DownloadCounts> &downloads)
{
    Progress progress;
    for (const DownloadCounts &download : downloads) {
        // A response without a length reports the largest value: its size is not known, which counts as
        // none, so that the indicator turns indeterminate rather than stand at zero.
        if (download.totalBytes != std::numeric_limits<quint64>::max())
            progress.totalBytes += download.totalBytes;
        progress.processedBytes += download.bytesProcessed;
    }
    progress.indeterminate = progress.totalBytes == 0;
    progress.percent
        = progress.indeterminate ? 0.0 : double(progress.processedBytes) / double(progress.totalBytes);
    return progress;
}

void TWExportModel::updateProgress()
{
    std::vector<DownloadCounts> counts;
    for (const auto &download : m_progressDownloads)
        counts.push_back({ download->totalBytes(), download->bytesProcessed() });
    const Progress progress = sumProgress(counts);
    m_totalBytes = progress.totalBytes;
    m_processedBytes = progress.processedBytes;
    emit progressChanged();
    if (progress.percent != m_progressPercent) {
        m_progressPercent = progress.percent;
        emit progressPercentChanged(progress.percent);
    }
    if (progress.indeterminate != m_progressIndeterminate) {
        m_progressIndeterminate = progress.indeterminate;
        emit progressIndeterminateChanged(progress.indeterminate);
    }
}

void TWExportModel::getSupportedFormatsAndExportWithExportFilters(const QStringList &exportFilters,
    const QString &defaultFileName, const QString &courseId, const QStringList &sessionIds,
    const std::optional<VantryDate> &sessionDate)
{
    if (m_supportedExports) {
        exportWithExportFilters(exportFilters, defaultFileName, courseId, sessionIds, sessionDate);
        return;
    }
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (api == nullptr) {
        showExportErrorString(localized(kExportFormatsFailedMessage));
        return;
    }
    api->supportedExportFormatsWithHandler(MainQueue::bound(this,
        [this, exportFilters, defaultFileName, courseId, sessionIds, sessionDate](
            const FormatList &formats, const VantryError &error) {
            if (error) {
                logExportFailure(error, "supportedExportFormatsWithHandler", __LINE__);
                showExportErrorString(localized(kExportFormatsFailedMessage));
                return;
            }
            // A second export that started while the first list was on its way keeps the first list.
            if (!m_supportedExports)
                m_supportedExports = formats;
            exportWithExportFilters(exportFilters, defaultFileName, courseId, sessionIds, sessionDate);
        }));
}

void TWExportModel::exportWithExportFilters(const QStringList &exportFilters, const QString &defaultFileName,
    const QString &courseId, const QStringList &sessionIds, const std::optional<VantryDate> &sessionDate)
{
    setFileNames(defaultFileName);
    const FormatList offered = KeloProgressDownloadService::filterExportList(
        m_supportedExports.value_or(FormatList()), exportFilters);
    const QPointer<TWExportModel> alive(this);
    const KeloProgressDownloadPtr chosen = saveDialog(offered);
    // The session this model belongs to may have ended, and taken it along, while the panel was up.
    if (chosen == nullptr || !alive)
        return;
    downloadExport(chosen, courseId, sessionIds, sessionDate);
}

void TWExportModel::setFileNames(const QString &name)
{
    static const QRegularExpression separators(
        QStringLiteral("[\\\\/]"), QRegularExpression::CaseInsensitiveOption);
    QString cleaned = name;
    cleaned.replace(separators, QStringLiteral("-"));
    if (!m_supportedExports)
        return;
    for (const KeloProgressDownloadPtr &format : *m_supportedExports) {
        if (format == nullptr)
            continue;
        format->setFileName(format->defaultFileName().isEmpty()
                ? cleaned
                : cleaned + QLatin1Char('_') + format->defaultFileName());
    }
}

KeloProgressDownloadPtr TWExportModel::saveDialog(const FormatList &formats)
{
    if (formats.empty()) {
        showExportErrorString(localized(kExportFailedMessage));
        return nullptr;
    }
    SavePanelRequest request;
    request.title = localized(kExportSavePanelTitle);
    request.parent = QApplication::activeWindow();
    for (const KeloProgressDownloadPtr &format : formats)
        request.formats.append(
            SavePanelFormat { QStringLiteral("%1 (.%2)").arg(format->fileDescription(), format->extension()),
                format->fileName(), format->extension() });
    const std::optional<SavePanelChoice> choice = SavePanel::current().runModal(request);
    if (!choice)
        return nullptr;
    const int index = std::clamp(choice->formatIndex, 0, int(formats.size()) - 1);
    KeloProgressDownloadPtr chosen = formats[size_t(index)]->copy();
    chosen->setFileName(QUrl::fromLocalFile(choice->filePath).toString());
    return chosen;
}

void TWExportModel::setChangesWaitForTests(const ChangesWait &wait)
{
    changesWait() = wait;
}

void TWExportModel::downloadExport(const KeloProgressDownloadPtr &format, const QString &courseId,
    const QStringList &sessionIds, const std::optional<VantryDate> &sessionDate)
{
    if (sessionIds.isEmpty() || format == nullptr || m_resolver.getRestRequestService() == nullptr) {
        showExportErrorString(localized(kExportFailedNetworkMessage));
        return;
    }
    // The service prepares the file from what it holds when asked: a change still on its way (a grade sent
    // again until the service answers it) would be missing from it without a word. The file is asked for
    // once the changes out now have settled, as a push of the grades to the LMS comes after every grade;
    // which of them belong to these sessions is not known here, so it waits for all of them, bounded. The
    // export shows as under way meanwhile.
    ++m_waitingForChanges;
    setDownloadInProgress(true);
    whenFileChangesSettled([this, format, courseId, sessionIds, sessionDate](const QStringList &missing) {
        --m_waitingForChanges;
        if (!missing.isEmpty())
            qCWarning(lcKeloResults, "The export is asked for with changes still being sent: %s",
                qUtf8Printable(missing.join(u", ")));
        startDownload(format, courseId, sessionIds, sessionDate, missing);
    });
}

bool TWExportModel::canBeInTheFile(const QString &change)
{
    // Derived from what each change declares it writes, so that a change of something the file holds is never
    // left out of the wait (an export of its own, or a setting of the instructor's, is none of it). Changes
    // in flight do not say which session they are for, so those of every session count.
    static const QStringList kinds = [] {
        QStringList holds;
        for (const char *thing : RestOperations::kSessionsFileHolds)
            holds << QString::fromLatin1(thing);
        return OutcomeRules::changesWriting(holds);
    }();
    return kinds.contains(change);
}

void TWExportModel::whenFileChangesSettled(std::function<void(const QStringList &missing)> done)
{
    // The changes that can be in the file, out now or started meanwhile, by id; done once they have all
    // completed, or after the wait with the names of those still out.
    struct Wait : QObject {
        QMap<quint64, QString> out;
        std::function<void(const QStringList &)> done;
        void finish(const QStringList &missing)
        {
            if (!done)
                return;
            const auto call = std::exchange(done, nullptr);
            deleteLater();
            call(missing);
        }
    };
    auto *wait = new Wait;
    wait->setParent(this);
    wait->done = std::move(done);
    for (const RestChangesInFlight::Change &change : RestChangesInFlight::changes())
        if (canBeInTheFile(change.what))
            wait->out.insert(change.id, change.what);
    RestChangesNotifier *notifier = RestChangesInFlight::notifier();
    connect(notifier, &RestChangesNotifier::started, wait, [wait](quint64 id, const QString &what) {
        if (canBeInTheFile(what))
            wait->out.insert(id, what);
    });
    connect(notifier, &RestChangesNotifier::finished, wait, [wait](quint64 id) {
        if (wait->out.remove(id) > 0 && wait->out.isEmpty())
            wait->finish({});
    });
    if (wait->out.isEmpty()) {
        // Never inside the call that chose the export.
        QMetaObject::invokeMethod(
            wait, [wait] { wait->finish({}); }, Qt::QueuedConnection);
        return;
    }
    qCInfo(lcKeloResults, "The export waits for the changes still being sent");
    const auto ended = [wait = QPointer<Wait>(wait)] {
        if (!wait)
            return;
        QStringList missing;
        for (const QString &what : std::as_const(wait->out))
            if (!missing.contains(what))
                missing << what;
        wait->finish(missing);
    };
    if (const ChangesWait &hook = changesWait())
        hook(kChangesWaitMs, ended);
    else
        QTimer::singleShot(kChangesWaitMs, wait, ended);
}

void TWExportModel::startDownload(const KeloProgressDownloadPtr &format, const QString &courseId,
    const QStringList &sessionIds, const std::optional<VantryDate> &sessionDate, const QStringList &missing)
{
    std::unique_ptr<KeloProgressDownloadService> owned = m_resolver.createProgressDownloadService();
    KeloProgressDownloadService *download = owned.get();
    addProgressDownload(std::move(owned));

    const QString fileUrl = format->fileName();
    const auto progress
        = MainQueue::bound(this, [this](KeloProgressDownloadService *, const VantryError &error) {
              if (error)
                  logExportFailure(error, "exportProgress", __LINE__);
              else
                  updateProgress();
          });
    const auto completion = MainQueue::bound(
        this, [this, download, fileUrl, missing](const RestResult &result, const VantryError &error) {
            downloadFinished(download, fileUrl, result.data(), error, missing);
        });
    if (format->category() == QLatin1String(kExportCategoryGradebooks))
        download->exportGradebookWithSessionId(
            sessionIds.first(), sessionDate, format->extension(), progress, completion);
    else
        download->exportWithCourseId(
            courseId, sessionIds, format->format(), format->extension(), progress, completion);
    qCInfo(lcKeloResults, "Export location: %s", qUtf8Printable(fileUrl));
}

void TWExportModel::downloadFinished(KeloProgressDownloadService *download, const QString &fileUrl,
    const QByteArray &bytes, const VantryError &error, const QStringList &missing)
{
    removeProgressDownload(download);
    if (error) {
        logExportFailure(error, "exportDownload", __LINE__);
        showExportError(error);
        return;
    }
    // A file that could not be written is reported, never revealed as if the export had been saved.
    const QString path = QUrl(fileUrl).toLocalFile();
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.flush();
    if (!written) {
        showExportErrorString(localized(kExportNotSavedMessage).arg(path, file.errorString()));
        return;
    }
    file.close();
    FileRevealer::current().revealFile(path);
    // Saved, and said what it may lack: the changes the service had not settled when the file was asked for.
    if (!missing.isEmpty())
        showExportErrorString(localized(kExportWithoutChangesMessage).arg(path, missing.join(u", ")));
}

void TWExportModel::showExportError(const VantryError &error)
{
    showExportErrorString(error.localizedDescription());
}

void TWExportModel::showExportErrorString(const QString &message)
{
    qCWarning(lcKeloResults, "Export error: %s", qUtf8Printable(message));
    TWWindowControllerBase::showErrorWithMessage(message);
}
