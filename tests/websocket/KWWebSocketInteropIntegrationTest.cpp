// The client against an independent implementation: Debian's python3-websockets on loopback.
#include "WebSocketTestSupport.h"

#include <QTcpServer>
#include <QUrlQuery>

// The peers are child processes, and ThreadSanitizer would otherwise refuse every new thread of a
// process that started one while threads ran.
extern "C" const char *__tsan_default_options()
{
    return "die_after_fork=0";
}

namespace {

// The script name travels as a type, so each script gets its own instantiation of the fixture
// template and with it its own static peer.
struct EchoServerScript {
    static constexpr const char *name = "echo_server.py";
};

class Interop : public SharedPeerTest<EchoServerScript> {
protected:
    // Static because the peer itself is shared by the tests of this fixture. The port goes in
    // first and the path last: percent-encoded text such as %20 in the path would otherwise be
    // taken for a place marker by the next arg().
    static QString url(const QString &pathAndQuery)
    {
        return QStringLiteral("ws://127.0.0.1:%1%2").arg(s_peer->port()).arg(pathAndQuery);
    }
};

// A binary message gives a fixed marker instead of the exception std::get would throw, so a
// message of the wrong kind shows up as a readable mismatch.
QString text(const KWWebSocketMessage &message)
{
    const QString *string = std::get_if<QString>(&message);
    return string ? *string : QStringLiteral("<bytes>");
}

TEST_F(Interop, MultiByteCharactersWrittenOneBytePerWriteArriveWholeAndEchoBack)
{
    // 2-, 3- and 4-byte UTF-8 characters, alone and together.
    const QString texts[]
        = { QStringLiteral("ä"), QStringLiteral("€"), QStringLiteral("𝄞"), QStringLiteral("aä€𝄞z") };
    // Each text gets a connection of its own, so the counts below start from zero and a character
    // left unfinished by one case cannot leak into the next.
    for (const QString &expected : texts) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("text"), expected);
        TestClient client(url(QStringLiteral("/dribble?") + query.toString(QUrl::FullyEncoded)));
        ASSERT_TRUE(client.openAndWait());
        ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == 1; })) << expected.toStdString();
        EXPECT_EQ(text(client.delegate.messages[0]), expected);
        // The string callback is recorded apart from the general message callback; one arrival has
        // to add one entry to each.
        ASSERT_EQ(client.delegate.strings.size(), 1u);

        client.socket->sendString(expected);
        ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == 2; }));
        EXPECT_EQ(text(client.delegate.messages[1]), expected);
        client.socket->close();
        ASSERT_TRUE(client.waitForEnd());
    }
}

TEST_F(Interop, BinaryMessagesOfEveryLengthEncodingEchoUnchanged)
{
    TestClient client(url(QStringLiteral("/echo")));
    ASSERT_TRUE(client.openAndWait());
    // These are the edges of the three length forms: 125 is the last to fit the 7-bit field, 126
    // and 65535 are the ends of the 16-bit form, and 65536 is the first to need 64 bits. Zero
    // checks that an empty message is still delivered.
    const qsizetype sizes[] = { 0, 125, 126, 65535, 65536, 1024 * 1024 };
    size_t expectedCount = 0;
    for (qsizetype size : sizes) {
        QByteArray payload(size, Qt::Uninitialized);
        // The step of 7 is odd, so the bytes run through all 256 values before repeating, and
        // adding the size makes each payload start elsewhere: for 126 bytes they begin 126, 133,
        // 140. Lost or shifted bytes therefore show in the comparison.
        for (qsizetype i = 0; i < size; ++i)
            payload[i] = char(i * 7 + size);
        client.socket->sendData(payload);
        ++expectedCount;
        // Waiting for each echo before the next send is what lets back() below stand for the
        // message just sent.
        ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == expectedCount; })) << size;
        const QByteArray *echoed = std::get_if<QByteArray>(&client.delegate.messages.back());
        ASSERT_TRUE(echoed) << size;
        EXPECT_EQ(*echoed, payload) << size;
        EXPECT_EQ(client.delegate.datas.back(), payload);
    }
    client.socket->close();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.closes.size(), 1u);
    EXPECT_EQ(client.delegate.closes[0].code, 1000);
    EXPECT_TRUE(client.delegate.closes[0].wasClean);
    EXPECT_TRUE(client.delegate.failures.empty());
}

TEST_F(Interop, ABurstOfMixedMessagesSentAtOnceEchoesWholeAndInOrder)
{
    // Several MiB in one go: frames share chunks, chunks are written and reused while more wait,
    // and large echoes come back whole in one read as often as split.
    TestClient client(url(QStringLiteral("/echo")));
    ASSERT_TRUE(client.openAndWait());
    // A masked frame with a 64-bit length has 2 + 8 + 4 = 14 header bytes, so the payload of 256
    // KiB less 14 makes a frame of exactly 262144 bytes, while 64 KiB + 1 runs just past a round
    // size.
    const qsizetype sizes[] = { 64 * 1024, 3, 300 * 1024, 0, 20 * 1024, 256 * 1024 - 14, 64 * 1024 + 1 };
    std::vector<KWWebSocketMessage> sent;
    // Eight rounds of seven sizes make 56 messages and about 5.5 MiB, sent without waiting for any
    // echo.
    for (int round = 0; round < 8; ++round) {
        for (qsizetype size : sizes) {
            QByteArray payload(size, Qt::Uninitialized);
            for (qsizetype i = 0; i < size; ++i)
                payload[i] = char(i * 13 + round + size);
            // The entry of size 3 stands for a short text, "t0" to "t7", which puts a text frame
            // between the binary ones in each round.
            if (size == 3) {
                const QString word = QStringLiteral("t%1").arg(round);
                client.socket->sendString(word);
                sent.emplace_back(word);
            } else {
                client.socket->sendData(payload);
                sent.emplace_back(payload);
            }
        }
    }
    ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == sent.size(); }));
    // Comparing the variants checks the kind as well as the content: a text echoed back as bytes
    // would not be equal.
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(client.delegate.messages[i] == sent[i]) << "message " << i;
    client.socket->close();
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_TRUE(client.delegate.closes.at(0).wasClean);
    EXPECT_TRUE(client.delegate.failures.empty());
}

TEST_F(Interop, AnswersTheServersPingAndReportsItsOwnPong)
{
    TestClient client(url(QStringLiteral("/ping")));
    ASSERT_TRUE(client.openAndWait());
    // The test never answers the ping itself. The server's text is the evidence that the client's
    // own pong reached it.
    ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == 1; }));
    EXPECT_EQ(text(client.delegate.messages[0]), QStringLiteral("pong received"));

    client.socket->sendPing(QByteArray("are you there"));
    // A ping without a payload still goes out, as an empty one, so two pongs are due and the
    // second is empty.
    client.socket->sendPing(std::nullopt);
    ASSERT_TRUE(
        waitUntil([&] { return client.delegate.read([&] { return client.delegate.pongs.size() == 2; }); }));
    EXPECT_EQ(client.delegate.pongs[0], QByteArray("are you there"));
    EXPECT_TRUE(client.delegate.pongs[1].isEmpty());
    client.socket->close();
    ASSERT_TRUE(client.waitForEnd());
}

TEST_F(Interop, ServerCloseIsReportedOnceWithItsCodeAndReason)
{
    struct Case {
        int code;
        QString reason;
    };
    // Code 4000 lies in the range left to applications, and its reason has characters of several
    // UTF-8 bytes, which must survive both the query and the close frame.
    const Case cases[] = { { 1000, QString() }, { 4000, QStringLiteral("bye, ünïcødé") } };
    for (const Case &c : cases) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("code"), QString::number(c.code));
        query.addQueryItem(QStringLiteral("reason"), c.reason);
        TestClient client(url(QStringLiteral("/close?") + query.toString(QUrl::FullyEncoded)));
        ASSERT_TRUE(client.openAndWait());
        // The client does not call close() here; the server's close frame alone has to bring it to
        // its end.
        ASSERT_TRUE(client.waitForEnd());
        ASSERT_EQ(client.delegate.closes.size(), 1u) << c.code;
        EXPECT_EQ(client.delegate.closes[0].code, c.code);
        EXPECT_EQ(client.delegate.closes[0].reason, c.reason);
        EXPECT_TRUE(client.delegate.closes[0].wasClean);
        EXPECT_TRUE(client.delegate.failures.empty());
        EXPECT_EQ(client.socket->readyState(), KWReadyState::Closed);
    }
}

TEST_F(Interop, NegotiatesARequestedSubprotocol)
{
    TestClient chosen(url(QStringLiteral("/protocol")), { QStringLiteral("chat") });
    ASSERT_TRUE(chosen.openAndWait());
    EXPECT_EQ(chosen.socket->protocol(), QStringLiteral("chat"));
    EXPECT_EQ(chosen.socket->receivedHTTPHeaders().statusCode(), 101);
    chosen.socket->close();

    TestClient none(url(QStringLiteral("/protocol")));
    ASSERT_TRUE(none.openAndWait());
    // Without a negotiated subprotocol the optional is empty, which is different from holding an
    // empty string.
    EXPECT_FALSE(none.socket->protocol().has_value());
    none.socket->close();
    ASSERT_TRUE(chosen.waitForEnd());
    ASSERT_TRUE(none.waitForEnd());
}

TEST_F(Interop, AnOpenClientLivesOnWhenItsOwnerLetsGo)
{
    RecordingDelegate delegate;
    // The weak pointer watches the client without keeping it alive; the only strong reference held
    // by the test goes at the end of the inner block, while the connection is still in use.
    std::weak_ptr<KWWebSocket> weak;
    {
        auto socket
            = std::make_shared<KWWebSocket>(QUrl(url(QStringLiteral("/close?code=4000&reason=later"))));
        socket->setDelegate(&delegate);
        socket->open();
        weak = socket;
    }
    ASSERT_TRUE(waitUntil([&] { return delegate.ended(); }));
    ASSERT_EQ(delegate.closes.size(), 1u);
    EXPECT_EQ(delegate.closes[0].code, 4000);
    // Once the connection is cleaned up, nothing keeps the client.
    EXPECT_TRUE(waitUntil([&] { return weak.expired(); }));
}

TEST_F(Interop, TheEchoToolEchoesEverythingAndPrintsTheClose)
{
    SpawnedProcess tool;
    tool.start(QStringLiteral(KW_ECHO_CLIENT_PATH), { url(QStringLiteral("/drive")) });
    const QByteArray output = tool.readAll(QDeadlineTimer(30000));
    ASSERT_TRUE(tool.waitForExit(5000));
    EXPECT_EQ(tool.exitCode(), 0);
    // The whole output is compared, so a failure line or any other extra line would break the test
    // too.
    EXPECT_EQ(output.trimmed(), QByteArray("close code=4000 reason=\"done\" clean=true"));
}

TEST(EchoTool, AConnectionThatFailsEndsAsAnAbnormalClosure)
{
    // A port that was free a moment ago refuses the connection.
    QTcpServer probe;
    // No port is given, so the system picks a free one, which the probe then gives up again.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    SpawnedProcess tool;
    tool.start(QStringLiteral(KW_ECHO_CLIENT_PATH), { QStringLiteral("ws://127.0.0.1:%1/").arg(port) });
    const QByteArray output = tool.readAll(QDeadlineTimer(30000));
    ASSERT_TRUE(tool.waitForExit(5000));
    EXPECT_EQ(tool.exitCode(), 0);
    const QList<QByteArray> lines = output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("failed domain="));
    // Code 1006 is reserved for a connection that ended without a close frame and is never sent in
    // one. Only the start and end of the line are compared, because the reason between them is not
    // fixed here.
    EXPECT_TRUE(lines[1].startsWith("close code=1006 reason=\""));
    EXPECT_TRUE(lines[1].endsWith("\" clean=false"));
}

} // namespace
