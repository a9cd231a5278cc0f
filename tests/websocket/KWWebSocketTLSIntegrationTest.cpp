// TLS on loopback with a certificate authority made for the test run (openssl).
#include "WebSocketTestSupport.h"

#include <QFile>
#include <QSslConfiguration>

namespace {

class TLS : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_directory = new QTemporaryDir;
        const QString dir = s_directory->path();
        s_ready = makeTestCertificates(dir);
        if (!s_ready)
            return;
        for (const char *name : { "loopback", "elsewhere", "selfsigned" })
            s_servers[name] = startTLSEchoServer(dir, QString::fromLatin1(name));
    }
    static void TearDownTestSuite()
    {
        for (PeerProcess *server : s_servers)
            delete server;
        s_servers.clear();
        delete s_directory;
        s_directory = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_ready); }

    static QString url(const char *server)
    {
        return QStringLiteral("wss://127.0.0.1:%1/echo").arg(s_servers[server]->port());
    }
    static QSslCertificate certificate(const char *name)
    {
        return QSslCertificate::fromPath(s_directory->path() + QStringLiteral("/%1.crt").arg(name)).value(0);
    }

    static QTemporaryDir *s_directory;
    static bool s_ready;
    static QHash<QString, PeerProcess *> s_servers;
};
QTemporaryDir *TLS::s_directory = nullptr;
bool TLS::s_ready = false;
QHash<QString, PeerProcess *> TLS::s_servers;

TEST_F(TLS, ATrustedChainOpensAndCarriesMessages)
{
    TestClient client(url("loopback"));
    ASSERT_TRUE(client.openAndWait());
    client.socket->sendString(QStringLiteral("secret"));
    ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == 1; }));
    EXPECT_EQ(std::get<QString>(client.delegate.messages[0]), QStringLiteral("secret"));
    client.socket->close();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.closes.size(), 1u);
    EXPECT_TRUE(client.delegate.closes[0].wasClean);
}

TEST_F(TLS, ACertificateForAnotherHostFails)
{
    TestClient client(url("elsewhere"));
    client.socket->open();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.failures.size(), 1u);
    EXPECT_EQ(client.delegate.failures[0].domain(), QStringLiteral("QAbstractSocket"));
    EXPECT_EQ(client.delegate.failures[0].code(), int(QAbstractSocket::SslHandshakeFailedError));
    EXPECT_EQ(client.delegate.opens, 0);
}

TEST_F(TLS, AnUntrustedChainFailsUnlessUntrustedCertificatesAreAllowed)
{
    TestClient strict(url("selfsigned"));
    strict.socket->open();
    ASSERT_TRUE(strict.waitForEnd());
    EXPECT_EQ(strict.delegate.failures.size(), 1u);

    TestClient lenient(QNetworkRequest(QUrl(url("selfsigned"))), {}, true);
    EXPECT_TRUE(lenient.socket->allowsUntrustedSSLCertificates());
    ASSERT_TRUE(lenient.openAndWait());
    lenient.socket->close();
    ASSERT_TRUE(lenient.waitForEnd());
}

TEST_F(TLS, APinnedCertificateDecidesAlone)
{
    // The server's own certificate opens although nothing vouches for it.
    QNetworkRequest pinned(QUrl(url("selfsigned")));
    setKW_SSLPinnedCertificates(pinned, { certificate("selfsigned") });
    TestClient matching(pinned);
    ASSERT_TRUE(matching.openAndWait());
    matching.socket->close();
    ASSERT_TRUE(matching.waitForEnd());

    // A pin that differs fails even where the chain is trusted.
    QNetworkRequest other(QUrl(url("loopback")));
    setKW_SSLPinnedCertificates(other, { certificate("selfsigned") });
    TestClient differing(other);
    differing.socket->open();
    ASSERT_TRUE(differing.waitForEnd());
    ASSERT_EQ(differing.delegate.failures.size(), 1u);
    EXPECT_EQ(differing.delegate.failures[0].domain(), QStringLiteral("NSURLErrorDomain"));
    EXPECT_EQ(differing.delegate.failures[0].code(), -1205);
    EXPECT_EQ(
        differing.delegate.failures[0].localizedDescription(), QStringLiteral("Invalid server certificate."));
    EXPECT_EQ(differing.delegate.opens, 0);
}

} // namespace
