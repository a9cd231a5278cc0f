#pragma once
// A Poco thread with the one extra thing the vote thread watches: a stop request.

#include <Poco/AtomicCounter.h>
#include <Poco/Thread.h>

#include <string>

class GatewayThread : public Poco::Thread {
public:
    explicit GatewayThread(const std::string &name)
        : Poco::Thread(name)
    {
    }

    bool stopRequested() const { return m_stopRequest.value() > 0; }

    // Raised (incremented) by the thread's owner; never lowered.
    Poco::AtomicCounter m_stopRequest;
};
