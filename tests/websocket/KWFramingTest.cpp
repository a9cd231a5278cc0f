/*
 * Checks the building blocks below the frame reader: frames made for sending, the masking of
 * payload bytes and the parsing of a single header. The parser learns about earlier frames only
 * from the KWFrameContext passed to it, so a message under way is set up by filling in fields
 * instead of feeding frames. Sent frames are taken apart by hand here, without the parser, so that
 * an error shared by both sides cannot hide.
 */
#include "websocket/Internal/KWFraming.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The default context means that no message is under way, so a continuation is refused with it.
KWFrameParseResult parse(const QByteArray &hex, KWFrameContext context = {})
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return KWParseFrameHeader(
        reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), context);
}

TEST(KWFraming, ClientFramesUseTheShortestLengthEncodingAndAreMasked)
{
    struct Case {
        size_t length;
        size_t headerLength;
        uint8_t lengthCode;
    };
    // Both sides of each change of encoding: 125 is the last length held in the second byte, 65535
    // the last in two bytes of its own. headerLength leaves out the four bytes of the key.
    const Case cases[]
        = { { 0, 2, 0 }, { 125, 2, 125 }, { 126, 4, 126 }, { 65535, 4, 126 }, { 65536, 10, 127 } };
    const uint8_t key[4] = { 0x37, 0xfa, 0x21, 0x3d };
    for (const Case &c : cases) {
        const QByteArray payload(qsizetype(c.length), 'x');
        const QByteArray frame = KWMakeClientFrame(KWOpcode::Binary, payload.constData(), c.length, key);
        // For 126 bytes of payload that is 4 + 4 + 126 = 134.
        ASSERT_EQ(size_t(frame.size()), c.headerLength + 4 + c.length) << c.length;
        const auto *bytes = reinterpret_cast<const uint8_t *>(frame.constData());
        EXPECT_EQ(bytes[0], 0x82);
        // The top bit says that the frame is masked; with 126 the byte is 0xfe.
        EXPECT_EQ(bytes[1], 0x80 | c.lengthCode);
        // The short form holds the length itself. The longer ones hold only a marker there, and
        // the length follows with its highest byte first: 00 7e gives 126.
        uint64_t announced = c.lengthCode;
        if (c.headerLength > 2) {
            announced = 0;
            for (size_t i = 2; i < c.headerLength; ++i)
                announced = (announced << 8) | bytes[i];
        }
        EXPECT_EQ(announced, c.length);
        EXPECT_EQ(QByteArray(frame.constData() + c.headerLength, 4),
            QByteArray(reinterpret_cast<const char *>(key), 4));
        // Applying the key again restores the payload; the key starts afresh at the first payload
        // byte. ASSERT stops at the first wrong byte instead of reporting thousands.
        for (size_t i = 0; i < c.length; ++i)
            ASSERT_EQ(uint8_t(bytes[c.headerLength + 4 + i] ^ key[i % 4]), uint8_t('x'));
    }
}

TEST(KWFraming, RFCExampleOfAMaskedHello)
{
    // RFC 6455 section 5.7: a masked "Hello" with key 37 fa 21 3d.
    const uint8_t key[4] = { 0x37, 0xfa, 0x21, 0x3d };
    // 85 is the mask bit with length 5. The first payload byte is 48 ^ 37 = 7f, and the fifth uses
    // the first key byte again: 6f ^ 37 = 58.
    EXPECT_EQ(
        KWMakeClientFrame(KWOpcode::Text, "Hello", 5, key).toHex(), QByteArray("818537fa213d7f9f4d5158"));
}

TEST(KWFraming, WordMaskingEqualsByteMaskingAtEveryOffsetAndLength)
{
    // A fixed seed, so a failure comes back with the same bytes on the next run.
    std::mt19937 random(7);
    const uint8_t key[4] = { 0x01, 0x80, 0xfe, 0x5a };
    for (size_t length :
        { size_t(0), size_t(1), size_t(7), size_t(8), size_t(31), size_t(33), size_t(1000) }) {
        // The offset picks the key byte to begin with. Going past 3 checks that it wraps: at 5 the
        // first byte takes key[1].
        for (size_t offset = 0; offset < 6; ++offset) {
            std::vector<uint8_t> data(length), expected(length);
            for (size_t i = 0; i < length; ++i) {
                data[i] = uint8_t(random());
                expected[i] = data[i] ^ key[(offset + i) % 4];
            }
            KWMaskBytes(data.data(), length, key, offset);
            EXPECT_EQ(data, expected) << length << " at " << offset;
        }
    }
}

// The input holds no payload: a header is judged as soon as it is complete.
TEST(KWFraming, HeadersOfServerFrames)
{
    auto header = parse("8105");
    ASSERT_EQ(header.status, KWFrameParseResult::Status::Header);
    EXPECT_TRUE(header.header.fin);
    EXPECT_EQ(header.header.opcode, KWOpcode::Text);
    EXPECT_EQ(header.header.payloadLength, 5u);
    EXPECT_EQ(header.headerLength, 2u);

    header = parse("027e0100");
    ASSERT_EQ(header.status, KWFrameParseResult::Status::Header);
    EXPECT_FALSE(header.header.fin);
    EXPECT_EQ(header.header.payloadLength, 256u);
    EXPECT_EQ(header.headerLength, 4u);

    header = parse("827f0000000000010000");
    ASSERT_EQ(header.status, KWFrameParseResult::Status::Header);
    EXPECT_EQ(header.header.payloadLength, 65536u);
    EXPECT_EQ(header.headerLength, 10u);

    // A ping between the fragments of a message is fine; so is a continuation.
    KWFrameContext inText;
    inText.messageOpcode = KWOpcode::Text;
    EXPECT_EQ(parse("8900", inText).status, KWFrameParseResult::Status::Header);
    EXPECT_EQ(parse("8000", inText).status, KWFrameParseResult::Status::Header);
}

TEST(KWFraming, IncompleteHeadersNeedMore)
{
    // Cut off at each stage: before either of the first two bytes, before the two-byte length,
    // inside it, and one byte short of the eight-byte length.
    for (const char *hex : { "", "81", "827e", "827e01", "827f00000000000000" })
        EXPECT_EQ(parse(hex).status, KWFrameParseResult::Status::NeedMore) << hex;
}

TEST(KWFraming, EachViolationHasItsCodeAndReason)
{
    KWFrameContext inText;
    inText.messageOpcode = KWOpcode::Text;
    KWFrameContext nearlyFull;
    nearlyFull.messageOpcode = KWOpcode::Binary;
    // Leaves room for exactly 10 bytes: the fragment of 0x0b = 11 in the table is refused, the one
    // of 10 after the loop still fits.
    nearlyFull.messageLength = kKWMaximumMessageSize - 10;
    struct Case {
        const char *hex;
        KWFrameContext context;
        int code;
        const char *reason;
    };
    // c1, a1 and 91 set each of the three reserved bits in turn. The masked frame has no payload
    // and is refused all the same. A length with all its bits set counts as too big, 1009, not as
    // a protocol error.
    const Case cases[] = {
        { "c100", {}, 1002, kKWReasonRSV },
        { "a100", {}, 1002, kKWReasonRSV },
        { "9100", {}, 1002, kKWReasonRSV },
        { "8100", inText, 1002, kKWReasonNewDataFrameInMessage },
        { "8000", {}, 1002, kKWReasonNothingToContinue },
        { "818000000000", {}, 1002, kKWReasonMaskedFrame },
        { "0900", {}, 1002, kKWReasonFragmentedControl },
        { "897e007e", {}, 1002, kKWReasonControlTooLarge },
        { "8300", {}, 1002, "Unknown opcode 3" },
        { "8f00", {}, 1002, "Unknown opcode 15" },
        { "827f0000000002000001", {}, 1009, kKWReasonMessageTooBig },
        { "827fffffffffffffffff", {}, 1009, kKWReasonMessageTooBig },
        { "800b", nearlyFull, 1009, kKWReasonMessageTooBig },
    };
    for (const Case &c : cases) {
        const auto result = parse(c.hex, c.context);
        ASSERT_EQ(result.status, KWFrameParseResult::Status::Violation) << c.hex;
        EXPECT_EQ(result.closeCode, c.code) << c.hex;
        EXPECT_EQ(result.reason, QString::fromLatin1(c.reason)) << c.hex;
    }
    EXPECT_EQ(parse("800a", nearlyFull).status, KWFrameParseResult::Status::Header);
}

} // namespace
