#include "service/RestRequestService.h"

#include "core/JanssonArena.h"
#include "core/OutcomeUnknown.h"
#include "core/PrivateFiles.h"
#include "core/VantryJSON.h"
#include "dispatch/MainQueue.h"
#include "retry/RetryAfter.h"
#include "service/FileManagerCache.h"
#include "service/RestChangesInFlight.h"
#include "service/ServiceLog.h"
#include "signing/DataBase64.h"
#include "signing/DateRFC.h"
#include "signing/HttpChallenges.h"
#include "signing/MutableURLRequestExtension.h"
#include "signing/StringSystem.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QThread>
#include <QTimer>

#include <jansson.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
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
// Set on such a reply once the manager wrote its request: before that, no failure can have let it reach the
// service.
constexpr char kWentOutProperty[] = "vantryWentOut";
// Set on a change without body bytes: Qt tells no request sent for one (only an upload of 0 of 0 bytes, which
// it tells before the request is written too), so nothing shows that it went out; only a failure that
// plainly sent nothing makes it a refusal.
constexpr char kNoBodyProperty[] = "vantryNoBody";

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
bool nothingSent(const QNetworkReply *reply)
{
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ProtocolUnknownError:
        return true;
    case QNetworkReply::UnknownNetworkError:
        // A proxy that refused to open the tunnel: Qt's manager tells it by its socket's text alone. Compared
        // through the same translation, so that a translated Qt still matches; anything else stays open.
        return reply->errorString()
            == QCoreApplication::translate("QHttpSocketEngine", "Proxy denied connection");
    default:
        return false;
    }
}

// Qt's limit of HTTP/1 connections to one host at once, which changes keep to as well.
constexpr int kConnectionsToAHost = 6;

// Where the changes (and the reads sent once) wait for a connection. Each goes out over a network manager of
// its own, made for it and dropped with its reply: a manager's connections are its own (Qt keeps them per
// manager), so a change never rides a connection an earlier request used, whatever the server said of it. A
// server that closed a kept-alive connection without saying so would otherwise have the next change written
// into the closing connection, to end as an unknown outcome though it never arrived. At most six go to a host
// at once; the others wait here, unsent, and their time-out starts only when they go out. The wait has a
// bound of its own, the change's time-out or the default one, whichever is longer (a short time-out is for a
// silent service, not for a busy line): a change that reaches it never went out.
class ChangeLine : public QObject {
public:
    // Sends the change; `waited` when it waited its turn here.
    using Go = std::function<QNetworkReply *(bool waited)>;

    // The process's line: the application object's child, so that what waits goes with it. It outlives any
    // one manager of the reads (see retireReads()), and the managers of single changes are its children.
    static ChangeLine *of()
    {
        static QPointer<ChangeLine> line;
        if (!line)
            line = new ChangeLine(QCoreApplication::instance());
        return line;
    }

    // Runs `go` now when the host has a free place (its reply is returned), else once one is freed; or
    // `expire` instead when none is freed within `waitMs`.
    QNetworkReply *enter(const QString &host, Go go, int waitMs, std::function<void()> expire)
    {
        if (m_out.value(host) < kConnectionsToAHost) {
            ++m_out[host];
            return go(false);
        }
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, this, [this, host, timer, expire = std::move(expire)] {
            std::deque<Waiting> &waiting = m_waiting[host];
            const auto it = std::find_if(
                waiting.begin(), waiting.end(), [timer](const Waiting &w) { return w.timer == timer; });
            if (it == waiting.end())
                return;
            waiting.erase(it);
            timer->deleteLater();
            expire();
        });
        m_waiting[host].push_back({ std::move(go), timer });
        timer->start(waitMs);
        return nullptr;
    }

    // A change that went out to the host has its answer: the next one waiting goes.
    void leave(const QString &host)
    {
        --m_out[host];
        std::deque<Waiting> &waiting = m_waiting[host];
        if (waiting.empty()) {
            if (m_out.value(host) <= 0) {
                m_out.remove(host);
                m_waiting.remove(host);
            }
            return;
        }
        const Waiting next = std::move(waiting.front());
        waiting.pop_front();
        delete next.timer;
        ++m_out[host];
        next.go(true);
    }

private:
    explicit ChangeLine(QObject *parent)
        : QObject(parent)
    {
    }

    struct Waiting {
        Go go;
        QTimer *timer = nullptr;
    };

    QHash<QString, int> m_out;
    QHash<QString, std::deque<Waiting>> m_waiting;
};

// The request signed anew, with the time it leaves rather than the time it was made (a service refuses a
// signature too old), as the instructor who signed it: nothing when someone else is signed in by then (a
// change is never sent as another than who made it). An unsigned request goes as it is.
std::optional<MutableURLRequest> signedAnew(
    const MutableURLRequest &request, const std::shared_ptr<CredentialsService> &credentialsService)
{
    const std::optional<QString> authorization
        = request.valueForHTTPHeaderField(QLatin1String(kAuthorizationHeader));
    const QString scheme = QStringLiteral("VNRY ");
    if (!authorization || !authorization->startsWith(scheme))
        return request;
    const qsizetype colon = authorization->indexOf(u':');
    const QString signer = authorization->mid(scheme.size(), colon - scheme.size());
    const VantryCredentialsPtr now = credentialsService ? credentialsService->credentials() : nullptr;
    if (!now || DataBase64::base64String(now->userID().toData()) != signer)
        return std::nullopt;
    MutableURLRequest fresh = request;
    fresh.setValue(DateRFC::rfc1123String(VantryDate::now()), QLatin1String(kDateHeader));
    // Only what the signature covers, signed on its own; what followed the signature (another scheme's
    // credentials) follows it still.
    MutableURLRequest covered(request.url());
    covered.setHTTPMethod(request.httpMethod());
    for (const char *field : { kContentMD5Header, kContentTypeHeader, kContentLengthHeader, kDateHeader }) {
        if (const std::optional<QString> value = fresh.valueForHTTPHeaderField(QLatin1String(field)))
            covered.setValue(*value, QLatin1String(field));
    }
    MutableURLRequestExtension::signHttpRequest(covered, now->userID(), now->secKey());
    const qsizetype rest = authorization->indexOf(u',');
    fresh.setValue(covered.valueForHTTPHeaderField(QLatin1String(kAuthorizationHeader)).value_or(QString())
            + (rest < 0 ? QString() : authorization->mid(rest)),
        QLatin1String(kAuthorizationHeader));
    return fresh;
}

// What the line counts connections by: the scheme, host and port of the address.
QString hostOf(const QUrl &url)
{
    const bool secure = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return url.scheme().toLower() + u' ' + url.host().toLower() + u' '
        + QString::number(url.port(secure ? 443 : 80));
}

// The proxy Qt's manager forwards a plain-HTTP request to (rather than tunnelling through it or going
// direct), chosen as the manager chooses: its own proxy or factory, else the application's.
std::optional<QNetworkProxy> forwardingProxy(QNetworkAccessManager *reads, const QUrl &url)
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QNetworkProxyQuery query(url);
    QList<QNetworkProxy> proxies;
    if (QNetworkProxyFactory *factory = reads->proxyFactory())
        proxies = factory->queryProxy(query);
    else if (reads->proxy().type() != QNetworkProxy::DefaultProxy)
        proxies = { reads->proxy() };
    else
        proxies = QNetworkProxyFactory::proxyForQuery(query);
    for (const QNetworkProxy &proxy : std::as_const(proxies)) {
        if ((proxy.type() == QNetworkProxy::HttpProxy || proxy.type() == QNetworkProxy::HttpCachingProxy)
            && proxy.capabilities().testFlag(QNetworkProxy::CachingCapability))
            return proxy;
        if (proxy.type() == QNetworkProxy::NoProxy
            || proxy.capabilities().testFlag(QNetworkProxy::TunnelingCapability))
            return std::nullopt;
    }
    return std::nullopt;
}

// What a forwarding proxy with credentials is known to ask of a change, learnt once per proxy and user by a
// read that carries none: nothing, Basic, or a scheme that needs a challenge answered first.
enum class ProxyAsks { Nothing, Basic, Other };

QHash<QString, ProxyAsks> &proxiesLearnt()
{
    static QHash<QString, ProxyAsks> learnt;
    return learnt;
}

QString keyOf(const QNetworkProxy &proxy)
{
    return proxy.hostName().toLower() + u':' + QString::number(proxy.port()) + u':' + proxy.user();
}

// The proxy without its credentials: what a change's manager gets, so that a proxy that refuses is told as
// a refusal (nothing passed it) rather than an attempt to send the change again.
QNetworkProxy withoutCredentials(QNetworkProxy proxy)
{
    proxy.setUser(QString());
    proxy.setPassword(QString());
    return proxy;
}

// A manager for one change, beside the reads' one: it carries what a read carries, the same cookies, through
// the same proxy. It is the line's child, not the reads manager's, which may be let go while the change is
// out.
QNetworkAccessManager *managerForOneChange(
    QNetworkAccessManager *reads, QNetworkRequest &request, const std::optional<QNetworkProxy> &forwarding)
{
    auto *manager = new QNetworkAccessManager(ChangeLine::of());
    QNetworkCookieJar *jar = reads->cookieJar();
    manager->setCookieJar(jar);
    // Taking the jar makes it the new manager's child; it stays the reads manager's.
    jar->setParent(reads);
    manager->setProxy(reads->proxy());
    // A proxy that wants credentials answers the first request on each connection with 407, and Qt's manager
    // answers that by sending the request again with them, which it cannot do with a body it may read only
    // once: through a forwarding proxy known to take Basic, the change carries its credentials from the
    // start. A scheme that needs a challenge answered first (Digest, NTLM, Negotiate) cannot be, and a
    // change is not sent through it (see send()).
    if (forwarding && !forwarding->user().isEmpty()) {
        if (proxiesLearnt().value(keyOf(*forwarding)) == ProxyAsks::Basic)
            request.setRawHeader("Proxy-Authorization",
                "Basic " + (forwarding->user() + u':' + forwarding->password()).toUtf8().toBase64());
        manager->setProxy(withoutCredentials(*forwarding));
    }
    return manager;
}

// The manager the reads go over now, the application object's child, made on first use: its connections
// are reused by every read of the process.
QPointer<QNetworkAccessManager> &currentReads()
{
    static QPointer<QNetworkAccessManager> shared;
    return shared;
}

QNetworkAccessManager *readsManager()
{
    QPointer<QNetworkAccessManager> &shared = currentReads();
    if (!shared)
        shared = new QNetworkAccessManager(QCoreApplication::instance());
    return shared;
}

// Set on a read of the shared manager once Qt tells its request written to a connection.
constexpr char kReadSentProperty[] = "vantryReadSent";
// Set on a read that a retired manager let go before it went out (see retireReads()).
constexpr char kLetGoProperty[] = "vantryLetGo";

// Qt's manager ends a reply at an interim answer (102 Processing, 103 Early Hints, 101) and leaves its
// connection open and idle, with the final answer still to come on it: the next request Qt writes into that
// connection would be handed that answer as its own (a read told "201" with another request's body). Qt
// offers no way to close one connection of a manager, it does not close one for a request's "Connection:
// close", and clearing a manager's connection cache stops its thread under the requests still out. So the
// manager is let go: later reads go over a fresh one that carries the same cookies and settings, and the old
// one is deleted, its connections closed with it, once the requests already out on it have ended.
// A read Qt had queued on the old manager (six already out to its host) would be written into the freed
// connection by Qt's own thread, and handed the earlier request's answer: each one not yet written (no
// request sent, no answer's head) is aborted here, before Qt's thread can tell this thread the answer, and
// goes again over the fresh manager where the pipeline holds it (see readOverShared()). A read whose answer
// is arriving (a download under way) has its own connection, and goes on.
void retireReads(QNetworkAccessManager *used)
{
    if (!used)
        return;
    QPointer<QNetworkAccessManager> &shared = currentReads();
    if (shared == used) {
        auto *fresh = new QNetworkAccessManager(QCoreApplication::instance());
        fresh->setCookieJar(used->cookieJar());
        fresh->setProxy(used->proxy());
        fresh->setRedirectPolicy(used->redirectPolicy());
        fresh->setTransferTimeout(used->transferTimeout());
        shared = fresh;
    }
    // After the handlers of the reply that ended: each later check is queued too.
    const auto deleteOnceIdle = [manager = QPointer<QNetworkAccessManager>(used)] {
        if (!manager)
            return;
        const QList<QNetworkReply *> replies
            = manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
        if (std::all_of(
                replies.cbegin(), replies.cend(), [](const QNetworkReply *r) { return r->isFinished(); }))
            manager->deleteLater();
    };
    const QList<QNetworkReply *> replies = used->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isFinished())
            continue;
        if (!reply->property(kReadSentProperty).toBool()
            && !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
            reply->setProperty(kLetGoProperty, true);
            reply->abort();
            continue;
        }
        QObject::connect(reply, &QNetworkReply::finished, used, deleteOnceIdle, Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(used, deleteOnceIdle, Qt::QueuedConnection);
}

// Sends a read over the shared manager, and retires that manager when an interim answer ended the read.
QNetworkReply *sendShared(const MutableURLRequest &request)
{
    QNetworkReply *reply = request.send(*readsManager());
    QObject::connect(
        reply, &QNetworkReply::requestSent, reply, [reply] { reply->setProperty(kReadSentProperty, true); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status >= 100 && status <= 199)
            retireReads(reply->manager());
    });
    return reply;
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

// The reply turned into the completion's result and error. `sentOnce` for a change, or a read that uses
// something up, that went out once on a connection of its own.
void completeReply(const QString &mimeType, int64_t statusCode, const std::optional<QByteArray> &data,
    const std::optional<QString> &path, const std::optional<QString> &resource,
    const std::optional<QString> &method, const VantryError &error,
    const RestCompletionHandler &completionHandler, bool sentOnce, long retryAfterMs = -1)
{
    const JsonDictPtr userInfo = RestRequestService::fennicUserInfoWithError(error, path, method, resource);
    if (error) {
        MainQueue::complete(completionHandler, resultOf(data),
            VantryError(error.domain(), error.code(), error.message(), userInfo));
        return;
    }

    VantryError outcome;
    JsonValue json;
    if (data && !data->isEmpty() && isJsonMimeType(mimeType))
        json = parseReplyJSON(*data, &outcome);

    const bool change = method && changesService(*method);
    // (A 303 answering a change is told unknown before this: see finishReply(). A read that meets one is sent
    // on to that address.)
    const bool done = statusCode >= 200 && statusCode <= 299;
    if (done && outcome && sentOnce) {
        // The service said it was done, but its answer arrived unreadable (cut short, most likely): what
        // it carried out is not known, and it is certainly not "not done".
        outcome = OutcomeUnknown::marked(outcome);
    } else if (!done) {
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
        // When to ask again, where the answer said (a gateway's 503 while the service restarts, a 429).
        if (retryAfterMs >= 0)
            userInfo->insert(QLatin1String(kRetryAfterKey), JsonValue(int64_t(retryAfterMs)));
        outcome = VantryError::vantryErrorWithStatusCode(statusCode, message, userInfo);
        // A gateway in front of the service answered for it: the change may have reached the service
        // all the same.
        if (change && OutcomeUnknown::isGatewayFailure(statusCode))
            outcome = OutcomeUnknown::marked(outcome);
    }
    MainQueue::complete(
        completionHandler, json.isNothing() ? resultOf(data) : RestResult::fromJSON(json), outcome);
}

// A finished reply of send() to its completion.
void finishReply(QNetworkReply *reply, const QString &method, const QString &path, bool sentOnce,
    bool bodyNeeded, const RestCompletionHandler &completionHandler)
{
    VantryError error = RestRequestService::transportError(reply);
    const int64_t status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toLongLong();
    // Qt's manager waits past a 100 Continue but ends the reply at any other interim answer (102 Processing,
    // 103 Early Hints): the request went out and its final answer was never read.
    if (!error && status >= 100 && status <= 199)
        error = OutcomeUnknown::marked(VantryError::vantryErrorWithStatusCode(
            status, QStringLiteral("The service sent an interim answer (%1) and no final one.").arg(status)));
    // The service never answers a change with 303 (it answers each with a 2xx or an error of its own): one
    // comes from something in front of it (a sign-in gateway, a captive portal answering for it), and says
    // nothing of whether the service carried the change out. Qt's manager keeps only the last of two
    // Location fields, so not even the place a 303 names can be judged: whatever it names, unknown.
    if (!error && status == 303 && sentOnce && changesService(method))
        error = OutcomeUnknown::marked(VantryError::vantryErrorWithStatusCode(status,
            QStringLiteral("Something other than the service answered the change (303, Location \"%1\"): "
                           "whether the service carried it out is not known.")
                .arg(QString::fromLatin1(reply->rawHeader("Location")).trimmed())));
    // A proxy that refuses the user name and password of its settings answers 407, but some (tinyproxy)
    // answer 401 with a Basic challenge themselves: that is the proxy's refusal, and nothing passed it. A
    // proxy that relays an answer adds a Via field to it (HTTP requires it of a proxy), and its own refusal
    // carries none: a 401 with Via passed the proxy, and is the answer of what stands behind it (a gateway
    // of the service that asks for Basic).
    if (status == 401 && !reply->hasRawHeader("Via")
        && HttpChallenge::offers(reply->rawHeader("WWW-Authenticate"), "Basic")) {
        const std::optional<QNetworkProxy> proxy = forwardingProxy(readsManager(), reply->url());
        if (proxy && !proxy->user().isEmpty())
            error = VantryError(QString::fromLatin1(kTransportErrorDomain),
                QNetworkReply::ProxyAuthenticationRequiredError,
                QStringLiteral("The proxy refused the user name and password of the proxy settings."));
    }
    const QString mimeType = QString::fromLatin1(reply->rawHeader("Content-Type"));
    const std::optional<QByteArray> body = replyBody(reply, error);
    // An answer whose caller reads a record out of it holds one: a 2xx that arrived empty cannot be read,
    // however it was framed (Qt's manager reads a chunk size it cannot parse, "-5", twenty hex digits, an
    // empty line, as the last chunk, without an error, and the body arrives empty). Any other operation's
    // 2xx is the service's word, an empty one too: a whole empty answer is not told apart from a cut one
    // there, and need not be.
    if (!error && bodyNeeded && status >= 200 && status <= 299 && body && body->isEmpty()) {
        const VantryError unreadable = VantryError::vantryErrorWithStatusCode(
            0, QStringLiteral("The service's answer could not be read: it held nothing."));
        error = sentOnce ? OutcomeUnknown::marked(unreadable) : unreadable;
    }
    const long retryAfterMs = reply->hasRawHeader("Retry-After")
        ? retry_after::milliseconds(reply->rawHeader("Retry-After").toStdString())
        : -1;
    completeReply(
        mimeType, status, body, path, std::nullopt, method, error, completionHandler, sentOnce, retryAfterMs);
}

// A read over the shared manager whose reply the pipeline holds, its caller given only the completion: one
// that a retired manager let go before it went out (see retireReads()) goes again over the manager that took
// its place, signed afresh as it leaves, as often as that happens; a read is safe to repeat, and its caller
// sees only the answer.
QNetworkReply *readOverShared(const MutableURLRequest &request, const QString &telemetryPath, bool bodyNeeded,
    const RestCompletionHandler &completion, const std::shared_ptr<CredentialsService> &credentialsService)
{
    QNetworkReply *reply = sendShared(request);
    QObject::connect(reply, &QNetworkReply::finished, reply,
        [reply, request, telemetryPath, bodyNeeded, completion, credentialsService] {
            reply->deleteLater();
            if (reply->property(kLetGoProperty).toBool()) {
                if (const std::optional<MutableURLRequest> again = signedAnew(request, credentialsService)) {
                    readOverShared(*again, telemetryPath, bodyNeeded, completion, credentialsService);
                    return;
                }
                MainQueue::complete(completion, RestResult(),
                    VantryError(QString::fromLatin1(kTransportErrorDomain),
                        QNetworkReply::OperationCanceledError,
                        QStringLiteral("Not sent: the instructor who asked is no longer signed in.")));
                return;
            }
            finishReply(reply, request.httpMethod(), telemetryPath, false, bodyNeeded, completion);
        });
    return reply;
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
    return readsManager();
}

QNetworkReply *RestRequestService::sendRead(const MutableURLRequest &request)
{
    return sendShared(request);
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
    const RestCompletionHandler &completionHandler, double timeout, bool sendOnce, bool read, bool bodyNeeded)
{
    return asyncRequest(path, m_currentServerString, {}, httpMethod, data, contentType, completionHandler,
        timeout, sendOnce, read, bodyNeeded);
}

void RestRequestService::asyncLtiRequest(const QString &path, const QString &httpMethod,
    const std::optional<QByteArray> &data, const std::optional<QString> &contentType,
    const RestCompletionHandler &completionHandler, bool sendOnce, bool read, bool bodyNeeded)
{
    const HeaderFields ltiKey { { QLatin1String(kAuthorizationHeader),
        QStringLiteral("ApiKey %1").arg(QLatin1String(kLtiApiKey)) } };
    asyncRequest(path, m_currentLtiServerString, ltiKey, httpMethod, data, contentType, completionHandler,
        kDefaultRequestTimeout, sendOnce, read, bodyNeeded);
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
    bool sendOnce, bool read, bool bodyNeeded)
{
    const QString fullPath = basePath + path;
    MutableURLRequest request = createRequestFullPath(fullPath, httpMethod, data, contentType, timeout);
    for (auto it = headerExtra.cbegin(); it != headerExtra.cend(); ++it)
        request.addValue(it.value(), it.key());
    return send(request, fullPath, completionHandler, sendOnce, read, bodyNeeded);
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
    const QString &telemetryPath, const RestCompletionHandler &completionHandler, bool sendOnce, bool read,
    bool bodyNeeded)
{
    const QString method = request.httpMethod();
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
    if (!sendOnce && !changesService(method))
        return readOverShared(request, telemetryPath, bodyNeeded, completion, m_credentialsService);
    // A change (or a read that uses something up) goes out once, on a connection no earlier request used, and
    // is never carried to another address: see "Changes reach the service once" in docs/service.md.
    const QString host = hostOf(request.url());
    const QPointer<ChangeLine> line = ChangeLine::of();
    // Named, so that it can go again once what the proxy asks is learnt.
    const auto go = std::make_shared<ChangeLine::Go>();
    *go = [line, host, made = request, method, telemetryPath, completion, bodyNeeded,
              credentialsService = m_credentialsService,
              itself = std::weak_ptr<ChangeLine::Go>(go)](bool waited) -> QNetworkReply * {
        // The reads' manager as the change leaves, not as it was made: its cookies and proxy.
        QNetworkAccessManager *reads = readsManager();
        std::optional<MutableURLRequest> signedNow = made;
        if (waited)
            signedNow = signedAnew(made, credentialsService);
        if (!signedNow) {
            MainQueue::complete(completion, RestResult(),
                VantryError(QString::fromLatin1(kTransportErrorDomain), QNetworkReply::OperationCanceledError,
                    QStringLiteral("Not sent: the instructor who made the change is no longer signed in.")));
            // Its place goes to the next one waiting, after this one's wait has returned.
            QMetaObject::invokeMethod(
                line, [line, host] { line->leave(host); }, Qt::QueuedConnection);
            return nullptr;
        }
        const MutableURLRequest &request = *signedNow;
        QNetworkRequest once = request.networkRequest();
        const QByteArray body = request.httpBody().value_or(QByteArray());
        once.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
        once.setRawHeader("Connection", "close");
        once.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        once.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
        once.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        const std::optional<QNetworkProxy> forwarding = forwardingProxy(reads, request.url());
        const QString proxyKey = forwarding ? keyOf(*forwarding) : QString();
        const auto refuseAtProxy = [completion, line, host](const QString &message) {
            MainQueue::complete(completion, RestResult(),
                VantryError(QString::fromLatin1(kTransportErrorDomain),
                    QNetworkReply::ProxyAuthenticationRequiredError, message));
            QMetaObject::invokeMethod(
                line, [line, host] { line->leave(host); }, Qt::QueuedConnection);
        };
        const QString unsupported = QStringLiteral(
            "Not sent: the proxy asks for a sign-in other than Basic, which a change cannot answer.");
        if (forwarding && !forwarding->user().isEmpty() && !proxiesLearnt().contains(proxyKey)) {
            // Not yet known what the proxy asks: a read without credentials learns it first.
            auto *probing = new QNetworkAccessManager(line);
            probing->setProxy(withoutCredentials(*forwarding));
            QNetworkRequest probe(request.url());
            probe.setRawHeader("Connection", "close");
            probe.setAttribute(
                QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
            probe.setTransferTimeout(request.timeoutMilliseconds());
            QNetworkReply *asked = probing->head(probe);
            QObject::connect(asked, &QNetworkReply::finished, asked,
                [asked, probing, proxyKey, refuseAtProxy, sendAgain = itself.lock(), waited] {
                    probing->deleteLater();
                    const QVariant status = asked->attribute(QNetworkRequest::HttpStatusCodeAttribute);
                    if (asked->error() == QNetworkReply::ProxyAuthenticationRequiredError || status == 407)
                        proxiesLearnt().insert(proxyKey,
                            HttpChallenge::offers(asked->rawHeader("Proxy-Authenticate"), "Basic")
                                ? ProxyAsks::Basic
                                : ProxyAsks::Other);
                    else if (status.isValid())
                        proxiesLearnt().insert(proxyKey, ProxyAsks::Nothing);
                    if (!proxiesLearnt().contains(proxyKey))
                        refuseAtProxy(QStringLiteral("Not sent: the proxy could not be reached (%1).")
                                          .arg(asked->errorString()));
                    else
                        (*sendAgain)(waited);
                });
            return nullptr;
        }
        if (forwarding && !forwarding->user().isEmpty()
            && proxiesLearnt().value(proxyKey) == ProxyAsks::Other) {
            refuseAtProxy(unsupported);
            return nullptr;
        }
        QNetworkAccessManager *manager = managerForOneChange(reads, once, forwarding);
        auto *device = new OnceBody(body);
        QNetworkReply *reply = manager->sendCustomRequest(once, method.toLatin1(), device);
        device->setParent(reply);
        reply->setProperty(kChangeProperty, true);
        reply->setProperty(kNoBodyProperty, body.isEmpty());
        // Qt tells the first bytes of a body uploaded before it tells the request sent; a reply's head
        // means the same.
        const auto wentOut = [reply] { reply->setProperty(kWentOutProperty, true); };
        QObject::connect(reply, &QNetworkReply::requestSent, reply, wentOut);
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, wentOut);
        QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [wentOut](qint64 sent, qint64) {
            if (sent > 0)
                wentOut();
        });
        // Its time-out counts from here, not from the wait before.
        request.endOnSilence(reply);
        QObject::connect(reply, &QNetworkReply::finished, reply,
            [reply, manager, line, host, method, telemetryPath, bodyNeeded, completion] {
                finishReply(reply, method, telemetryPath, true, bodyNeeded, completion);
                // The manager goes with its reply, and its connection with it.
                manager->deleteLater();
                if (line)
                    line->leave(host);
            });
        return reply;
    };
    return line->enter(
        host, [go](bool waited) { return (*go)(waited); },
        std::max(request.timeoutMilliseconds(), int(kDefaultRequestTimeout * 1000)),
        [completion] {
            MainQueue::complete(completion, RestResult(),
                VantryError(QString::fromLatin1(kTransportErrorDomain), QNetworkReply::TimeoutError,
                    QStringLiteral("Not sent: no connection to the service was free before the request timed "
                                   "out.")));
        });
}

QPointer<QNetworkReply> RestRequestService::downloadUrl(
    const QUrl &url, const RestCompletionHandler &completionHandler)
{
    MutableURLRequest request(url);
    QNetworkReply *reply = sendRead(request);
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
    QNetworkReply *reply = sendRead(request);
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
    // A read whose caller holds its reply (a download) is not sent again behind the caller's back: it is
    // told, plainly, as what happened to it; the caller's own error path lets the user try again.
    if (reply->property(kLetGoProperty).toBool())
        return VantryError(QString::fromLatin1(kTransportErrorDomain), QNetworkReply::OperationCanceledError,
            QStringLiteral("Not sent: the connection it waited for was closed (another request's answer was "
                           "still to come on it). Try again."));
    const QNetworkReply::NetworkError code = reply->error();
    const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int status = statusValue.toInt();
    // Qt's manager takes any number in the status line ("000", "20", "999"): one outside HTTP's statuses
    // is no answer of the service, whatever Qt made of it.
    const bool noHttpStatus = statusValue.isValid() && (status < 100 || status > 599);
    if (code == QNetworkReply::NoError && !noHttpStatus)
        return {};
    // The one place that says which transport failures leave the outcome unknown: a request that went
    // out and got no answer may have been carried out. A refused or unresolved connection sent nothing, and
    // neither did a change whose request the manager never wrote (a tunnel the proxy refused, a connection
    // that never opened, a time-out before it went out).
    const bool change = reply->property(kChangeProperty).toBool();
    const bool unsent
        = change && !reply->property(kWentOutProperty).toBool() && !reply->property(kNoBodyProperty).toBool();
    if (reply->property(kTimedOutProperty).toBool()) {
        const VantryError timedOut(QString::fromLatin1(kTransportErrorDomain), QNetworkReply::TimeoutError,
            QString::fromLatin1(kTimedOutMessage));
        return unsent ? timedOut : OutcomeUnknown::marked(timedOut);
    }
    if (noHttpStatus) {
        const VantryError error(QString::fromLatin1(kTransportErrorDomain), QNetworkReply::ProtocolFailure,
            QStringLiteral("The answer's status (%1) is not an HTTP status.").arg(status));
        return change ? OutcomeUnknown::marked(error) : error;
    }
    // A 4xx or 5xx status is the service's answer, which Qt reports as a reply error too, and so is a whole
    // answer after which Qt would have sent the request again (ContentReSendError with a status). Below 400
    // any other code of that range is Qt's failure to read the answer ("Decompression failed" with a 200):
    // the answer cannot be read.
    if (statusValue.isValid() && isHttpStatusError(code)
        && (status >= 400 || code == QNetworkReply::ContentReSendError))
        return {};
    // The manager ends a change it would have sent again, its connection closed before the whole reply, with
    // ContentReSendError ("Unknown error"): it is told as what happened, the connection closed.
    if (code == QNetworkReply::ContentReSendError)
        return OutcomeUnknown::marked(VantryError(QString::fromLatin1(kTransportErrorDomain),
            QNetworkReply::RemoteHostClosedError, QString::fromLatin1(kConnectionClosedMessage)));
    const VantryError error(QString::fromLatin1(kTransportErrorDomain), code, reply->errorString());
    // A change that may have gone out is open whatever ended it: a connection closed before the reply, a
    // reply that cannot be read.
    if (change)
        return nothingSent(reply) || unsent ? error : OutcomeUnknown::marked(error);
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
    completeReply(mimeType, statusCode, data, path, resource, method, error, completionHandler, false);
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
