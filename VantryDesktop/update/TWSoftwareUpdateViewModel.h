#pragma once
// What the update window offers (from the service's update-check reply), and its two loads: the release
// notes and the download of the update itself, over the uncredentialed API the controller hands it.

#include "records/KeloUpdateCheckResponseV2.h"

#include "core/VantryError.h"

#include <QByteArray>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>

class FacilitatorUncredentialedRestApi;
class QNetworkReply;

// The release notes give up after this long.
inline constexpr int kReleaseNotesTimeoutMilliseconds = 15000;

class TWSoftwareUpdateViewModel : public QObject {
    Q_OBJECT
public:
    explicit TWSoftwareUpdateViewModel(const KeloUpdateCheckResponseV2Ptr &reply, QObject *parent = nullptr);
    ~TWSoftwareUpdateViewModel() override;

    void setUpdateInformationFromResponse(const KeloUpdateCheckResponseV2Ptr &reply);

    double amountOfTimeFromCurrentDateToRemindUser() const
    {
        return m_amountOfTimeFromCurrentDateToRemindUser;
    }
    QString currentVersionNumber() const { return m_currentVersionNumber; }
    bool updateIsOptional() const { return m_updateIsOptional; }
    QString latestVersionNumber() const { return m_latestVersionNumber; }
    QUrl releaseNotesPagePath() const { return m_releaseNotesPagePath; }
    // The page to download the update by hand.
    QUrl updateDownloadPath() const { return m_updateDownloadPath; }
    // The update itself, and the SHA-256 digest (hexadecimal) it must have.
    QUrl directDownloadURL() const { return m_directDownloadURL; }
    QString directDownloadSHA256() const { return m_directDownloadSHA256; }

    // Fetches the release notes: releaseNotesLoadStarted, then releaseNotesLoaded with the page, or
    // releaseNotesLoadFailed when nothing arrived (no answer within the time-out included).
    void loadReleaseNotes(FacilitatorUncredentialedRestApi &api);
    // Fetches the update into the file at path (which exists, empty) as it arrives: downloadProgress while it
    // comes, then downloadFinished, or downloadFailed, also for an answer other than 2xx (an error page is no
    // update) and for one longer than cap bytes (stopped as soon as it is seen).
    void downloadUpdate(FacilitatorUncredentialedRestApi &api, const QString &path, qint64 cap);
    bool isDownloading() const { return !m_download.isNull(); }

signals:
    void releaseNotesLoadStarted();
    void releaseNotesLoaded(const QString &page, bool isRichText);
    void releaseNotesLoadFailed(const VantryError &error);
    void downloadProgress(qint64 received, qint64 total);
    void downloadFinished();
    void downloadFailed(const VantryError &error);

private:
    double m_amountOfTimeFromCurrentDateToRemindUser = 0.001;
    QString m_currentVersionNumber;
    bool m_updateIsOptional = false;
    QString m_latestVersionNumber;
    QUrl m_releaseNotesPagePath;
    QUrl m_updateDownloadPath;
    QUrl m_directDownloadURL;
    QString m_directDownloadSHA256;
    QPointer<QNetworkReply> m_releaseNotes;
    QPointer<QNetworkReply> m_download;
    // Where the download goes, and why it was stopped (empty while it may go on).
    std::shared_ptr<QFile> m_downloadFile;
    QString m_downloadRefusal;
};
