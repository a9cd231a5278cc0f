/*
 * Checks the pure building blocks of the WebSocket handshake, with no peer process involved. The
 * tests follow the data of a connection: values derived from the URL, the request head built from
 * them, the response head parsed piece by piece, then the certificate pins and the errors. Each
 * test makes its own inputs and shares no state, so they can run in any order.
 */
#include "websocket/KWWebSocketUtilities.h"
#include "websocket/KWHTTPMessage.h"
#include "websocket/KWSecurityOptions.h"
#include "websocket/KWWebSocketErrors.h"

#include <gtest/gtest.h>

namespace {

TEST(KWWebSocketUtilities, AcceptValueOfTheRFCExample)
{
    // RFC 6455 section 1.3.
    EXPECT_EQ(KWWebSocketAcceptForKey(QStringLiteral("dGhlIHNhbXBsZSBub25jZQ==")),
        QStringLiteral("s3pPLMBiTxaQ9kYGzzhZRbK+xOo="));
    // The hash comes back as raw bytes, so it is turned into hex to compare with the known digest.
    EXPECT_EQ(KWSHA1HashFromString(QStringLiteral("abc")).toHex(),
        QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
    // 40 bytes encode to 56 characters, which must stay on one line: a line break would end a
    // header value early.
    EXPECT_EQ(KWBase64EncodedStringFromData(QByteArray(40, 'a')).contains(QLatin1Char('\n')), false);
    EXPECT_EQ(KWRandomData(16).size(), 16);
    // Two draws of 128 bits are practically never equal, so this doesn't fail by chance.
    EXPECT_NE(KWRandomData(16), KWRandomData(16));
}

TEST(KWWebSocketUtilities, Origin)
{
    // Path and default port are dropped, and the default follows the scheme: 443 goes for wss but
    // stays for ws, whose default is 80. Scheme and host come out in lower case, and an IPv6 host
    // keeps its brackets.
    const std::pair<const char *, const char *> cases[] = {
        { "wss://example.com:443/socket", "https://example.com" },
        { "wss://example.com/socket", "https://example.com" },
        { "https://example.com:8443/x", "https://example.com:8443" },
        { "ws://example.com:80/", "http://example.com" },
        { "ws://example.com:443/", "http://example.com:443" },
        { "WS://Example.com:8080", "http://example.com:8080" },
        { "ws://[::1]:9000/", "http://[::1]:9000" },
    };
    for (const auto &[url, origin] : cases)
        EXPECT_EQ(KWURLOrigin(QUrl(QString::fromLatin1(url))), QString::fromLatin1(origin)) << url;
}

TEST(KWWebSocketUtilities, TLSAndPortsByScheme)
{
    EXPECT_TRUE(KWURLRequiresSSL(QUrl(QStringLiteral("WSS://h/"))));
    EXPECT_TRUE(KWURLRequiresSSL(QUrl(QStringLiteral("https://h/"))));
    EXPECT_FALSE(KWURLRequiresSSL(QUrl(QStringLiteral("ws://h/"))));
    EXPECT_EQ(KWURLTargetPort(QUrl(QStringLiteral("wss://h/"))), 443);
    EXPECT_EQ(KWURLTargetPort(QUrl(QStringLiteral("ws://h/"))), 80);
    // A port in the URL wins over the scheme's default.
    EXPECT_EQ(KWURLTargetPort(QUrl(QStringLiteral("ws://h:9/"))), 9);
}

TEST(KWWebSocketUtilities, BasicAuthorizationOnlyWithUserAndPassword)
{
    EXPECT_EQ(KWBasicAuthorizationHeaderFromURL(QUrl(QStringLiteral("ws://ann:pw@h/"))),
        QStringLiteral("Basic YW5uOnB3"));
    // A user without a password gives no value at all, not one with an empty password.
    EXPECT_FALSE(KWBasicAuthorizationHeaderFromURL(QUrl(QStringLiteral("ws://ann@h/"))));
    EXPECT_FALSE(KWBasicAuthorizationHeaderFromURL(QUrl(QStringLiteral("ws://h/"))));
}

TEST(KWWebSocketUtilities, HandshakeRequestTargetAndHost)
{
    // %20 must stay encoded, since a bare space would end the target within the request line. Host
    // leaves out 443, the default of wss.
    QNetworkRequest request(QUrl(QStringLiteral("wss://example.com/v1/socket?session=a%20b")));
    const KWHTTPMessage message = KWHTTPConnectMessageCreate(request, QStringLiteral("key"), 13, {}, {});
    EXPECT_TRUE(
        message.serialized().startsWith("GET /v1/socket?session=a%20b HTTP/1.1\r\nHost: example.com\r\n"));
    EXPECT_FALSE(message.hasHeader("Sec-WebSocket-Protocol"));
    EXPECT_FALSE(message.hasHeader("Cookie"));

    // An empty path becomes "/", as the request line needs a target; port 81 isn't the default of
    // ws, so Host carries it.
    const KWHTTPMessage bare = KWHTTPConnectMessageCreate(
        QNetworkRequest(QUrl(QStringLiteral("ws://[::1]:81"))), QStringLiteral("k"), 13, {}, {});
    EXPECT_TRUE(bare.serialized().startsWith("GET / HTTP/1.1\r\nHost: [::1]:81\r\n"));
}

TEST(KWHTTPResponseParser, ReadsAHeadFedInPieces)
{
    KWHTTPResponseParser parser;
    parser.appendBytes("HTTP/1.1 101 Switching Pro");
    EXPECT_FALSE(parser.isHeaderComplete());
    // This piece ends a header line, but the head is complete only after the empty line that
    // follows.
    parser.appendBytes("tocols\r\nUpgrade: websocket\r\nsec-websocket-accept:  abc= \r\n");
    EXPECT_FALSE(parser.isHeaderComplete());
    parser.appendBytes("\r\n");
    ASSERT_TRUE(parser.isHeaderComplete());
    const KWHTTPMessage message = parser.message();
    EXPECT_EQ(message.statusCode(), 101);
    // The lookup ignores the case of the name, and the spaces around the value are trimmed.
    EXPECT_EQ(message.header("Sec-WebSocket-Accept"), QByteArray("abc="));
    // A null value marks an absent header.
    EXPECT_TRUE(message.header("Sec-WebSocket-Protocol").isNull());

    KWHTTPResponseParser garbage;
    // The empty line completes this head although it has no HTTP status line, so completeness
    // alone proves nothing: the status code of 0 tells.
    garbage.appendBytes("SSH-2.0-OpenSSH\r\n\r\n");
    ASSERT_TRUE(garbage.isHeaderComplete());
    EXPECT_EQ(garbage.message().statusCode(), 0);
}

TEST(KWSecurityOptions, PinsTravelWithTheRequestAndAllMustBeInTheChain)
{
    const QList<QSslCertificate> none;
    QNetworkRequest request(QUrl(QStringLiteral("wss://h/")));
    EXPECT_TRUE(KW_SSLPinnedCertificates(request).isEmpty());

    const KWSecurityOptions validating(request, none, true);
    EXPECT_TRUE(validating.requestRequiresSSL());
    EXPECT_TRUE(validating.platformValidatesChain());
    // With no pins there is nothing to miss, so even an empty chain passes.
    EXPECT_TRUE(validating.securityTrustContainsPinnedCertificates({}));
    EXPECT_FALSE(KWSecurityOptions(request, none, false).platformValidatesChain());
}

TEST(KWWebSocketErrors, BuildersFillDomainCodeMessageAndDetails)
{
    // The HTTP status goes into the details, while code() keeps the error's own number.
    const VantryError http = KWHTTPErrorWithCodeDescription(404, 2132, QStringLiteral("m"));
    EXPECT_EQ(http.domain(), QStringLiteral("KWWebSocketErrorDomain"));
    EXPECT_EQ(http.code(), 2132);
    EXPECT_EQ(http.userInfoValue(QStringLiteral("HTTPResponseStatusCode")).toInt64(), 404);

    const VantryError underlying
        = KWErrorWithDomainCodeDescription(QStringLiteral("QAbstractSocket"), 1, QStringLiteral("gone"));
    const VantryError write = KWErrorWithCodeDescriptionUnderlyingError(
        2145, QStringLiteral("Error writing to stream."), underlying);
    EXPECT_EQ(write.localizedDescription(), QStringLiteral("Error writing to stream."));
    // The underlying error is stored as a dictionary, so its text is read by key.
    const JsonDictPtr inner = write.userInfoValue(QStringLiteral("NSUnderlyingError")).toDictionary();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->value(QStringLiteral("message")).toString(), QStringLiteral("gone"));
}

} // namespace
