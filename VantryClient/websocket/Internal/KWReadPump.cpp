#include "websocket/Internal/KWReadPump.h"

#include "websocket/Internal/KWStream.h"
#include "websocket/KWHTTPMessage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace {

// The reused buffer: one read of small frames takes up to this many bytes.
constexpr size_t kBufferBytes = 64 * 1024;
// Bytes one pump reads at most, so that what it completes goes on while more arrives: above what
// the socket buffers itself (it reports new bytes only), so that a pump leaves only the kernel's.
constexpr qint64 kPumpBytes = 512 * 1024;
// A payload of at least this many bytes is read straight from the socket into its message.
constexpr uint64_t kDirectPayloadMinimum = 16 * 1024;

} // namespace

KWReadPump::KWReadPump(size_t maximumResponseHeadLength)
    : m_maximumResponseHeadLength(maximumResponseHeadLength)
{
}

void KWReadPump::seed(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    m_buffer = bytes;
    m_start = 0;
    m_end = size_t(bytes.size());
}

qint64 KWReadPump::pump(KWStream &stream, std::vector<KWReadItem> &items)
{
    qint64 held = 0;
    m_budget = kPumpBytes;
    try {
        // What the buffer holds is read to the end even when the budget is spent.
        while (m_budget > 0 || m_start < m_end) {
            if (m_dropping) {
                // Taken and ignored, so that the socket keeps reporting its end.
                ensureBuffer();
                m_start = m_end = 0;
                while (m_budget > 0 && stream.bytesAvailable() > 0
                    && readStream(stream, m_buffer.data(), m_buffer.size()) > 0) { }
                break;
            }
            if (!(m_readingHead ? readHead(stream, items, held) : readFrames(stream, items, held)))
                break;
        }
    } catch (const std::bad_alloc &) {
        m_dropping = true;
        m_head = QByteArray();
        KWReadItem failed;
        failed.kind = KWReadItem::Kind::AllocationFailed;
        items.push_back(std::move(failed));
    }
    return held;
}

qint64 KWReadPump::readStream(KWStream &stream, char *data, qint64 maxSize)
{
    const qint64 got = std::max<qint64>(stream.read(data, maxSize), 0);
    m_budget -= got;
    return got;
}

qint64 KWReadPump::readStream(KWStream &stream, char *data, qint64 maxSize, char *spill, qint64 spillSize)
{
    const qint64 got = std::max<qint64>(stream.read(data, maxSize, spill, spillSize), 0);
    m_budget -= got;
    return got;
}

void KWReadPump::ensureBuffer()
{
    if (size_t(m_buffer.size()) < kBufferBytes)
        m_buffer.resize(qsizetype(kBufferBytes));
}

bool KWReadPump::readHead(KWStream &stream, std::vector<KWReadItem> &items, qint64 &held)
{
    if (m_end > m_start) {
        m_head.append(m_buffer.constData() + m_start, qsizetype(m_end - m_start));
        m_buffer = QByteArray();
        m_start = m_end = 0;
    }
    const qint64 available = stream.bytesAvailable();
    if (available > 0) {
        const qsizetype at = m_head.size();
        m_head.resize(at + available);
        const qint64 got = readStream(stream, m_head.data() + at, available);
        m_head.resize(at + std::max<qint64>(got, 0));
    }
    const qsizetype end = KWHTTPResponseParser::endOfHead(m_head.constData(), m_head.size());
    KWReadItem head;
    head.kind = KWReadItem::Kind::ResponseHead;
    if (end < 0) {
        if (size_t(m_head.size()) <= m_maximumResponseHeadLength)
            return false;
        // The work queue refuses a head this long; nothing after it is read.
        head.bytes = std::exchange(m_head, QByteArray());
        held += head.bytes.size();
        items.push_back(std::move(head));
        m_dropping = true;
        return false;
    }
    head.bytes = m_head.left(end);
    held += head.bytes.size();
    items.push_back(std::move(head));
    // What follows the head starts the frames.
    const size_t rest = size_t(m_head.size() - end);
    ensureBuffer();
    if (size_t(m_buffer.size()) < rest)
        m_buffer.resize(qsizetype(rest));
    std::memcpy(m_buffer.data(), m_head.constData() + end, rest);
    m_start = 0;
    m_end = rest;
    m_head = QByteArray();
    m_readingHead = false;
    return true;
}

bool KWReadPump::readFrames(KWStream &stream, std::vector<KWReadItem> &items, qint64 &held)
{
    // What the buffer holds goes to the reader first; it leaves at most a partial header.
    while (m_start < m_end) {
        KWFrameReadResult result = m_frameReader.read(
            reinterpret_cast<const uint8_t *>(m_buffer.constData()) + m_start, m_end - m_start);
        m_start += result.consumed;
        if (result.status == KWFrameReadResult::Status::NeedMore)
            break;
        take(std::move(result), items, held);
        if (m_frameReader.isFinished()) {
            m_dropping = true;
            return true;
        }
    }
    if (m_start == m_end)
        m_start = m_end = 0;
    if (m_budget <= 0)
        return false;
    const qint64 available = stream.bytesAvailable();
    if (available <= 0)
        return false;
    ensureBuffer();
    if (m_start < m_end) {
        // A header cut between two reads: behind the header of a large payload only what completes
        // it is read, so that the payload still goes straight into its message.
        const size_t unread = m_end - m_start;
        std::memmove(m_buffer.data(), m_buffer.constData() + m_start, unread);
        m_start = 0;
        m_end = unread;
        const size_t length = nextReadLength();
        const size_t wanted = length > unread ? length - unread : 1;
        const qint64 got = readStream(stream, m_buffer.data() + unread, qint64(wanted));
        if (got <= 0)
            return false;
        m_end += size_t(got);
        return true;
    }
    if (m_frameReader.remainingPayload() > 0) {
        // The rest of the payload goes straight into its message, and what follows it into the
        // buffer, in one read.
        size_t spilled = 0;
        KWFrameReadResult result = m_frameReader.readPayload([&](char *destination, size_t capacity) {
            const qint64 got = readStream(
                stream, destination, qint64(capacity), m_buffer.data(), qint64(nextReadLength()));
            spilled = size_t(std::max<qint64>(got - qint64(capacity), 0));
            return size_t(std::max<qint64>(got, 0)) - spilled;
        });
        const bool progressed = result.consumed > 0 || spilled > 0;
        take(std::move(result), items, held);
        m_end = spilled;
        if (m_frameReader.isFinished()) {
            m_dropping = true;
            m_start = m_end = 0;
        }
        return progressed;
    }
    const qint64 got = readStream(stream, m_buffer.data(), qint64(nextReadLength()));
    if (got <= 0)
        return false;
    m_end = size_t(got);
    return true;
}

size_t KWReadPump::nextReadLength() const
{
    // Frames tend to come like the one before: after a large payload just a header is read, so
    // that the next large payload too goes straight into its message; after a small one, as much
    // as the buffer takes. A guess costs at most a read or a copy when the sizes change.
    return m_frameReader.lastPayloadLength() >= kDirectPayloadMinimum ? kKWMaximumFrameHeaderLength
                                                                      : kBufferBytes;
}

void KWReadPump::take(KWFrameReadResult &&result, std::vector<KWReadItem> &items, qint64 &held)
{
    if (result.status == KWFrameReadResult::Status::NeedMore)
        return;
    held += result.payload.size();
    KWReadItem item;
    item.kind = KWReadItem::Kind::Frame;
    item.frame = std::move(result);
    items.push_back(std::move(item));
}
