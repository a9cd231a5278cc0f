#pragma once
// One pending read of the byte reader: either a scanner that decides how many of the unread
// bytes it takes, or a count of bytes still needed (optionally read straight into the current
// frame and optionally unmasked first).

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <functional>

class KWWebSocket;

// Given the unread bytes, how many of them the read takes (0: not yet).
using KWIOConsumerScanner = std::function<size_t(const uint8_t *bytes, size_t length)>;
// Receives the bytes taken; a read into the current frame receives a null array.
using KWIOConsumerHandler = std::function<void(KWWebSocket *socket, const QByteArray &data)>;

class KWIOConsumer {
public:
    // A consumer has a scanner or a positive byte count (checked).
    void resetWithScanner(KWIOConsumerScanner scanner, KWIOConsumerHandler handler, uint64_t bytesNeeded,
        bool readToCurrentFrame, bool unmaskBytes);

    const KWIOConsumerScanner &consumer() const { return m_scanner; }
    const KWIOConsumerHandler &handler() const { return m_handler; }
    uint64_t bytesNeeded() const { return m_bytesNeeded; }
    void setBytesNeeded(uint64_t bytesNeeded) { m_bytesNeeded = bytesNeeded; }
    bool readToCurrentFrame() const { return m_readToCurrentFrame; }
    bool unmaskBytes() const { return m_unmaskBytes; }
    // Lets go of the scanner and handler (and what they hold) while the consumer waits in the pool.
    void clear();

private:
    KWIOConsumerScanner m_scanner;
    KWIOConsumerHandler m_handler;
    uint64_t m_bytesNeeded = 0;
    bool m_readToCurrentFrame = false;
    bool m_unmaskBytes = false;
};
