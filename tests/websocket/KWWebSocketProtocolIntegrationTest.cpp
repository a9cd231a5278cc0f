// The client against a raw peer that writes hand-made bytes: protocol violations, the closing
// handshake, fragmentation, and the opening handshake's checks.
#include "WebSocketTestSupport.h"

#include "websocket/Internal/KWFraming.h"

#include <QNetworkCookie>
#include <QTcpServer>

#include <string>

namespace {

// Passed to the fixture as a type, like a compile-time argument, to say which script the peer
// runs.
struct RawPeerScript {
    static constexpr const char *name = "raw_peer.py";
};

class RawPeer : public OwnPeerTest<RawPeerScript> {
protected:
    // The query is the peer's instruction sheet: "send" holds, in hex, the frames it writes after
    // the handshake. It is filled in after the port so that nothing in it can be read as a place
    // marker.
    QString url(const QString &query) const
    {
        return QStringLiteral("ws://127.0.0.1:%1/raw?%2").arg(m_peer->port()).arg(query);
    }
    // The loops below call this once for each connection even where the result is dropped;
    // otherwise the next case could be handed the report of the one before it.
    QJsonObject report() { return m_peer->nextReport(); }
};

// Each repeat adds two hex digits and so one byte: "00" taken 126 times is 252 digits, the 126
// bytes of the oversized ping.
QString repeatHex(const char *hexByte, int count)
{
    return QString::fromLatin1(hexByte).repeated(count);
}

struct Violation {
    const char *name;
    QString bytes; // hex, after the handshake
    // The code expected twice: in the close frame the client sends, and in the close it reports to
    // its delegate.
    int code;
    QString reason;
};

TEST_F(RawPeer, EveryViolationIsAnsweredWithItsCloseFrameAndOneEnd)
{
    // In the first byte 0x80 marks the final frame, 0x70 the reserved bits and the low four bits
    // the opcode; in the second, 0x80 is the mask bit and the rest the length. So c1 is a final
    // text with a reserved bit set, and 880203ed is a close with two bytes, 0x03ed = 1005. In
    // 827f0000000002000001 the 64-bit length is 33554433, 32 MiB and one byte; no payload follows,
    // so the refusal has to come from the header alone.
    const Violation cases[] = {
        { "reserved bit", QStringLiteral("c100"), 1002, QString::fromLatin1(kKWReasonRSV) },
        { "masked server frame",
            QStringLiteral("818100000000"
                           "61"),
            1002, QString::fromLatin1(kKWReasonMaskedFrame) },
        { "fragmented ping", QStringLiteral("0900"), 1002, QString::fromLatin1(kKWReasonFragmentedControl) },
        { "ping of 126 bytes", QStringLiteral("897e007e") + repeatHex("00", 126), 1002,
            QString::fromLatin1(kKWReasonControlTooLarge) },
        { "continuation without a message", QStringLiteral("8000"), 1002,
            QString::fromLatin1(kKWReasonNothingToContinue) },
        { "new data frame inside a message",
            QStringLiteral("010161"
                           "010162"),
            1002, QString::fromLatin1(kKWReasonNewDataFrameInMessage) },
        { "unknown data opcode", QStringLiteral("8300"), 1002, QStringLiteral("Unknown opcode 3") },
        { "unknown control opcode", QStringLiteral("8b00"), 1002, QStringLiteral("Unknown opcode 11") },
        { "close with one byte", QStringLiteral("880103"), 1002,
            QString::fromLatin1(kKWReasonCloseTooShort) },
        { "close code 1005", QStringLiteral("880203ed"), 1002,
            QStringLiteral("Cannot have close code of 1005") },
        { "close code 1006", QStringLiteral("880203ee"), 1002,
            QStringLiteral("Cannot have close code of 1006") },
        { "close code 1015", QStringLiteral("880203f7"), 1002,
            QStringLiteral("Cannot have close code of 1015") },
        { "close code 999", QStringLiteral("880203e7"), 1002,
            QStringLiteral("Cannot have close code of 999") },
        { "close code 2000", QStringLiteral("880207d0"), 1002,
            QStringLiteral("Cannot have close code of 2000") },
        { "close code 5000", QStringLiteral("88021388"), 1002,
            QStringLiteral("Cannot have close code of 5000") },
        { "close reason not UTF-8", QStringLiteral("880403e8fffe"), 1002,
            QString::fromLatin1(kKWReasonCloseReasonUTF8) },
        { "invalid UTF-8 inside a text", QStringLiteral("810361ff62"), 1007,
            QString::fromLatin1(kKWReasonInvalidUTF8Partial) },
        { "surrogate in a text", QStringLiteral("8103eda080"), 1007,
            QString::fromLatin1(kKWReasonInvalidUTF8Partial) },
        { "text ending inside a character", QStringLiteral("810261e2"), 1007,
            QString::fromLatin1(kKWReasonInvalidUTF8Message) },
        { "frame above the message limit", QStringLiteral("827f0000000002000001"), 1009,
            QString::fromLatin1(kKWReasonMessageTooBig) },
        { "frame announcing 2^63 bytes", QStringLiteral("827f7fffffffffffffff"), 1009,
            QString::fromLatin1(kKWReasonMessageTooBig) },
    };
    for (const Violation &c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client(url(QStringLiteral("send=") + c.bytes));
        // The violation comes after a valid handshake, so the connection must open first in each
        // case.
        ASSERT_TRUE(client.openAndWait());
        const QJsonObject peer = report();
        const QJsonObject close = peer[QLatin1String("close")].toObject();
        EXPECT_EQ(close[QLatin1String("code")].toInt(), c.code);
        EXPECT_EQ(close[QLatin1String("reason")].toString(), c.reason);
        EXPECT_TRUE(close[QLatin1String("masked")].toBool());
        // The peer sends no close frame in reply, so the client has to end the connection itself
        // after sending its own.
        EXPECT_TRUE(peer[QLatin1String("client_eof")].toBool());

        ASSERT_TRUE(client.waitForEnd());
        EXPECT_EQ(client.delegate.endCount(), 1u);
        // After the handshake a violation ends as a close, not as a failure, and there is exactly
        // one end.
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        // No close frame came from the peer: not clean, with what the client closed with.
        EXPECT_EQ(client.delegate.closes[0].code, c.code);
        EXPECT_EQ(client.delegate.closes[0].reason, c.reason);
        EXPECT_FALSE(client.delegate.closes[0].wasClean);
        // Nothing is delivered, not even in the case where a first fragment had arrived in good
        // order before the faulty frame.
        EXPECT_EQ(client.delegate.messageCount(), 0u);
    }
}

// The frame 007f0000000001400000 is a non-final continuation announcing 0x01400000 = 20971520
// bytes. Together with the first frame that makes 40 MiB, though each frame alone stays below the
// size refused in the test above. The limit thus has to count what is already stored plus what is
// announced, and to do so before the payload arrives, as none is sent.
TEST_F(RawPeer, AFragmentedMessageAboveTheLimitIsRefusedBeforeItsLastFrameIsStored)
{
    // 20 MiB in a first frame, then a continuation announcing 20 MiB more.
    TestClient client(url(QStringLiteral("big=%1&send=007f0000000001400000").arg(20 * 1024 * 1024)));
    ASSERT_TRUE(client.openAndWait());
    const QJsonObject close = report()[QLatin1String("close")].toObject();
    EXPECT_EQ(close[QLatin1String("code")].toInt(), 1009);
    ASSERT_TRUE(client.waitForEnd());
    EXPECT_EQ(client.delegate.endCount(), 1u);
}

TEST_F(RawPeer, ValidCloseCodesCompleteACleanClosingHandshake)
{
    struct Case {
        QString bytes;
        int reported;
        QString reason;
    };
    // The two bytes after the length are the code in network order: 03e8 is 1000, 03f3 is 1011,
    // 0bb8 is 3000 and 1387 is 4999. The fourth case has length 5, two bytes of code and the three
    // of "ok!". A close with no payload, 8800, is reported as 1005, the code that stands for "none
    // given" and may not be sent.
    const Case cases[] = {
        { QStringLiteral("880203e8"), 1000, QString() },
        { QStringLiteral("880203f3"), 1011, QString() },
        { QStringLiteral("88020bb8"), 3000, QString() },
        { QStringLiteral("880513876f6b21"), 4999, QStringLiteral("ok!") },
        { QStringLiteral("8800"), 1005, QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reported);
        TestClient client(url(QStringLiteral("send=") + c.bytes));
        ASSERT_TRUE(client.openAndWait());
        const QJsonObject close = report()[QLatin1String("close")].toObject();
        // The client answers with a plain 1000 and no reason whatever code it received, while its
        // delegate is told the peer's code and reason.
        EXPECT_EQ(close[QLatin1String("code")].toInt(), 1000);
        EXPECT_EQ(close[QLatin1String("reason")].toString(), QString());
        ASSERT_TRUE(client.waitForEnd());
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_EQ(client.delegate.closes[0].code, c.reported);
        EXPECT_EQ(client.delegate.closes[0].reason, c.reason);
        EXPECT_TRUE(client.delegate.closes[0].wasClean);
        EXPECT_TRUE(client.delegate.failures.empty());
    }
}

// The peer sends one whole text frame, 810161 for "a", and then ends the stream without a close
// frame.
TEST_F(RawPeer, AStreamThatEndsWithoutACloseIsReportedAsNotClean)
{
    TestClient client(url(QStringLiteral("eof=1&send=810161")));
    ASSERT_TRUE(client.openAndWait());
    report();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.closes.size(), 1u);
    // With no code from the peer, the client reports one of its own, 1001, with its own reason.
    // The end still comes as a close, and wasClean is what tells it apart from a finished
    // handshake.
    EXPECT_EQ(client.delegate.closes[0].code, 1001);
    EXPECT_EQ(client.delegate.closes[0].reason, QStringLiteral("Stream end encountered"));
    EXPECT_FALSE(client.delegate.closes[0].wasClean);
    // What arrived before the end was still delivered.
    EXPECT_EQ(client.delegate.messageCount(), 1u);
}

TEST_F(RawPeer, AFragmentedTextWithAPingInsideArrivesOnceAndThePongCarriesThePingsPayload)
{
    // "a" | ping "pp" | "b" | "c" (final); once the client's pong is in, the peer closes.
    TestClient client(url(QStringLiteral("send=010161"
                                         "89027070"
                                         "000162"
                                         "800163&after=1&then=880203e8")));
    ASSERT_TRUE(client.openAndWait());
    const QJsonObject peer = report();
    const QJsonArray frames = peer[QLatin1String("frames")].toArray();
    // One frame is expected, the pong; the client's close is reported separately under "close".
    // Its payload is given in hex, so 7070 is the "pp" of the ping.
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0].toObject()[QLatin1String("opcode")].toInt(), 10);
    EXPECT_EQ(frames[0].toObject()[QLatin1String("payload")].toString(), QStringLiteral("7070"));
    ASSERT_TRUE(client.waitForEnd());
    // The three fragments give one message, and the ping between them neither ends it nor adds to
    // it.
    ASSERT_EQ(client.delegate.messages.size(), 1u);
    EXPECT_EQ(std::get<QString>(client.delegate.messages[0]), QStringLiteral("abc"));
    ASSERT_EQ(client.delegate.closes.size(), 1u);
    EXPECT_TRUE(client.delegate.closes[0].wasClean);
}

// Messages are handed on together for each read: in order, around the control frames between
// them, whether many come in one read or a frame header is cut at each of its bytes.
TEST_F(RawPeer, MessagesArriveInOrderAroundAPongHoweverTheReadsCutThem)
{
    QString frames;
    QList<QByteArray> expected;
    // Texts are one letter each, 'a' to 'x'; the binary ones repeat their letter 202 to 223 times,
    // so both the short and the 16-bit length form occur throughout the stream.
    for (int i = 0; i < 24; ++i) {
        // Every third message a binary one whose length takes the 16-bit field.
        const QByteArray payload
            = i % 3 == 2 ? QByteArray(200 + i, char('a' + i)) : QByteArray(1, char('a' + i));
        QByteArray frame(1, char(i % 3 == 2 ? 0x82 : 0x81));
        if (payload.size() < 126) {
            frame += char(payload.size());
        } else {
            // The value 126 announces that a 16-bit length follows, high byte first: message 2 has
            // 202 bytes and so starts 82 7e 00 ca.
            frame += char(126);
            frame += char(payload.size() >> 8);
            frame += char(payload.size() & 0xFF);
        }
        frames += QString::fromLatin1((frame + payload).toHex());
        expected.append(payload);
        if (i == 11)
            frames += QStringLiteral("8a0170"); // a pong "p"
    }
    frames += QStringLiteral("880203e8");
    for (const char *cut : { "", "&drip=1" }) {
        SCOPED_TRACE(cut);
        TestClient client(url(QStringLiteral("send=") + frames + QLatin1String(cut)));
        // The open call is left out of the flags, so the test waits for the end and not for the
        // opening.
        client.delegate.methods = KWDelegateMethodDidReceiveMessage | KWDelegateMethodDidReceivePong
            | KWDelegateMethodDidCloseWithCode | KWDelegateMethodDidFailWithError;
        // The delegate is set again because its flags are read at that moment; changing them alone
        // would have no effect.
        client.socket->setDelegate(&client.delegate);
        client.socket->open();
        report();
        ASSERT_TRUE(client.waitForEnd());
        ASSERT_EQ(client.delegate.messages.size(), size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            const KWWebSocketMessage &message = client.delegate.messages[size_t(i)];
            // std::get throws on the wrong kind, so a text delivered as bytes, or the reverse,
            // fails here even if the content agrees.
            const QByteArray got
                = i % 3 == 2 ? std::get<QByteArray>(message) : std::get<QString>(message).toUtf8();
            EXPECT_EQ(got, expected[i]) << "message " << i;
        }
        // The record has one letter for each call: 'm' for a message, 'p' for the pong, 'c' for
        // the close. The pong follows message 11, so twelve messages come before it and twelve
        // after.
        EXPECT_EQ(client.delegate.order, std::string(12, 'm') + "p" + std::string(12, 'm') + "c");
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_TRUE(client.delegate.closes[0].wasClean);
    }
}

// A delegate that lets go of the client inside the call for one of its messages, handing the
// rest to `next` (or to nobody).
struct LettingGoDelegate : RecordingDelegate {
    void webSocketDidReceiveMessage(KWWebSocket *webSocket, const KWWebSocketMessage &message) override
    {
        // The message is recorded before the count is looked at, so the one in which the delegate
        // lets go still belongs to it.
        RecordingDelegate::webSocketDidReceiveMessage(webSocket, message);
        if (messageCount() == lettingGoAfter)
            webSocket->setDelegate(next);
    }
    // The count is at least 1 when it is compared, so the default of 0 means that this delegate
    // never lets go.
    size_t lettingGoAfter = 0;
    // Not owned: whoever sets it has to keep the successor alive while the client may still call
    // it. Null leaves the client with no delegate.
    KWWebSocketDelegate *next = nullptr;
};

// Each frame is 8101 and one digit: the fourth is 810133, the text "3". The callers compare with
// the decimal number, so the count may be at most 10, after which '0' + i is no longer a digit.
QString textFrames(int count)
{
    QString frames;
    for (int i = 0; i < count; ++i)
        frames += QStringLiteral("8101") + QString::fromLatin1(QByteArray(1, char('0' + i)).toHex());
    return frames;
}

// What one read yields reaches the delegate in one hand-over; a delegate let go inside one of its
// calls gets none of the rest of it, and the one set then gets the rest, in order, and the end.
TEST_F(RawPeer, ADelegateLetGoInsideABatchGetsNothingMoreAndItsSuccessorTheRestInOrder)
{
    // Four combinations: with and without a successor, each once with the frames sent together and
    // once cut up, since the remainder of a batch and later batches must be treated alike.
    for (const bool successor : { false, true }) {
        for (const char *cut : { "", "&drip=1" }) {
            SCOPED_TRACE(std::string(successor ? "successor" : "nobody") + cut);
            TestClient client(url(
                QStringLiteral("send=") + textFrames(10) + QStringLiteral("880203e8") + QLatin1String(cut)));
            LettingGoDelegate first;
            RecordingDelegate second;
            first.lettingGoAfter = 4;
            first.next = successor ? &second : nullptr;
            client.socket->setDelegate(&first);
            client.socket->open();
            report();
            // The client's usual recording delegate has been replaced, so the end is read from the
            // socket's state instead.
            ASSERT_TRUE(waitUntil([&] { return client.socket->readyState() == KWReadyState::Closed; }));
            // A closed state does not prove that the last delegate calls have run. Letting things
            // settle gives a wrong extra call time to show before the counts are checked.
            settle();
            ASSERT_EQ(first.messageCount(), 4u);
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ(std::get<QString>(first.messages[i]), QString::number(i));
            // The delegate that let go does not hear of the end either, although the close frame
            // may come from the same read.
            EXPECT_EQ(first.endCount(), 0u);
            if (!successor) {
                EXPECT_EQ(second.messageCount(), 0u);
                continue;
            }
            // Ten messages less the four already handled leave six, "4" to "9", with none lost or
            // repeated at the change of delegate.
            ASSERT_EQ(second.messageCount(), 6u);
            for (size_t i = 0; i < 6; ++i)
                EXPECT_EQ(std::get<QString>(second.messages[i]), QString::number(i + 4));
            EXPECT_EQ(second.order, "mmmmmmc");
            ASSERT_EQ(second.closes.size(), 1u);
            EXPECT_TRUE(second.closes[0].wasClean);
        }
    }
}

// A fault read after messages of the same read ends the connection only after they are delivered.
TEST_F(RawPeer, AViolationAfterMessagesOfTheSameReadIsReportedAfterThem)
{
    const struct {
        const char *name;
        QString fault;
        int code;
    } cases[] = {
        { "reserved bit", QStringLiteral("c100"), 1002 },
        { "invalid UTF-8", QStringLiteral("810261ff"), 1007 },
        { "frame above the message limit", QStringLiteral("827f0000000002000001"), 1009 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Texts and fault go out together, five good frames and then the bad one. The faults
        // differ in where they are noticed: in the first header byte, in the payload (ff after
        // "a"), and in the announced length.
        TestClient client(url(QStringLiteral("send=") + textFrames(5) + c.fault));
        ASSERT_TRUE(client.openAndWait());
        report();
        ASSERT_TRUE(client.waitForEnd());
        // All five messages must stand before the close; ending the connection as soon as the
        // fault is seen would drop those still waiting to be handed on.
        EXPECT_EQ(client.delegate.order, "mmmmmc");
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_EQ(client.delegate.closes[0].code, c.code);
        EXPECT_FALSE(client.delegate.closes[0].wasClean);
    }
}

TEST_F(RawPeer, LargeMessagesArriveWholeAndInOrderHoweverTheReadsCutThem)
{
    // raw_peer.py's "large" groups: a binary message, a text of two-byte characters (both large
    // enough to be read straight into place), and a short text.
    constexpr int kGroups = 3;
    // The empty entry leaves the peer's way of writing as it is; the others ask for pieces of a
    // given size, both smaller and larger than one of these messages, so that payloads and headers
    // are cut in different places.
    for (const char *chunk : { "", "&chunk=1000", "&chunk=7777", "&chunk=65536" }) {
        SCOPED_TRACE(chunk);
        TestClient client(url(QStringLiteral("large=%1&send=880203e8").arg(kGroups) + QLatin1String(chunk)));
        client.delegate.methods = KWDelegateMethodDidReceiveMessage | KWDelegateMethodDidCloseWithCode
            | KWDelegateMethodDidFailWithError;
        client.socket->setDelegate(&client.delegate);
        client.socket->open();
        report();
        ASSERT_TRUE(client.waitForEnd());
        // Each group has three messages, so nine are expected, and group i starts at index 3 * i.
        ASSERT_EQ(client.delegate.messages.size(), size_t(3 * kGroups));
        for (int i = 0; i < kGroups; ++i) {
            // This rebuilds what the peer generates. Length and first byte both depend on the
            // group (20000, 20001 and 20002 bytes), so messages exchanged between groups would not
            // compare equal.
            QByteArray binary(20000 + i, Qt::Uninitialized);
            for (qsizetype j = 0; j < binary.size(); ++j)
                binary[j] = char((7 * j + i) % 256);
            const auto &messages = client.delegate.messages;
            EXPECT_EQ(std::get<QByteArray>(messages[size_t(3 * i)]), binary) << "group " << i;
            // U+00E9 takes two bytes in UTF-8, so 8500 characters are 17000 bytes on the wire, and
            // a cut can fall inside a character.
            EXPECT_EQ(std::get<QString>(messages[size_t(3 * i + 1)]), QString(8500 + i, QChar(0xE9)))
                << "group " << i;
            EXPECT_EQ(std::get<QString>(messages[size_t(3 * i + 2)]), QStringLiteral("s%1").arg(i));
        }
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_TRUE(client.delegate.closes[0].wasClean);
    }
}

// What the test's message reader keeps of a message.
struct ReadBack : KWReadMessage {
    bool isText = false;
    QByteArray payload;
    // The thread the reader ran on, noted so that the test can tell it from the main thread.
    QThread *thread = nullptr;
};

TEST_F(RawPeer, AMessageReaderReadsEveryMessageOffTheDelegateThreadAndKeepsTheirOrder)
{
    // Enough messages for one read to be shared out among helpers and handed on in several
    // parts on each side of a pong, and the reader's nothing for one of them.
    QString frames;
    QList<QByteArray> expected;
    // Even numbers go out as text and odd ones as binary, each with its decimal number as payload.
    // That is three bytes at most, so the single length byte is enough.
    for (int i = 0; i < 600; ++i) {
        const QByteArray payload = QByteArray::number(i);
        QByteArray frame(1, char(i % 2 ? 0x82 : 0x81));
        frame += char(payload.size());
        frames += QString::fromLatin1((frame + payload).toHex());
        expected.append(payload);
        if (i == 300)
            frames += QStringLiteral("8a0170");
    }
    frames += QStringLiteral("880203e8");
    for (const char *cut : { "", "&drip=1" }) {
        SCOPED_TRACE(cut);
        TestClient client(url(QStringLiteral("send=") + frames + QLatin1String(cut)));
        // The reader is set before open(), so that it is in place for the first message. It
        // captures nothing, and each call makes its own result, so calls on several threads share
        // no state.
        client.socket->setMessageReader([](bool isText, const QByteArray &payload) -> KWReadMessagePtr {
            if (payload == "7")
                return nullptr;
            auto read = std::make_shared<ReadBack>();
            read->isText = isText;
            read->payload = payload;
            read->thread = QThread::currentThread();
            return read;
        });
        client.socket->open();
        report();
        ASSERT_TRUE(client.waitForEnd());
        EXPECT_TRUE(client.delegate.messages.empty()); // read messages come one way only
        EXPECT_TRUE(client.delegate.datas.empty());
        // A null result keeps its place in the sequence. If it were skipped, there would be 599
        // entries and those after 7 would be off by one.
        ASSERT_EQ(client.delegate.readMessages.size(), size_t(expected.size()));
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // The cast holds because the reader above makes nothing but ReadBack objects; for
            // message 7 it just passes the null on.
            const auto *read = static_cast<const ReadBack *>(client.delegate.readMessages[size_t(i)].get());
            if (i == 7) {
                EXPECT_EQ(read, nullptr);
                continue;
            }
            ASSERT_NE(read, nullptr) << "message " << i;
            EXPECT_EQ(read->payload, expected[i]) << "message " << i;
            EXPECT_EQ(read->isText, i % 2 == 0) << "message " << i;
            EXPECT_NE(read->thread, QCoreApplication::instance()->thread()) << "message " << i;
        }
        // Here 'r' stands for a read message. The pong was put in after number 300, so 301
        // messages (0 to 300) come before it and 299 after.
        EXPECT_EQ(client.delegate.order, std::string(301, 'r') + "p" + std::string(299, 'r') + "c");
    }
}

TEST_F(RawPeer, ACharacterSplitAcrossTwoFramesAtAnyByteIsAccepted)
{
    // "a" then U+1D11E (f0 9d 84 9e), cut after each of its bytes.
    const QByteArray character = QByteArray::fromHex("f09d849e");
    // With a cut of 1 the frames are 01 02 61 f0 and 80 03 9d 84 9e. The first payload ends inside
    // a character, which is allowed in a fragment as long as the whole message is valid, so the
    // UTF-8 check has to carry its state over to the next frame.
    for (int cut = 1; cut < 4; ++cut) {
        SCOPED_TRACE(cut);
        const QByteArray first = "a" + character.left(cut);
        const QByteArray second = character.mid(cut);
        QByteArray frames;
        frames += char(0x01) + QByteArray(1, char(first.size())) + first; // text, not final
        frames += char(0x80) + QByteArray(1, char(second.size())) + second; // continuation, final
        const QString bytes = QString::fromLatin1(frames.toHex());
        TestClient client(url(QStringLiteral("send=") + bytes + QStringLiteral("880203e8")));
        ASSERT_TRUE(client.openAndWait());
        report();
        ASSERT_TRUE(client.waitForEnd());
        ASSERT_EQ(client.delegate.messages.size(), 1u);
        EXPECT_EQ(std::get<QString>(client.delegate.messages[0]), QStringLiteral("a𝄞"));
        ASSERT_EQ(client.delegate.closes.size(), 1u);
        EXPECT_EQ(client.delegate.closes[0].code, 1000);
    }
}

TEST_F(RawPeer, SendsMaskedFramesWithFreshKeysAndSkipsNothing)
{
    // The peer answers with its close after four frames, which is the number the five calls below
    // should produce.
    TestClient client(url(QStringLiteral("after=4&then=880203e8")));
    ASSERT_TRUE(client.openAndWait());
    client.socket->sendData(std::nullopt); // sends nothing
    client.socket->sendPing(std::nullopt); // an empty ping
    client.socket->sendString(QStringLiteral("same"));
    client.socket->sendString(QStringLiteral("same"));
    client.socket->send(KWWebSocketMessage(QByteArray("\x01\x02", 2)));
    const QJsonArray frames = report()[QLatin1String("frames")].toArray();
    ASSERT_EQ(frames.size(), 4);
    // Ping, text, text, binary. Had the call without data sent an empty binary frame, it would
    // stand first here and shift the rest.
    const int opcodes[] = { 9, 1, 1, 2 };
    // Payloads are reported in hex and already unmasked: 73616d65 is "same", so both copies must
    // decode to the same text.
    const char *payloads[] = { "", "73616d65", "73616d65", "0102" };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].toObject()[QLatin1String("opcode")].toInt(), opcodes[i]);
        EXPECT_EQ(frames[i].toObject()[QLatin1String("payload")].toString(), QLatin1String(payloads[i]));
        EXPECT_TRUE(frames[i].toObject()[QLatin1String("masked")].toBool());
    }
    ASSERT_TRUE(client.waitForEnd());
}

TEST_F(RawPeer, TextCanBeDeliveredAsBytesAndADelegateGetsOnlyWhatItImplements)
{
    TestClient asBytes(url(QStringLiteral("send=8102c3a4880203e8")));
    // With conversion off, the text frame 8102c3a4 is to arrive as its two UTF-8 bytes through the
    // data callback, and the string callback must stay silent.
    asBytes.delegate.convertText = false;
    asBytes.socket->setDelegate(&asBytes.delegate); // the flags are read when the delegate is set
    ASSERT_TRUE(asBytes.openAndWait());
    report();
    ASSERT_TRUE(asBytes.waitForEnd());
    ASSERT_EQ(asBytes.delegate.datas.size(), 1u);
    EXPECT_EQ(asBytes.delegate.datas[0], QByteArray("\xc3\xa4"));
    EXPECT_TRUE(asBytes.delegate.strings.empty());

    TestClient messagesOnly(url(QStringLiteral("send=810161"
                                               "820162"
                                               "8a00"
                                               "880203e8")));
    // Only the message call is announced, so the open, the pong (8a00) and the close must pass
    // without a call. That is also why the test waits for messages and not for an opening or an
    // end.
    messagesOnly.delegate.methods = KWDelegateMethodDidReceiveMessage;
    messagesOnly.socket->setDelegate(&messagesOnly.delegate);
    messagesOnly.socket->open();
    report();
    ASSERT_TRUE(waitUntil([&] { return messagesOnly.delegate.messageCount() == 2; }));
    settle();
    // The delegate notes one thread for each call it gets, so the length of that list counts all
    // calls, whatever their kind.
    EXPECT_EQ(messagesOnly.delegate.threads().size(), 2u); // two messages and nothing else
    EXPECT_EQ(messagesOnly.socket->readyState(), KWReadyState::Closed);
}

TEST_F(RawPeer, DelegateCallsRunOnTheChosenQueue)
{
    // Declared before the client, so that the pool is destroyed after it.
    QThreadPool pool;
    TestClient client(url(QStringLiteral("send=810161")));
    // Set before opening, so that the open call already runs in the pool and every thread recorded
    // up to the check below can be compared.
    client.socket->setDelegateOperationQueue(&pool);
    EXPECT_EQ(client.socket->delegateOperationQueue(), &pool);
    ASSERT_TRUE(client.openAndWait());
    ASSERT_TRUE(waitUntil([&] { return client.delegate.messageCount() == 1; }));
    for (QThread *thread : client.delegate.threads())
        EXPECT_NE(thread, QCoreApplication::instance()->thread());

    // Back to the main thread.
    client.socket->setDelegateOperationQueue(nullptr);
    EXPECT_EQ(client.socket->delegateOperationQueue(), nullptr);
    // Clearing the operation queue does not leave the calls without a place: the dispatch queue is
    // the main thread again.
    EXPECT_EQ(client.socket->delegateDispatchQueue(), QCoreApplication::instance()->thread());
    client.socket->close();
    report();
    ASSERT_TRUE(client.waitForEnd());
    // The close was asked for after the change back, so the last recorded call has to have run on
    // the main thread, unlike those before it.
    EXPECT_EQ(client.delegate.threads().back(), QCoreApplication::instance()->thread());
    pool.waitForDone();
}

// MARK: Opening handshake

TEST_F(RawPeer, TheHandshakeRequestCarriesTheUpgradeFieldsThenTheCallersHeaders)
{
    QNetworkRequest request(QUrl(url(QStringLiteral("x=1&protocol=com.talwerk.vantry"))));
    request.setRawHeader("Authorization", "VNRY user:signature");
    request.setRawHeader("KELO-WS-VER", "2");
    // The client sends this field itself. The caller's copy must not produce a second one, which
    // the exact list of names below would show.
    request.setRawHeader("Sec-WebSocket-Version", "13");
    TestClient client(request, { QStringLiteral("com.talwerk.vantry"), QStringLiteral("chat") });
    // The cookie with an empty value is expected to be left out, which gives "a=1; b=2".
    client.socket->setRequestCookies(
        { QNetworkCookie("a", "1"), QNetworkCookie("empty", ""), QNetworkCookie("b", "2") });
    ASSERT_TRUE(client.openAndWait());
    EXPECT_EQ(client.socket->protocol(), QStringLiteral("com.talwerk.vantry"));
    client.socket->close();
    const QJsonObject peer = report();
    EXPECT_TRUE(peer[QLatin1String("path")].toString().startsWith(QStringLiteral("/raw?x=1")));

    // Names are kept in a list because a hash would lose both their order and any repeats; the
    // hash is only for looking up values.
    QStringList names;
    QHash<QString, QString> values;
    for (const QJsonValue &field : peer[QLatin1String("headers")].toArray()) {
        names.append(field.toArray()[0].toString());
        values.insert(field.toArray()[0].toString(), field.toArray()[1].toString());
    }
    const QStringList expectedOrder = { "Host", "Cookie", "Upgrade", "Connection", "Sec-WebSocket-Key",
        "Sec-WebSocket-Version", "Origin", "Sec-WebSocket-Protocol", "Authorization", "KELO-WS-VER" };
    EXPECT_EQ(names, expectedOrder);
    EXPECT_EQ(values["Host"], QStringLiteral("127.0.0.1:%1").arg(m_peer->port()));
    EXPECT_EQ(values["Cookie"], QStringLiteral("a=1; b=2"));
    EXPECT_EQ(values["Upgrade"], QStringLiteral("websocket"));
    EXPECT_EQ(values["Connection"], QStringLiteral("Upgrade"));
    // The key is 16 bytes, and Base64 turns them into 24 characters including the padding. Its
    // value is not fixed, so only the sizes are checked.
    EXPECT_EQ(QByteArray::fromBase64(values["Sec-WebSocket-Key"].toLatin1()).size(), 16);
    EXPECT_EQ(values["Sec-WebSocket-Key"].size(), 24);
    EXPECT_EQ(values["Sec-WebSocket-Version"], QStringLiteral("13"));
    EXPECT_EQ(values["Origin"], QStringLiteral("http://127.0.0.1:%1").arg(m_peer->port()));
    EXPECT_EQ(values["Sec-WebSocket-Protocol"], QStringLiteral("com.talwerk.vantry, chat"));
    EXPECT_EQ(values["Authorization"], QStringLiteral("VNRY user:signature"));
    ASSERT_TRUE(client.waitForEnd());
}

TEST_F(RawPeer, UserAndPasswordInTheAddressBecomeBasicAuthorization)
{
    TestClient client(QStringLiteral("ws://ann:s3cret@127.0.0.1:%1/raw").arg(m_peer->port()));
    ASSERT_TRUE(client.openAndWait());
    client.socket->close();
    const QJsonArray headers = report()[QLatin1String("headers")].toArray();
    QString authorization;
    for (const QJsonValue &field : headers) {
        if (field.toArray()[0].toString() == QLatin1String("Authorization"))
            authorization = field.toArray()[1].toString();
    }
    // Basic authorization is the user and password joined by a colon and encoded in Base64.
    EXPECT_EQ(
        authorization, QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("ann:s3cret").toBase64()));
    ASSERT_TRUE(client.waitForEnd());
}

TEST_F(RawPeer, AResponseInThreePiecesLeavesTheFollowingFrameForTheReader)
{
    // The text "hi" (81026869) and the close follow the response directly, so bytes read along
    // with the end of the headers must be passed on to the frame reader and not dropped with them.
    TestClient client(url(QStringLiteral("pieces=1&send=81026869880203e8")));
    ASSERT_TRUE(client.openAndWait());
    report();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.messages.size(), 1u);
    EXPECT_EQ(std::get<QString>(client.delegate.messages[0]), QStringLiteral("hi"));
}

struct HandshakeFailure {
    const char *name;
    QString query;
    QStringList protocols;
    // 2132 stands for a refused status, 2133 for a response whose accept value or subprotocol does
    // not fit.
    int code;
    QString message;
    int httpStatus; // 0: none
};

TEST_F(RawPeer, AFailedHandshakeCheckFailsTheConnectionOnce)
{
    // A status of 200 with no accept value gives 2133 and not 2132, so the status check lets 200
    // through and the accept check is what stops it. A subprotocol is refused both when it differs
    // from the requested one and when none was requested.
    const HandshakeFailure cases[] = {
        { "status 404", QStringLiteral("status=404"), {}, 2132,
            QStringLiteral("Received bad response code from server: 404."), 404 },
        { "status 500", QStringLiteral("status=500"), {}, 2132,
            QStringLiteral("Received bad response code from server: 500."), 500 },
        { "wrong accept", QStringLiteral("accept=bad"), {}, 2133,
            QString::fromLatin1(kKWInvalidAcceptMessage), 0 },
        { "missing accept", QStringLiteral("accept=none"), {}, 2133,
            QString::fromLatin1(kKWInvalidAcceptMessage), 0 },
        { "status 200 without accept", QStringLiteral("status=200&accept=none"), {}, 2133,
            QString::fromLatin1(kKWInvalidAcceptMessage), 0 },
        { "unrequested subprotocol", QStringLiteral("protocol=other"), { QStringLiteral("chat") }, 2133,
            QString::fromLatin1(kKWUnrequestedProtocolMessage), 0 },
        { "subprotocol when none was asked", QStringLiteral("protocol=chat"), {}, 2133,
            QString::fromLatin1(kKWUnrequestedProtocolMessage), 0 },
    };
    for (const HandshakeFailure &c : cases) {
        SCOPED_TRACE(c.name);
        TestClient client(QNetworkRequest(QUrl(url(c.query))), c.protocols);
        client.socket->open();
        ASSERT_TRUE(client.waitForEnd());
        report();
        EXPECT_EQ(client.delegate.endCount(), 1u);
        // Before the opening a fault is reported as a failure, unlike violations in an open
        // connection, which end as a close.
        ASSERT_EQ(client.delegate.failures.size(), 1u);
        const VantryError &error = client.delegate.failures[0];
        EXPECT_EQ(error.domain(), QStringLiteral("KWWebSocketErrorDomain"));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.localizedDescription(), c.message);
        // The status is attached only to errors about the status itself; for the others 0 means
        // that nothing is compared.
        if (c.httpStatus) {
            EXPECT_EQ(error.userInfoValue(QStringLiteral("HTTPResponseStatusCode")).toInt64(), c.httpStatus);
        }
        EXPECT_EQ(client.delegate.opens, 0);
        EXPECT_EQ(client.socket->readyState(), KWReadyState::Closed);
    }
}

TEST_F(RawPeer, AServerThatNeverAnswersFailsAtTheOpenTimeOut)
{
    // Time enough for the connection to reach the peer on a loaded machine under the thread checker: the peer
    // tells only of a connection it took, and a client that gave up before connecting leaves it nothing.
    expectOpenTimeOut(url(QStringLiteral("hang=1")), 2000);
    // The peer saw the stream end, so the client really closes the connection when the time runs
    // out and does not just report it.
    EXPECT_TRUE(report()[QLatin1String("client_eof")].toBool());
}

TEST_F(RawPeer, CloseWhileConnectingEndsWithoutACloseFrame)
{
    TestClient client(url(QStringLiteral("hang=1")));
    client.socket->open();
    // Called straight after open() with no wait between them, so the close meets a client that has
    // not finished its handshake, which the peer never answers.
    client.socket->close();
    ASSERT_TRUE(client.waitForEnd());
    // Giving up during the opening is reported as a close that was not clean, and the open call
    // never comes.
    ASSERT_EQ(client.delegate.closes.size(), 1u);
    EXPECT_FALSE(client.delegate.closes[0].wasClean);
    EXPECT_EQ(client.delegate.opens, 0);
    EXPECT_EQ(client.socket->readyState(), KWReadyState::Closed);
    // The peer may or may not have seen the connection; if it did, it saw no frame.
}

TEST_F(RawPeer, OpenTwiceOpensOneConnection)
{
    TestClient client(url(QStringLiteral("after=0")));
    client.socket->open();
    // The second call comes while the first is still under way and has to be without effect.
    client.socket->open();
    ASSERT_TRUE(waitUntil([&] { return client.delegate.read([&] { return client.delegate.opens > 0; }); }));
    client.socket->close();
    report();
    ASSERT_TRUE(client.waitForEnd());
    // Checked only after the end, so that an opening caused by the second call would have had time
    // to be counted.
    EXPECT_EQ(client.delegate.opens, 1);
    EXPECT_EQ(client.delegate.endCount(), 1u);
}

TEST_F(RawPeer, ARefusedConnectionFailsWithTheStreamsError)
{
    // A port that was free a moment ago: nobody listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    TestClient client(QStringLiteral("ws://127.0.0.1:%1/").arg(port));
    client.socket->open();
    ASSERT_TRUE(client.waitForEnd());
    ASSERT_EQ(client.delegate.failures.size(), 1u);
    // An error below the WebSocket layer keeps the domain and code of the socket, so callers can
    // tell it from a failed handshake check, which has the domain KWWebSocketErrorDomain.
    EXPECT_EQ(client.delegate.failures[0].domain(), QStringLiteral("QAbstractSocket"));
    EXPECT_EQ(client.delegate.failures[0].code(), int(QAbstractSocket::ConnectionRefusedError));
}

} // namespace
