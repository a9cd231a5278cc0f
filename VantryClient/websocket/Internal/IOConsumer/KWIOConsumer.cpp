/*
 * Loads a reusable read request with its settings, and empties it again between uses.
 */
#include "websocket/Internal/IOConsumer/KWIOConsumer.h"

#include <QtGlobal>

void KWIOConsumer::resetWithScanner(KWIOConsumerScanner scanner, KWIOConsumerHandler handler,
    uint64_t bytesNeeded, bool readToCurrentFrame, bool unmaskBytes)
{
    Q_ASSERT_X(scanner || bytesNeeded > 0, "KWIOConsumer", "a consumer needs a scanner or a byte count");
    m_scanner = std::move(scanner);
    m_handler = std::move(handler);
    m_bytesNeeded = bytesNeeded;
    m_readToCurrentFrame = readToCurrentFrame;
    m_unmaskBytes = unmaskBytes;
}

void KWIOConsumer::clear()
{
    // The two flags may keep their old values, because resetWithScanner overwrites every field
    // before the next use.
    m_scanner = nullptr;
    m_handler = nullptr;
    m_bytesNeeded = 0;
}
