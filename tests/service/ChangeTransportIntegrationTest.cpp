// The transport of changes against a raw HTTP server on loopback, side by side with the reads of the
// shared network manager: every reply a read can read, a change reads the same way; a change goes out
// once, on a connection of its own, and every failure after it went out leaves its outcome open.

#include "CompletionRecorder.h"
#include "RawHttpServer.h"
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
#include <QMap>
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

using Received = RawHttpRequest;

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
class ScriptedHttpServer {
public:
    explicit ScriptedHttpServer(const QHostAddress &address = QHostAddress(QHostAddress::LocalHost))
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

    // Writes the bytes into each held connection and keeps holding it: an answer that follows one already
    // read (the final answer after an interim one).
    void writeHeld(const QByteArray &bytes)
    {
        for (const QPointer<QTcpSocket> &socket : std::as_const(m_held)) {
            if (socket && socket->state() == QAbstractSocket::ConnectedState) {
                socket->write(bytes);
                socket->flush();
            }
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
                    std::optional<Received> request = RawHttpRequest::take(state->in);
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
    ScriptedHttpServer m_server;
    RestRequestService rest { m_server.base(), m_server.base(), m_server.base() };

    void SetUp() override { ASSERT_GT(m_server.port(), 0); }

    Outcome send(const QString &method, const std::optional<QByteArray> &body = std::nullopt,
        const std::function<void(QNetworkReply *)> &watch = {})
    {
        return send(rest, m_server, method, body, watch);
    }
    // `bodyNeeded`: as an operation whose caller reads a record out of the answer.
    static Outcome send(RestRequestService &rest, ScriptedHttpServer &server, const QString &method,
        const std::optional<QByteArray> &body, const std::function<void(QNetworkReply *)> &watch = {},
        bool bodyNeeded = false)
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
            0, false, false, bodyNeeded);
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
    ScriptedHttpServer server(named->second);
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

// Every change is told as it went: done when the service said so (a 2xx); unknown when it may have reached
// the service and what it did cannot be read (an interim answer with nothing after it, a 2xx whose body
// arrived cut, a connection closed or reset); refused only when the service refused it. None reaches the
// server twice.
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
        // The service never answers a change with 303: one is from something in front of it, wherever it
        // points.
        { "303", { "HTTP/1.1 303 See Other\r\nLocation: /quizzes/q1\r\nContent-Length: 0\r\n\r\n" },
            Told::Unknown },
        { "303 to the service's own address",
            { "HTTP/1.1 303 See Other\r\nLocation: @SELF@quizzes/q1\r\nContent-Length: 0\r\n\r\n" },
            Told::Unknown },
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
            Told::Unknown },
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
    ScriptedHttpServer silent;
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
    ScriptedHttpServer server(named->second);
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
// first of the process as well as many at once, each once. With a wrong password or without credentials the
// proxy passed nothing on: reads and changes are told the proxy's refusal.
TEST_F(ChangeTransportTest, ChangesPassAProxyThatWantsCredentials)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    ScriptedHttpServer server(named->second);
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
    {
        // A wrong password, which tinyproxy refuses with 401 and a Basic challenge: reads and changes are
        // told the proxy's refusal, never the service's 401.
        const ApplicationProxy wrong(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
            proxy.port(), QStringLiteral("alice"), QStringLiteral("wrong")));
        server.received.clear();
        for (const QString &method :
            { QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("DELETE") }) {
            SCOPED_TRACE(qPrintable(method));
            const Outcome outcome = send(proxied, server, method,
                method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
            EXPECT_EQ(nameOf(told(outcome.error)), std::string("refused"));
            EXPECT_EQ(outcome.error.domain(), QString::fromLatin1(kTransportErrorDomain));
            EXPECT_EQ(outcome.error.code(), QNetworkReply::ProxyAuthenticationRequiredError)
                << qPrintable(outcome.error.message().value_or(QString()));
        }
        EXPECT_TRUE(server.received.isEmpty());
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
    ScriptedHttpServer refusing;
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

// Basic credentials go up front only to a proxy known to take Basic, its challenges read as HTTP writes them:
// a scheme in a scheme's place, in any place of the list or in a field of its own, never a word inside a
// quoted string or a parameter. A proxy that asks for a scheme needing a challenge answered first is never
// sent them in clear, and the change (a POST with a body, a DELETE without) is refused unsent, with a clear
// message; a proxy that asks for nothing is sent none. What passes passes once.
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
        QByteArray answer; // to a request without Basic credentials
        Told expected;
    };
    const auto asks = [](const QByteArray &challenges) {
        return "HTTP/1.1 407 Proxy Authentication Required\r\n" + challenges
            + "Content-Length: 0\r\nConnection: close\r\n\r\n";
    };
    const Case cases[] = {
        { "Digest", asks("Proxy-Authenticate: Digest realm=\"p\", nonce=\"n\", qop=\"auth\"\r\n"),
            Told::Refused },
        { "NTLM and Negotiate", asks("Proxy-Authenticate: NTLM\r\nProxy-Authenticate: Negotiate\r\n"),
            Told::Refused },
        { "Digest whose realm holds \", Basic\"",
            asks("Proxy-Authenticate: Digest realm=\"proxy, Basic realm\", nonce=\"n\", qop=\"auth\"\r\n"),
            Told::Refused },
        { "Digest whose realm is the word Basic",
            asks("Proxy-Authenticate: Digest realm=Basic, nonce=\"n\"\r\n"), Told::Refused },
        { "Digest whose escaped realm holds Basic",
            asks("Proxy-Authenticate: Digest realm=\"p\\\", Basic realm=x\", nonce=\"n\"\r\n"),
            Told::Refused },
        { "Digest, then Basic in the same field",
            asks("Proxy-Authenticate: Digest realm=\"p, q\", nonce=\"n\", Basic realm=\"p\"\r\n"),
            Told::Done },
        { "Digest, then Basic in a field of its own",
            asks("Proxy-Authenticate: Digest realm=\"p\", nonce=\"n\"\r\nProxy-Authenticate: Basic "
                 "realm=\"p\"\r\n"),
            Told::Done },
        { "Newauth with a quoted title, then Basic",
            asks("Proxy-Authenticate: Newauth realm=\"apps\", type=1, title=\"Login to \\\"apps\\\"\", Basic "
                 "realm=\"simple\"\r\n"),
            Told::Done },
        { "nothing asked", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", Told::Done },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedHttpServer proxy;
        proxy.answer = [&c](const Received &request) {
            if (request.header("Proxy-Authorization").value_or("").startsWith("Basic "))
                return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
            return Answer { { c.answer } };
        };
        const ApplicationProxy through(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
            proxy.port(), QStringLiteral("alice"), QStringLiteral("s3cret")));
        for (const QString &method : { QStringLiteral("POST"), QStringLiteral("DELETE") }) {
            SCOPED_TRACE(qPrintable(method));
            const Outcome change = send(proxied, proxy, method,
                method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
            EXPECT_EQ(nameOf(told(change.error)), std::string(nameOf(c.expected)))
                << qPrintable(change.error.message().value_or(QString()));
            if (c.expected == Told::Refused) {
                EXPECT_EQ(change.error.code(), QNetworkReply::ProxyAuthenticationRequiredError);
                EXPECT_TRUE(change.error.message().value_or(QString()).contains(QLatin1String("Basic")));
                EXPECT_EQ(change.requests, 0) << change.arrived.constData();
            } else {
                EXPECT_EQ(change.requests, 1) << change.arrived.constData();
            }
        }
        if (c.expected == Told::Refused) {
            // (Qt's own read may open an NTLM exchange, which carries no credentials.)
            for (const Received &request : std::as_const(proxy.received)) {
                EXPECT_FALSE(request.header("Proxy-Authorization").value_or("").toLower().startsWith("basic"))
                    << request.head.constData();
            }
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
    ScriptedHttpServer server(named->second);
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
    ScriptedHttpServer other;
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

// A read that an interim answer (102, 103) ended has its final answer still to come on its connection: that
// answer is never handed to a request sent after it (a read told "201" with another request's body that the
// server never received). Each next request, a read or a change, reaches the server once, on another
// connection, and is told its own answer.
TEST_F(ChangeTransportTest, AnAnswerStillToComeIsNeverHandedToAnotherRequest)
{
    const QByteArray interims[] = {
        "HTTP/1.1 102 Processing\r\n\r\n",
        "HTTP/1.1 103 Early Hints\r\nLink: </style.css>; rel=preload\r\n\r\n",
    };
    const QByteArray theirs
        = "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n\r\ntheirs!";
    const QByteArray own = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nown";
    for (const QByteArray &interim : interims) {
        for (const QString &method :
            { QStringLiteral("GET"), QStringLiteral("POST"), QStringLiteral("DELETE") }) {
            SCOPED_TRACE(interim.left(interim.indexOf('\r')).constData());
            SCOPED_TRACE(qPrintable(method));
            bool interimSent = false;
            m_server.answer = [&](const Received &) {
                // Kept alive: the final answer follows later on the same connection.
                if (!std::exchange(interimSent, true))
                    return Answer { { interim }, false, std::chrono::milliseconds(0), true };
                return Answer { { own }, false };
            };
            const qsizetype before = m_server.received.size();
            const Outcome first = send(QStringLiteral("GET"));
            EXPECT_EQ(first.status, interim.mid(9, 3).toInt());
            EXPECT_EQ(nameOf(told(first.error)), std::string("unknown"))
                << qPrintable(first.error.message().value_or(QString()));
            ASSERT_EQ(m_server.received.size(), before + 1);
            const int interimConnection = m_server.received.last().connection;
            m_server.writeHeld(theirs);

            const Outcome next = send(
                method, method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
            EXPECT_FALSE(next.error) << qPrintable(next.error.message().value_or(QString()));
            EXPECT_EQ(next.status, 200);
            EXPECT_EQ(next.body(), QByteArray("own"));
            ASSERT_EQ(m_server.received.size(), before + 2)
                << "the next request did not reach the server once";
            EXPECT_EQ(m_server.received.last().method(), method.toLatin1());
            EXPECT_NE(m_server.received.last().connection, interimConnection);
            m_server.resetHeld();
        }
    }
}

// An answer that cannot be read is no answer: a change is told unknown (it went out, and what the service did
// is not known) and a read an error, never done with an empty result. So are a body that does not decode, a
// status outside HTTP's, and a 303 that names no place. Each request reaches the server once.
// A chunk size Qt's manager reads as the end of the body leaves a 2xx that Qt tells whole and empty, which no
// byte tells apart from a whole empty answer: it cannot be read where the operation's answer must carry a
// body (its caller reads a record out of it), and for any other operation the 2xx status is the service's
// word.
TEST_F(ChangeTransportTest, AnAnswerThatCannotBeReadIsNeverDone)
{
    const QByteArray json = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray deflated = qCompress(QByteArray("{\"id\": \"q1\"}")).mid(4);
    struct Case {
        const char *name;
        QByteArray answer;
        Told change; // for an operation whose answer must carry a body
        bool readFails; // the read (a GET) ends in an error; a 303 is a change's answer only
        bool emptyToQt = false; // a whole 2xx with no body to Qt: done where no body is needed
    };
    const Case cases[] = {
        { "gzip that does not decode",
            json + "Content-Encoding: gzip\r\nContent-Length: 12\r\n\r\n{\"id\": \"q1\"}", Told::Unknown,
            true },
        { "deflate that does not decode",
            json + "Content-Encoding: deflate\r\nContent-Length: 12\r\n\r\n{\"id\": \"q1\"}", Told::Unknown,
            true },
        { "br that does not decode",
            json + "Content-Encoding: br\r\nContent-Length: 12\r\n\r\n{\"id\": \"q1\"}", Told::Unknown,
            true },
        { "chunk size -5", json + "Transfer-Encoding: chunked\r\n\r\n-5\r\n{\"id\": \"q1\"}\r\n0\r\n\r\n",
            Told::Unknown, true, true },
        { "chunk size of 20 hex digits",
            json + "Transfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFF\r\n{\"id\": \"q1\"}\r\n0\r\n\r\n",
            Told::Unknown, true, true },
        { "empty chunk size line",
            json + "Transfer-Encoding: chunked\r\n\r\n\r\n{\"id\": \"q1\"}\r\n0\r\n\r\n", Told::Unknown, true,
            true },
        { "status 000", "HTTP/1.1 000 Zero\r\nContent-Length: 0\r\n\r\n", Told::Unknown, true },
        { "status 20", "HTTP/1.1 20 Twenty\r\nContent-Length: 0\r\n\r\n", Told::Unknown, true },
        { "status 600", "HTTP/1.1 600 Six\r\nContent-Length: 0\r\n\r\n", Told::Unknown, true },
        { "status 999", "HTTP/1.1 999 Nine\r\nContent-Length: 0\r\n\r\n", Told::Unknown, true },
        { "303 without a Location", "HTTP/1.1 303 See Other\r\nContent-Length: 0\r\n\r\n", Told::Unknown,
            false },
        { "303 with an empty Location", "HTTP/1.1 303 See Other\r\nLocation: \r\nContent-Length: 0\r\n\r\n",
            Told::Unknown, false },
        // What is readable stays so.
        { "deflate that decodes",
            json + "Content-Encoding: deflate\r\nContent-Length: " + QByteArray::number(deflated.size())
                + "\r\n\r\n" + deflated,
            Told::Done, false },
        { "chunked JSON", json + "Transfer-Encoding: chunked\r\n\r\nc\r\n{\"id\": \"q1\"}\r\n0\r\n\r\n",
            Told::Done, false },
        { "empty JSON with a length of 0", json + "Content-Length: 0\r\n\r\n", Told::Unknown, true, true },
        { "599", "HTTP/1.1 599 Odd\r\nContent-Length: 0\r\n\r\n", Told::Refused, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_server.answer = [&c](const Received &) { return Answer { { c.answer } }; };
        for (const bool bodyNeeded : { true, false }) {
            SCOPED_TRACE(bodyNeeded ? "a body needed" : "no body needed");
            const bool done = c.change == Told::Done || (c.emptyToQt && !bodyNeeded);
            for (const QString &method : { QStringLiteral("POST"), QStringLiteral("DELETE") }) {
                SCOPED_TRACE(qPrintable(method));
                const Outcome change = send(rest, m_server, method,
                    method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt, {},
                    bodyNeeded);
                EXPECT_EQ(change.requests, 1) << change.arrived.constData();
                EXPECT_EQ(nameOf(told(change.error)), std::string(nameOf(done ? Told::Done : c.change)))
                    << change.error.domain().toStdString() << " " << change.error.code() << " "
                    << qPrintable(change.error.message().value_or(QString()));
                if (c.change == Told::Done && method == QLatin1String("POST")) {
                    EXPECT_TRUE(change.result.isJSON());
                }
            }
            if (QByteArray(c.name).startsWith("303"))
                continue;
            const qsizetype before = m_server.received.size();
            const Outcome read = send(rest, m_server, QStringLiteral("GET"), std::nullopt, {}, bodyNeeded);
            EXPECT_EQ(m_server.received.size(), before + 1);
            EXPECT_EQ(bool(read.error), c.readFails && !done)
                << qPrintable(read.error.message().value_or(QString()));
            if (read.error) {
                EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(read.error));
            }
        }
    }
}

// The server of the queued-read cases: it holds every read but "/queued", which it answers "own"; on a
// connection that answered before it writes the earlier request's final answer ("theirs!") first.
std::function<Answer(const Received &)> holdingAllButTheQueued()
{
    return [](const Received &request) {
        const QByteArray theirs
            = "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nContent-Length: 7\r\n\r\ntheirs!";
        const QByteArray own = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nown";
        // The server finishes what it was doing on that connection before it answers the next request.
        if (request.onConnection > 1)
            return Answer { { theirs, own }, false };
        if (request.target() == "/queued")
            return Answer { { own }, false };
        return Answer { {}, false, std::chrono::milliseconds(0), true }; // held
    };
}

// Six reads hold the host's six connections and a seventh waits in the manager's queue. Then the six are
// ended by an interim answer (102): each connection is idle to Qt, with a final answer still to come on it.
// The queued read must never be handed one of those answers: it is told its own answer, or an error.
TEST_F(ChangeTransportTest, AReadQueuedBeforeAnInterimAnswerIsNeverHandedItsFinalAnswer)
{
    m_server.answer = holdingAllButTheQueued();
    QMap<QString, std::pair<RestResult, VantryError>> outcomes;
    const auto read = [&](const QString &path) {
        rest.asyncRequest(
            path, QStringLiteral("GET"), std::nullopt, std::nullopt,
            [&outcomes, path](const RestResult &result, const VantryError &error) {
                outcomes.insert(path, { result, error });
            },
            600);
    };
    for (int i = 0; i < 6; ++i)
        read(QStringLiteral("held%1").arg(i));
    ASSERT_TRUE(waitUntil([&] { return m_server.received.size() == 6; }));
    read(QStringLiteral("queued")); // the seventh to the host: queued in the manager
    m_server.writeHeld("HTTP/1.1 102 Processing\r\n\r\n");
    ASSERT_TRUE(waitUntil([&] { return outcomes.size() == 7; }));
    const auto &[result, error] = outcomes.value(QStringLiteral("queued"));
    QByteArray arrived;
    for (const Received &r : std::as_const(m_server.received))
        arrived += r.target() + " on connection " + QByteArray::number(r.connection) + "; ";
    EXPECT_NE(result.data(), QByteArray("theirs!"))
        << "the queued read was handed another request's answer: " << arrived.constData();
    if (!error) {
        EXPECT_EQ(result.data(), QByteArray("own")) << arrived.constData();
    }
    m_server.resetHeld();
}

// An answer that is whole and says nothing is read as what it is, whatever its framing: a JSON 2xx whose
// chunked body is empty (a last chunk and nothing before it, as servers and proxies that stream write it) is
// the same answer as one with "Content-Length: 0", which is done. Telling it unknown marks a sound change and
// has an idempotent one sent again; a read of it fails.
TEST_F(ChangeTransportTest, AWholeEmptyAnswerIsDoneWhateverItsFraming)
{
    const QByteArray json = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    const QByteArray framings[] = {
        json + "Content-Length: 0\r\n\r\n",
        json + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
        "HTTP/1.1 205 Reset Content\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"
        "0\r\n\r\n",
    };
    for (const QByteArray &answer : framings) {
        SCOPED_TRACE(answer.constData());
        m_server.answer = [&answer](const Received &) { return Answer { { answer } }; };
        for (const QString &method :
            { QStringLiteral("PUT"), QStringLiteral("DELETE"), QStringLiteral("GET") }) {
            SCOPED_TRACE(qPrintable(method));
            const qsizetype before = m_server.received.size();
            const Outcome outcome = send(method);
            EXPECT_EQ(nameOf(told(outcome.error)), std::string("done"))
                << qPrintable(outcome.error.message().value_or(QString()));
            EXPECT_EQ(m_server.received.size(), before + 1);
        }
    }
}

// A 303 is a change's "done" only with one Location, of the service's own place: two Locations name no one
// place for the result (and one of them may be a gateway's), so whether the service carried the change out is
// not known.
TEST_F(ChangeTransportTest, A303WithTwoLocationsIsNotDone)
{
    const QByteArray own = "Location: " + m_server.base().toLatin1() + "result/1\r\n";
    const QByteArray answers[] = {
        "HTTP/1.1 303 See Other\r\nLocation: http://portal.example/signin\r\n" + own
            + "Content-Length: 0\r\n\r\n",
        "HTTP/1.1 303 See Other\r\nLocation: /result/1\r\nLocation: /result/2\r\nContent-Length: 0\r\n\r\n",
    };
    for (const QByteArray &answer : answers) {
        SCOPED_TRACE(answer.constData());
        m_server.answer = [&answer](const Received &) { return Answer { { answer } }; };
        const Outcome change = send(QStringLiteral("POST"), QByteArray("{}"));
        EXPECT_EQ(change.requests, 1) << change.arrived.constData();
        EXPECT_EQ(nameOf(told(change.error)), std::string("unknown")) << "Location as Qt gives it: " <<
            [&] {
                for (const auto &[name, value] : change.headers)
                    if (name.compare("Location", Qt::CaseInsensitive) == 0)
                        return value;
                return QByteArray();
            }()
                .constData();
    }
}

// Through a proxy that takes the user and password of the settings, a 401 with a Basic challenge that the
// proxy relays (a gateway in front of the service asks for Basic) is the service's answer: the request passed
// the proxy, and the user is not told the proxy refused a password it took.
TEST_F(ChangeTransportTest, AServices401ThroughAProxyThatTookThePasswordIsTheServices)
{
    const auto named = namedLoopback();
    if (!named)
        GTEST_SKIP() << "the host name " << qPrintable(QHostInfo::localHostName())
                     << " names no loopback address";
    ScriptedHttpServer server(named->second);
    ASSERT_GT(server.port(), 0);
    server.answer = [](const Received &request) {
        if (request.method() == "HEAD")
            return Answer { { "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n" } };
        return Answer {
            { "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"gateway\"\r\n"
              "Content-Type: text/plain\r\nContent-Length: 6\r\nConnection: close\r\n\r\nsignin" }
        };
    };
    const QString base = QStringLiteral("http://%1:%2/").arg(named->first).arg(server.port());
    RestRequestService proxied(base, base, base);
    Tinyproxy proxy("ConnectPort 443\nBasicAuth alice s3cret\n");
    ASSERT_TRUE(proxy.ready());
    const ApplicationProxy through(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"),
        proxy.port(), QStringLiteral("alice"), QStringLiteral("s3cret")));
    for (const QString &method : { QStringLiteral("GET"), QStringLiteral("POST") }) {
        SCOPED_TRACE(qPrintable(method));
        const qsizetype before = server.received.size();
        const Outcome outcome = send(proxied, server, method,
            method == QLatin1String("POST") ? std::optional(QByteArray("{}")) : std::nullopt);
        ASSERT_GT(server.received.size(), before) << "the proxy passed nothing";
        EXPECT_TRUE(server.received.last().header("Via")) << "went around the proxy";
        EXPECT_EQ(outcome.error.code(), 401) << outcome.error.domain().toStdString() << ": "
                                             << qPrintable(outcome.error.message().value_or(QString()));
        EXPECT_NE(outcome.error.domain().toStdString(), std::string(kTransportErrorDomain));
    }
}

// The same queued read, both ways a caller may hold it: where the pipeline holds the reply (a read with a
// completion) it goes again over the fresh manager and is told its own answer; where the caller holds the
// reply (a download) it is told a plain error it can try again from, never another request's answer.
TEST_F(ChangeTransportTest, AReadLetGoByARetiredManagerGoesAgainOrSaysSo)
{
    m_server.answer = holdingAllButTheQueued();
    for (const bool download : { true, false }) {
        SCOPED_TRACE(download ? "a download" : "a read");
        m_server.received.clear();
        int held = 0;
        // Six of the same kind hold the host's connections (Qt keeps the two kinds' requests apart).
        const auto countHeld = [&held](const RestResult &, const VantryError &) { ++held; };
        for (int i = 0; i < 6; ++i) {
            if (download)
                rest.downloadUrl(QUrl(m_server.base() + QStringLiteral("held%1").arg(i)), countHeld);
            else
                rest.asyncRequest(QStringLiteral("held%1").arg(i), QStringLiteral("GET"), std::nullopt,
                    std::nullopt, countHeld, 600);
        }
        ASSERT_TRUE(waitUntil([&] { return m_server.received.size() == 6; }));
        std::optional<std::pair<RestResult, VantryError>> outcome;
        const auto told = [&outcome](const RestResult &result, const VantryError &error) {
            outcome = { result, error };
        };
        if (download)
            rest.downloadUrl(QUrl(m_server.base() + QStringLiteral("queued")), told);
        else
            rest.asyncRequest(
                QStringLiteral("queued"), QStringLiteral("GET"), std::nullopt, std::nullopt, told, 600);
        m_server.writeHeld("HTTP/1.1 102 Processing\r\n\r\n");
        ASSERT_TRUE(waitUntil([&] { return outcome && held == 6; }));
        const auto &[result, error] = *outcome;
        QByteArray arrived;
        for (const Received &r : std::as_const(m_server.received))
            arrived += r.target() + " on connection " + QByteArray::number(r.connection) + "; ";
        SCOPED_TRACE(arrived.constData());
        EXPECT_NE(result.data(), QByteArray("theirs!"));
        if (download) {
            EXPECT_EQ(error.code(), QNetworkReply::OperationCanceledError);
            EXPECT_TRUE(error.message().value_or(QString()).contains(QLatin1String("Try again")))
                << qPrintable(error.message().value_or(QString()));
        } else {
            EXPECT_FALSE(error) << qPrintable(error.message().value_or(QString()));
            EXPECT_EQ(result.data(), QByteArray("own"));
        }
        m_server.resetHeld();
    }
}
