#pragma once
// What a session socket tells the window controller that runs the session.

#include "realtime/VantrySocketState.h"

#include <memory>

class SessionSocketDelegate {
public:
    SessionSocketDelegate() = default;
    // A copy is another delegate, with a life of its own.
    SessionSocketDelegate(const SessionSocketDelegate &) { }
    SessionSocketDelegate &operator=(const SessionSocketDelegate &) { return *this; }
    virtual ~SessionSocketDelegate() = default;

    // After every change of the socket's state, on the main thread, once the work that caused
    // the change has finished. Optional: the default does nothing.
    virtual void socketDidChangeState(VantrySocketState newState, VantrySocketState oldState)
    {
        Q_UNUSED(newState);
        Q_UNUSED(oldState);
    }

    // Expires when the delegate goes away; a socket holds on to it instead of owning the
    // delegate, so that it forgets a delegate released under it.
    std::weak_ptr<const void> lifetime() const { return m_lifetime; }

private:
    const std::shared_ptr<const char> m_lifetime = std::make_shared<const char>();
};
