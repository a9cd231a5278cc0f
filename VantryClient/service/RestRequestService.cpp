#include "service/RestRequestService.h"

#include "core/JanssonArena.h"
#include "core/OutcomeUnknown.h"
#include "core/PrivateFiles.h"
#include "core/VantryJSON.h"
#include "dispatch/MainQueue.h"
#include "service/FileManagerCache.h"
#include "service/RestChangesInFlight.h"
#include "service/ServiceLog.h"
#include "signing/DateRFC.h"
#include "signing/MutableURLRequestExtension.h"
#include "signing/StringSystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <jansson.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>

namespace {

// The changes on their way to the service (their waiters are the main thread's): quitting waits for them, so
// that what a window sent as the program ends reaches the service rather than going with the process.
std::atomic<int> changesOut { 0 };
std::list<std::shared_ptr<std::function<void(bool)>>> &changesWaiters()
{
    static std::list<std::shared_ptr<std::function<void(bool)>>> waiting;
    return waiting;
}

void changesSettled()
{
    auto waiting = std::exchange(changesWaiters(), {});
    for (const auto &settled : waiting) {
        if (*settled)
            std::exchange(*settled, nullptr)(true);
    }
}

// Held by a change's completion handler: the change counts until its handler has run, or until the handler
// is dropped unrun (a reply gone unanswered), whichever comes first.
// A handler may be dropped on the thread that ran its reply: the names are guarded.
std::mutex changesNamedLock;
std::list<const QString *> &changesNamed()
{
    static std::list<const QString *> named;
    return named;
}

class ChangeInFlight {
public:
    explicit ChangeInFlight(const QString &what)
        : m_what(what)
    {
        ++changesOut;
        const std::lock_guard lock(changesNamedLock);
        changesNamed().push_back(&m_what);
    }
    ~ChangeInFlight() { done(); }
    ChangeInFlight(const ChangeInFlight &) = delete;
    ChangeInFlight &operator=(const ChangeInFlight &) = delete;

    void done()
    {
        if (std::exchange(m_done, true))
            return;
        {
            const std::lock_guard lock(changesNamedLock);
            changesNamed().remove(&m_what);
        }
        if (--changesOut == 0)
            MainQueue::async([] {
                if (changesOut == 0)
                    changesSettled();
            });
    }

private:
    const QString m_what;
    bool m_done = false;
};

// The instructor's changes started and not completed, for the windows that say so; they may be released on
// the thread that dropped a reply, so they are guarded too.
std::mutex startedChangesLock;
QList<RestChangesInFlight::Change> &startedChanges()
{
    static QList<RestChangesInFlight::Change> started;
    return started;
}

class StartedChange {
public:
    explicit StartedChange(const QString &what)
    {
        static std::atomic<quint64> lastId { 0 };
        m_id = ++lastId;
        {
            const std::lock_guard lock(startedChangesLock);
            startedChanges().append({ m_id, what });
        }
        RestChangesNotifier *notifier = RestChangesInFlight::notifier();
        if (QThread::currentThread() == notifier->thread())
            emit notifier->started(m_id, what);
        else
            QMetaObject::invokeMethod(
                notifier, [notifier, id = m_id, what] { emit notifier->started(id, what); },
                Qt::QueuedConnection);
    }
    ~StartedChange()
    {
        {
            const std::lock_guard lock(startedChangesLock);
            startedChanges().removeIf([this](const RestChangesInFlight::Change &c) { return c.id == m_id; });
        }
        RestChangesNotifier *notifier = RestChangesInFlight::notifier();
        if (QThread::currentThread() == notifier->thread())
            emit notifier->finished(m_id);
        else
            QMetaObject::invokeMethod(
                notifier, [notifier, id = m_id] { emit notifier->finished(id); }, Qt::QueuedConnection);
    }
    StartedChange(const StartedChange &) = delete;
    StartedChange &operator=(const StartedChange &) = delete;

private:
    quint64 m_id = 0;
};

bool changesService(const QString &method)
{
    return method.compare(QLatin1String("GET"), Qt::CaseInsensitive) != 0
        && method.compare(QLatin1String("HEAD"), Qt::CaseInsensitive) != 0;
}

// Qt's description of RemoteHostClosedError.
constexpr char kConnectionClosedMessage[] = "Connection closed";

// Set on the reply of a change: a failure of its transport after the request may have gone out leaves the
// outcome open.
constexpr char kChangeProperty[] = "vantryChange";

// A change's body as the network manager reads it: once. It cannot be rewound, so where the manager would
// send the request again by itself (its connection closed before the reply) it ends the reply with
// ContentReSendError instead. A change without a body gets an empty one, for the same reason; the request
// still goes out with "Content-Length: 0" and no body bytes, as the signature expects.
class OnceBody : public QIODevice {
public:
    explicit OnceBody(const QByteArray &bytes)
        : m_bytes(bytes)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    bool seek(qint64) override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override { return m_bytes.size() - m_read + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return m_read >= m_bytes.size() && QIODevice::bytesAvailable() == 0; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 count = std::min(maxSize, qint64(m_bytes.size()) - m_read);
        std::memcpy(data, m_bytes.constData() + m_read, size_t(count));
        m_read += count;
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    qint64 m_read = 0;
};

// The failures that leave no doubt that the request never went out: no connection was made, or the proxy
// or the TLS handshake refused it before a byte of the request was written.
bool nothingSent(QNetworkReply::NetworkError code)
{
    switch (code) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    default:
        return false;
    }
}

QNetworkAccessManager *changesSession(QNetworkAccessManager *reads)
{
    // A manager of its own keeps changes off the reads' kept-alive connections: its pool holds only
    // connections of changes, each closed after its one request. It still keeps the manager's limit of
    // connections to a host at once.
    static QPointer<QNetworkAccessManager> changes;
    if (!changes || changes->parent() != reads)
        changes = new QNetworkAccessManager(reads);
    // A change carries what a read carries: the same cookies, through the same proxy.
    QNetworkCookieJar *jar = reads->cookieJar();
    if (changes->cookieJar() != jar) {
        changes->setCookieJar(jar);
        // Taking the jar makes it the changes manager's child; it stays the reads manager's.
        jar->setParent(reads);
    }
    if (changes->proxy() != reads->proxy())
        changes->setProxy(reads->proxy());
    return changes;
}

// The address as the debug log shows it: a web-launch token (a one-time password, the last part of the
// look-up's path) is left out.
QString loggableAddress(const QString &fullPath)
{
    static const QLatin1String tokenPath("/autologintoken/");
    const qsizetype at = fullPath.indexOf(tokenPath);
    return at < 0 ? fullPath : fullPath.left(at + tokenPath.size()) + QStringLiteral("(token)");
}

// Qt reports HTTP 4xx and 5xx statuses as reply errors in these ranges; with a status present
// they are the service's answer, not a failure of the transport.
bool isHttpStatusError(QNetworkReply::NetworkError code)
{
    return (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError)
        || code == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

// The MIME type without its parameters: "application/json; charset=utf-8" is "application/json".
QString bareMimeType(const QString &contentType)
{
    return contentType.section(u';', 0, 0).trimmed().toLower();
}

bool isJsonMimeType(const QString &mimeType)
{
    const QString bare = bareMimeType(mimeType);
    return bare == QLatin1String("application/json") || bare == QLatin1String("text/json");
}

// The bytes of a finished reply; nothing when a transport failure left none.
std::optional<QByteArray> replyBody(QNetworkReply *reply, const VantryError &transportError)
{
    // An aborted reply (timed out) is closed and has nothing to read.
    QByteArray data = reply->isOpen() ? reply->readAll() : QByteArray();
    if (transportError && data.isEmpty())
        return std::nullopt;
    return data;
}

RestResult resultOf(const std::optional<QByteArray> &data)
{
    return data ? RestResult::fromData(*data) : RestResult();
}

// Parses JSON that may be a fragment at the top level ("true", "3"), as the service's replies
// may be. A fragment parses without error but gives no tree.
JsonValue parseReplyJSON(const QByteArray &data, VantryError *error)
{
    // The parser's tree lives in the arena only until it is converted.
    const JanssonArenaScope arena;
    json_error_t jsonError;
    // A text holding U+0000 is read (as the JSON bridge reads it): one record with it must not fail the
    // reply.
    const json_t *root = json_loadb(
        data.constData(), std::size_t(data.size()), JSON_DECODE_ANY | JSON_ALLOW_NUL, &jsonError);
    if (!root) {
        // The JSON bridge refuses the same text and words the parser's own error.
        VantryJSON::loadFromJSON(data, error);
        return JsonValue();
    }
    JsonValue tree = VantryJSON::loadFromJSONT(root);
    if (!tree.isDictionary() && !tree.isList())
        return JsonValue();
    return tree;
}

// A name that stays inside the folder it is joined to.
bool isPlainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

// Writes the downloaded image into the cache folder, replacing what was there. A failure only
// costs the cached copy, so it is logged and not reported.
void storeInCache(const QString &destination, const QByteArray &bytes)
{
    QString error;
    if (!PrivateFiles::write(destination, bytes, &error))
        qCWarning(lcVantryService, "Could not keep the image at %s: %s", qUtf8Printable(destination),
            qUtf8Printable(error));
}

} // namespace

RestRequestService::RestRequestService(const QString &urlBase, const QString &searchUrlBase,
    const QString &ltiUrlBase, const std::shared_ptr<CredentialsService> &credentialsService)
    : m_credentialsService(credentialsService)
    , m_currentServerString(urlBase)
    , m_currentSearchServerString(searchUrlBase)
    , m_currentLtiServerString(ltiUrlBase)
{
}

RestRequestService::RestRequestService(
    const QString &urlBase, const QString &searchUrlBase, const QString &ltiUrlBase)
    : RestRequestService(urlBase, searchUrlBase, ltiUrlBase, nullptr)
{
}

QNetworkAccessManager *RestRequestService::defaultSession()
{
    if (!m_defaultSession) {
        // One manager for the process, like the platform's shared URL session: its connections
        // are reused by both service instances. It lives as long as the application object.
        static QPointer<QNetworkAccessManager> shared;
        if (!shared)
            shared = new QNetworkAccessManager(QCoreApplication::instance());
        m_defaultSession = shared;
    }
    return m_defaultSession;
}

void RestRequestService::asyncRequest(
    const QString &path, const QString &httpMethod, const RestCompletionHandler &completionHandler)
{
    asyncRequest(path, httpMethod, std::nullopt, std::nullopt, completionHandler, kDefaultRequestTimeout);
}

void RestRequestService::asyncRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
    const RestCompletionHandler &completionHandler)
{
    asyncRequest(path, httpMethod, data, contentType, completionHandler, kDefaultRequestTimeout);
}

void RestRequestService::asyncRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType, double timeout,
    const RestCompletionHandler &completionHandler)
{
    asyncRequest(path, httpMethod, data, contentType, completionHandler, timeout);
}

QPointer<QNetworkReply> RestRequestService::asyncRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
    const RestCompletionHandler &completionHandler, double timeout, bool sendOnce, bool read)
{
    return asyncRequest(path, m_currentServerString, {}, httpMethod, data, contentType, completionHandler,
        timeout, sendOnce, read);
}

void RestRequestService::asyncLtiRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
    const RestCompletionHandler &completionHandler, bool sendOnce, bool read)
{
    const HeaderFields ltiKey { { QLatin1String(kAuthorizationHeader),
        QStringLiteral("ApiKey %1").arg(QLatin1String(kLtiApiKey)) } };
    asyncRequest(path, m_currentLtiServerString, ltiKey, httpMethod, data, contentType, completionHandler,
        kDefaultRequestTimeout, sendOnce, read);
}

QPointer<QNetworkReply> RestRequestService::asyncSearchRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
    const RestCompletionHandler &completionHandler)
{
    const MutableURLRequest request = createRequestFullPath(
        m_currentSearchServerString + path, httpMethod, data, contentType, kDefaultRequestTimeout);
    return send(request, path, completionHandler);
}

QPointer<QNetworkReply> RestRequestService::asyncRequest(const QString &path, const QString &basePath,
    const HeaderFields &headerExtra, const QString &httpMethod, const std::optional<QByteArray> &data,
    const std::optional<QString> &contentType, const RestCompletionHandler &completionHandler, double timeout,
    bool sendOnce, bool read)
{
    const QString fullPath = basePath + path;
    MutableURLRequest request = createRequestFullPath(fullPath, httpMethod, data, contentType, timeout);
    for (auto it = headerExtra.cbegin(); it != headerExtra.cend(); ++it)
        request.addValue(it.value(), it.key());
    return send(request, fullPath, completionHandler, sendOnce, read);
}

MutableURLRequest RestRequestService::createRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType, double timeout)
{
    return createRequestFullPath(m_currentServerString + path, httpMethod, data, contentType, timeout);
}

MutableURLRequest RestRequestService::createRequestFullPath(const QString &fullPath,
    const QString &httpMethod, const std::optional<QByteArray> &data,
    const std::optional<QString> &contentType, double timeout)
{
    qCDebug(lcVantryService, "urlstr %s", qUtf8Printable(loggableAddress(fullPath)));
    MutableURLRequest request(QUrl(fullPath), timeout == 0 ? kDefaultRequestTimeout : timeout);
    request.setHTTPMethod(httpMethod);
    request.setValue(DateRFC::rfc1123String(VantryDate::now()), QLatin1String(kDateHeader));
    MutableURLRequestExtension::setHTTPBody(request, data);
    if (contentType)
        request.setValue(*contentType, QLatin1String(kContentTypeHeader));
    request.setValue(StringSystem::clientTag(), QLatin1String(kClientTagHeader));
    if (m_credentialsService)
        signHttpRequest(request);
    return request;
}

void RestRequestService::signHttpRequest(MutableURLRequest &request)
{
    if (!m_credentialsService)
        return;
    // Each answer is read from the credentials file; nothing is cached between requests.
    const VantryCredentialsPtr forUserID = m_credentialsService->credentials();
    const VantryCredentialsPtr forSecKey = m_credentialsService->credentials();
    if (!forUserID || !forSecKey)
        return;
    MutableURLRequestExtension::signHttpRequest(request, forUserID->userID(), forSecKey->secKey());
}

QPointer<QNetworkReply> RestRequestService::send(const MutableURLRequest &request,
    const QString &telemetryPath, const RestCompletionHandler &completionHandler, bool sendOnce, bool read)
{
    const QString method = request.httpMethod();
    QNetworkReply *reply = nullptr;
    if (sendOnce || changesService(method)) {
        // A change (or a read that uses something up) goes out once, on a connection no earlier request used,
        // and is never carried to another address: see "Changes reach the service once" in docs/service.md.
        QNetworkRequest once = request.networkRequest();
        const QByteArray body = request.httpBody().value_or(QByteArray());
        once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        once.setRawHeader("Connection", "close");
        once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        once.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        once.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        auto *device = new OnceBody(body);
        reply = changesSession(defaultSession())->sendCustomRequest(once, method.toLatin1(), device);
        device->setParent(reply);
        reply->setProperty(kChangeProperty, true);
        request.endOnSilence(reply);
    } else {
        reply = request.send(*defaultSession());
    }
    RestCompletionHandler completion = completionHandler;
    // A read sent with another method (a search's POST) changes nothing: the program's end does not wait for
    // it.
    if (changesService(method) && !read)
        completion = [counted = std::make_shared<ChangeInFlight>(method + u' ' + telemetryPath),
                         completionHandler](const RestResult &result, const VantryError &error) {
            if (completionHandler)
                completionHandler(result, error);
            counted->done();
        };
    else if (sendOnce)
        // A gateway's 502-504 may have passed it on: used up, as a change so answered may be done.
        completion = [completionHandler](const RestResult &result, const VantryError &error) {
            if (completionHandler)
                completionHandler(result,
                    error.domain() == QLatin1String(kVantryErrorDomain)
                            && OutcomeUnknown::isGatewayFailure(error.code())
                        ? OutcomeUnknown::marked(error)
                        : error);
        };
    QObject::connect(reply, &QNetworkReply::finished, reply,
        [reply, method, telemetryPath, completionHandler = completion] {
            const VantryError error = transportError(reply);
            parseRequestResults(
                reply, replyBody(reply, error), telemetryPath, method, error, completionHandler);
            reply->deleteLater();
        });
    return reply;
}

QPointer<QNetworkReply> RestRequestService::downloadUrl(
    const QUrl &url, const RestCompletionHandler &completionHandler)
{
    MutableURLRequest request(url);
    QNetworkReply *reply = request.send(*defaultSession());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, url, completionHandler] {
        const VantryError transport = transportError(reply);
        const std::optional<QByteArray> data = replyBody(reply, transport);
        VantryError error;
        if (transport) {
            const JsonDictPtr userInfo = transport.userInfo();
            userInfo->insert(QLatin1String(kFennicUrlKey), url.toString());
            userInfo->insert(QLatin1String(kFennicMethodKey), QStringLiteral("GET"));
            error = VantryError(transport.domain(), transport.code(), transport.message(), userInfo);
        }
        reply->deleteLater();
        // Already on the main thread and after the call returned: the manager lives there.
        if (completionHandler)
            completionHandler(resultOf(data), error);
    });
    return reply;
}

QPointer<QNetworkReply> RestRequestService::getAsyncImageRequest(
    const QString &url, const QString &identifier, const RestCompletionHandler &completionHandler)
{
    // The identifier names the file in the cache folder; one with a separator or ".." would
    // write or replace a file elsewhere.
    if (!isPlainFileName(identifier)) {
        MainQueue::complete(completionHandler, RestResult(),
            VantryError::vantryErrorWithStatusCode(kInvalidFileNameErrorCode,
                QStringLiteral("The image name \"%1\" is not a plain file name.").arg(identifier)));
        return nullptr;
    }
    MutableURLRequest request { QUrl(url) };
    QNetworkReply *reply = request.send(*defaultSession());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, identifier, completionHandler] {
        reply->deleteLater();
        const VantryError error = transportError(reply);
        if (error) {
            MainQueue::complete(completionHandler, RestResult(), error);
            return;
        }
        const QByteArray bytes = reply->readAll();
        storeInCache(QStringLiteral("%1/%2").arg(FileManagerCache::userCachePath(), identifier), bytes);
        parseRequestResults(reply, bytes, std::nullopt, std::nullopt, {}, completionHandler);
    });
    return reply;
}

VantryError RestRequestService::transportError(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError code = reply->error();
    if (code == QNetworkReply::NoError)
        return {};
    // The one place that says which transport failures leave the outcome unknown: a request that went
    // out and got no answer may have been carried out. A refused or unresolved connection sent nothing.
    if (reply->property(kTimedOutProperty).toBool())
        return OutcomeUnknown::marked(VantryError(QString::fromLatin1(kTransportErrorDomain),
            QNetworkReply::TimeoutError, QString::fromLatin1(kTimedOutMessage)));
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && isHttpStatusError(code))
        return {};
    // The manager ends a change it would have sent again, its connection closed before the whole reply, with
    // ContentReSendError ("Unknown error"): it is told as what happened, the connection closed.
    if (code == QNetworkReply::ContentReSendError)
        return OutcomeUnknown::marked(VantryError(QString::fromLatin1(kTransportErrorDomain),
            QNetworkReply::RemoteHostClosedError, QString::fromLatin1(kConnectionClosedMessage)));
    const VantryError error(QString::fromLatin1(kTransportErrorDomain), code, reply->errorString());
    // A change that may have gone out is open whatever ended it: a connection closed before the reply, a
    // reply that cannot be read.
    if (reply->property(kChangeProperty).toBool())
        return nothingSent(code) ? error : OutcomeUnknown::marked(error);
    const bool unanswered
        = code == QNetworkReply::TimeoutError || code == QNetworkReply::RemoteHostClosedError;
    return unanswered ? OutcomeUnknown::marked(error) : error;
}

void RestRequestService::parseRequestResults(QNetworkReply *response, const std::optional<QByteArray> &data,
    const std::optional<QString> &path, const std::optional<QString> &method, const VantryError &error,
    const RestCompletionHandler &completionHandler)
{
    const QString mimeType = QString::fromLatin1(response->rawHeader("Content-Type"));
    const int64_t status = response->attribute(QNetworkRequest::HttpStatusCodeAttribute).toLongLong();
    parseDataWithMimeType(mimeType, status, data, path, std::nullopt, method, error, completionHandler);
}

void RestRequestService::parseRequestResults(const QString &mimeType, int64_t statusCode,
    const std::optional<QByteArray> &data, const std::optional<QString> &resource,
    const std::optional<QString> &method, const VantryError &error,
    const RestCompletionHandler &completionHandler)
{
    parseDataWithMimeType(
        mimeType, statusCode, data, std::nullopt, resource, method, error, completionHandler);
}

void RestRequestService::parseDataWithMimeType(const QString &mimeType, int64_t statusCode,
    const std::optional<QByteArray> &data, const std::optional<QString> &path,
    const std::optional<QString> &resource, const std::optional<QString> &method, const VantryError &error,
    const RestCompletionHandler &completionHandler)
{
    const JsonDictPtr userInfo = fennicUserInfoWithError(error, path, method, resource);
    if (error) {
        MainQueue::complete(completionHandler, resultOf(data),
            VantryError(error.domain(), error.code(), error.message(), userInfo));
        return;
    }

    VantryError outcome;
    JsonValue json;
    if (data && !data->isEmpty() && isJsonMimeType(mimeType))
        json = parseReplyJSON(*data, &outcome);

    if (statusCode < 200 || statusCode > 299) {
        std::optional<QString> message = QString::fromLatin1(kUnknownErrorMessage);
        if (const JsonDictPtr object = json.toDictionary()) {
            const JsonValue errorValue = object->value(QStringLiteral("error"));
            if (const JsonDictPtr errorObject = errorValue.toDictionary()) {
                // An "error" object without a "desc" text says nothing readable: "Unknown Error".
                const JsonValue desc = errorObject->value(QStringLiteral("desc"));
                if (desc.isString())
                    message = desc.toString();
            } else {
                // No message of its own: the reply's entries travel in the user information.
                message.reset();
                for (const auto &[key, value] : *object)
                    userInfo->insert(key, value);
            }
        }
        outcome = VantryError::vantryErrorWithStatusCode(statusCode, message, userInfo);
        // A gateway in front of the service answered for it: the change may have reached the service
        // all the same.
        if (method && changesService(*method) && OutcomeUnknown::isGatewayFailure(statusCode))
            outcome = OutcomeUnknown::marked(outcome);
    }
    MainQueue::complete(
        completionHandler, json.isNothing() ? resultOf(data) : RestResult::fromJSON(json), outcome);
}

JsonDictPtr RestRequestService::fennicUserInfoWithError(const VantryError &error,
    const std::optional<QString> &path, const std::optional<QString> &method,
    const std::optional<QString> &resource)
{
    JsonDictPtr userInfo = error ? error.userInfo() : JsonDict::create();
    if (path)
        userInfo->insert(QLatin1String(kFennicUrlKey), *path);
    if (method)
        userInfo->insert(QLatin1String(kFennicMethodKey), *method);
    if (resource)
        userInfo->insert(QLatin1String(kFennicResourceKey), *resource);
    return userInfo;
}

QString RestRequestService::generateUTCOffset()
{
    return DateRFC::currentUTCOffset();
}

QString RestRequestService::utcOffsetForDate(const VantryDate &date)
{
    return DateRFC::utcOffsetForDate(date);
}

int RestChangesInFlight::count()
{
    return changesOut;
}

QStringList RestChangesInFlight::pending()
{
    QStringList lines;
    const std::lock_guard lock(changesNamedLock);
    for (const QString *what : changesNamed())
        lines.append(*what);
    return lines;
}

std::shared_ptr<void> RestChangesInFlight::hold(const QString &what)
{
    return std::make_shared<ChangeInFlight>(what);
}

void RestChangesInFlight::whenSettled(QObject *context, int waitMs, std::function<void(bool settled)> settled)
{
    auto once = std::make_shared<std::function<void(bool)>>(
        [guard = QPointer<QObject>(context), settled = std::move(settled)](bool done) {
            if (guard && settled)
                settled(done);
        });
    if (changesOut == 0) {
        MainQueue::async([once] {
            if (*once)
                std::exchange(*once, nullptr)(true);
        });
        return;
    }
    changesWaiters().push_back(once);
    QTimer::singleShot(waitMs, context, [once] {
        changesWaiters().remove(once);
        if (*once)
            std::exchange(*once, nullptr)(false);
    });
}

std::shared_ptr<void> RestChangesInFlight::change(const QString &what)
{
    return std::make_shared<StartedChange>(what);
}

QList<RestChangesInFlight::Change> RestChangesInFlight::changes()
{
    const std::lock_guard lock(startedChangesLock);
    return startedChanges();
}

RestChangesNotifier *RestChangesInFlight::notifier()
{
    // Never destroyed: a change dropped as the process ends still tells it.
    static RestChangesNotifier *const notifier = new RestChangesNotifier;
    return notifier;
}
