/*
 * Builds requests for the service and signs them. The signature is computed from values read back
 * out of the request, so the method, the body headers, the content type and the date must all be
 * in place before signing; createRequestWithHost keeps that order. Changing one of them afterwards
 * leaves a signature that no longer matches what is sent.
 */
#include "signing/MutableURLRequestExtension.h"

#include "core/VantryDate.h"
#include "signing/DataBase64.h"
#include "signing/DateRFC.h"
#include "signing/StringSystem.h"

namespace {

QString header(const MutableURLRequest &request, const char *field)
{
    return request.valueForHTTPHeaderField(QLatin1String(field)).value_or(QString());
}

} // namespace

MutableURLRequest MutableURLRequestExtension::createRequestWithHost(const QString &host,
    const std::optional<QString> &path, const QString &httpMethod, const std::optional<VantryID> &vantryID,
    const VantryCredentialsPtr &credentials, const std::optional<QByteArray> &data,
    const std::optional<QString> &contentType)
{
    QString fullPath = path.value_or(QString());
    // The slash is added here, so a path that comes with an identifier should not end in one
    // itself.
    if (vantryID)
        fullPath += u'/' + vantryID->description();
    MutableURLRequest request(QUrl(host + fullPath), kDefaultRequestTimeout);
    request.setHTTPMethod(httpMethod);
    request.setValue(DateRFC::rfc1123String(VantryDate::now()), QLatin1String(kDateHeader));
    request.setValue(StringSystem::clientTag(), QLatin1String(kClientTagHeader));
    setHTTPBody(request, data);
    if (contentType)
        request.setValue(*contentType, QLatin1String(kContentTypeHeader));
    signHttpRequest(request, credentials);
    return request;
}

void MutableURLRequestExtension::signHttpRequest(
    MutableURLRequest &request, const VantryCredentialsPtr &credentials)
{
    if (credentials)
        signHttpRequest(request, credentials->userID(), credentials->secKey());
}

void MutableURLRequestExtension::signHttpRequest(
    MutableURLRequest &request, const VantryID &userID, const VantryID &secKey)
{
    // A date already present is kept, since the signed text and the sent header must carry the
    // same value.
    if (!request.valueForHTTPHeaderField(QLatin1String(kDateHeader)))
        request.setValue(DateRFC::rfc1123String(VantryDate::now()), QLatin1String(kDateHeader));
    const QByteArray signature = DataBase64::hmacWithKey(stringToSign(request).toUtf8(), secKey.bytes(), 16);
    request.addValue(QStringLiteral("VNRY %1:%2")
                         .arg(DataBase64::base64String(userID.toData()), DataBase64::base64String(signature)),
        QLatin1String(kAuthorizationHeader));
}

void MutableURLRequestExtension::setHTTPBody(
    MutableURLRequest &request, const std::optional<QByteArray> &data)
{
    request.setHTTPBody(data);
    if (data) {
        request.setValue(
            DataBase64::base64String(DataBase64::md5Value(*data)), QLatin1String(kContentMD5Header));
        request.setValue(QString::number(data->size()), QLatin1String(kContentLengthHeader));
    } else {
        request.setValue(QStringLiteral("0"), QLatin1String(kContentLengthHeader));
    }
}

QString MutableURLRequestExtension::stringToSign(const MutableURLRequest &request)
{
    // One arg() call fills all five markers in a single pass, so a percent sign inside a value is
    // not taken for a marker. A GET without body or content type gives "GET,,,0," followed by the
    // date.
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(request.httpMethod(), header(request, kContentMD5Header), header(request, kContentTypeHeader),
            header(request, kContentLengthHeader), header(request, kDateHeader));
}
