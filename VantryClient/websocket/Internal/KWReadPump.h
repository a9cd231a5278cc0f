#pragma once
// Takes a WebSocket client's bytes out of its stream on the network thread: the opening
// handshake's response head as it came, then whole frames through the frame reader. Small frames
// go through one reused buffer, so the socket's own buffer and ours stay warm in this thread's
// cache; a large payload is read straight from the socket into its message, its only copy.
//
// Network thread only. What it yields goes to the work queue, which handles it in order.

#include "websocket/Internal/KWFrameReader.h"

#include <QByteArray>

#include <vector>

class KWStream;

struct KWReadItem {
    enum class Kind {
        ResponseHead, // bytes: the response head (or, refused there, too much of one)
        Frame, // frame: a message, a control frame or a violation, as the frame reader gave it
        AllocationFailed, // a message could not be stored; nothing after it is read
    };
    Kind kind = Kind::Frame;
    QByteArray bytes;
    KWFrameReadResult frame;
};

class KWReadPump {
public:
    explicit KWReadPump(size_t maximumResponseHeadLength);

    // Bytes the server sent before the stream was handed over (with a proxy's answer): read
    // first, at the next pump.
    void seed(const QByteArray &bytes);
    // Takes what the stream holds, up to a budget (the stream reports the rest again), and
    // appends what it completes to items; answers the bytes those items hold, which the work
    // queue has yet to take.
    qint64 pump(KWStream &stream, std::vector<KWReadItem> &items);

private:
    bool readHead(KWStream &stream, std::vector<KWReadItem> &items, qint64 &held);
    bool readFrames(KWStream &stream, std::vector<KWReadItem> &items, qint64 &held);
    size_t nextReadLength() const;
    void ensureBuffer();
    qint64 readStream(KWStream &stream, char *data, qint64 maxSize);
    qint64 readStream(KWStream &stream, char *data, qint64 maxSize, char *spill, qint64 spillSize);
    void take(KWFrameReadResult &&result, std::vector<KWReadItem> &items, qint64 &held);

    const size_t m_maximumResponseHeadLength;
    bool m_readingHead = true;
    bool m_dropping = false; // after a refused head or a failed allocation
    QByteArray m_head;
    // Bytes read and not yet taken by the frame reader: [m_start, m_end) of m_buffer.
    QByteArray m_buffer;
    size_t m_start = 0;
    size_t m_end = 0;
    KWFrameReader m_frameReader;
    qint64 m_budget = 0; // bytes the pump in progress may still take
};
