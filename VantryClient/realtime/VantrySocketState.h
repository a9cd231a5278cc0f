#pragma once
// The states of a session socket, shared with the windows that act on them.

#include <QtGlobal>

enum class VantrySocketState : unsigned {
    NotStarted = 0, // made, or disconnected before it ever opened
    Connecting = 1, // first open (or an open from Error) under way
    Open = 2, // the WebSocket is open; the timers run
    Closed = 3, // closed on request
    Reconnecting = 4, // waiting to open again after a drop
    Error = 5, // gave up
};
