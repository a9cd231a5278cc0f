#pragma once
// Helpers of the WebSocket tests: peers in child processes, a recording delegate, waiting.

#include "TestsDir.h"
#include "websocket/KWWebSocket.h"

#include "SpawnedProcess.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs the main thread's events until condition holds or timeoutMs pass; returns condition().
inline bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Runs the main thread's events for a while (to see that nothing more arrives).
inline void settle(int milliseconds = 200)
{
    waitUntil([] { return false; }, milliseconds);
}

inline QString websocketTestFile(const char *name)
{
    return testsPath(QStringLiteral("websocket/") + QLatin1String(name));
}

// A peer program (Python) on a free loopback port: it prints "PORT <n>" first, then one JSON
// report per line. Stopped when the object goes.
class PeerProcess {
public:
    explicit PeerProcess(const QString &script, const QStringList &arguments = {})
    {
        if (!m_process.start(QStringLiteral("/usr/bin/python3"), QStringList { script } + arguments))
            return;
        // Its first line, or the end of its output when it could not listen.
        const QByteArray line = readLine();
        if (line.startsWith("PORT "))
            m_port = line.mid(5).trimmed().toInt();
    }
    ~PeerProcess()
    {
        m_process.closeInput();
        if (!m_process.waitForExit(3000)) {
            m_process.kill();
            m_process.waitForExit(3000);
        }
    }
    int port() const { return m_port; }
    // Ends the peer's input, which ends the peer: what it has not reported by then it never will, and a read
    // after this ends with its output.
    void endInput() { m_process.closeInput(); }

    // The peer's next line, or nothing once it ended (or the time-out, if one is given, ran out): the peer's
    // own end, not a time, decides that nothing more comes.
    QByteArray readLine(int timeoutMs = -1)
    {
        // The client under test may need this thread's events while the peer answers.
        const QDeadlineTimer deadline
            = timeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(timeoutMs);
        for (;;) {
            if (const std::optional<QByteArray> line = m_process.readLine(QDeadlineTimer(50)))
                return line->trimmed();
            if (deadline.hasExpired() || !m_process.isRunning())
                return QByteArray();
            QCoreApplication::processEvents();
        }
    }
    // The next connection's report.
    QJsonObject nextReport(int timeoutMs = -1)
    {
        return QJsonDocument::fromJson(readLine(timeoutMs)).object();
    }

private:
    SpawnedProcess m_process;
    int m_port = 0;
};

// A test suite whose tests share one peer process, started from tests/websocket/<Script::name>.
template <typename Script> class SharedPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_peer = new PeerProcess(websocketTestFile(Script::name)); }
    static void TearDownTestSuite()
    {
        delete s_peer;
        s_peer = nullptr;
    }
    void SetUp() override { ASSERT_GT(s_peer->port(), 0) << Script::name << " did not start"; }

    static inline PeerProcess *s_peer = nullptr;
};

// A test with a peer process of its own, for peers whose reports the tests read: a report that
// one test leaves behind (a connection it dropped half-way) can never be taken for the next one's.
template <typename Script> class OwnPeerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_peer = std::make_unique<PeerProcess>(websocketTestFile(Script::name));
        ASSERT_GT(m_peer->port(), 0) << Script::name << " did not start";
    }
    void TearDown() override { m_peer.reset(); }

    std::unique_ptr<PeerProcess> m_peer;
};

// MARK: TLS certificates made for the test run (openssl)

inline bool runOpenSSL(const QString &directory, const QStringList &arguments)
{
    SpawnedProcess openssl;
    openssl.setWorkingDirectory(directory);
    openssl.mergeErrorIntoOutput();
    openssl.start(QStringLiteral("openssl"), arguments);
    const QByteArray output = openssl.readAll(QDeadlineTimer(30000));
    if (!openssl.waitForExit(5000) || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString() << ": "
                      << output.toStdString();
        return false;
    }
    return true;
}

// A leaf certificate for subjectAltName, signed by the test authority (or by itself).
inline bool makeLeaf(
    const QString &directory, const QString &name, const QString &subjectAltName, bool selfSigned)
{
    QFile extensions(directory + QLatin1Char('/') + name + QStringLiteral(".ext"));
    if (!extensions.open(QIODevice::WriteOnly))
        return false;
    extensions.write("subjectAltName=" + subjectAltName.toLatin1() + "\n");
    extensions.close();
    if (selfSigned) {
        return runOpenSSL(directory,
            { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=" + name,
                "-addext", "subjectAltName=" + subjectAltName, "-keyout", name + ".key", "-out",
                name + ".crt" });
    }
    return runOpenSSL(directory,
               { "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", name + ".key",
                   "-out", name + ".csr" })
        && runOpenSSL(directory,
            { "x509", "-req", "-in", name + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial",
                "-days", "2", "-extfile", name + ".ext", "-out", name + ".crt" });
}

// In directory: a test authority (ca.crt), leaves signed by it for 127.0.0.1 ("loopback") and for
// another host ("elsewhere"), and a self-signed leaf for 127.0.0.1 ("selfsigned"). The authority
// joins the trusted ones of this process.
inline bool makeTestCertificates(const QString &directory)
{
    const bool made = runOpenSSL(directory,
                          { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                              "/CN=KELO Test Authority", "-keyout", "ca.key", "-out", "ca.crt" })
        && makeLeaf(directory, QStringLiteral("loopback"), QStringLiteral("IP:127.0.0.1"), false)
        && makeLeaf(directory, QStringLiteral("elsewhere"), QStringLiteral("DNS:elsewhere.invalid"), false)
        && makeLeaf(directory, QStringLiteral("selfsigned"), QStringLiteral("IP:127.0.0.1"), true);
    if (made) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(directory + QStringLiteral("/ca.crt"));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    return made;
}

// The python3-websockets server over TLS with the named leaf of makeTestCertificates.
inline PeerProcess *startTLSEchoServer(const QString &directory, const QString &leaf)
{
    return new PeerProcess(websocketTestFile("echo_server.py"),
        { QStringLiteral("--cert"), directory + QStringLiteral("/%1.crt").arg(leaf), QStringLiteral("--key"),
            directory + QStringLiteral("/%1.key").arg(leaf) });
}

// Records every delegate call, from whatever thread it comes.
class RecordingDelegate : public KWWebSocketDelegate {
public:
    struct Close {
        int code;
        QString reason;
        bool wasClean;
    };

    KWDelegateMethods methods = kKWAllDelegateMethods;
    bool convertText = true;

    KWDelegateMethods implementedDelegateMethods() const override { return methods; }
    void webSocketDidReceiveMessage(KWWebSocket *, const KWWebSocketMessage &message) override
    {
        record([&] {
            messages.push_back(message);
            order.push_back('m');
        });
    }
    void webSocketDidReceiveMessageWithString(KWWebSocket *, const QString &string) override
    {
        record([&] { strings.push_back(string); });
    }
    void webSocketDidReceiveMessageWithData(KWWebSocket *, const QByteArray &data) override
    {
        record([&] { datas.push_back(data); });
    }
    void webSocketDidOpen(KWWebSocket *) override
    {
        record([&] { ++opens; });
    }
    void webSocketDidFailWithError(KWWebSocket *, const VantryError &error) override
    {
        record([&] { failures.push_back(error); });
    }
    void webSocketDidCloseWithCode(KWWebSocket *, int code, const QString &reason, bool wasClean) override
    {
        record([&] {
            closes.push_back({ code, reason, wasClean });
            order.push_back('c');
        });
    }
    void webSocketDidReceivePong(KWWebSocket *, const QByteArray &payload) override
    {
        record([&] {
            pongs.push_back(payload);
            order.push_back('p');
        });
    }
    bool webSocketShouldConvertTextFrameToString(KWWebSocket *) override
    {
        record([] {});
        return convertText;
    }
    void webSocketDidReceiveReadMessage(KWWebSocket *, const KWReadMessagePtr &message) override
    {
        record([&] {
            readMessages.push_back(message);
            order.push_back('r');
        });
    }

    template <typename F> auto read(F f) const
    {
        std::lock_guard lock(m_mutex);
        return f();
    }
    bool ended() const
    {
        return read([&] { return closes.size() + failures.size() > 0; });
    }
    size_t endCount() const
    {
        return read([&] { return closes.size() + failures.size(); });
    }
    size_t messageCount() const
    {
        return read([&] { return messages.size(); });
    }
    std::vector<QThread *> threads() const
    {
        return read([&] { return m_threads; });
    }

    int opens = 0;
    // 'm' for each message, 'r' for each read message, 'p' for each pong and 'c' for each close,
    // in the order they came.
    std::string order;
    std::vector<KWWebSocketMessage> messages;
    std::vector<KWReadMessagePtr> readMessages;
    std::vector<QString> strings;
    std::vector<QByteArray> datas;
    std::vector<QByteArray> pongs;
    std::vector<VantryError> failures;
    std::vector<Close> closes;

private:
    template <typename F> void record(F f)
    {
        std::lock_guard lock(m_mutex);
        m_threads.push_back(QThread::currentThread());
        f();
    }
    mutable std::mutex m_mutex;
    std::vector<QThread *> m_threads;
};

// A client with its recording delegate; the delegate is cleared before it goes.
struct TestClient {
    explicit TestClient(
        const QNetworkRequest &request, const QStringList &protocols = {}, bool allowsUntrusted = false)
        : socket(std::make_shared<KWWebSocket>(request, protocols, allowsUntrusted))
    {
        socket->setDelegate(&delegate);
    }
    explicit TestClient(const QString &url, const QStringList &protocols = {})
        : TestClient(QNetworkRequest(QUrl(url)), protocols)
    {
    }
    ~TestClient() { socket->setDelegate(nullptr); }

    bool openAndWait()
    {
        socket->open();
        return waitUntil([&] {
            return delegate.read([&] { return delegate.opens > 0; }) || delegate.ended();
        }) && delegate.opens == 1;
    }
    // Waits for the end, then a little longer to see that it is reported only once.
    bool waitForEnd(int timeoutMs = 15000)
    {
        const bool ended = waitUntil([&] { return delegate.ended(); }, timeoutMs);
        settle();
        return ended;
    }

    RecordingDelegate delegate;
    std::shared_ptr<KWWebSocket> socket;
};

// Opens the address with an open time-out of 300 ms and expects the time-out to end it.
inline void expectOpenTimeOut(const QString &address, int timeoutMs = 300)
{
    QNetworkRequest request { QUrl(address) };
    request.setTransferTimeout(timeoutMs);
    TestClient client(request);
    client.socket->open();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.failures.size(), 1u);
    EXPECT_EQ(client.delegate.failures[0].domain(), QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(client.delegate.failures[0].code(), -1001);
    EXPECT_EQ(client.delegate.failures[0].localizedDescription(),
        QStringLiteral("Timed out connecting to server."));
    EXPECT_EQ(client.delegate.opens, 0);
}
