/*
 * Asks the system for a proxy on the caller's thread, then connects on the network thread and
 * hands the open stream to a completion. A direct or SOCKS connection is finished as soon as the
 * stream opens; an HTTP proxy first gets a CONNECT request, and its answer decides. Success goes
 * through didConnect() and failure through failWithError(), and both end in finish(), which uses
 * up the completion. An empty m_completion therefore means that the attempt is over or cancelled,
 * and the later steps check it. TLS is not started here, even when the stream is made ready for
 * it.
 */
#include "websocket/Internal/Proxy/KWProxyConnect.h"

#include "websocket/Internal/KWStream.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"
#include "websocket/KWHTTPMessage.h"
#include "websocket/KWWebSocketErrors.h"
#include "websocket/KWWebSocketUtilities.h"

#include <QNetworkProxyFactory>

namespace {

// How long the CONNECT request may wait to be written, in milliseconds.
constexpr int kConnectWriteTimeout = 5000;
// The longest proxy answer head we read, in bytes.
constexpr qsizetype kMaximumProxyResponseLength = 64 * 1024;

} // namespace

KWProxyConnect::KWProxyConnect(const QUrl &url)
    : m_url(url)
    , m_connectionRequiresSSL(KWURLRequiresSSL(url))
{
}

KWProxyConnect::~KWProxyConnect()
{
    if (m_stream) {
        // The work captures the stream and not this, which is gone by the time queued work runs.
        KWRunLoopThread::perform([stream = m_stream] {
            stream->setHandler(nullptr);
            stream->close();
        });
    }
}

void KWProxyConnect::openNetworkStreamWithCompletion(Completion completion)
{
    configureProxy();
    // The proxy fields are written before this hand-off and only read after it, so they need no
    // lock. The captured shared pointer keeps the connector alive until the work has run, so it
    // must be owned by a shared_ptr.
    KWRunLoopThread::perform([self = shared_from_this(), completion = std::move(completion)]() mutable {
        self->m_completion = std::move(completion);
        self->openNetworkStream();
    });
}

void KWProxyConnect::cancel()
{
    KWRunLoopThread::perform([self = shared_from_this()] {
        // Dropping the completion first makes a pending write timeout or a late answer do nothing.
        self->m_completion = nullptr;
        if (self->m_stream) {
            self->m_stream->setHandler(nullptr);
            self->m_stream->close();
            self->m_stream.reset();
        }
    });
}

void KWProxyConnect::configureProxy()
{
    // The system is asked for the proxies of the web address of the same host.
    const QUrl probe(QStringLiteral("%1://%2").arg(
        m_connectionRequiresSSL ? QStringLiteral("https") : QStringLiteral("http"),
        KWURLHostForHeader(m_url)));
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(probe));
    if (proxies.isEmpty())
        return;
    // Only the first proxy counts, so at most one of the two host fields is filled here. With any
    // other type both stay empty, which means a direct connection.
    const QNetworkProxy &proxy = proxies.first();
    switch (proxy.type()) {
    case QNetworkProxy::HttpProxy:
    case QNetworkProxy::HttpCachingProxy:
        m_httpProxyHost = proxy.hostName();
        m_httpProxyPort = proxy.port();
        break;
    case QNetworkProxy::Socks5Proxy:
        m_socksProxyHost = proxy.hostName();
        m_socksProxyPort = proxy.port();
        m_socksProxyUsername = proxy.user();
        m_socksProxyPassword = proxy.password();
        break;
    default:
        break;
    }
}

void KWProxyConnect::openNetworkStream()
{
    if (!m_completion)
        return;
    const QString targetHost = m_url.host();
    const quint16 targetPort = KWURLTargetPort(m_url);
    QString host = targetHost;
    quint16 port = targetPort;
    // With an HTTP proxy the socket goes to the proxy itself, and the real target appears only in
    // the CONNECT request. A port of 0 counts as unset and becomes 80.
    if (!m_httpProxyHost.isEmpty()) {
        host = m_httpProxyHost;
        port = m_httpProxyPort ? quint16(m_httpProxyPort) : 80;
    }
    // A SOCKS proxy is left to the socket: host and port stay those of the target, and
    // OpenCompleted then needs no further handshake here.
    QNetworkProxy socks(QNetworkProxy::NoProxy);
    if (!m_socksProxyHost.isEmpty()) {
        socks = QNetworkProxy(QNetworkProxy::Socks5Proxy, m_socksProxyHost);
        if (m_socksProxyPort)
            socks.setPort(quint16(m_socksProxyPort));
        if (!m_socksProxyUsername.isEmpty())
            socks.setUser(m_socksProxyUsername);
        if (!m_socksProxyPassword.isEmpty())
            socks.setPassword(m_socksProxyPassword);
    }

    m_stream = KWStream::create();
    // The connector owns the stream and the stream owns the handler, so a shared pointer in the
    // handler would keep both alive for good.
    std::weak_ptr<KWProxyConnect> weak = shared_from_this();
    m_stream->setHandler([weak](KWStream::Event event, const KWStream::EventData &data) {
        if (auto self = weak.lock())
            self->handleEvent(int(event), data.bytes, data.count, data.error);
    });
    m_stream->connectToHost(host, port, socks, m_connectionRequiresSSL);
}

void KWProxyConnect::handleEvent(int event, const QByteArray &bytes, qint64 count, const VantryError &error)
{
    switch (KWStream::Event(event)) {
    case KWStream::Event::OpenCompleted:
        if (m_httpProxyHost.isEmpty())
            didConnect(QByteArray());
        else
            sendConnectRequest();
        break;
    case KWStream::Event::HasBytesAvailable:
        readProxyResponse(bytes);
        break;
    case KWStream::Event::HasSpaceAvailable:
        m_connectBytesToWrite -= count;
        break;
    case KWStream::Event::ErrorOccurred:
    case KWStream::Event::WriteFailed:
        failWithError(error);
        break;
    case KWStream::Event::EndEncountered:
        // The empty error makes failWithError() report its general proxy error with status 500.
        failWithError(VantryError());
        break;
    case KWStream::Event::Encrypted:
        break;
    }
}

void KWProxyConnect::sendConnectRequest()
{
    const QString hostText = KWURLHostForHeader(m_url);
    const QByteArray request = QString::fromLatin1(kKWHTTPConnectFormat)
                                   .arg(hostText)
                                   .arg(KWURLTargetPort(m_url))
                                   .arg(hostText)
                                   .toUtf8();
    // Set before the write, so that every HasSpaceAvailable count is taken from the full size; 0
    // means the whole request has left.
    m_connectBytesToWrite = request.size();
    if (!m_stream->write(request))
        return; // the stream reported why
    std::weak_ptr<KWProxyConnect> weak = shared_from_this();
    // The delay is not cancelled on success: it finds the connector gone, the completion used or
    // no bytes left, and does nothing. It limits only the sending of the request, not the wait for
    // the answer.
    KWRunLoopThread::performAfter(kConnectWriteTimeout, [weak] {
        auto self = weak.lock();
        if (self && self->m_completion && self->m_connectBytesToWrite > 0) {
            self->failWithError(KWHTTPErrorWithCodeDescription(
                408, KWErrorCodeHTTPStatus, QString::fromLatin1(kKWProxyTimeoutMessage)));
        }
    });
}

void KWProxyConnect::readProxyResponse(const QByteArray &bytes)
{
    if (m_httpProxyHost.isEmpty() || !m_completion)
        return;
    m_responseBytes += bytes;
    const qsizetype end
        = KWHTTPResponseParser::endOfHead(m_responseBytes.constData(), m_responseBytes.size());
    if (end < 0) {
        // Checked only while the head is unfinished: 65536 bytes without its end still wait for
        // more, 65537 fail.
        if (m_responseBytes.size() > kMaximumProxyResponseLength)
            failWithError(VantryError());
        return;
    }
    KWHTTPResponseParser parser;
    parser.appendBytes(m_responseBytes.left(end));
    const int status = parser.message().statusCode();
    // What follows the head already belongs to the server. If 25 bytes came and the head "HTTP/1.1
    // 200 OK" with its empty line takes 19, the last 6 are passed on.
    const QByteArray leftover = m_responseBytes.mid(end);
    m_responseBytes.clear();
    // Any 2xx but 299 opens the tunnel.
    if (status >= 200 && status < 299) {
        didConnect(leftover);
        return;
    }
    // An unreadable status line arrives here as status 0; a proxy asking for credentials arrives
    // as 407.
    failWithError(KWHTTPErrorWithCodeDescription(
        status, KWErrorCodeHTTPStatus, QString::fromLatin1(kKWBadProxyResponseCodeFormat).arg(status)));
}

void KWProxyConnect::didConnect(const QByteArray &leftover)
{
    // Moving the stream out leaves m_stream null, so neither cancel() nor the destructor can close
    // what the completion now owns. Without a handler, bytes that arrive wait until the new owner
    // sets one.
    std::shared_ptr<KWStream> stream = std::move(m_stream);
    stream->setHandler(nullptr);
    finish(VantryError(), stream, leftover);
}

void KWProxyConnect::failWithError(const VantryError &error)
{
    const VantryError reported = error ? error
                                       : KWHTTPErrorWithCodeDescription(500, KWErrorCodeHTTPStatus,
                                           QString::fromLatin1(kKWProxyErrorMessage));
    if (m_stream) {
        m_stream->setHandler(nullptr);
        m_stream->close();
        m_stream.reset();
    }
    finish(reported, nullptr, QByteArray());
}

void KWProxyConnect::finish(
    const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover)
{
    // The member is emptied before the call, so a completion that calls back into this object
    // cannot run twice. A stream that nobody is left to receive is closed.
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(error, stream, leftover);
    else if (stream)
        stream->close();
}
