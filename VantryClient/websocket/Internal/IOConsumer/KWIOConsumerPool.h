#pragma once
// Keeps a few spare consumers so that a busy reader does not allocate one per read.

#include "websocket/Internal/IOConsumer/KWIOConsumer.h"

#include <memory>
#include <vector>

class KWIOConsumerPool {
public:
    KWIOConsumerPool()
        : KWIOConsumerPool(8)
    {
    }
    explicit KWIOConsumerPool(size_t bufferCapacity)
        : m_capacity(bufferCapacity)
    {
    }

    // The most recently returned spare (or a new consumer), reset with the arguments.
    std::shared_ptr<KWIOConsumer> consumerWithScanner(KWIOConsumerScanner scanner,
        KWIOConsumerHandler handler, uint64_t bytesNeeded, bool readToCurrentFrame, bool unmaskBytes);
    // Kept as a spare only while fewer than the capacity are kept.
    void returnConsumer(const std::shared_ptr<KWIOConsumer> &consumer);
    size_t spareCount() const { return m_spares.size(); }

private:
    size_t m_capacity;
    std::vector<std::shared_ptr<KWIOConsumer>> m_spares;
};
