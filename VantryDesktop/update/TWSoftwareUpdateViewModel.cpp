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
    if (m_download)
        m_download->abort();
}

void TWSoftwareUpdateViewModel::setUpdateInformationFromResponse(const KeloUpdateCheckResponseV2Ptr &reply)
{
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
            emit releaseNotesLoaded(page, Qt::mightBeRichText(page));
        }));
    if (const QPointer<QNetworkReply> reply = m_releaseNotes) {
        QTimer::singleShot(kReleaseNotesTimeoutMilliseconds, reply, [reply] {
            if (reply && reply->isRunning())
                reply->abort();
        });
    }
}

void TWSoftwareUpdateViewModel::downloadUpdate(FacilitatorUncredentialedRestApi &api)
{
    if (m_download)
        return;
    const QUrl address = m_directDownloadURL;
    m_download = api.downloadUrl(
        address, MainQueue::bound(this, [this, address](const RestResult &result, const VantryError &error) {
            // Read before the reply goes: it is released once its completion has run.
            const int status = statusOf(m_download);
            m_download.clear();
            if (error) {
                qCWarning(lcKeloUpdate, "The update did not download: %s",
                    qPrintable(error.localizedDescription()));
                emit downloadFailed(error);
                return;
            }
            if (status < 200 || status > 299) {
                qCWarning(lcKeloUpdate, "The update did not download: the server answered %d", status);
                emit downloadFailed(VantryError::vantryErrorWithStatusCode(status,
                    QStringLiteral("The server answered %1 for %2").arg(status).arg(address.toString())));
                return;
            }
            qCInfo(lcKeloUpdate, "The update downloaded (%lld bytes)", qint64(result.data().size()));
            emit downloadFinished(result.data());
        }));
    if (m_download)
        connect(
            m_download, &QNetworkReply::downloadProgress, this, &TWSoftwareUpdateViewModel::downloadProgress);
}
