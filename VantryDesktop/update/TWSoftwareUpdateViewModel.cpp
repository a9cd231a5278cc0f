/*
 * Turns the service's reply into the offer the window shows, and runs the two network loads behind
 * it. A download passes through three handlers: the headers and each arriving chunk may refuse it,
 * and the one completion decides between downloadFinished and downloadFailed. m_downloadRefusal
 * carries the reason from the handler that stops the reply to the completion that reports it, and
 * m_download marks a download as under way. The digest is only kept here; comparing it with the
 * file is left to whoever receives downloadFinished.
 */
#include "update/TWSoftwareUpdateViewModel.h"

#include "update/UpdateLog.h"

#include "bundle/BundleInfo.h"
#include "dispatch/MainQueue.h"
#include "service/FacilitatorUncredentialedRestApi.h"

#include <QNetworkReply>
#include <QTextDocument>
#include <QTimer>

namespace {

// The HTTP status of a reply still alive, 0 without one.
int statusOf(const QPointer<QNetworkReply> &reply)
{
    // A reply that failed before any answer has no such attribute, and the invalid QVariant also
    // becomes 0, which lies outside 200 to 299.
    return reply ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

} // namespace

TWSoftwareUpdateViewModel::TWSoftwareUpdateViewModel(
    const KeloUpdateCheckResponseV2Ptr &reply, QObject *parent)
    : QObject(parent)
    , m_currentVersionNumber(BundleInfo::shortVersionString())
{
    setUpdateInformationFromResponse(reply);
}

TWSoftwareUpdateViewModel::~TWSoftwareUpdateViewModel()
{
    // A closed window takes its loads with it.
    if (m_releaseNotes)
        m_releaseNotes->abort();
    // Both members are QPointers and turn null when their reply is deleted elsewhere, so abort()
    // is not called through a dangling pointer.
    if (m_download)
        m_download->abort();
}

void TWSoftwareUpdateViewModel::setUpdateInformationFromResponse(const KeloUpdateCheckResponseV2Ptr &reply)
{
    // Without a reply the values stay as they were. On a new object those are the header's
    // defaults, so the update counts as required and its addresses are empty.
    if (reply == nullptr)
        return;
    m_latestVersionNumber = reply->version();
    m_updateIsOptional = reply->optional();
    m_releaseNotesPagePath = QUrl(reply->notesURL());
    m_updateDownloadPath = QUrl(reply->downloadURL());
    m_directDownloadURL = QUrl(reply->directDownloadURL());
    m_directDownloadSHA256 = reply->directDownloadSHA256();
}

void TWSoftwareUpdateViewModel::loadReleaseNotes(FacilitatorUncredentialedRestApi &api)
{
    // Sent before the request, so that a listener can block its controls before an outcome
    // arrives, however soon that is.
    emit releaseNotesLoadStarted();
    m_releaseNotes = api.downloadUrl(m_releaseNotesPagePath,
        MainQueue::bound(this, [this](const RestResult &result, const VantryError &error) {
            if (error) {
                qCWarning(lcKeloUpdate, "Error: the release notes did not load: %s",
                    qPrintable(error.localizedDescription()));
                emit releaseNotesLoadFailed(error);
                return;
            }
            // A page the server sends, an error page included, is shown as a browser would.
            const QString page = QString::fromUtf8(result.data());
            qCInfo(lcKeloUpdate, "The release notes loaded");
            // The text itself is examined, not the reply's content type: "<p>Fixed</p>" counts as
            // rich text, "Fixed" as plain.
            emit releaseNotesLoaded(page, Qt::mightBeRichText(page));
        }));
    if (const QPointer<QNetworkReply> reply = m_releaseNotes) {
        // The reply is also the timer's context, so the call is dropped if the reply is deleted
        // first. One that has finished but still exists fails isRunning() and is left alone.
        QTimer::singleShot(kReleaseNotesTimeoutMilliseconds, reply, [reply] {
            if (reply && reply->isRunning())
                reply->abort();
        });
    }
}

void TWSoftwareUpdateViewModel::downloadUpdate(
    FacilitatorUncredentialedRestApi &api, const QString &path, qint64 cap)
{
    // One download at a time: a second call returns without a signal. The completion clears
    // m_download, which makes a new attempt possible.
    if (m_download)
        return;
    // A reason left from an earlier attempt would make the readyRead handler skip every chunk and
    // the completion report the old failure.
    m_downloadRefusal.clear();
    m_downloadFile = std::make_shared<QFile>(path);
    // ExistingOnly makes a missing file an error instead of creating one, and Truncate drops
    // whatever the file held.
    if (!m_downloadFile->open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Truncate)) {
        const QString reason = QStringLiteral("cannot write the download to %1").arg(path);
        qCWarning(lcKeloUpdate, "The update did not download: %s", qPrintable(reason));
        m_downloadFile.reset();
        // Sent from the event loop, so the caller hears of the failure only after this call has
        // returned.
        MainQueue::async(
            this, [this, reason] { emit downloadFailed(VantryError::vantryErrorWithStatusCode(0, reason)); });
        return;
    }
    const QUrl address = m_directDownloadURL;
    // Both handlers that write share the file, which therefore lives as long as they do, even
    // after the member is reset.
    const std::shared_ptr<QFile> file = m_downloadFile;
    m_download = api.downloadUrl(address,
        MainQueue::bound(this, [this, address, file](const RestResult &result, const VantryError &error) {
            // Read before the reply goes: it is released once its completion has run.
            const int status = statusOf(m_download);
            // Cleared before the signals go out, so isDownloading() is already false for a
            // listener that hears the outcome.
            m_download.clear();
            // Whatever the reply still held (it is read as it arrives, so mostly nothing).
            const bool written = m_downloadRefusal.isEmpty() && !error
                && file->write(result.data()) == result.data().size() && file->flush();
            // Closed before any signal, because a listener goes on to check or delete the file by
            // its path.
            file->close();
            if (m_downloadFile == file)
                m_downloadFile.reset();
            // Asked before error: a refusal aborts the reply, and the error of that abort would
            // hide the real reason.
            if (!m_downloadRefusal.isEmpty()) {
                qCWarning(lcKeloUpdate, "The update did not download: %s", qPrintable(m_downloadRefusal));
                emit downloadFailed(VantryError::vantryErrorWithStatusCode(0, m_downloadRefusal));
                return;
            }
            if (error) {
                qCWarning(lcKeloUpdate, "The update did not download: %s",
                    qPrintable(error.localizedDescription()));
                emit downloadFailed(error);
                return;
            }
            // Chunks are written whatever the status is, so an error page may already be in the
            // file. The status decides, not the presence of bytes.
            if (status < 200 || status > 299) {
                qCWarning(lcKeloUpdate, "The update did not download: the server answered %d", status);
                emit downloadFailed(VantryError::vantryErrorWithStatusCode(status,
                    QStringLiteral("The server answered %1 for %2").arg(status).arg(address.toString())));
                return;
            }
            if (!written) {
                qCWarning(lcKeloUpdate, "The update did not download: cannot write %s",
                    qPrintable(file->fileName()));
                emit downloadFailed(VantryError::vantryErrorWithStatusCode(
                    0, QStringLiteral("cannot write the download to %1").arg(file->fileName())));
                return;
            }
            qCInfo(lcKeloUpdate, "The update downloaded (%lld bytes)", qint64(file->size()));
            emit downloadFinished();
        }));
    if (!m_download)
        return;
    connect(m_download, &QNetworkReply::downloadProgress, this, &TWSoftwareUpdateViewModel::downloadProgress);
    const QPointer<QNetworkReply> reply = m_download;
    // Stops the download with a reason; the completion then reports it.
    const auto refuse = [this, reply](const QString &reason) {
        // The first reason stands, as the headers and a chunk may both object to the same
        // download.
        if (!m_downloadRefusal.isEmpty())
            return;
        // Stored before abort(), which emits finished() itself: the completion has to find the
        // reason in place.
        m_downloadRefusal = reason;
        if (reply)
            reply->abort();
    };
    connect(m_download, &QNetworkReply::metaDataChanged, this, [reply, cap, refuse] {
        // Without a Content-Length the value is 0 and passes, which leaves the limit to the count
        // of arriving bytes. With a cap of 1000, an announced 1000 goes on and 1001 is refused.
        const qint64 announced = reply ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() : 0;
        if (announced > cap)
            refuse(
                QStringLiteral("the download is %1 bytes, more than the %2 taken").arg(announced).arg(cap));
    });
    // Written to the file as it arrives: the download is never held whole in memory.
    connect(m_download, &QNetworkReply::readyRead, this, [this, reply, file, cap, refuse] {
        if (!reply || !m_downloadRefusal.isEmpty())
            return;
        const QByteArray chunk = reply->readAll();
        // Tested before the chunk is written: with a cap of 1000 and 900 bytes in the file, a
        // chunk of 100 still fits and one of 101 stops the download.
        if (file->size() + chunk.size() > cap) {
            refuse(QStringLiteral("the download is more than the %1 bytes taken").arg(cap));
            return;
        }
        // A short write, as on a full disk, ends the download at once instead of leaving a gap in
        // the file.
        if (file->write(chunk) != chunk.size())
            refuse(QStringLiteral("cannot write the download to %1").arg(file->fileName()));
    });
}
