/*
 * Parses the frame headers a server sends and writes the masked frames a client sends. Parsing
 * keeps nothing between calls: the caller passes the state of the open message and repeats the
 * call with more bytes until the header is whole. Writing sizes the frame first, grows the buffer
 * once, then fills in header, mask key and masked payload. Both masking functions share one loop,
 * which handles a whole word at a time.
 */
#include "websocket/Internal/KWFraming.h"

#include <cstring>
#include <limits>
#include <new>

namespace {

KWFrameParseResult violation(int code, const QString &reason, size_t consumed)
{
    KWFrameParseResult result;
    result.status = KWFrameParseResult::Status::Violation;
    result.closeCode = code;
    result.reason = reason;
    // The reader adds this to its position, so the bytes that broke a rule count as taken.
    result.headerLength = consumed;
    return result;
}

bool isKnownOpcode(uint8_t opcode)
{
    return opcode <= 0x2 || (opcode >= 0x8 && opcode <= 0xA);
}

uint64_t repeatedKey(const uint8_t key[4], size_t keyOffset)
{
    // The key is rotated so that its byte for the first data byte comes first: offset 1 gives key
    // bytes 1, 2, 3, 0, 1, 2, 3, 0. Copying them as bytes keeps that order in memory on any byte
    // order.
    uint8_t rotated[8];
    for (size_t i = 0; i < 8; ++i)
        rotated[i] = key[(keyOffset + i) % 4];
    uint64_t word;
    std::memcpy(&word, rotated, 8);
    return word;
}

} // namespace

KWFrameParseResult KWParseFrameHeader(const uint8_t *bytes, size_t length, const KWFrameContext &context)
{
    using Status = KWFrameParseResult::Status;
    if (length < 2)
        return {};

    // RFC 6455 5.2: RSV1-3 must be 0 unless an extension was negotiated (we negotiate none).
    if (bytes[0] & 0x70)
        return violation(KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonRSV), 2);

    const uint8_t opcode = bytes[0] & 0x0F;
    const bool control = opcode >= 0x8;
    const bool inMessage = context.messageOpcode != KWOpcode::Continuation;
    // RFC 6455 5.4: the fragments after the first of a message are continuation frames.
    if (!control && opcode != 0 && inMessage)
        return violation(KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonNewDataFrameInMessage), 2);
    if (opcode == 0 && !inMessage)
        return violation(KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonNothingToContinue), 2);

    KWFrameHeader header;
    header.fin = bytes[0] & 0x80;
    header.opcode = KWOpcode(opcode);
    header.masked = bytes[1] & 0x80;
    // RFC 6455 5.1: a client must fail the connection on a masked server frame.
    if (header.masked)
        return violation(KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonMaskedFrame), 2);

    size_t headerLength = 2;
    const uint8_t lengthCode = bytes[1] & 0x7F;
    if (lengthCode == 126) {
        headerLength = 4;
        if (length < headerLength)
            return {};
        // Multi-byte lengths come high byte first: 0x01 0x00 means 256.
        header.payloadLength = (uint64_t(bytes[2]) << 8) | bytes[3];
    } else if (lengthCode == 127) {
        headerLength = 10;
        if (length < headerLength)
            return {};
        uint64_t value = 0;
        for (int i = 2; i < 10; ++i)
            value = (value << 8) | bytes[i];
        header.payloadLength = value;
    } else {
        header.payloadLength = lengthCode;
    }

    // RFC 6455 5.5: control frames are never fragmented and carry at most 125 bytes.
    if (control && !header.fin)
        return violation(
            KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonFragmentedControl), headerLength);
    if (control && header.payloadLength >= 126)
        return violation(
            KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonControlTooLarge), headerLength);
    // RFC 6455 5.2: an unknown opcode fails the connection.
    if (!isKnownOpcode(opcode))
        return violation(
            KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonUnknownOpcode).arg(opcode), headerLength);
    // The first test guarantees that the subtraction cannot wrap, and adding the two lengths
    // instead could overflow. With a limit of 100 and 60 bytes gathered, a payload of 40 still
    // fits and one of 41 is refused.
    if (!control
        && (header.payloadLength > context.maximumMessageSize
            || context.messageLength > context.maximumMessageSize - header.payloadLength))
        return violation(
            KWStatusCodeMessageTooBig, QString::fromLatin1(kKWReasonMessageTooBig), headerLength);

    KWFrameParseResult result;
    result.status = Status::Header;
    result.header = header;
    result.headerLength = headerLength;
    return result;
}

size_t KWFrameHeaderLength(uint64_t payloadLength)
{
    // Picks the shortest form: 125 bytes need a 2-byte header, 126 to 65535 need 4, and 65536 or
    // more need 10. The mask key is not included.
    if (payloadLength <= 125)
        return 2;
    if (payloadLength <= 0xFFFF)
        return 4;
    return 10;
}

size_t KWClientFrameLength(uint64_t payloadLength)
{
    // The 4 is the mask key, so a 5-byte payload makes a frame of 2 + 4 + 5 = 11 bytes.
    return KWFrameHeaderLength(payloadLength) + 4 + size_t(payloadLength);
}

QByteArray KWMakeClientFrame(KWOpcode opcode, const char *payload, size_t length, const uint8_t maskKey[4])
{
    QByteArray frame;
    KWAppendClientFrame(frame, opcode, payload, length, maskKey);
    return frame;
}

void KWAppendClientFrame(
    QByteArray &bytes, KWOpcode opcode, const char *payload, size_t length, const uint8_t maskKey[4])
{
    const size_t headerLength = KWFrameHeaderLength(length);
    const qsizetype start = bytes.size();
    const size_t frameLength = headerLength + 4 + length;
    // Checked before the buffer is touched, so frames already in it survive the exception.
    if (frameLength > size_t(std::numeric_limits<qsizetype>::max() - start))
        throw std::bad_alloc();
    bytes.resize(start + qsizetype(frameLength));
    if (bytes.size() != start + qsizetype(frameLength)) {
        bytes.truncate(start);
        throw std::bad_alloc();
    }
    // Taken only after the resize, which may move the buffer; the new frame starts behind the
    // existing bytes.
    auto *out = reinterpret_cast<uint8_t *>(bytes.data()) + start;
    // The client never fragments (FIN) and masks every frame (RFC 6455 5.3).
    out[0] = 0x80 | uint8_t(opcode);
    if (headerLength == 2) {
        out[1] = 0x80 | uint8_t(length);
    } else if (headerLength == 4) {
        out[1] = 0x80 | 126;
        out[2] = uint8_t(length >> 8);
        out[3] = uint8_t(length);
    } else {
        out[1] = 0x80 | 127;
        // Shifts of 56 down to 0 write the length high byte first.
        for (int i = 0; i < 8; ++i)
            out[2 + i] = uint8_t(uint64_t(length) >> (56 - 8 * i));
    }
    std::memcpy(out + headerLength, maskKey, 4);
    // An empty frame skips the copy, so its payload pointer is not used.
    if (length)
        KWMaskCopy(out + headerLength + 4, reinterpret_cast<const uint8_t *>(payload), length, maskKey);
}

namespace {

// Eight bytes per step through unaligned word loads; the compiler widens the unrolled loop to
// vector registers where it can. Identical source and destination are fine (each word is loaded
// before it is stored).
void maskWords(
    uint8_t *destination, const uint8_t *source, size_t length, const uint8_t key[4], size_t keyOffset)
{
    const uint64_t mask = repeatedKey(key, keyOffset);
    size_t i = 0;
    // Steps of 32 and 8 are multiples of the 4-byte key, so the same mask word fits at each step.
    // A length of 45 takes one step of 32, one of 8 and 5 single bytes.
    for (; i + 32 <= length; i += 32) {
        uint64_t w[4];
        std::memcpy(w, source + i, 32);
        w[0] ^= mask;
        w[1] ^= mask;
        w[2] ^= mask;
        w[3] ^= mask;
        std::memcpy(destination + i, w, 32);
    }
    for (; i + 8 <= length; i += 8) {
        uint64_t w;
        std::memcpy(&w, source + i, 8);
        w ^= mask;
        std::memcpy(destination + i, &w, 8);
    }
    for (; i < length; ++i)
        destination[i] = source[i] ^ key[(keyOffset + i) % 4];
}

} // namespace

void KWMaskBytes(uint8_t *data, size_t length, const uint8_t key[4], size_t keyOffset)
{
    // Only the offset's remainder by 4 matters: a piece that starts at payload byte 6 begins with
    // key byte 2.
    maskWords(data, data, length, key, keyOffset % 4);
}

void KWMaskCopy(uint8_t *destination, const uint8_t *source, size_t length, const uint8_t key[4])
{
    maskWords(destination, source, length, key, 0);
}
