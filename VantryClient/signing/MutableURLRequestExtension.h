#pragma once
// Building and signing requests for the service: the fixed headers, and the "VNRY" signature
// over method, Content-MD5, Content-Type, Content-Length and Date, keyed by the secret key.
// The REST pipeline builds its requests with these pieces; the session socket signs its opening
// request with signHttpRequest(request, credentials).

#include "core/VantryID.h"
#include "signing/MutableURLRequest.h"
#include "signing/VantryCredentials.h"

#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr char kDateHeader[] = "Date";
inline constexpr char kContentMD5Header[] = "Content-MD5";
inline constexpr char kContentLengthHeader[] = "Content-Length";
inline constexpr char kContentTypeHeader[] = "Content-Type";
inline constexpr char kClientTagHeader[] = "Client-Tag";
inline constexpr char kAuthorizationHeader[] = "Authorization";

class MutableURLRequestExtension {
public:
    // A finished request for host + path (+ "/" + the identifier's text when one is given), with a
    // 60 s time-out and the headers Date, Client-Tag, the body's, and Content-Type when given;
    // signed when credentials are given.
    static MutableURLRequest createRequestWithHost(const QString &host, const std::optional<QString> &path,
        const QString &httpMethod, const std::optional<VantryID> &vantryID,
        const VantryCredentialsPtr &credentials, const std::optional<QByteArray> &data,
        const std::optional<QString> &contentType);
    // Does nothing without credentials.
    static void signHttpRequest(MutableURLRequest &request, const VantryCredentialsPtr &credentials);
    // Adds "Authorization: VNRY <Base64 user id>:<Base64 HMAC-SHA1>", and first a "Date" header
    // with the current time when the request has none.
    static void signHttpRequest(MutableURLRequest &request, const VantryID &userID, const VantryID &secKey);

    // The body with its headers: with a body (a zero-byte one too) "Content-MD5" (Base64 MD5)
    // and "Content-Length"; without one only "Content-Length: 0".
    static void setHTTPBody(MutableURLRequest &request, const std::optional<QByteArray> &data);
    // The text that signHttpRequest keys: "method,Content-MD5,Content-Type,Content-Length,Date",
    // a missing header making an empty field.
    static QString stringToSign(const MutableURLRequest &request);
};
