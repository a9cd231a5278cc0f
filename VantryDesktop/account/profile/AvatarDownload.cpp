/*
 * Turns an e-mail address into a picture address, downloads from it and hands the completion a
 * picture. The reply handler tries to decode the body first and consults the status only when that
 * fails, to choose between the default picture and no call at all.
 */
#include "account/profile/AvatarDownload.h"

#include "account/AccountLog.h"
#include "frame/ServerEnvironments.h"
#include "frame/ServerHosts.h"
#include "widgets/TWImages.h"

#include "core/VantryError.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

constexpr int kDefaultImageSide = 150;

} // namespace

AvatarDownload::AvatarDownload(const QString &baseAddress, QObject *parent)
    : QObject(parent)
    , m_baseAddress(baseAddress)
    , m_network(new QNetworkAccessManager(this))
{
}

AvatarDownload::~AvatarDownload() = default;

QString AvatarDownload::serviceBaseAddress()
{
    // The order is the precedence: the first variable that yields a usable base address wins, and
    // one that yields none falls through to the next.
    for (const char *variable : { kAvatarServiceVariable, kKeloServerVariable }) {
        if (const std::optional<QString> base
            = ServerEnvironments::serviceBaseAddress(qEnvironmentVariable(variable)))
            return *base;
    }
    return QString::fromUtf8(KELO_AVATAR_URL);
}

QString AvatarDownload::avatarHash(const QString &email)
{
    // Normalised before hashing, so spellings that differ only in letter case or outer spaces
    // share one hash.
    const QByteArray key = email.toLower().trimmed().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex());
}

QUrl AvatarDownload::avatarUrl(const QString &email) const
{
    QUrl url(m_baseAddress + QString::fromLatin1(kAvatarPathPrefix) + avatarHash(email));
    url.setQuery(QString::fromLatin1(kAvatarQuery));
    return url;
}

QImage AvatarDownload::defaultImage()
{
    return TWImages::pixmapFromSvg(
        QString::fromLatin1(kDefaultAvatarImage), QSize(kDefaultImageSide, kDefaultImageSide))
        .toImage();
}

void AvatarDownload::downloadAvatarImageForInstructorEmail(const QString &email, Completion completion)
{
    QNetworkRequest request(avatarUrl(email));
    // Redirects are followed, except one that would lead from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = m_network->get(request);
    // With this object as context, the completion is not called once the object is destroyed.
    connect(reply, &QNetworkReply::finished, this, [reply, completion = std::move(completion)] {
        // Deletion waits for the event loop, so the reply can still be read below.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // Only a transfer that brought no answer is a failure; a status without a picture is the
        // service saying it has none.
        if (!status.isValid()) {
            logAccountHttpError(
                VantryError(QStringLiteral("QNetworkReply"), reply->error(), reply->errorString()), __LINE__,
                "downloadAvatarImageForInstructorEmail");
        }
        // The body is tried whatever the status, so a picture sent along with an error status is
        // used too.
        const QImage image = QImage::fromData(reply->readAll());
        if (!image.isNull()) {
            completion(image);
            return;
        }
        // A failed transfer has no status and toInt() gives 0, so it gets the default picture just
        // as a 404 does. A 200 whose body is no picture skips the completion.
        if (status.toInt() != 200) {
            qCDebug(lcKeloAccount, "No avatar picture (status %d); the default shows", status.toInt());
            completion(defaultImage());
        }
    });
}
