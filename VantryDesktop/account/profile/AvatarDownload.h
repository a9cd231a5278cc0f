#pragma once
// The instructor's picture from the outside avatar service, which files pictures under the MD5 of the
// trimmed, lower-cased e-mail address: the address of one, and its download. A picture that arrives is
// handed over; a reply without a picture hands over the default picture, unless the service answered 200
// (then nothing changes).

#include <QImage>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

inline constexpr char kAvatarPathPrefix[] = "avatar/";
inline constexpr char kAvatarQuery[] = "s=200&d=404";
// An http or https base address that replaces the avatar service's at run time.
inline constexpr char kAvatarServiceVariable[] = "KELO_AVATAR_URL";
inline constexpr char kDefaultAvatarImage[] = ":/account/kelo_avatar_default.svg";

class AvatarDownload : public QObject {
    Q_OBJECT
public:
    // Gets a picture (the downloaded one or the default) on the main thread.
    using Completion = std::function<void(const QImage &image)>;

    // baseAddress ends in "/"; the avatar path lies under it.
    explicit AvatarDownload(const QString &baseAddress, QObject *parent = nullptr);
    ~AvatarDownload() override;

    // The service this program uses: KELO_AVATAR_URL's address when one is set, else KELO_SERVER's (which
    // then serves the pictures too), else the build's setting (KELO_AVATAR_URL).
    static QString serviceBaseAddress();
    // The 32 lower-case hexadecimal digits of the address's MD5, after lower-casing and trimming it.
    static QString avatarHash(const QString &email);
    // "/avatar/<hash>?s=200&d=404" under the base address.
    QUrl avatarUrl(const QString &email) const;
    // The service's public site, where the instructor changes the picture.
    QUrl publicSite() const { return QUrl(m_baseAddress); }
    static QImage defaultImage();

    // Starts a download; each one that finishes applies its own result, the later finisher last.
    void downloadAvatarImageForInstructorEmail(const QString &email, Completion completion);

private:
    QString m_baseAddress;
    QNetworkAccessManager *m_network;
};
