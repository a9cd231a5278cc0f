// The transport of changes against a raw HTTP server on loopback, side by side with the reads of the
// shared network manager: every reply a read can read, a change reads the same way; a change goes out
// once, on a connection of its own, and every failure after it went out leaves its outcome open.

#include "CompletionRecorder.h"
#include "SpawnedProcess.h"

#include "core/OutcomeUnknown.h"
#include "core/VantryDate.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/RestRequestService.h"
#include "signing/DateRFC.h"
#include "signing/MutableURLRequestExtension.h"
#include "signing/VantryCredentials.h"

#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <functional>
#include <memory>

namespace {

// One request as the server read it off the wire.
struct Received {
    int connection = 0; // which accepted connection, from 1
    int onConnection = 0; // its place among the requests of that connection, from 1
    QByteArray head;
    QByteArray body;

    QByteArray method() const { return head.left(head.indexOf(' ')); }
    // The value of a header, or nothing when it is missing.
    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return std::nullopt;
    }
};

// What the server does with a request: writes the pieces one after another (each its own segment on the
// wire), then closes the connection or keeps it; or closes it at once without a word. It may answer late, and
// it may hold the connection after the pieces until the test has it reset (`resetHeld`).
struct Answer {
    QList<QByteArray> pieces;
    bool close = true;
    std::chrono::milliseconds after { 0 };
    bool holdForReset = false;

    static Answer drop() { return {}; }
};

// A server that answers as scripted, byte for byte, and counts its connections.
class RawHttpServer {
public:
    explicit RawHttpServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
    {
        m_server.listen(address);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }

    // Ends each held connection with a reset (the client reads ECONNRESET), all it was sent being written.
    void resetHeld()
    {
        for (const QPointer<QTcpSocket> &socket : std::exchange(m_held, {})) {
            if (!socket || socket->state() != QAbstractSocket::ConnectedState)
                continue;
            socket->flush();
            const linger now { 1, 0 };
            ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            // Closed by the server: not a client that went first.
            socket->disconnect();
            --open;
            socket->abort();
            socket->deleteLater();
        }
    }

    std::function<Answer(const Received &)> answer;
    QList<Received> received;
    int connections = 0;
    int open = 0;
    int mostOpen = 0;
    // Connections the server has closed and the client has not yet seen closed.
    int closing = 0;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            const int id = ++connections;
            mostOpen = std::max(mostOpen, ++open);
            auto state = std::make_shared<Connection>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, id, state] {
                state->in += socket->readAll();
                while (!state->closed) {
                    std::optional<Received> request = take(state->in);
                    if (!request)
                        break;
                    request->connection = id;
                    request->onConnection = ++state->requests;
                    received.append(*request);
                    const Answer reply = answer(*request);
                    // The client may have gone while the request was read.
                    if (socket->state() != QAbstractSocket::ConnectedState)
                        break;
                    if (reply.after.count() > 0) {
                        QTimer::singleShot(reply.after, socket, [this, socket, state, reply] {
                            if (!state->closed && socket->state() == QAbstractSocket::ConnectedState)
                                write(socket, *state, reply);
                        });
                        continue;
                    }
                    write(socket, *state, reply);
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket, state] {
                if (std::exchange(state->closed, true))
                    --closing;
                else
                    --open; // the client went first
                socket->deleteLater();
            });
        }
    }

    struct Connection {
        QByteArray in;
        int requests = 0;
        bool closed = false;
    };

    void write(QTcpSocket *socket, Connection &state, const Answer &reply)
    {
        for (const QByteArray &piece : reply.pieces) {
            // The client may have gone after an earlier piece.
            if (socket->state() != QAbstractSocket::ConnectedState)
                return;
            socket->write(piece);
            socket->flush();
        }
        if (reply.holdForReset) {
            m_held.append(socket);
            return;
        }
        if (reply.close || reply.pieces.isEmpty())
            close(socket, state);
    }

    // Counted as closed when the server lets go of it: the client cannot open the next connection for the
    // same slot before it has the whole answer. The server closes only its sending half, once all is
    // written, and the connection is closing until the client has closed it too.
    void close(QTcpSocket *socket, Connection &state)
    {
        if (std::exchange(state.closed, true))
            return;
        --open;
        ++closing;
        const auto shut = [socket] {
            if (socket->bytesToWrite() == 0)
                ::shutdown(int(socket->socketDescriptor()), SHUT_WR);
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, shut);
        shut();
    }

    static std::optional<Received> take(QByteArray &in)
    {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        Received request;
        request.head = in.left(end);
        const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
        if (in.size() < end + 4 + length)
            return std::nullopt;
        request.body = in.mid(end + 4, length);
        in.remove(0, end + 4 + length);
        return request;
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_held;
};

// What one send came back with: the reply as the manager gave it and the completion the pipeline made.
struct Outcome {
    int status = 0;
    QList<QNetworkReply::RawHeaderPair> headers;
    RestResult result;
    VantryError error;
    int requests = 0; // how many changes the server received from its send until its connection closed
    QByteArray arrived; // every request received meanwhile: its first line, and the connection it came on

    QByteArray body() const { return result.isJSON() ? QByteArray("<json>") : result.data(); }
};

class ChangeTransportTest : public ::testing::Test {
protected:
    RawHttpServer m_server;
    RestRequestService rest { m_server.base(), m_server.base(), m_server.base() };

    void SetUp() override { ASSERT_GT(m_server.port(), 0); }

    Outcome send(const QString &method, const std::optional<QByteArray> &body = std::nullopt,
        const std::function<void(QNetworkReply *)> &watch = {})
    {
        return send(rest, m_server, method, body, watch);
    }
    static Outcome send(RestRequestService &rest, RawHttpServer &server, const QString &method,
        const std::optional<QByteArray> &body, const std::function<void(QNetworkReply *)> &watch = {})
    {
        const qsizetype before = server.received.size();
        Outcome outcome;
        bool done = false;
        QPointer<QNetworkReply> reply = rest.asyncRequest(
            QStringLiteral("thing"), method, body,
            body ? std::optional<QString>(QStringLiteral("application/json")) : std::nullopt,
            [&](const RestResult &result, const VantryError &error) {
                outcome.result = result;
                outcome.error = error;
                done = true;
            },
            0);
        if (reply) {
            QObject::connect(reply, &QNetworkReply::finished, reply, [&outcome, reply] {
                outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                outcome.headers = reply->rawHeaderPairs();
            });
            if (watch)
                watch(reply);
        }
        EXPECT_TRUE(waitUntil([&] { return done; }, std::chrono::milliseconds(20000))) << "no completion";
        // A server that closes without saying so leaves the client a kept-alive connection until it reads the
        // close; the next request may meet it on its way out (the documented limit of the transport). Each
        // case here is about reading one reply: the next goes out once the client has closed the last one.
        EXPECT_TRUE(waitUntil([&] { return server.closing == 0; }, std::chrono::milliseconds(20000)))
            << "the client kept a connection the server closed";
        // Every change that reached the server meanwhile, up to its last connection's close. Reads are left
        // out (a HEAD too): the read manager may send the read before it again meanwhile, as it may.
        for (qsizetype i = before; i < server.received.size(); ++i) {
            const Received &request = server.received[i];
            outcome.requests += request.method() != "GET" && request.method() != "HEAD" ? 1 : 0;
            outcome.arrived += request.head.left(request.head.indexOf('\r')) + " (connection "
                + QByteArray::number(request.connection) + "); ";
        }
        return outcome;
    }
};

QByteArray bigHead()
{
    QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n";
    for (int i = 0; head.size() < 256 * 1024; ++i)
        head += "X-Filler-" + QByteArray::number(i) + ": " + QByteArray(1000, 'f') + "\r\n";
    return head + "Content-Length: 5\r\n\r\nhello";
}

// The same bytes cut into pieces at the given offsets.
QList<QByteArray> cut(const QByteArray &bytes, const QList<qsizetype> &at)
{
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (const qsizetype to : at) {
        pieces.append(bytes.mid(from, to - from));
        from = to;
    }
    pieces.append(bytes.mid(from));
    return pieces;
}

QList<QByteArray> every(const QByteArray &bytes, qsizetype size)
{
    QList<QByteArray> pieces;
    for (qsizetype at = 0; at < bytes.size(); at += size)
        pieces.append(bytes.mid(at, size));
    return pieces;
}

// How a change was told to its caller.
enum class Told { Done, Unknown, Refused };

Told told(const VantryError &error)
{
    if (!error)
        return Told::Done;
    return OutcomeUnknown::isOutcomeUnknown(error) ? Told::Unknown : Told::Refused;
}

const char *nameOf(Told told)
{
    switch (told) {
    case Told::Done:
        return "done";
    case Told::Unknown:
        return "unknown";
    case Told::Refused:
        return "refused";
    }
    return "?";
}

// Qt never proxies an address written as loopback or "localhost": a service behind a proxy is named by this
// machine's host name, which the proxy resolves to a loopback address. Nothing when it names none.
std::optional<std::pair<QString, QHostAddress>> namedLoopback()
{
    const QString host = QHostInfo::localHostName();
    for (const QHostAddress &candidate : QHostInfo::fromName(host).addresses()) {
        if (candidate.isLoopback() && candidate.protocol() == QAbstractSocket::IPv4Protocol)
            return std::pair(host, candidate);
    }
    return std::nullopt;
}

// tinyproxy on a free loopback port with the given lines of configuration besides its own. It runs under a
// shell that ends it once its input closes: when the proxy is dropped, or when the test ends any other way.
class Tinyproxy {
public:
    explicit Tinyproxy(const QByteArray &configuration)
    {
        if (!m_dir.isValid())
            return;
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        QFile file(m_dir.filePath(QStringLiteral("tinyproxy.conf")));
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\nLogLevel Info\n"
                                  "MaxClients 100\nAllow 127.0.0.1\n")
                       .arg(m_port)
                       .arg(m_dir.filePath(QStringLiteral("tinyproxy.log")))
                       .toUtf8()
            + configuration);
        file.close();
        if (!m_process.start(QStringLiteral("sh"),
                { QStringLiteral("-c"),
                    QStringLiteral("tinyproxy -d -c \"$1\" >/dev/null 2>&1 & read _; kill $!"),
                    QStringLiteral("sh"), file.fileName() }))
            return;
        m_ready = waitUntil([this] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_port);
            return socket.waitForConnected(200);
        });
    }
    ~Tinyproxy()
    {
        m_process.closeInput();
        m_process.waitForExit(10000);
    }

    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_dir;
    SpawnedProcess m_process;
    quint16 m_port = 0;
    bool m_ready = false;
};

// The application's proxy for the scope of a test.
class ApplicationProxy {
public:
    explicit ApplicationProxy(const QNetworkProxy &proxy)
        : m_before(QNetworkProxy::applicationProxy())
    {
        QNetworkProxy::setApplicationProxy(proxy);
    }
    ~ApplicationProxy() { QNetworkProxy::setApplicationProxy(m_before); }

private:
    const QNetworkProxy m_before;
};

} // namespace

// Each reply a server may send, read by the shared manager and by the change transport: the change reads
// it as the read does (status, headers, body, or the same kind of failure), goes out once, and where the
// reply cannot be read after the change went out, the outcome is open.
TEST_F(ChangeTransportTest, AChangeReadsEveryReplyAsAReadDoes)
{
    const QByteArray big = bigHead();
    const qsizetype bigEnd = big.indexOf("\r\n\r\n");
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
    };
    const Case cases[] = {
        { "plain", { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello" } },
        { "bare line feeds", { "HTTP/1.1 200 OK\nContent-Type: text/plain\nContent-Length: 5\n\nhello" } },
        { "folded header",
            { "HTTP/1.1 200 OK\r\nX-Folded: first\r\n second\r\nContent-Type: text/plain\r\n"
              "Content-Length: 5\r\n\r\nhello" } },
        { "repeated length",
            { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 34, 34\r\n\r\n"
              "thirty-four bytes of body for you." } },
        { "empty line before the status",
            { "\r\nHTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello" } },
        { "204 chunked", { "HTTP/1.1 204 No Content\r\nTransfer-Encoding: chunked\r\n\r\n" } },
        { "space before the colon",
            { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length : 5\r\n\r\nhello, and more" } },
        { "chunked in pieces",
            { "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nTransfer-Encoding: "
              "chunked\r\n\r\n3\r\nhel",
                "\r\n2\r\nlo\r\n0\r\n\r\n" } },
        { "until the close", { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nhello" } },
        { "refusal",
            { "HTTP/1.1 409 Conflict\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\ntaken" } },
        { "redirect",
            { "HTTP/1.1 307 Temporary Redirect\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n" } },
        { "256 KiB head whole", { big } },
        { "256 KiB head cut before its end", cut(big, { bigEnd - 1 }) },
        { "256 KiB head cut in its middle and at its end", cut(big, { bigEnd / 2, bigEnd + 2 }) },
        { "256 KiB head in 16 KiB pieces", every(big, 16 * 1024) },
        { "unreadable status", { "HTTP/1.1 two hundred\r\nContent-Length: 5\r\n\r\nhello" } },
        { "not HTTP", { "SSH-2.0-OpenSSH_9.2\r\n\r\n" } },
        { "length beyond the body", { "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nhello" } },
        { "closed unanswered", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.answer = [&c](const Received &request) {
            // A redirect's target answers plainly, for the read that follows it.
            if (request.head.startsWith("GET /elsewhere"))
                return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\nhere" } };
            return Answer { c.pieces };
        };
        const Outcome read = send(QStringLiteral("GET"));
        for (const QString &method : { QStringLiteral("POST"), QStringLiteral("DELETE") }) {
            SCOPED_TRACE(qPrintable(method));
            const Outcome change = send(
                method, method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
            EXPECT_EQ(change.requests, 1)
                << "the change went out " << change.requests << " times: " << change.arrived.constData();
            if (QByteArray(c.name) == "redirect") {
                // A change is not carried to another address behind its caller's back; a read is.
                EXPECT_EQ(read.status, 200);
                EXPECT_EQ(read.body(), QByteArray("here"));
                EXPECT_EQ(change.status, 307);
                EXPECT_EQ(change.error.code(), 307);
                EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(change.error));
                continue;
            }
            EXPECT_EQ(change.status, read.status);
            EXPECT_EQ(change.headers, read.headers);
            EXPECT_EQ(change.body(), read.body());
            if (!read.error) {
                EXPECT_FALSE(change.error) << qPrintable(change.error.message().value_or(QString()));
            } else if (read.error.domain() != QString::fromLatin1(kTransportErrorDomain)) {
                // The service's refusal: the same answer, and nothing open about it.
                EXPECT_EQ(change.error.code(), read.error.code());
                EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(change.error));
            } else {
                // Neither could read what came back after the request went out: the change may have
                // been carried out.
                EXPECT_TRUE(change.error);
                EXPECT_EQ(change.error.domain(), QString::fromLatin1(kTransportErrorDomain));
                EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(change.error))
                    << "error " << change.error.code() << " read as " << read.error.code();
            }
        }
    }
}

// A change without a body goes out as the signature says (a length of 0, no Content-MD5, no body bytes)
// and, like one with a body, never a second time.
TEST_F(ChangeTransportTest, AChangeWithoutABodyIsSentOnceAsSigned)
{
    m_server.answer = [](const Received &) { return Answer::drop(); };
    const Outcome none = send(QStringLiteral("DELETE"));
    const Outcome empty = send(QStringLiteral("PUT"), QByteArray());
    for (const Outcome *dropped : { &none, &empty }) {
        EXPECT_EQ(dropped->requests, 1);
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(dropped->error));
    }
    ASSERT_EQ(m_server.received.size(), 2);
    const Received &withoutBody = m_server.received[0];
    EXPECT_EQ(withoutBody.method(), QByteArray("DELETE"));
    EXPECT_EQ(withoutBody.header("Content-Length"), QByteArray("0"));
    EXPECT_FALSE(withoutBody.header("Content-MD5"));
    EXPECT_TRUE(withoutBody.body.isEmpty());
    const Received &zeroBytes = m_server.received[1];
    EXPECT_EQ(zeroBytes.header("Content-Length"), QByteArray("0"));
    EXPECT_EQ(zeroBytes.header("Content-MD5"), QByteArray("1B2M2Y8AsgTpgAmY7PhCfg=="));
}

// A change carries what a read carries: the manager's cookies, its User-Agent and its other headers.
TEST_F(ChangeTransportTest, AChangeCarriesTheCookiesAndHeadersOfARead)
{
    QNetworkCookie cookie("session", "abc123");
    cookie.setDomain(QStringLiteral("127.0.0.1"));
    cookie.setPath(QStringLiteral("/"));
    rest.defaultSession()->cookieJar()->insertCookie(cookie);
    m_server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
    };
    send(QStringLiteral("GET"));
    send(QStringLiteral("POST"), QByteArray("{}"));
    ASSERT_EQ(m_server.received.size(), 2);
    const Received &read = m_server.received[0];
    const Received &change = m_server.received[1];
    EXPECT_EQ(read.header("Cookie"), QByteArray("session=abc123"));
    for (const char *name : { "Cookie", "User-Agent", "Accept-Language", "Accept-Encoding", "Client-Tag" })
        EXPECT_EQ(change.header(name), read.header(name)) << name;
    EXPECT_EQ(change.header("Connection"), QByteArray("close"));
    rest.defaultSession()->cookieJar()->deleteCookie(cookie);
}

// A server that closes its kept-alive connections between requests, the close crossing the next request on
// the way: changes after reads never meet such a connection, because none goes out on a connection an
// earlier request used.
TEST_F(ChangeTransportTest, ChangesNeverRideAConnectionTheServerClosed)
{
    m_server.answer = [](const Received &request) {
        if (request.onConnection > 1)
            return Answer::drop();
        // Kept alive unless the request asks for the close, which the answer then says.
        if (request.header("Connection").value_or("").toLower() != "close")
            return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" }, false };
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok" } };
    };
    int failed = 0;
    for (int i = 0; i < 50; ++i) {
        send(QStringLiteral("GET"));
        for (int j = 0; j < 2; ++j)
            failed += send(QStringLiteral("PUT"), QByteArray("{}")).error ? 1 : 0;
    }
    EXPECT_EQ(failed, 0);
    for (const Received &request : std::as_const(m_server.received)) {
        if (request.method() != "GET") {
            EXPECT_EQ(request.onConnection, 1) << "a change rode a connection an earlier request used";
        }
    }
}

// Many changes at once share the manager's few connections to the host, one change on each in turn, and
// all of them arrive.
TEST_F(ChangeTransportTest, ManyChangesAtOnceKeepToTheManagersConnections)
{
    m_server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok" } };
    };
    constexpr int kChanges = 1100;
    int succeeded = 0;
    int completed = 0;
    for (int i = 0; i < kChanges; ++i)
        rest.asyncRequest(QStringLiteral("many"), QStringLiteral("POST"), QByteArray("{}"),
            QStringLiteral("application/json"), [&](const RestResult &, const VantryError &error) {
                ++completed;
                succeeded += error ? 0 : 1;
            });
    ASSERT_TRUE(waitUntil([&] { return completed == kChanges; }, std::chrono::milliseconds(120000)));
    EXPECT_EQ(succeeded, kChanges);
    EXPECT_EQ(m_server.received.size(), kChanges);
    // Each on a connection of its own. Qt may open a connection it then leaves unused, so the server can
    // count one more connection than requests; what matters is that none carried two.
    QSet<int> used;
    for (const Received &request : std::as_const(m_server.received)) {
        EXPECT_EQ(request.onConnection, 1);
        used.insert(request.connection);
    }
    EXPECT_EQ(used.size(), kChanges);
    // Qt's HTTP/1 limit of connections to one host at once.
    EXPECT_LE(m_server.mostOpen, 6);
}

// Through an HTTP proxy that tunnels only to port 443, a change reaches a plain-HTTP service as the read
// does: both go to the proxy as ordinary proxied requests.
TEST_F(ChangeTransportTest, AChangeGoesThroughTheProxyAReadGoesThrough)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    RawHttpServer server(named->second);
    ASSERT_GT(server.port(), 0);
    const QString base = QStringLiteral("http://%1:%2/").arg(named->first).arg(server.port());
    RestRequestService proxied(base, base, base);
    Tinyproxy proxy("ConnectPort 443\n");
    ASSERT_TRUE(proxy.ready());
    const ApplicationProxy through(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: "
                          "close\r\n\r\nhello" } };
    };
    const Outcome read = send(proxied, server, QStringLiteral("GET"), std::nullopt);
    EXPECT_FALSE(read.error);
    for (const QString &method :
        { QStringLiteral("POST"), QStringLiteral("PUT"), QStringLiteral("DELETE") }) {
        SCOPED_TRACE(qPrintable(method));
        const Outcome change = send(proxied, server, method,
            method == QLatin1String("DELETE") ? std::nullopt : std::optional(QByteArray("{}")));
        EXPECT_FALSE(change.error) << qPrintable(change.error.message().value_or(QString()));
        EXPECT_EQ(change.body(), read.body());
        EXPECT_EQ(change.requests, 1);
    }
    ASSERT_EQ(server.received.size(), 4);
    for (const Received &request : std::as_const(server.received))
        EXPECT_TRUE(request.header("Via")) << "went around the proxy: " << request.head.constData();
}

// Every change is told as it went: done when the service said so (a 2xx, or a 303 that says it was done and
// where its result is); unknown when it may have reached the service and what it did cannot be read (an
// interim answer with nothing after it, a 2xx whose body arrived cut, a connection closed or reset); refused
// only when the service refused it. None reaches the server twice.
TEST_F(ChangeTransportTest, EachChangeIsToldAsItWent)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n"
                          "Connection: close\r\n\r\n{\"id\": \"q1\"}";
    struct Case {
        const char *name;
        QList<QByteArray> pieces;
        Told expected;
        bool reset = false; // the server resets the connection once the client read what it was sent
    };
    const Case cases[] = {
        { "200", { ok }, Told::Done },
        { "100 before the 200", { "HTTP/1.1 100 Continue\r\n\r\n", ok }, Told::Done },
        { "102 before the 200", { "HTTP/1.1 102 Processing\r\n\r\n", ok }, Told::Unknown },
        { "103 before the 201",
            { "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n",
                "HTTP/1.1 201 Created\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" },
            Told::Unknown },
        { "303", { "HTTP/1.1 303 See Other\r\nLocation: /quizzes/q1\r\nContent-Length: 0\r\n\r\n" },
            Told::Done },
        { "303 to the service's own address",
            { "HTTP/1.1 303 See Other\r\nLocation: @SELF@quizzes/q1\r\nContent-Length: 0\r\n\r\n" },
            Told::Done },
        // A sign-in gateway or captive portal sending the change elsewhere: it may never have arrived.
        { "303 to another host",
            { "HTTP/1.1 303 See Other\r\nLocation: http://portal.example/login\r\nContent-Length: "
              "0\r\n\r\n" },
            Told::Unknown },
        { "303 to another port of the service's host",
            { "HTTP/1.1 303 See Other\r\nLocation: http://127.0.0.1:1/quizzes/q1\r\nContent-Length: "
              "0\r\n\r\n" },
            Told::Unknown },
        { "303 to https on the service's host",
            { "HTTP/1.1 303 See Other\r\nLocation: https://127.0.0.1/quizzes/q1\r\nContent-Length: "
              "0\r\n\r\n" },
            Told::Unknown },
        { "303 with a JSON body",
            { "HTTP/1.1 303 See Other\r\nLocation: /quizzes/q1\r\nContent-Type: application/json\r\n"
              "Content-Length: 12\r\n\r\n{\"id\": \"q1\"}" },
            Told::Done },
        { "reset in a body that runs to the close",
            { "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"id\": \"q" }, Told::Unknown,
            true },
        { "two lengths",
            { "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 8\r\n"
              "Content-Length: 12\r\n\r\n{\"id\": \"q1\"}" },
            Told::Unknown },
        { "bad chunk end",
            { "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
              "6\r\n{\"id\": \"q1\"}\r\n0\r\n\r\n" },
            Told::Unknown },
        { "length beyond the body",
            { "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n{\"id\"" },
            Told::Unknown },
        { "closed unanswered", {}, Told::Unknown },
        { "502 from a gateway",
            { "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" }, Told::Unknown },
        { "409",
            { "HTTP/1.1 409 Conflict\r\nContent-Type: application/json\r\nContent-Length: 28\r\n"
              "Connection: close\r\n\r\n{\"error\": {\"desc\": \"taken\"}}" },
            Told::Refused },
        { "307", { "HTTP/1.1 307 Temporary Redirect\r\nLocation: /other\r\nContent-Length: 0\r\n\r\n" },
            Told::Refused },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.answer = [this, &c](const Received &) {
            Answer answer { c.pieces };
            for (QByteArray &piece : answer.pieces)
                piece.replace("@SELF@", m_server.base().toLatin1());
            answer.holdForReset = c.reset;
            return answer;
        };
        for (const QString &method : { QStringLiteral("POST"), QStringLiteral("DELETE") }) {
            SCOPED_TRACE(qPrintable(method));
            const Outcome change = send(method,
                method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt,
                [&](QNetworkReply *reply) {
                    if (c.reset)
                        QObject::connect(
                            reply, &QNetworkReply::readyRead, reply, [&] { m_server.resetHeld(); });
                });
            EXPECT_EQ(change.requests, 1) << change.arrived.constData();
            EXPECT_EQ(nameOf(told(change.error)), std::string(nameOf(c.expected)))
                << change.error.domain().toStdString() << " " << change.error.code() << " "
                << qPrintable(change.error.message().value_or(QString()));
            if (c.expected == Told::Done && change.status == 303) {
                EXPECT_EQ(change.result.isJSON(), QByteArray(c.name).contains("JSON"));
            }
        }
    }
}

// A change without body bytes that reached a server which then says nothing: Qt tells no request sent for it,
// and its time-out cannot tell whether it went out. It may have been carried out: unknown, never refused.
TEST_F(ChangeTransportTest, AChangeWithoutABodySilentAfterTheRequestIsUnknown)
{
    m_server.answer = [](const Received &) {
        Answer silent;
        silent.holdForReset = true;
        return silent;
    };
    struct Case {
        const char *name;
        const char *method;
        std::optional<QByteArray> body;
    };
    const Case cases[] = {
        { "DELETE silent after the request", "DELETE", std::nullopt },
        { "empty PUT silent after the request", "PUT", QByteArray() },
        { "empty POST silent after the request", "POST", QByteArray() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = m_server.received.size();
        std::optional<VantryError> outcome;
        rest.asyncRequest(
            QStringLiteral("thing"), QString::fromLatin1(c.method), c.body,
            c.body ? std::optional<QString>(QStringLiteral("application/json")) : std::nullopt,
            [&](const RestResult &, const VantryError &error) { outcome = error; }, 2);
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, std::chrono::milliseconds(60000)));
        EXPECT_EQ(outcome->code(), QNetworkReply::TimeoutError);
        EXPECT_EQ(nameOf(told(*outcome)), std::string("unknown"));
        EXPECT_TRUE(waitUntil([&] { return m_server.received.size() == before + 1; }))
            << "the change did not reach the server";
        m_server.resetHeld();
    }
}

// Six changes out to the host and held there; a seventh waits its turn. It is signed when it leaves, with the
// time it leaves, as the instructor who made it: when another is signed in by then, it is not sent at all;
// and its wait has its time-out as a bound, past which it ends unsent. Each such end is a refusal: nothing
// left.
TEST_F(ChangeTransportTest, AWaitingChangeLeavesSignedAfreshAsWhoMadeItOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const VantryCredentialsPtr alice = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    const VantryCredentialsPtr bob = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    const auto credentials = std::make_shared<CredentialsService>(alice,
        std::make_shared<CredentialStorageService>(
            dir.filePath(QStringLiteral("keloAccount.credentials.test")), m_server.base()));
    RestRequestService signedRest(m_server.base(), m_server.base(), m_server.base(), credentials);
    VantryDate clock(1'800'000'000);
    VantryDate::setClock([&clock] { return clock; });
    const std::shared_ptr<void> restoreClock(nullptr, [](void *) { VantryDate::setClock({}); });

    m_server.answer = [](const Received &request) {
        if (request.head.startsWith("POST /held"))
            return Answer { {}, true, std::chrono::milliseconds(0), true };
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
    };
    const auto holdSix = [&](int &ended) {
        const qsizetype before = m_server.received.size();
        for (int i = 0; i < 6; ++i)
            signedRest.asyncRequest(QStringLiteral("held"), QStringLiteral("POST"), QByteArray("{}"),
                QStringLiteral("application/json"),
                [&ended](const RestResult &, const VantryError &) { ++ended; });
        ASSERT_TRUE(waitUntil([&] { return m_server.received.size() == before + 6; }));
    };
    const auto seventh = [&](std::optional<VantryError> &outcome, double timeout) {
        signedRest.asyncRequest(
            QStringLiteral("late"), QStringLiteral("POST"), QByteArray("{}"),
            QStringLiteral("application/json"),
            [&outcome](const RestResult &, const VantryError &error) { outcome = error; }, timeout);
    };
    const auto lateArrived = [&] {
        return std::count_if(m_server.received.cbegin(), m_server.received.cend(),
            [](const Received &r) { return r.head.startsWith("POST /late"); });
    };

    {
        SCOPED_TRACE("signed when it leaves");
        int ended = 0;
        holdSix(ended);
        std::optional<VantryError> outcome;
        seventh(outcome, 0);
        clock = VantryDate(1'800'000'000 + 900);
        m_server.resetHeld();
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value() && ended == 6; }));
        EXPECT_FALSE(*outcome) << qPrintable(outcome->message().value_or(QString()));
        ASSERT_EQ(lateArrived(), 1);
        const Received &late = m_server.received.last();
        EXPECT_EQ(late.header("Date"), DateRFC::rfc1123String(clock).toLatin1());
        MutableURLRequest expected(QUrl(m_server.base() + QStringLiteral("late")));
        expected.setHTTPMethod(QStringLiteral("POST"));
        for (const char *field : { "Content-MD5", "Content-Type", "Content-Length", "Date" })
            expected.setValue(
                QString::fromLatin1(late.header(field).value_or("")), QString::fromLatin1(field));
        MutableURLRequestExtension::signHttpRequest(expected, alice->userID(), alice->secKey());
        EXPECT_EQ(late.header("Authorization"),
            expected.valueForHTTPHeaderField(QStringLiteral("Authorization")).value_or(QString()).toLatin1());
    }
    {
        SCOPED_TRACE("someone else signed in meanwhile");
        int ended = 0;
        holdSix(ended);
        std::optional<VantryError> outcome;
        seventh(outcome, 0);
        credentials->setCredentials(bob);
        m_server.resetHeld();
        ASSERT_TRUE(waitUntil([&] { return outcome.has_value() && ended == 6; }));
        EXPECT_EQ(outcome->code(), QNetworkReply::OperationCanceledError);
        EXPECT_EQ(nameOf(told(*outcome)), std::string("refused"));
        EXPECT_EQ(lateArrived(), 1);
        credentials->setCredentials(alice);
    }
}

// Six changes out to the host and held there: a seventh finds no place before the longer of its own time-out
// and the default one, and ends unsent, a refusal.
TEST_F(ChangeTransportTest, AChangeWaitsForAConnectionNoLongerThanItsTimeOut)
{
    m_server.answer = [](const Received &request) {
        if (request.head.startsWith("POST /held"))
            return Answer { {}, true, std::chrono::milliseconds(0), true };
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
    };
    int ended = 0;
    for (int i = 0; i < 6; ++i)
        rest.asyncRequest(
            QStringLiteral("held"), QStringLiteral("POST"), QByteArray("{}"),
            QStringLiteral("application/json"), [&](const RestResult &, const VantryError &) { ++ended; },
            600);
    ASSERT_TRUE(waitUntil([&] { return m_server.received.size() == 6; }));
    std::optional<VantryError> outcome;
    rest.asyncRequest(
        QStringLiteral("late"), QStringLiteral("POST"), QByteArray("{}"), QStringLiteral("application/json"),
        [&](const RestResult &, const VantryError &error) { outcome = error; }, 1);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, std::chrono::milliseconds(180000)));
    EXPECT_EQ(outcome->code(), QNetworkReply::TimeoutError);
    EXPECT_EQ(nameOf(told(*outcome)), std::string("refused"));
    EXPECT_EQ(ended, 0);
    m_server.resetHeld();
    ASSERT_TRUE(waitUntil([&] { return ended == 6; }));
    EXPECT_EQ(m_server.received.size(), 6);
}

// A server that closes each connection after its answer without saying so, many changes at once: none is
// written into a connection the server already let go of (to end unknown though it never arrived), because
// none goes out on a connection an earlier request used. Each arrives once and is told done.
TEST_F(ChangeTransportTest, ChangesAtOnceMeetNoConnectionTheServerClosedWithoutSaying)
{
    m_server.answer
        = [](const Received &) { return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" } }; };
    constexpr int kChanges = 100;
    QList<Told> outcomes;
    for (int i = 0; i < kChanges; ++i)
        rest.asyncRequest(QStringLiteral("many"), QStringLiteral("PUT"), QByteArray("{}"),
            QStringLiteral("application/json"),
            [&](const RestResult &, const VantryError &error) { outcomes.append(told(error)); });
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == kChanges; }, std::chrono::milliseconds(120000)));
    EXPECT_EQ(outcomes.count(Told::Done), kChanges)
        << outcomes.count(Told::Unknown) << " unknown, " << outcomes.count(Told::Refused) << " refused";
    EXPECT_EQ(m_server.received.size(), kChanges);
    for (const Received &request : std::as_const(m_server.received))
        EXPECT_EQ(request.onConnection, 1) << "a change rode a connection an earlier request used";
}

// Far more changes at once than the connections to a host, the first six held unanswered: those waiting their
// turn have not gone out, so their time-out has not started, and it does not pass while they wait. Once a
// change with the same time-out made after them has timed out, the six end; every other one then arrives once
// and is told done.
TEST_F(ChangeTransportTest, ChangesWaitingForAConnectionDoNotTimeOut)
{
    m_server.answer = [](const Received &request) {
        if (request.head.startsWith("POST /held"))
            return Answer { {}, true, std::chrono::milliseconds(0), true };
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok" } };
    };
    int heldEnded = 0;
    for (int i = 0; i < 6; ++i)
        rest.asyncRequest(
            QStringLiteral("held"), QStringLiteral("POST"), QByteArray("{}"),
            QStringLiteral("application/json"), [&](const RestResult &, const VantryError &) { ++heldEnded; },
            600);
    ASSERT_TRUE(waitUntil([&] { return m_server.received.size() == 6; }));
    constexpr int kWaiting = 1094;
    constexpr double kTimeout = 1;
    QList<Told> outcomes;
    for (int i = 0; i < kWaiting; ++i)
        rest.asyncRequest(
            QStringLiteral("many"), QStringLiteral("POST"), QByteArray("{}"),
            QStringLiteral("application/json"),
            [&](const RestResult &, const VantryError &error) { outcomes.append(told(error)); }, kTimeout);

    // A change with the same time-out to a server that never answers: once it timed out, so would all of
    // those waiting, had their time-out started when they were made.
    RawHttpServer silent;
    silent.answer = [](const Received &) { return Answer { {}, true, std::chrono::milliseconds(0), true }; };
    RestRequestService toSilent(silent.base(), silent.base(), silent.base());
    std::optional<VantryError> probe;
    toSilent.asyncRequest(
        QStringLiteral("probe"), QStringLiteral("POST"), QByteArray("{}"), QStringLiteral("application/json"),
        [&](const RestResult &, const VantryError &error) { probe = error; }, kTimeout);
    ASSERT_TRUE(waitUntil([&] { return probe.has_value(); }, std::chrono::milliseconds(60000)));
    ASSERT_EQ(probe->code(), QNetworkReply::TimeoutError);
    EXPECT_TRUE(outcomes.isEmpty()) << "a waiting change ended before the held ones";

    m_server.resetHeld();
    ASSERT_TRUE(waitUntil(
        [&] { return outcomes.size() == kWaiting && heldEnded == 6; }, std::chrono::milliseconds(120000)));
    EXPECT_EQ(outcomes.count(Told::Done), kWaiting)
        << outcomes.count(Told::Unknown) << " unknown, " << outcomes.count(Told::Refused) << " refused";
    EXPECT_EQ(m_server.received.size(), 6 + kWaiting);
    EXPECT_LE(m_server.mostOpen, 6);
}

// A proxy that refuses the tunnel (tinyproxy tunnels only to port 443) passed nothing on: the change is told
// refused, as the read is, and nothing reached the server.
TEST_F(ChangeTransportTest, ATunnelTheProxyRefusedIsARefusal)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    RawHttpServer server(named->second);
    ASSERT_GT(server.port(), 0);
    server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok" } };
    };
    const QString base = QStringLiteral("http://%1:%2/").arg(named->first).arg(server.port());
    RestRequestService proxied(base, base, base);
    Tinyproxy proxy("ConnectPort 443\n");
    ASSERT_TRUE(proxy.ready());
    // A proxy that only tunnels: plain HTTP goes through it by CONNECT too.
    QNetworkProxy tunnel(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port());
    tunnel.setCapabilities(QNetworkProxy::TunnelingCapability);
    const ApplicationProxy through(tunnel);
    const Outcome read = send(proxied, server, QStringLiteral("GET"), std::nullopt);
    EXPECT_TRUE(read.error);
    for (const QString &method : { QStringLiteral("POST"), QStringLiteral("DELETE") }) {
        SCOPED_TRACE(qPrintable(method));
        const Outcome change = send(proxied, server, method,
            method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
        EXPECT_EQ(nameOf(told(change.error)), std::string("refused"))
            << qPrintable(change.error.message().value_or(QString()));
        EXPECT_EQ(change.error.code(), read.error.code());
    }
    EXPECT_TRUE(server.received.isEmpty());

    // A proxy that takes the connection and never answers the tunnel: the change's time-out passes before
    // anything went out, a refusal too.
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    QList<QTcpSocket *> held;
    QObject::connect(&mute, &QTcpServer::newConnection, &mute, [&] {
        while (QTcpSocket *socket = mute.nextPendingConnection())
            held.append(socket);
    });
    QNetworkProxy silent(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), mute.serverPort());
    silent.setCapabilities(QNetworkProxy::TunnelingCapability);
    const ApplicationProxy throughSilent(silent);
    std::optional<VantryError> timedOut;
    proxied.asyncRequest(
        QStringLiteral("thing"), QStringLiteral("POST"), QByteArray("{}"), QStringLiteral("application/json"),
        [&](const RestResult &, const VantryError &error) { timedOut = error; }, 1);
    ASSERT_TRUE(waitUntil([&] { return timedOut.has_value(); }, std::chrono::milliseconds(60000)));
    EXPECT_FALSE(held.isEmpty());
    EXPECT_EQ(timedOut->code(), QNetworkReply::TimeoutError);
    EXPECT_EQ(nameOf(told(*timedOut)), std::string("refused"));
    EXPECT_TRUE(server.received.isEmpty());
}

// Through a proxy that wants Basic credentials, to a plain-HTTP service: changes pass where reads pass, the
// first of the process as well as many at once, each once. Without credentials the proxy's 407 passed nothing
// on: the change is told refused.
TEST_F(ChangeTransportTest, ChangesPassAProxyThatWantsCredentials)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    RawHttpServer server(named->second);
    ASSERT_GT(server.port(), 0);
    server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: "
                          "close\r\n\r\nhello" } };
    };
    const QString base = QStringLiteral("http://%1:%2/").arg(named->first).arg(server.port());
    RestRequestService proxied(base, base, base);
    Tinyproxy proxy("ConnectPort 443\nBasicAuth alice s3cret\n");
    ASSERT_TRUE(proxy.ready());
    {
        const ApplicationProxy through(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
            proxy.port(), QStringLiteral("alice"), QStringLiteral("s3cret")));
        const Outcome first = send(proxied, server, QStringLiteral("POST"), QByteArray("{}"));
        EXPECT_EQ(nameOf(told(first.error)), std::string("done"))
            << qPrintable(first.error.message().value_or(QString()));
        const Outcome read = send(proxied, server, QStringLiteral("GET"), std::nullopt);
        EXPECT_FALSE(read.error) << qPrintable(read.error.message().value_or(QString()));
        constexpr int kAtOnce = 6;
        QList<Told> outcomes;
        for (int i = 0; i < kAtOnce; ++i)
            proxied.asyncRequest(QStringLiteral("many"), QStringLiteral("PUT"), QByteArray("{}"),
                QStringLiteral("application/json"),
                [&](const RestResult &, const VantryError &error) { outcomes.append(told(error)); });
        ASSERT_TRUE(waitUntil([&] { return outcomes.size() == kAtOnce; }, std::chrono::milliseconds(60000)));
        EXPECT_EQ(outcomes.count(Told::Done), kAtOnce);
        ASSERT_EQ(server.received.size(), 2 + kAtOnce);
        for (const Received &request : std::as_const(server.received))
            EXPECT_TRUE(request.header("Via")) << "went around the proxy: " << request.head.constData();
    }
    server.received.clear();
    const ApplicationProxy without(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    const Outcome refused = send(proxied, server, QStringLiteral("POST"), QByteArray("{}"));
    EXPECT_EQ(nameOf(told(refused.error)), std::string("refused"));
    EXPECT_EQ(refused.error.code(), QNetworkReply::ProxyAuthenticationRequiredError);
    EXPECT_TRUE(server.received.isEmpty());

    // A proxy that refuses the credentials the change carried, with a 407 of its own: the change is not sent
    // again (it could not be), and it is told refused.
    RawHttpServer refusing;
    refusing.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic "
                          "realm=\"proxy\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
    };
    const ApplicationProxy wrong(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
        refusing.port(), QStringLiteral("alice"), QStringLiteral("wrong")));
    const Outcome rejected = send(proxied, refusing, QStringLiteral("POST"), QByteArray("{}"));
    EXPECT_EQ(nameOf(told(rejected.error)), std::string("refused"));
    EXPECT_EQ(rejected.error.code(), QNetworkReply::ProxyAuthenticationRequiredError);
    EXPECT_EQ(rejected.requests, 1);
    ASSERT_FALSE(refusing.received.isEmpty());
    EXPECT_EQ(refusing.received.last().method(), QByteArray("POST"));
    EXPECT_EQ(refusing.received.last().header("Proxy-Authorization"),
        "Basic " + QByteArray("alice:wrong").toBase64());
    EXPECT_TRUE(server.received.isEmpty());
}

// Basic credentials go up front only to a proxy known to take Basic. A proxy that asks for a scheme needing a
// challenge answered first is never sent them in clear, and the change is refused unsent, with a clear
// message; a proxy that asks for nothing is sent none.
TEST_F(ChangeTransportTest, BasicProxyCredentialsGoOnlyToAProxyThatTakesBasic)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    const QString base = QStringLiteral("http://%1:%2/").arg(named->first).arg(4242);
    RestRequestService proxied(base, base, base);
    struct Case {
        const char *name;
        QByteArray answer;
        Told expected;
    };
    const Case cases[] = {
        { "Digest",
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Digest realm=\"p\", "
            "nonce=\"n\", qop=\"auth\"\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
            Told::Refused },
        { "NTLM and Negotiate",
            "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: NTLM\r\n"
            "Proxy-Authenticate: Negotiate\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
            Told::Refused },
        { "nothing asked", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", Told::Done },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpServer proxy;
        proxy.answer = [&c](const Received &) { return Answer { { c.answer } }; };
        const ApplicationProxy through(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
            proxy.port(), QStringLiteral("alice"), QStringLiteral("s3cret")));
        const Outcome change = send(proxied, proxy, QStringLiteral("POST"), QByteArray("{}"));
        EXPECT_EQ(nameOf(told(change.error)), std::string(nameOf(c.expected)))
            << qPrintable(change.error.message().value_or(QString()));
        if (c.expected == Told::Refused) {
            EXPECT_EQ(change.error.code(), QNetworkReply::ProxyAuthenticationRequiredError);
            EXPECT_TRUE(change.error.message().value_or(QString()).contains(QLatin1String("Basic")));
            EXPECT_EQ(change.requests, 0) << change.arrived.constData();
        } else {
            EXPECT_EQ(change.requests, 1);
        }
        // (Qt's own read may open an NTLM exchange, which carries no credentials.)
        for (const Received &request : std::as_const(proxy.received)) {
            EXPECT_FALSE(request.header("Proxy-Authorization").value_or("").toLower().startsWith("basic"))
                << request.head.constData();
        }
    }
}

// Through a tunnelling proxy that wants credentials, a change reaches the service as the read does: the
// credentials open the tunnel and stay with the proxy; the service never sees them.
TEST_F(ChangeTransportTest, ATunnelWithProxyCredentialsKeepsThemFromTheService)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    RawHttpServer server(named->second);
    ASSERT_GT(server.port(), 0);
    server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\nConnection: "
                          "close\r\n\r\nhello" } };
    };
    const QString base = QStringLiteral("http://%1:%2/").arg(named->first).arg(server.port());
    RestRequestService proxied(base, base, base);
    Tinyproxy proxy("ConnectPort " + QByteArray::number(server.port()) + "\nBasicAuth alice s3cret\n");
    ASSERT_TRUE(proxy.ready());
    QNetworkProxy tunnel(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port(),
        QStringLiteral("alice"), QStringLiteral("s3cret"));
    tunnel.setCapabilities(QNetworkProxy::TunnelingCapability);
    const ApplicationProxy through(tunnel);
    const Outcome read = send(proxied, server, QStringLiteral("GET"), std::nullopt);
    EXPECT_FALSE(read.error) << qPrintable(read.error.message().value_or(QString()));
    for (const QString &method : { QStringLiteral("POST"), QStringLiteral("DELETE") }) {
        SCOPED_TRACE(qPrintable(method));
        const Outcome change = send(proxied, server, method,
            method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
        EXPECT_EQ(nameOf(told(change.error)), std::string("done"))
            << qPrintable(change.error.message().value_or(QString()));
        EXPECT_EQ(change.requests, 1);
    }
    ASSERT_EQ(server.received.size(), 3);
    for (const Received &request : std::as_const(server.received)) {
        EXPECT_FALSE(request.header("Proxy-Authorization")) << request.head.constData();
        EXPECT_FALSE(request.header("Via")) << "not tunnelled: " << request.head.constData();
    }
}

// The six connections at once are counted per scheme, host and port: changes held at one port of a host do
// not keep a change to another port of the same host waiting.
TEST_F(ChangeTransportTest, EachPortOfAHostHasItsOwnSixConnections)
{
    m_server.answer = [](const Received &) {
        return Answer { {}, true, std::chrono::milliseconds(0), true };
    };
    int heldEnded = 0;
    for (int i = 0; i < 6; ++i)
        rest.asyncRequest(
            QStringLiteral("held"), QStringLiteral("POST"), QByteArray("{}"),
            QStringLiteral("application/json"), [&](const RestResult &, const VantryError &) { ++heldEnded; },
            600);
    ASSERT_TRUE(waitUntil([&] { return m_server.received.size() == 6; }));
    RawHttpServer other;
    other.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
    };
    RestRequestService toOther(other.base(), other.base(), other.base());
    const Outcome change = send(toOther, other, QStringLiteral("POST"), QByteArray("{}"));
    EXPECT_EQ(nameOf(told(change.error)), std::string("done"));
    EXPECT_EQ(heldEnded, 0);
    m_server.resetHeld();
    ASSERT_TRUE(waitUntil([&] { return heldEnded == 6; }));
}

// A read that uses something up goes out once; when its 2xx body arrives cut, what it used up is not known:
// unknown, never a plain failure, and it is not sent again.
TEST_F(ChangeTransportTest, AReadSentOnceWhoseBodyArrivesCutIsUnknown)
{
    m_server.answer = [](const Received &) {
        return Answer { { "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n"
                          "{\"id\"" } };
    };
    std::optional<VantryError> outcome;
    rest.asyncRequest(
        QStringLiteral("token"), QStringLiteral("GET"), std::nullopt, std::nullopt,
        [&](const RestResult &, const VantryError &error) { outcome = error; }, 0, true);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_EQ(nameOf(told(*outcome)), std::string("unknown"))
        << qPrintable(outcome->message().value_or(QString()));
    EXPECT_EQ(m_server.received.size(), 1);
}
