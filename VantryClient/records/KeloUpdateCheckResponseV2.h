#pragma once
// The service's reply to the software-update check.

#include "core/JsonValue.h"
#include "core/VantryJSON.h"

#include <cstdint>
#include <memory>

class KeloUpdateCheckResponseV2;
using KeloUpdateCheckResponseV2Ptr = std::shared_ptr<KeloUpdateCheckResponseV2>;

class KeloUpdateCheckResponseV2 : public ConvertableToDictionary {
public:
    // Each field is read only when its key is present.
    explicit KeloUpdateCheckResponseV2(const JsonValue &dictionary = JsonValue());

    // The texts that are set, and always "versionCompare" and "optional".
    JsonDictPtr toDictionary() const override;

    const QString &platform() const { return m_platform; }
    void setPlatform(const QString &platform) { m_platform = platform; }
    const QString &version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    int64_t versionCompare() const { return m_versionCompare; }
    void setVersionCompare(int64_t versionCompare) { m_versionCompare = versionCompare; }
    // Whether the user may skip the update.
    bool optional() const { return m_optional; }
    void setOptional(bool optional) { m_optional = optional; }
    const QString &notesURL() const { return m_notesURL; }
    void setNotesURL(const QString &notesURL) { m_notesURL = notesURL; }
    const QString &downloadURL() const { return m_downloadURL; }
    void setDownloadURL(const QString &downloadURL) { m_downloadURL = downloadURL; }
    const QString &directDownloadURL() const { return m_directDownloadURL; }
    void setDirectDownloadURL(const QString &directDownloadURL) { m_directDownloadURL = directDownloadURL; }
    // The SHA-256 digest of what directDownloadURL serves, in hexadecimal: the update is installed only when
    // the download has it.
    const QString &directDownloadSHA256() const { return m_directDownloadSHA256; }
    void setDirectDownloadSHA256(const QString &digest) { m_directDownloadSHA256 = digest; }
    const QString &keloWinLauncherURL() const { return m_keloWinLauncherURL; }
    void setKeloWinLauncherURL(const QString &keloWinLauncherURL)
    {
        m_keloWinLauncherURL = keloWinLauncherURL;
    }
    const QString &keloWinLauncherHash() const { return m_keloWinLauncherHash; }
    void setKeloWinLauncherHash(const QString &keloWinLauncherHash)
    {
        m_keloWinLauncherHash = keloWinLauncherHash;
    }

private:
    QString m_platform;
    QString m_version;
    int64_t m_versionCompare = 0;
    bool m_optional = false;
    QString m_notesURL;
    QString m_downloadURL;
    QString m_directDownloadURL;
    QString m_directDownloadSHA256;
    QString m_keloWinLauncherURL;
    QString m_keloWinLauncherHash;
};
