/*
 * Hands out read consumers, reusing returned ones last in, first out, and allocating only when no
 * spare is left.
 */
#include "websocket/Internal/IOConsumer/KWIOConsumerPool.h"

std::shared_ptr<KWIOConsumer> KWIOConsumerPool::consumerWithScanner(KWIOConsumerScanner scanner,
    KWIOConsumerHandler handler, uint64_t bytesNeeded, bool readToCurrentFrame, bool unmaskBytes)
{
    std::shared_ptr<KWIOConsumer> consumer;
    if (m_spares.empty()) {
        consumer = std::make_shared<KWIOConsumer>();
    } else {
        consumer = std::move(m_spares.back());
        m_spares.pop_back();
    }
    consumer->resetWithScanner(
        std::move(scanner), std::move(handler), bytesNeeded, readToCurrentFrame, unmaskBytes);
    return consumer;
}

void KWIOConsumerPool::returnConsumer(const std::shared_ptr<KWIOConsumer> &consumer)
{
    // Clearing comes before the capacity check, so whatever the callbacks hold is released even
    // when the consumer is not kept.
    consumer->clear();
    if (m_spares.size() < m_capacity)
        m_spares.push_back(consumer);
}
