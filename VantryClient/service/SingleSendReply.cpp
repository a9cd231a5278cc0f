/*
 * Sends one HTTP/1.1 request over a socket of its own and presents the answer as a QNetworkReply.
 * The constructor defers connectSocket() to the event loop, and onConnected() writes the request a
 * single time. Arriving bytes collect in m_in, parse() moves the body part of them to m_content
 * according to m_stage, and readData() hands them to the caller. Every ending passes through
 * complete() or finishWith(), where m_done lets only the first one count.
 */
#include "service/SingleSendReply.h"

#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

// The longest reply head read; a longer one is not a reply of the service.
constexpr qsizetype kMaximumHeadLength = 256 * 1024;

// The proxy the network manager would take for the address: the first of the application's answer that a
// plain socket can go through (a caching proxy only forwards, so it is tunnelled through like any HTTP one).
QNetworkProxy proxyFor(const QUrl &url)
{
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::proxyForQuery(QNetworkProxyQuery(url));
    for (QNetworkProxy proxy : proxies) {
        switch (proxy.type()) {
        // DefaultProxy would refer the socket back to the application's proxy setting, so it
        // becomes an explicit direct connection.
        case QNetworkProxy::NoProxy:
        case QNetworkProxy::DefaultProxy:
            return QNetworkProxy(QNetworkProxy::NoProxy);
        case QNetworkProxy::HttpCachingProxy:
            proxy.setType(QNetworkProxy::HttpProxy);
            return proxy;
        case QNetworkProxy::HttpProxy:
        case QNetworkProxy::Socks5Proxy:
            return proxy;
        // A type that cannot carry this connection, such as an FTP caching proxy, is passed over
        // for the next in the list; when none is left the connection is direct.
        default:
            break;
        }
    }
    return QNetworkProxy(QNetworkProxy::NoProxy);
}

// Used only while the request is unsent, when the precise cause can still be reported. Codes
// without a counterpart become UnknownNetworkError.
QNetworkReply::NetworkError beforeSendError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}

// Accepts the codes 33 to 126 except the colon. Bytes from 128 up fail whether char is signed
// (negative) or unsigned (above 126).
bool isTokenChar(char c)
{
    return c > 32 && c < 127 && c != ':';
}

} // namespace

SingleSendReply::SingleSendReply(const QNetworkRequest &request, const QByteArray &verb,
    const std::optional<QByteArray> &body, QObject *parent)
    : QNetworkReply(parent)
    , m_verb(verb)
    , m_body(body)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::CustomOperation);
    setAttribute(QNetworkRequest::CustomVerbAttribute, verb);
    // Unbuffered, so that QIODevice keeps no read-ahead of its own and m_content stays the place
    // where unread body bytes are counted.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // Started from the event loop, as the manager's replies are: the caller connects its slots first.
    QTimer::singleShot(0, this, [this] {
        // The caller may have aborted before the event loop got here; no connection is opened
        // then.
        if (!m_done)
            connectSocket();
    });
}

SingleSendReply::~SingleSendReply()
{
    // Disconnected first, because abort() can emit signals that would otherwise reach slots of an
    // object being destroyed.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

// Builds the whole request as one block. Verb POST, path /a, query x=1 and a body of 5 bytes give
// "POST /a?x=1 HTTP/1.1", the Host line, the request's own headers, "Content-Length: 5",
// "Connection: close", an empty line and the body.
QByteArray SingleSendReply::requestBytes(
    const QNetworkRequest &request, const QByteArray &verb, const std::optional<QByteArray> &body)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without brackets, and its colons would be confused with the port's:
    // "::1" is sent as "[::1]".
    if (host.contains(':'))
        host = '[' + host + ']';
    // port() is -1 when the address names none, and the Host line then leaves it out.
    if (url.port() > 0)
        host += ':' + QByteArray::number(url.port());

    QByteArray bytes = verb + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray lower = name.toLower();
        // These four are written here to match the body and the single use of the connection; a
        // copy from the request could contradict them.
        if (lower == "host" || lower == "content-length" || lower == "connection"
            || lower == "transfer-encoding")
            continue;
        QByteArray value = request.rawHeader(name);
        // A line break in a value would start a header (or a request) of its own.
        value.replace('\r', ' ').replace('\n', ' ');
        bytes += name + ": " + value + "\r\n";
    }
    bytes += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\n";
    // Asks the server to close after its reply, which is also what ends a body sent without a
    // length.
    bytes += "Connection: close\r\n\r\n";
    if (body)
        bytes += *body;
    return bytes;
}

void SingleSendReply::connectSocket()
{
    const QUrl target = url();
    const bool secure = target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    // Ends before a socket exists, which is one reason finishWith() tests m_socket.
    if (!secure && target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) {
        finishWith(ProtocolUnknownError, QStringLiteral("Protocol \"%1\" is unknown").arg(target.scheme()));
        return;
    }
    QSslSocket *ssl = nullptr;
    if (secure) {
        ssl = new QSslSocket(this);
        ssl->setSslConfiguration(request().sslConfiguration());
        m_socket = ssl;
    } else {
        m_socket = new QTcpSocket(this);
    }
    // The proxy and the slots must be in place before the connection starts, or the attempt would
    // go direct or its early signals would be missed.
    m_socket->setProxy(proxyFor(target));
    connect(m_socket, &QAbstractSocket::readyRead, this, &SingleSendReply::onReadable);
    connect(m_socket, &QAbstractSocket::disconnected, this, &SingleSendReply::onDisconnected);
    connect(m_socket, &QAbstractSocket::errorOccurred, this, &SingleSendReply::onSocketError);
    connect(m_socket, &QAbstractSocket::bytesWritten, this,
        [this](qint64) { emit uploadProgress(m_body ? m_body->size() : 0, m_body ? m_body->size() : 0); });
    const quint16 port = quint16(target.port(secure ? 443 : 80));
    if (ssl) {
        // Waits for encrypted rather than connected, so no byte of the request is written before
        // the TLS handshake is done.
        connect(ssl, &QSslSocket::encrypted, this, &SingleSendReply::onConnected);
        ssl->connectToHostEncrypted(target.host(), port);
    } else {
        connect(m_socket, &QAbstractSocket::connected, this, &SingleSendReply::onConnected);
        m_socket->connectToHost(target.host(), port);
    }
}

void SingleSendReply::onConnected()
{
    if (m_done || m_sent)
        return;
    // Set before the write, so that a failure during it already counts as one after sending.
    m_sent = true;
    m_socket->write(requestBytes(request(), m_verb, m_body));
}

void SingleSendReply::onReadable()
{
    if (m_done)
        return;
    m_in += m_socket->readAll();
    // The growth of m_content tells whether this arrival held body bytes; a head or a chunk size
    // alone announces nothing to the reader.
    const qint64 before = m_content.size();
    const bool whole = parse();
    // parse() may have failed and finished the reply, after which no further signal may go out.
    if (m_done)
        return;
    // Announced before complete(), so readers hear of the last bytes ahead of finished. Bytes
    // already read are added to the progress, whose total is -1 while the length is unknown.
    if (m_content.size() > before) {
        emit readyRead();
        emit downloadProgress(m_contentRead + m_content.size(), m_contentLength);
    }
    if (whole)
        complete();
}

void SingleSendReply::onDisconnected()
{
    if (m_done)
        return;
    // Such a reply has neither a length nor chunks, so the close is its regular end and not a
    // failure.
    if (m_stage == Stage::UntilClose) {
        complete();
        return;
    }
    // Closed after the request went out and before the whole reply: the service may have acted on it.
    if (m_sent)
        finishWith(RemoteHostClosedError, QStringLiteral("Connection closed"));
    else
        finishWith(RemoteHostClosedError, QStringLiteral("Connection closed before the request was sent"));
}

// The same break is reported differently by moment: a socket time-out before sending is
// TimeoutError, after it RemoteHostClosedError. The socket's own message is kept in both cases.
void SingleSendReply::onSocketError()
{
    if (m_done)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // The disconnection follows; a reply read until the close is whole then.
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            onDisconnected();
        return;
    }
    // Once the request is out, whatever breaks the connection leaves its outcome open.
    finishWith(m_sent ? RemoteHostClosedError : beforeSendError(error), m_socket->errorString());
}

// Returns true once the whole body is in m_content. False means either that more bytes are needed
// or that the reply has failed, which callers tell apart by m_done. The loop lets one arrival
// carry interim heads, the final head and body together.
bool SingleSendReply::parse()
{
    while (true) {
        switch (m_stage) {
        case Stage::Head:
            if (!parseHead())
                return false;
            break;
        case Stage::Body: {
            // With a length of 10, 4 bytes read by the caller and 3 waiting in m_content, 3 are
            // wanted; if m_in holds 5, the last 2 are left there unused.
            const qint64 want = m_contentLength - (m_contentRead + m_content.size());
            const qint64 take = std::min<qint64>(want, m_in.size());
            m_content += m_in.left(take);
            m_in.remove(0, take);
            if (m_contentRead + m_content.size() < m_contentLength)
                return false;
            m_stage = Stage::Done;
            return true;
        }
        case Stage::Chunks:
            return parseChunked();
        case Stage::UntilClose:
            m_content += std::exchange(m_in, {});
            return false;
        case Stage::Done:
            return true;
        }
    }
}

// Takes one complete head off m_in. True means that parse() should go on, either with the body or,
// after an interim answer, with the next head, since m_stage is then still Head.
bool SingleSendReply::parseHead()
{
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        // Checked while the end is missing, so a peer that never ends its head cannot make m_in
        // grow without limit.
        if (m_in.size() > kMaximumHeadLength)
            finishWith(ProtocolFailure, QStringLiteral("The reply's head is too long"));
        return false;
    }
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // below.
    const QList<QByteArray> lines = m_in.left(end).split('\n');
    m_in.remove(0, end + 4);
    const QByteArray statusLine = lines.first().trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    // "HTTP/1.1 204 No Content" gives the parts "HTTP/1.1", "204", "No" and "Content": the second
    // is the status, and those from the third on are joined again as the reason phrase.
    const int status = parts.size() >= 2 ? parts.at(1).toInt(&ok) : 0;
    if (!statusLine.startsWith("HTTP/1.") || !ok || status < 100 || status > 999) {
        finishWith(ProtocolFailure, QStringLiteral("The reply is not HTTP"));
        return false;
    }
    // An interim answer ("100 Continue") says nothing of the outcome: the final one follows.
    if (status < 200)
        return true;

    bool chunked = false;
    m_contentLength = -1;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        if (!std::all_of(name.cbegin(), name.cend(), isTokenChar))
            continue;
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A header that occurs twice is kept as one: the values "a" and "b" become "a, b".
        const QByteArray existing = rawHeader(name);
        setRawHeader(name, existing.isEmpty() ? value : existing + ", " + value);
        const QByteArray lower = name.toLower();
        if (lower == "transfer-encoding" && value.toLower().contains("chunked"))
            chunked = true;
        else if (lower == "content-length") {
            bool lengthOk = false;
            const qint64 length = value.toLongLong(&lengthOk);
            // A negative length is refused too, since -1 stands for an unknown length here.
            if (!lengthOk || length < 0) {
                finishWith(ProtocolFailure, QStringLiteral("The reply's length is not a number"));
                return false;
            }
            m_contentLength = length;
        }
    }
    // Status and headers are set before metaDataChanged, so that its slots can read them.
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(parts.mid(2).join(' ')));
    emit metaDataChanged();
    // Chunked framing takes precedence over any Content-Length, which is dropped.
    if (chunked) {
        m_contentLength = -1;
        m_stage = Stage::Chunks;
    } else if (status == 204 || status == 304 || m_contentLength == 0) {
        m_contentLength = 0;
        m_stage = Stage::Done;
    } else {
        m_stage = m_contentLength >= 0 ? Stage::Body : Stage::UntilClose;
    }
    return true;
}

// A negative m_chunkLeft means that a size line comes next; otherwise it counts the bytes still
// missing from the current chunk. For "5", "hello", "0" and an empty line, five bytes reach
// m_content and the zero size ends the reply.
bool SingleSendReply::parseChunked()
{
    while (true) {
        if (m_chunkLeft < 0) {
            const qsizetype lineEnd = m_in.indexOf("\r\n");
            if (lineEnd < 0)
                return false;
            bool ok = false;
            // The size is hexadecimal and may be followed by extensions after a semicolon:
            // "1a;x=y" means 26 bytes.
            const qint64 size = m_in.left(lineEnd).split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                finishWith(ProtocolFailure, QStringLiteral("The reply's chunk size is not a number"));
                return false;
            }
            // The search starts at the size line's own line end, so a zero chunk without trailers
            // matches at once. Until the match, nothing is removed and the zero line is read again
            // on the next arrival.
            if (size == 0) {
                // The last chunk; trailers up to the empty line are not needed.
                if (m_in.indexOf("\r\n\r\n", lineEnd) < 0)
                    return false;
                m_in.clear();
                m_stage = Stage::Done;
                return true;
            }
            m_in.remove(0, lineEnd + 2);
            m_chunkLeft = size;
        }
        const qint64 take = std::min<qint64>(m_chunkLeft, m_in.size());
        m_content += m_in.left(take);
        m_in.remove(0, take);
        m_chunkLeft -= take;
        // When the data is whole but its line end has not arrived, m_chunkLeft stays 0, and the
        // next call takes no data and only waits for those two bytes.
        if (m_chunkLeft > 0 || m_in.size() < 2)
            return false;
        m_in.remove(0, 2); // the chunk's line end
        m_chunkLeft = -1;
    }
}

qint64 SingleSendReply::readData(char *data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, m_content.size());
    // Zero tells the reader that nothing is there yet; -1, the end, is given only once the reply
    // is done and m_content is empty.
    if (count <= 0)
        return (m_done && m_content.isEmpty()) ? -1 : 0;
    memcpy(data, m_content.constData(), size_t(count));
    m_content.remove(0, count);
    // Keeps the total right for parse() and the progress, as the bytes handed out have left
    // m_content.
    m_contentRead += count;
    return count;
}

qint64 SingleSendReply::bytesAvailable() const
{
    return m_content.size() + QIODevice::bytesAvailable();
}

void SingleSendReply::abort()
{
    if (m_done)
        return;
    // Finishes before closing, so slots of finished still find the device open.
    finishWith(OperationCanceledError, QStringLiteral("Operation canceled"));
    close();
}

void SingleSendReply::finishWith(NetworkError error, const QString &message)
{
    // Marked done before anything else, so a slot that calls abort() during the signals below
    // returns at once.
    if (std::exchange(m_done, true))
        return;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    // Error and finished state are set before the signals, so that slots see them; errorOccurred
    // precedes finished.
    setError(error, message);
    setFinished(true);
    emit errorOccurred(error);
    emit finished();
}

// The ending for a whole reply of any HTTP status. A 404 also arrives here and sets no error, so
// the caller must look at the status attribute.
void SingleSendReply::complete()
{
    if (std::exchange(m_done, true))
        return;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
    setFinished(true);
    emit readChannelFinished();
    emit finished();
}
