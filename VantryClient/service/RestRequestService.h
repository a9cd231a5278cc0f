#pragma once
// The one pipeline of every REST call: a relative path under one of three base addresses, the
// fixed headers, the signature when credentials are stored, one send (a read over the shared network
// manager, a change over a manager of its own), and the reply turned into a result and an error value.
//
// Every completion runs on the main thread, after the call has returned, exactly once. Nothing is
// retried, but for a read whose manager was retired before it went out (see defaultSession()). A service
// dropped while its requests are in flight does not cancel them: their completions still run.

#include "core/VantryDate.h"
#include "core/VantryError.h"
#include "service/CredentialsService.h"
#include "service/RestResult.h"
#include "signing/MutableURLRequest.h"

#include <QByteArray>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// Transport failures (no connection, refused, time-out, unknown host) carry this domain and the
// QNetworkReply::NetworkError code; their message is Qt's description of the failure.
inline constexpr char kTransportErrorDomain[] = "QNetworkReply";
// The message of QNetworkReply::TimeoutError, when a request's time-out passed without transfer.
inline constexpr char kTimedOutMessage[] = "The request timed out.";
// The message of a failed reply that says nothing of its own.
inline constexpr char kUnknownErrorMessage[] = "Unknown Error";
// The fixed key of the LTI server, sent as "ApiKey <key>".
inline constexpr char kLtiApiKey[] = "A3C9E1F0742B6D58E9F2C4A1B07D3 ";
// Code of the error for an image identifier that is not a plain file name (service domain).
inline constexpr int64_t kInvalidFileNameErrorCode = 0;

class RestRequestService {
public:
    using HeaderFields = QMap<QString, QString>;

    RestRequestService(const QString &urlBase, const QString &searchUrlBase, const QString &ltiUrlBase,
        const std::shared_ptr<CredentialsService> &credentialsService);
    // Without credentials: every request goes out unsigned.
    RestRequestService(const QString &urlBase, const QString &searchUrlBase, const QString &ltiUrlBase);

    std::shared_ptr<CredentialsService> credentialsService() const { return m_credentialsService; }
    void setCredentialsService(const std::shared_ptr<CredentialsService> &service)
    {
        m_credentialsService = service;
    }
    // Base address of the API server, ending in "/".
    QString currentServerString() const { return m_currentServerString; }
    void setCurrentServerString(const QString &base) { m_currentServerString = base; }
    QString currentSearchServerString() const { return m_currentSearchServerString; }
    void setCurrentSearchServerString(const QString &base) { m_currentSearchServerString = base; }
    QString currentLtiServerString() const { return m_currentLtiServerString; }
    void setCurrentLtiServerString(const QString &base) { m_currentLtiServerString = base; }
    // The process's shared network manager that reads go over now (owned by the application object), made
    // on first use. After a read that an interim answer ended, a fresh one takes its place (its cookies and
    // proxy with it): ask again rather than keep it. A read not yet sent when its manager is retired is let
    // go: one the pipeline holds (the completion forms below) goes again over the fresh manager, signed
    // afresh; one whose caller holds the reply (sendRead, the downloads) ends in OperationCanceledError
    // saying to try again.
    QNetworkAccessManager *defaultSession();
    // Sends a read (a GET or HEAD, a download) over that manager; see defaultSession().
    QNetworkReply *sendRead(const MutableURLRequest &request);

    // Requests under the API base. Timeouts are seconds, 0 meaning 60; the body and the content
    // type are optional (no body, no Content-Type header). A change goes out once; a read goes out once
    // too when `sendOnce` says so (its operation's declaration: it uses something up on the service), and a
    // gateway's 502-504 answering it is then marked an unknown outcome as a change's is. Such a request waits
    // unsent while six others are out to its host: the reply returned is then none. Any method but GET
    // and HEAD counts as a change in flight (RestChangesInFlight) unless `read` says that its operation is
    // declared a read (a search, a sign-in, the update check): nothing waits for those as the program ends.
    // `bodyNeeded` when the operation's answer must carry a body (its caller reads a record out of it): a 2xx
    // that arrives empty or unparseable is then no answer (unknown for what went out once, an error for a
    // read); otherwise a 2xx is done whatever its body.
    void asyncRequest(
        const QString &path, const QString &httpMethod, const RestCompletionHandler &completionHandler);
    void asyncRequest(const QString &path, const QString &httpMethod, const std::optional<QByteArray> &data,
        const std::optional<QString> &contentType, const RestCompletionHandler &completionHandler);
    void asyncRequest(const QString &path, const QString &httpMethod, const std::optional<QByteArray> &data,
        const std::optional<QString> &contentType, double timeout,
        const RestCompletionHandler &completionHandler);
    QPointer<QNetworkReply> asyncRequest(const QString &path, const QString &httpMethod,
        const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
        const RestCompletionHandler &completionHandler, double timeout, bool sendOnce = false,
        bool read = false, bool bodyNeeded = false);
    // Under the LTI base, with "Authorization: ApiKey <key>" added after signing.
    void asyncLtiRequest(const QString &path, const QString &httpMethod,
        const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
        const RestCompletionHandler &completionHandler, bool sendOnce = false, bool read = false,
        bool bodyNeeded = false);
    // Under the search base; the error's "fennicUrl" is the relative path.
    QPointer<QNetworkReply> asyncSearchRequest(const QString &path, const QString &httpMethod,
        const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
        const RestCompletionHandler &completionHandler);
    // The general form under all of the above: the extra headers are added after signing, so
    // the signature does not cover them.
    QPointer<QNetworkReply> asyncRequest(const QString &path, const QString &basePath,
        const HeaderFields &headerExtra, const QString &httpMethod, const std::optional<QByteArray> &data,
        const std::optional<QString> &contentType, const RestCompletionHandler &completionHandler,
        double timeout, bool sendOnce = false, bool read = false, bool bodyNeeded = false);

    // The finished, signed request without sending it.
    MutableURLRequest createRequest(const QString &path, const QString &httpMethod,
        const std::optional<QByteArray> &data, const std::optional<QString> &contentType, double timeout);
    MutableURLRequest createRequestFullPath(const QString &fullPath, const QString &httpMethod,
        const std::optional<QByteArray> &data, const std::optional<QString> &contentType, double timeout);
    // Signs with the stored credentials; leaves the request unsigned when none are stored.
    void signHttpRequest(MutableURLRequest &request);

    // A plain GET of an absolute address: no pipeline headers, no signature, no status check.
    // The result is the bytes received; the error only reports a transport failure.
    QPointer<QNetworkReply> downloadUrl(const QUrl &url, const RestCompletionHandler &completionHandler);
    // An unsigned GET whose bytes are also kept as <user cache>/<identifier>. The identifier must
    // be a plain file name; any other is refused with an error and nothing is requested.
    QPointer<QNetworkReply> getAsyncImageRequest(
        const QString &url, const QString &identifier, const RestCompletionHandler &completionHandler);

    // Reply parsing, shared with the downloads and the socket facade. `error` is the transport's
    // failure, if any. The completion is posted to the main thread.
    static void parseDataWithMimeType(const QString &mimeType, int64_t statusCode,
        const std::optional<QByteArray> &data, const std::optional<QString> &path,
        const std::optional<QString> &resource, const std::optional<QString> &method,
        const VantryError &error, const RestCompletionHandler &completionHandler);
    // MIME type and status from a finished reply.
    static void parseRequestResults(QNetworkReply *response, const std::optional<QByteArray> &data,
        const std::optional<QString> &path, const std::optional<QString> &method, const VantryError &error,
        const RestCompletionHandler &completionHandler);
    // For socket replies: no path, a resource.
    static void parseRequestResults(const QString &mimeType, int64_t statusCode,
        const std::optional<QByteArray> &data, const std::optional<QString> &resource,
        const std::optional<QString> &method, const VantryError &error,
        const RestCompletionHandler &completionHandler);

    // The user information of a failed request: the transport error's own, with "fennicUrl",
    // "fennicMethod" and "fennicResource" for those that are given.
    static JsonDictPtr fennicUserInfoWithError(const VantryError &error, const std::optional<QString> &path,
        const std::optional<QString> &method, const std::optional<QString> &resource);
    // Whole hours of the local zone's current offset, cut toward zero: "05:00", "-03:00", "00:00".
    static QString generateUTCOffset();
    // The local zone's offset at the date as hours and minutes: "5:30", "-3:30", "-0:30".
    static QString utcOffsetForDate(const VantryDate &date);

    // The transport failure of a finished reply, or no error. HTTP statuses, which Qt also
    // reports as reply errors, are replies of the service and not transport failures.
    static VantryError transportError(QNetworkReply *reply);

private:
    QPointer<QNetworkReply> send(const MutableURLRequest &request, const QString &telemetryPath,
        const RestCompletionHandler &completionHandler, bool sendOnce = false, bool read = false,
        bool bodyNeeded = false);

    std::shared_ptr<CredentialsService> m_credentialsService;
    QString m_currentServerString;
    QString m_currentSearchServerString;
    QString m_currentLtiServerString;
};
