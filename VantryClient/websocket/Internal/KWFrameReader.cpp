/*
 * Turns a stream of bytes into whole messages and control frames with a small state machine that
 * alternates between header and payload. Fragments gather in one buffer and control frames in
 * another, so a ping between two fragments leaves the message untouched. Payload arrives either
 * through read() or, for data frames, directly through readPayload(); both update the same
 * remaining count and the same UTF-8 state, so a caller can switch between them in mid-frame. A
 * close frame or a violation ends the reading for good.
 */
#include "websocket/Internal/KWFrameReader.h"

#include <algorithm>
#include <utility>

namespace {

// RFC 6455 section 7.4: codes a peer may send (1004-1006 and 1015 never go on the wire).
bool isValidCloseCode(int code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

} // namespace

KWFrameReadResult KWFrameReader::read(const uint8_t *bytes, size_t length)
{
    size_t position = 0;
    for (;;) {
        // Claiming the whole input lets the caller drop it as usual; nothing in it is looked at.
        if (m_state == State::Finished) {
            KWFrameReadResult ignored;
            ignored.consumed = length;
            return ignored;
        }
        if (m_state == State::Header) {
            KWFrameContext context;
            // The parser keeps no state, so it is told here whether a message is open and how long
            // it already is.
            context.messageOpcode = m_messageOpcode;
            context.messageLength = uint64_t(m_message.size());
            context.maximumMessageSize = m_maximumMessageSize;
            const KWFrameParseResult parsed
                = KWParseFrameHeader(bytes + position, length - position, context);
            if (parsed.status == KWFrameParseResult::Status::NeedMore) {
                KWFrameReadResult more;
                // The bytes of the partial header are not counted as taken, so the caller must
                // offer them again together with what follows. The position can still be above
                // zero when this call has already finished a fragment.
                more.consumed = position;
                return more;
            }
            if (parsed.status == KWFrameParseResult::Status::Violation)
                return violation(parsed.closeCode, parsed.reason, position + parsed.headerLength);
            position += parsed.headerLength;
            m_frame = parsed.header;
            m_remaining = m_frame.payloadLength;
            if (m_frame.isControl()) {
                m_control.clear();
            } else {
                // A continuation frame keeps the opcode of the first fragment, which later decides
                // on the UTF-8 check and on the type reported.
                if (m_frame.opcode != KWOpcode::Continuation)
                    m_messageOpcode = m_frame.opcode;
                // The size was checked against the message limit with the header.
                m_message.reserve(m_message.size() + qsizetype(m_remaining));
            }
            m_state = State::Payload;
        }

        // The smaller of the two counts keeps bytes of the next frame out of this one. It is 0 for
        // an empty payload, which then falls through to the end-of-frame steps.
        const size_t taken = size_t(std::min<uint64_t>(m_remaining, length - position));
        if (taken > 0) {
            const uint8_t *piece = bytes + position;
            position += taken;
            m_remaining -= taken;
            if (m_frame.isControl()) {
                m_control.append(reinterpret_cast<const char *>(piece), qsizetype(taken));
            } else {
                m_message.append(reinterpret_cast<const char *>(piece), qsizetype(taken));
                // A text message fails at its first impossible byte, not only at its end.
                if (m_messageOpcode == KWOpcode::Text && !m_textValidator.feed(piece, taken))
                    return violation(
                        KWStatusCodeInvalidUTF8, QString::fromLatin1(kKWReasonInvalidUTF8Partial), position);
            }
        }
        if (m_remaining > 0) {
            KWFrameReadResult more;
            more.consumed = position;
            return more;
        }
        // This has to precede the calls below, because a close frame or a violation found there
        // sets the state to Finished, and that must stand.
        m_state = State::Header;
        if (m_frame.isControl())
            return controlFrame(position);
        if (m_frame.fin)
            return messageComplete(position);
        // A fragment: the next one (or a control frame between fragments) follows.
    }
}

KWFrameReadResult KWFrameReader::readPayload(const std::function<size_t(char *, size_t)> &source)
{
    // Zero also covers a header, a control frame and a finished reader, so the source is not
    // called in those cases.
    const uint64_t wanted = remainingPayload();
    if (wanted == 0)
        return KWFrameReadResult();
    // The message was given room for the whole frame with its header: no reallocation here.
    const qsizetype start = m_message.size();
    // The message is first grown by all that is still wanted, then cut back to what the source
    // wrote. With 1000 bytes wanted and 300 written, it ends 300 longer and 700 remain.
    m_message.resize(start + qsizetype(wanted));
    char *destination = m_message.data() + start;
    const size_t written = std::min<size_t>(source(destination, size_t(wanted)), size_t(wanted));
    m_message.resize(start + qsizetype(written));
    m_remaining -= written;
    if (m_messageOpcode == KWOpcode::Text
        && !m_textValidator.feed(reinterpret_cast<const uint8_t *>(destination), written))
        return violation(KWStatusCodeInvalidUTF8, QString::fromLatin1(kKWReasonInvalidUTF8Partial), written);
    if (m_remaining == 0) {
        m_state = State::Header;
        if (m_frame.fin)
            return messageComplete(written);
    }
    KWFrameReadResult more;
    more.consumed = written;
    return more;
}

KWFrameReadResult KWFrameReader::violation(int code, const QString &reason, size_t consumed)
{
    // Assigning new arrays lets go of the partial message and control payload at once, as no later
    // call will use them.
    m_state = State::Finished;
    m_message = QByteArray();
    m_control = QByteArray();
    KWFrameReadResult result;
    result.status = KWFrameReadResult::Status::Violation;
    result.consumed = consumed;
    result.closeCode = code;
    result.reason = reason;
    return result;
}

KWFrameReadResult KWFrameReader::controlFrame(size_t consumed)
{
    if (m_frame.opcode == KWOpcode::Close)
        return closeFrame(consumed);
    KWFrameReadResult result;
    result.status = KWFrameReadResult::Status::Frame;
    result.consumed = consumed;
    result.opcode = m_frame.opcode;
    result.payload = std::exchange(m_control, QByteArray());
    return result;
}

KWFrameReadResult KWFrameReader::closeFrame(size_t consumed)
{
    // RFC 6455 section 5.5.1: a close body is empty or starts with a 2-byte code.
    const QByteArray payload = std::exchange(m_control, QByteArray());
    KWFrameReadResult result;
    result.status = KWFrameReadResult::Status::Frame;
    result.consumed = consumed;
    result.opcode = KWOpcode::Close;
    if (payload.size() == 1)
        return violation(KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonCloseTooShort), consumed);
    if (payload.isEmpty()) {
        result.closeCode = KWStatusCodeNoStatusReceived;
    } else {
        const auto *body = reinterpret_cast<const uint8_t *>(payload.constData());
        // The code is sent high byte first: 0x03 0xE8 gives 3 * 256 + 232 = 1000.
        const int code = (int(body[0]) << 8) | body[1];
        if (!isValidCloseCode(code))
            return violation(
                KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonBadCloseCode).arg(code), consumed);
        if (!KWUTF8Validator::isValid(body + 2, size_t(payload.size() - 2)))
            return violation(
                KWStatusCodeProtocolError, QString::fromLatin1(kKWReasonCloseReasonUTF8), consumed);
        result.closeCode = code;
        result.reason = QString::fromUtf8(payload.constData() + 2, payload.size() - 2);
    }
    m_state = State::Finished;
    m_message = QByteArray();
    return result;
}

KWFrameReadResult KWFrameReader::messageComplete(size_t consumed)
{
    // Going back to Continuation marks that no message is open, so the next data frame must start
    // a new one.
    const KWOpcode opcode = std::exchange(m_messageOpcode, KWOpcode::Continuation);
    // Read before the reset, which would lose it. A text whose last byte is 0xC3 passes feed() but
    // is incomplete here, as that byte needs a successor.
    const bool validText = m_textValidator.isComplete();
    m_textValidator.reset();
    if (opcode == KWOpcode::Text && !validText)
        return violation(KWStatusCodeInvalidUTF8, QString::fromLatin1(kKWReasonInvalidUTF8Message), consumed);
    KWFrameReadResult result;
    result.status = KWFrameReadResult::Status::Frame;
    result.consumed = consumed;
    result.opcode = opcode;
    result.payload = std::exchange(m_message, QByteArray());
    return result;
}
