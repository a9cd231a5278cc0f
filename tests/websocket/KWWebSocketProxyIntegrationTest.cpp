// The client through proxies that the tests start on loopback: Debian's tinyproxy (HTTP CONNECT),
// microsocks (SOCKS5 with user and password), and a scripted CONNECT peer for the error cases.
// The proxy is chosen as users choose it: through the proxy environment variables, which Qt's
// system proxy query reads.
#include "WebSocketTestSupport.h"

#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

quint16 freeLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Sets proxy environment variables for one test and restores them afterwards.
class ProxyEnvironment {
public:
    ProxyEnvironment(std::initializer_list<std::pair<const char *, QString>> values)
    {
        for (const char *name : { "http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY" }) {
            m_saved.append({ name, qgetenv(name) });
            qunsetenv(name);
        }
        for (const auto &[name, value] : values)
            qputenv(name, value.toUtf8());
    }
    ~ProxyEnvironment()
    {
        for (const auto &[name, value] : m_saved) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

private:
    QList<QPair<const char *, QByteArray>> m_saved;
};

// A program the test starts and stops (a proxy).
class ChildProcess {
public:
    ChildProcess(const QString &program, const QStringList &arguments)
    {
        m_process.forwardOutput();
        m_process.start(program, arguments);
    }
    ~ChildProcess()
    {
        m_process.terminate();
        if (!m_process.waitForExit(3000)) {
            m_process.kill();
            m_process.waitForExit(3000);
        }
    }

private:
    SpawnedProcess m_process;
};

bool waitForListener(quint16 port)
{
    return waitUntil([port] {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        return probe.waitForConnected(200);
    });
}

class Proxies : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_directory = new QTemporaryDir;
        const QString dir = s_directory->path();
        s_certificates = makeTestCertificates(dir);
        s_echo = new PeerProcess(websocketTestFile("echo_server.py"));
        if (s_certificates) {
            s_tlsEcho = startTLSEchoServer(dir, QStringLiteral("loopback"));
            s_tlsElsewhere = startTLSEchoServer(dir, QStringLiteral("elsewhere"));
        }

        s_tinyproxyPort = freeLoopbackPort();
        QFile configuration(dir + QStringLiteral("/tinyproxy.conf"));
        configuration.open(QIODevice::WriteOnly);
        configuration.write(
            QStringLiteral("Port %1\nListen 127.0.0.1\nTimeout 60\nLogFile \"%2\"\nLogLevel Info\n"
                           "MaxClients 20\nAllow 127.0.0.1\n")
                .arg(s_tinyproxyPort)
                .arg(tinyproxyLogPath())
                .toUtf8());
        configuration.close();
        s_tinyproxy = new ChildProcess(QStringLiteral("tinyproxy"), { "-d", "-c", configuration.fileName() });

        s_socksPort = freeLoopbackPort();
        s_socks = new ChildProcess(QStringLiteral("microsocks"),
            { "-i", "127.0.0.1", "-p", QString::number(s_socksPort), "-u", "ann", "-P", "s3cret" });
        s_proxiesUp = waitForListener(s_tinyproxyPort) && waitForListener(s_socksPort);
    }
    static void TearDownTestSuite()
    {
        delete s_socks;
        delete s_tinyproxy;
        delete s_tlsElsewhere;
        delete s_tlsEcho;
        delete s_echo;
        delete s_directory;
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_proxiesUp) << "tinyproxy or microsocks did not start";
        ASSERT_GT(s_echo->port(), 0);
    }

    static QString tinyproxyLogPath() { return s_directory->path() + QStringLiteral("/tinyproxy.log"); }
    static QString echoURL() { return QStringLiteral("ws://127.0.0.1:%1/echo").arg(s_echo->port()); }
    static QString tinyproxyURL() { return QStringLiteral("http://127.0.0.1:%1").arg(s_tinyproxyPort); }

    // Opens, echoes one message and closes; true when all of it worked.
    static bool echoOnce(TestClient &client)
    {
        if (!client.openAndWait())
            return false;
        client.socket->sendString(QStringLiteral("through the proxy"));
        if (!waitUntil([&] { return client.delegate.messageCount() == 1; }))
            return false;
        client.socket->close();
        return client.waitForEnd() && client.delegate.closes.size() == 1 && client.delegate.closes[0].wasClean
            && std::get<QString>(client.delegate.messages[0]) == QStringLiteral("through the proxy");
    }

    static inline QTemporaryDir *s_directory = nullptr;
    static inline bool s_certificates = false;
    static inline bool s_proxiesUp = false;
    static inline PeerProcess *s_echo = nullptr;
    static inline PeerProcess *s_tlsEcho = nullptr;
    static inline PeerProcess *s_tlsElsewhere = nullptr;
    static inline ChildProcess *s_tinyproxy = nullptr;
    static inline ChildProcess *s_socks = nullptr;
    static inline quint16 s_tinyproxyPort = 0;
    static inline quint16 s_socksPort = 0;
};

TEST_F(Proxies, EchoThroughTinyproxyWithTheConnectLineInItsLog)
{
    ProxyEnvironment environment({ { "http_proxy", tinyproxyURL() } });
    TestClient client(echoURL());
    EXPECT_TRUE(echoOnce(client));
    QFile log(tinyproxyLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        log.readAll().contains(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(s_echo->port()).toUtf8()));
}

TEST_F(Proxies, TLSThroughTheHTTPProxyChecksTheRealHostsCertificate)
{
    ASSERT_TRUE(s_certificates);
    ProxyEnvironment environment({ { "https_proxy", tinyproxyURL() } });
    TestClient trusted(QStringLiteral("wss://127.0.0.1:%1/echo").arg(s_tlsEcho->port()));
    EXPECT_TRUE(echoOnce(trusted));

    TestClient wrongHost(QStringLiteral("wss://127.0.0.1:%1/echo").arg(s_tlsElsewhere->port()));
    wrongHost.socket->open();
    ASSERT_TRUE(wrongHost.waitForEnd());
    ASSERT_EQ(wrongHost.delegate.failures.size(), 1u);
    EXPECT_EQ(wrongHost.delegate.failures[0].code(), int(QAbstractSocket::SslHandshakeFailedError));

    QFile log(tinyproxyLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray lines = log.readAll();
    EXPECT_TRUE(
        lines.contains(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(s_tlsEcho->port()).toUtf8()));
    EXPECT_TRUE(
        lines.contains(QStringLiteral("CONNECT 127.0.0.1:%1 HTTP/1.1").arg(s_tlsElsewhere->port()).toUtf8()));
}

// Each test sets the environment once, before its first connection: the system's proxy services
// read it on a thread of their own.
TEST_F(Proxies, SocksWithTheRightPasswordWorks)
{
    ProxyEnvironment environment(
        { { "http_proxy", QStringLiteral("socks5://ann:s3cret@127.0.0.1:%1").arg(s_socksPort) } });
    TestClient client(echoURL());
    EXPECT_TRUE(echoOnce(client));
}

TEST_F(Proxies, SocksWithAWrongPasswordFails)
{
    ProxyEnvironment environment(
        { { "http_proxy", QStringLiteral("socks5://ann:wrong@127.0.0.1:%1").arg(s_socksPort) } });
    TestClient client(echoURL());
    client.socket->open();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.failures.size(), 1u);
    EXPECT_EQ(client.delegate.failures[0].domain(), QStringLiteral("QAbstractSocket"));
    EXPECT_EQ(client.delegate.opens, 0);
}

TEST_F(Proxies, NoProxyListsHostsThatAreReachedDirectly)
{
    ASSERT_TRUE(s_certificates);
    // A proxy that never answers: only a direct connection can open.
    PeerProcess silent(websocketTestFile("connect_peer.py"), { QStringLiteral("--silent") });
    ProxyEnvironment environment(
        { { "https_proxy", QStringLiteral("http://127.0.0.1:%1").arg(silent.port()) },
            { "no_proxy", QStringLiteral("127.0.0.1") } });
    TestClient client(QStringLiteral("wss://127.0.0.1:%1/echo").arg(s_tlsEcho->port()));
    EXPECT_TRUE(echoOnce(client));
}

TEST_F(Proxies, TheConnectPeersAnswerDecides)
{
    // The peer answers a CONNECT to port 299, 407 or 500 with that status, any other with 200.
    PeerProcess peer(websocketTestFile("connect_peer.py"));
    ProxyEnvironment environment(
        { { "http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(peer.port()) } });
    {
        TestClient client(QStringLiteral("ws://127.0.0.1:4321/socket"));
        ASSERT_TRUE(client.openAndWait());
        EXPECT_EQ(peer.nextReport()[QLatin1String("request")].toString(),
            QStringLiteral("CONNECT 127.0.0.1:4321 HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n"
                           "Proxy-Connection: keep-alive\r\n\r\n"));
        ASSERT_TRUE(client.waitForEnd());
        ASSERT_EQ(client.delegate.messages.size(), 1u);
        EXPECT_EQ(std::get<QString>(client.delegate.messages[0]), QStringLiteral("tunnel"));
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_TRUE(client.delegate.closes[0].wasClean);
    }
    for (int status : { 299, 407, 500 }) {
        SCOPED_TRACE(status);
        TestClient client(QStringLiteral("ws://127.0.0.1:%1/socket").arg(status));
        client.socket->open();
        ASSERT_TRUE(client.waitForEnd());
        peer.nextReport();
        ASSERT_EQ(client.delegate.failures.size(), 1u);
        const VantryError &error = client.delegate.failures[0];
        EXPECT_EQ(error.domain(), QStringLiteral("KWWebSocketErrorDomain"));
        EXPECT_EQ(error.code(), 2132);
        EXPECT_EQ(error.localizedDescription(),
            QStringLiteral("Received bad response code from proxy server: %1.").arg(status));
        EXPECT_EQ(error.userInfoValue(QStringLiteral("HTTPResponseStatusCode")).toInt64(), status);
    }
}

TEST_F(Proxies, AProxyThatNeverAnswersFailsAtTheOpenTimeOut)
{
    PeerProcess silent(websocketTestFile("connect_peer.py"), { QStringLiteral("--silent") });
    ProxyEnvironment environment(
        { { "http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(silent.port()) } });
    expectOpenTimeOut(QStringLiteral("ws://127.0.0.1:4321/socket"));
    // The time-out runs from the open, so on a loaded machine it may end the open before the request is
    // written (nothing direct listens there: the time-out shows the proxy was dialled); what the proxy heard,
    // if anything, is its request. The client gave up: the peer is ended, and reports what it has.
    silent.endInput();
    const QString request = silent.nextReport()[QLatin1String("request")].toString();
    EXPECT_TRUE(request.isEmpty() || request.startsWith(QStringLiteral("CONNECT "))) << qPrintable(request);
}

} // namespace
