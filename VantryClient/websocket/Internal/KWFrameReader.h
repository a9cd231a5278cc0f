#pragma once
// Reads a server's bytes into whole messages and control frames under every rule a client checks
// on what it receives (RFC 6455): the frame header and its length, unmasked frames only,
// fragmentation, the message size limit, UTF-8 of text messages and the close frame's payload.
// No sockets, threads or connection state: bytes in, one result out.
//
// After a close frame or a violation the reader is finished: it takes every later byte and reads
// nothing from it (RFC 6455 section 5.5.1: nothing after a close frame is processed).

#include "websocket/Internal/KWFraming.h"
#include "websocket/Internal/KWUTF8Validator.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

struct KWFrameReadResult {
    enum class Status { NeedMore, Frame, Violation };
    Status status = Status::NeedMore;
    // Bytes of the input the reader took, whatever the status; the caller drops them.
    size_t consumed = 0;
    // Frame: Text or Binary for a whole message (text already checked as UTF-8), or Close, Ping
    // or Pong for a control frame.
    KWOpcode opcode = KWOpcode::Continuation;
    QByteArray payload;
    // Frame of a close: the peer's code (1005 when it sent none) and reason.
    // Violation: the close code to answer with and the reason to send.
    int closeCode = 0;
    QString reason;
};

class KWFrameReader {
public:
    explicit KWFrameReader(uint64_t maximumMessageSize = kKWMaximumMessageSize)
        : m_maximumMessageSize(maximumMessageSize)
    {
    }

    // Reads from the start of the bytes up to the first frame or violation. NeedMore takes a
    // partial frame's payload but leaves a partial header for the next call, with more bytes.
    KWFrameReadResult read(const uint8_t *bytes, size_t length);
    // Payload bytes of the text or binary frame being read that are still to come: 0 at a header,
    // in a control frame and once finished.
    uint64_t remainingPayload() const
    {
        return m_state == State::Payload && !m_frame.isControl() ? m_remaining : 0;
    }
    // Reads payload of that frame straight into its message, for a payload too large to go through
    // a buffer first: source(destination, capacity) writes at most capacity bytes there and
    // answers how many it wrote. The result is read()'s for those bytes.
    KWFrameReadResult readPayload(const std::function<size_t(char *, size_t)> &source);
    bool isFinished() const { return m_state == State::Finished; }
    // The payload length the last frame header read announced.
    uint64_t lastPayloadLength() const { return m_frame.payloadLength; }

private:
    enum class State { Header, Payload, Finished };

    KWFrameReadResult violation(int code, const QString &reason, size_t consumed);
    KWFrameReadResult controlFrame(size_t consumed);
    KWFrameReadResult closeFrame(size_t consumed);
    KWFrameReadResult messageComplete(size_t consumed);

    const uint64_t m_maximumMessageSize;
    State m_state = State::Header;
    KWFrameHeader m_frame; // the frame being read
    uint64_t m_remaining = 0; // payload bytes of that frame still to come
    // The message in progress: Continuation between messages.
    KWOpcode m_messageOpcode = KWOpcode::Continuation;
    QByteArray m_message;
    KWUTF8Validator m_textValidator;
    QByteArray m_control;
};
