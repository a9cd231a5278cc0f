#pragma once
// What a session socket tells the window controller that runs the session.

#include "realtime/VantrySocketState.h"

class SessionSocketDelegate {
public:
    virtual ~SessionSocketDelegate() = default;

    // After every change of the socket's state, on the main thread, once the work that caused
    // the change has finished. Optional: the default does nothing.
    virtual void socketDidChangeState(VantrySocketState newState, VantrySocketState oldState)
    {
        Q_UNUSED(newState);
        Q_UNUSED(oldState);
    }
};
