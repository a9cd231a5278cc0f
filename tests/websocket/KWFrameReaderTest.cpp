/*
 * Feeds hand-built server frames to a KWFrameReader and checks which messages, control frames and
 * violations come out. Two helpers play the caller: readAll offers a stretch of bytes that grows
 * piece by piece and offers again whatever was not consumed, while readStraight gives read()
 * headers alone and lets readPayload() fetch the payload. Both collect the results other than
 * NeedMore in a Reading, which the tests compare with tables of cases. The reader carries state
 * from call to call (a message under way, being finished), so each case starts with a fresh one.
 */
#include "websocket/Internal/KWFrameReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Status = KWFrameReadResult::Status;

// Everything the reader makes of the bytes, fed `piece` bytes at a time as a socket would: a
// partial header stays with the caller until more bytes come.
struct Reading {
    // Frames and violations in the order they came out; a NeedMore result is never stored here.
    std::vector<KWFrameReadResult> results;
    size_t unread = 0; // bytes left with the caller at the end
};

// The default piece delivers everything in the first round: arrived is still 0 then, so the sum
// with SIZE_MAX does not overflow, and the minimum cuts it to the size of the input.
Reading readAll(KWFrameReader &reader, const QByteArray &hex, size_t piece = SIZE_MAX)
{
    const QByteArray all = QByteArray::fromHex(hex);
    const auto *bytes = reinterpret_cast<const uint8_t *>(all.constData());
    Reading reading;
    size_t arrived = 0;
    size_t offset = 0;
    while (arrived < size_t(all.size())) {
        arrived = std::min(size_t(all.size()), arrived + piece);
        // One read gives at most one result, so the same bytes are offered again until the reader
        // asks for more. A finished reader must answer NeedMore as well, or this loop would not
        // end.
        for (;;) {
            KWFrameReadResult result = reader.read(bytes + offset, arrived - offset);
            // Advanced before the status is looked at: NeedMore can come with bytes consumed, and
            // those must not be offered twice.
            offset += result.consumed;
            if (result.status == Status::NeedMore)
                break;
            reading.results.push_back(std::move(result));
        }
    }
    reading.unread = arrived - offset;
    return reading;
}

// For cases that need no look at the reader itself afterwards.
Reading readAll(const QByteArray &hex, size_t piece = SIZE_MAX)
{
    KWFrameReader reader;
    return readAll(reader, hex, piece);
}

TEST(KWFrameReader, WholeMessagesAndControlFramesComeOutWhateverTheBytesArriveIn)
{
    struct Case {
        const char *name;
        QByteArray hex;
        std::vector<std::pair<KWOpcode, QByteArray>> frames; // payloads in hex
    };
    // In the fragment case 01 02 opens a text with 4865, 00 00 adds nothing and 80 03 ends it with
    // 69206f, so one message of five bytes comes out. A ping between fragments is listed before
    // the text around it, because the text is complete only at its last fragment.
    const Case cases[] = {
        { "one text frame", "810548656c6c6f", { { KWOpcode::Text, "48656c6c6f" } } },
        { "empty binary", "8200", { { KWOpcode::Binary, "" } } },
        { "16-bit length", "827e0100" + QByteArray("ab").repeated(256),
            { { KWOpcode::Binary, QByteArray("ab").repeated(256) } } },
        { "64-bit length", "827f0000000000010000" + QByteArray("cd").repeated(65536),
            { { KWOpcode::Binary, QByteArray("cd").repeated(65536) } } },
        { "fragments with an empty one", "010248650000800369206f",
            { { KWOpcode::Text,
                "48656920"
                "6f" } } },
        { "a ping between fragments", "0102486589026869800169",
            { { KWOpcode::Ping, "6869" }, { KWOpcode::Text, "486569" } } },
        { "pong then two messages", "8a00810161820162",
            { { KWOpcode::Pong, "" }, { KWOpcode::Text, "61" }, { KWOpcode::Binary, "62" } } },
        { "a character split across fragments",
            "0101e2"
            "000182"
            "8001ac",
            { { KWOpcode::Text, "e282ac" } } },
    };
    for (const Case &c : cases) {
        // Single bytes cut every header and every multi-byte character; threes put the cuts at
        // changing places within the frames.
        for (size_t piece : { SIZE_MAX, size_t(1), size_t(3) }) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            const Reading reading = readAll(c.hex, piece);
            // Stops here on a wrong count, since the loop below indexes results by the expected
            // frames.
            ASSERT_EQ(reading.results.size(), c.frames.size());
            for (size_t i = 0; i < c.frames.size(); ++i) {
                EXPECT_EQ(reading.results[i].status, Status::Frame);
                EXPECT_EQ(reading.results[i].opcode, c.frames[i].first);
                EXPECT_EQ(reading.results[i].payload.toHex(), c.frames[i].second);
            }
            EXPECT_EQ(reading.unread, 0u);
        }
    }
}

// Reads as the network thread does a payload too large for its buffer: each header through read(),
// given no byte past it, and the payload straight into its message, `piece` bytes at a time.
Reading readStraight(const QByteArray &bytes, size_t piece)
{
    KWFrameReader reader;
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.constData());
    const size_t length = size_t(bytes.size());
    Reading reading;
    size_t offset = 0;
    // Ends as soon as the reader is finished, so bytes behind a violation stay unread.
    while (offset < length && !reader.isFinished()) {
        KWFrameReadResult result;
        // A header has been taken and its payload is still due, so the reader must be given
        // payload bytes, not another header.
        if (reader.remainingPayload() > 0) {
            // Stands in for a read from the socket: it copies no more than the room offered, the
            // piece and what is left, and returns the number copied. The loop condition guarantees
            // at least one byte left.
            result = reader.readPayload([&](char *destination, size_t capacity) {
                const size_t n = std::min({ capacity, piece, length - offset });
                std::memcpy(destination, data + offset, n);
                return n;
            });
        } else {
            // Offers one byte more each time until the reader takes the header or gives a verdict.
            // For 8106 the calls see 81, then 81 06, so no payload byte ever reaches read().
            for (size_t n = 1; offset + n <= length; ++n) {
                result = reader.read(data + offset, n);
                if (result.consumed > 0 || result.status != Status::NeedMore)
                    break;
            }
            // The input ended inside a header. Nothing was consumed, so going round again would
            // never end.
            if (result.consumed == 0 && result.status == Status::NeedMore)
                break;
        }
        offset += result.consumed;
        if (result.status != Status::NeedMore)
            reading.results.push_back(std::move(result));
    }
    reading.unread = length - offset;
    return reading;
}

TEST(KWFrameReader, APayloadReadStraightIntoItsMessageIsCheckedAsOneReadThroughIt)
{
    const QByteArray large = QByteArray(64 * 1024, 'k');
    // 7f selects the eight-byte length, here 0x10000 = 65536, the size of large. The cases put the
    // first byte before it: 82 for a whole binary message, 02 for its first fragment.
    const QByteArray lengthHead = QByteArray::fromHex("7f0000000000010000");
    struct Case {
        const char *name;
        QByteArray bytes;
        std::vector<std::pair<KWOpcode, QByteArray>> frames;
        int violation; // 0: none
    };
    // The byte ff cannot occur in UTF-8 at all, so it is wrong wherever it stands. e2 opens a
    // character of three bytes and is wrong only because the message ends there.
    const Case cases[] = {
        { "large binary, then a text", "\x82" + lengthHead + large + QByteArray::fromHex("810161"),
            { { KWOpcode::Binary, large }, { KWOpcode::Text, "a" } }, 0 },
        { "fragmented binary", "\x02" + lengthHead + large + QByteArray::fromHex("800162"),
            { { KWOpcode::Binary, large + "b" } }, 0 },
        { "characters split between pieces", QByteArray::fromHex("8106e282ace282ac"),
            { { KWOpcode::Text, QByteArray::fromHex("e282ace282ac") } }, 0 },
        { "a ping between fragments", QByteArray::fromHex("01026162890170800163"),
            { { KWOpcode::Ping, "p" }, { KWOpcode::Text, "abc" } }, 0 },
        { "an impossible byte", QByteArray::fromHex("810461ff6263"), {}, KWStatusCodeInvalidUTF8 },
        { "text that ends inside a character", QByteArray::fromHex("810261e2"), {}, KWStatusCodeInvalidUTF8 },
    };
    for (const Case &c : cases) {
        // With at most 1000 bytes a call, the payload of 65536 takes at least 66 calls; whole and
        // single-byte pieces cover the extremes.
        for (size_t piece : { SIZE_MAX, size_t(1), size_t(1000) }) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << piece);
            const Reading reading = readStraight(c.bytes, piece);
            // A violation adds one result after the expected frames. What is left unread is
            // compared only without one, as readStraight stops at a violation.
            ASSERT_EQ(reading.results.size(), c.frames.size() + (c.violation ? 1 : 0));
            for (size_t i = 0; i < c.frames.size(); ++i) {
                EXPECT_EQ(reading.results[i].status, Status::Frame);
                EXPECT_EQ(reading.results[i].opcode, c.frames[i].first);
                EXPECT_EQ(reading.results[i].payload, c.frames[i].second);
            }
            if (c.violation) {
                EXPECT_EQ(reading.results.back().status, Status::Violation);
                EXPECT_EQ(reading.results.back().closeCode, c.violation);
            } else {
                EXPECT_EQ(reading.unread, 0u);
            }
        }
    }
}

// 7e announces two length bytes and only one is there. Nothing may be consumed, because the caller
// offers these three bytes again together with the next ones.
TEST(KWFrameReader, APartialHeaderIsLeftForTheNextRead)
{
    KWFrameReader reader;
    const uint8_t head[] = { 0x82, 0x7e, 0x01 };
    const KWFrameReadResult result = reader.read(head, sizeof head);
    EXPECT_EQ(result.status, Status::NeedMore);
    EXPECT_EQ(result.consumed, 0u);
}

TEST(KWFrameReader, ViolationsNameTheirCloseCodeAndReason)
{
    struct Case {
        const char *name;
        QByteArray hex;
        int code;
        QString reason;
    };
    // The numbers sit in the bytes: 897e007e is a ping of 0x007e = 126 bytes, one more than a
    // control frame may carry; 03ed is 1005 and 03e7 is 999. In 8102c328 the byte c3 needs a
    // continuation byte and 28 is none, whereas e2 alone fails only at the end of its message.
    const Case cases[] = {
        { "reserved bit", "c100", 1002, QString::fromLatin1(kKWReasonRSV) },
        { "masked frame", "81811234567873", 1002, QString::fromLatin1(kKWReasonMaskedFrame) },
        { "new message inside a message", "01016181016200", 1002,
            QString::fromLatin1(kKWReasonNewDataFrameInMessage) },
        { "continuation of nothing", "800161", 1002, QString::fromLatin1(kKWReasonNothingToContinue) },
        { "fragmented ping", "0900", 1002, QString::fromLatin1(kKWReasonFragmentedControl) },
        { "long ping", "897e007e", 1002, QString::fromLatin1(kKWReasonControlTooLarge) },
        { "unknown opcode", "8300", 1002, QString::fromLatin1(kKWReasonUnknownOpcode).arg(3) },
        { "bad UTF-8 at once", "8102c328", 1007, QString::fromLatin1(kKWReasonInvalidUTF8Partial) },
        { "text ending inside a character", "8101e2", 1007,
            QString::fromLatin1(kKWReasonInvalidUTF8Message) },
        { "close of one byte", "880103", 1002, QString::fromLatin1(kKWReasonCloseTooShort) },
        { "close code 1005", "880203ed", 1002, QString::fromLatin1(kKWReasonBadCloseCode).arg(1005) },
        { "close code 999", "880203e7", 1002, QString::fromLatin1(kKWReasonBadCloseCode).arg(999) },
        { "close reason not UTF-8", "880303e8ff", 1002, QString::fromLatin1(kKWReasonCloseReasonUTF8) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KWFrameReader reader;
        // The good text frame behind must not come out: exactly one result is expected, and the
        // reader stays finished.
        const Reading reading = readAll(reader, c.hex + "810161"); // a good frame after it
        ASSERT_EQ(reading.results.size(), 1u);
        EXPECT_EQ(reading.results[0].status, Status::Violation);
        EXPECT_EQ(reading.results[0].closeCode, c.code);
        EXPECT_EQ(reading.results[0].reason, c.reason);
        EXPECT_TRUE(reader.isFinished());
    }
}

TEST(KWFrameReader, AMessageAboveTheLimitIsRefusedAtItsHeader)
{
    KWFrameReader reader(4);
    // Two fragments of 3 bytes: the second header already takes the message past 4 bytes, and
    // its payload never needs to arrive.
    const Reading reading = readAll(reader,
        "0203616263"
        "8003");
    // The first fragment, 3 bytes, fits and yields no result of its own. The header 80 03 would
    // make 6 bytes against a limit of 4, so the refusal is the only result.
    ASSERT_EQ(reading.results.size(), 1u);
    EXPECT_EQ(reading.results[0].status, Status::Violation);
    EXPECT_EQ(reading.results[0].closeCode, 1009);
}

TEST(KWFrameReader, CloseCodesAndReasonsAreReadAndNothingAfterTheFirstClose)
{
    struct Case {
        QByteArray hex;
        int code;
        QString reason;
    };
    // An empty close frame is reported as 1005, the code for none received. In the last case 1387
    // is 4999 and 6f6b21 is the reason.
    const Case cases[] = {
        { "8800", 1005, QString() },
        { "880203e8", 1000, QString() },
        { "880513876f6b21", 4999, QStringLiteral("ok!") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        KWFrameReader reader;
        // After the close: another close, a message, a ping and a protocol violation.
        const Reading reading = readAll(reader,
            c.hex
                + "880203e9"
                  "810161"
                  "8900"
                  "c100");
        // Neither the second close, with code 1001, nor the violation at the end may add a result
        // or replace the first close.
        ASSERT_EQ(reading.results.size(), 1u);
        EXPECT_EQ(reading.results[0].status, Status::Frame);
        EXPECT_EQ(reading.results[0].opcode, KWOpcode::Close);
        EXPECT_EQ(reading.results[0].closeCode, c.code);
        EXPECT_EQ(reading.results[0].reason, c.reason);
        EXPECT_EQ(reading.unread, 0u); // taken and ignored
        EXPECT_TRUE(reader.isFinished());
    }
}

} // namespace
