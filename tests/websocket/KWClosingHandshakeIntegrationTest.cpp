// The client against a raw peer that keeps writing after its close frame: once a close frame has
// been received, nothing that follows on the connection is read, answered or reported.
#include "WebSocketTestSupport.h"

#include <QJsonArray>

namespace {

struct AfterClosePeerScript {
    static constexpr const char *name = "raw_peer.py";
};

class PeerWritingAfterClose : public SharedPeerTest<AfterClosePeerScript> { };

TEST_F(PeerWritingAfterClose, TheFirstCloseIsReportedAndWhatFollowsItIsIgnored)
{
    struct Case {
        const char *name;
        QString bytes; // hex, after the handshake
        int code;
        QString reason;
    };
    const Case cases[] = {
        { "an empty close frame", QStringLiteral("880203e8") + QStringLiteral("8800"), 1000, QString() },
        { "a second close with its own code", QStringLiteral("880513876f6b21") + QStringLiteral("88020bb8"),
            4999, QStringLiteral("ok!") },
        { "a text message and a ping",
            QStringLiteral("880203e8") + QStringLiteral("810161") + QStringLiteral("8900"), 1000, QString() },
        { "a frame that breaks the protocol", QStringLiteral("880203e8") + QStringLiteral("c100"), 1000,
            QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client(QStringLiteral("ws://127.0.0.1:%1/raw?send=%2").arg(s_peer->port()).arg(c.bytes));
        ASSERT_TRUE(client.openAndWait());
        const QJsonObject report = s_peer->nextReport();
        // The client answered the first close with 1000 and sent nothing else: no pong.
        EXPECT_EQ(report[QLatin1String("close")].toObject()[QLatin1String("code")].toInt(), 1000);
        EXPECT_TRUE(report[QLatin1String("frames")].toArray().isEmpty());
        ASSERT_TRUE(client.waitForEnd());
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_EQ(client.delegate.closes[0].code, c.code);
        EXPECT_EQ(client.delegate.closes[0].reason, c.reason);
        EXPECT_TRUE(client.delegate.closes[0].wasClean);
        EXPECT_TRUE(client.delegate.failures.empty());
        EXPECT_EQ(client.delegate.messageCount(), 0u);
    }
}

} // namespace
