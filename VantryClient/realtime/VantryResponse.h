#pragma once
// A reply or a pushed event as read from the session socket.

#include "core/JsonValue.h"
#include "realtime/VantryProtocolBase.h"
#include "websocket/KWWebSocketDelegate.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

class VantryResponse;
using VantryResponsePtr = std::shared_ptr<VantryResponse>;

// It is what the session socket's message reader makes of a message (KWReadMessage).
class VantryResponse : public VantryProtocolBase, public KWReadMessage {
public:
    // Reads one message: the header that ends where its opening brace is matched, then the body
    // when "\n\n" follows it. Nothing for input that does not start with a JSON header, is not
    // valid JSON, or names a method the service may not send (only GET, PUT, PUSH and RESP).
    // Text is read as its UTF-8 bytes.
    static VantryResponsePtr responseFromJSON(const QByteArray &message);
    static VantryResponsePtr responseFromJSON(const QString &message);

    // Fills the response from the header bytes alone; false when they are not a JSON object with
    // an accepted method. The other keys are read leniently: a missing or non-integer "status"
    // reads 0, "datems" loses its fraction of a second.
    bool loadFromJSON(const char *header, qsizetype length);

    // By HTTP convention 200 or 201 for success; 0 when the header has none.
    uint64_t status() const { return m_status; }
    void setStatus(uint64_t status) { m_status = status; }

    void setRequestId(const std::optional<VantryID> &requestId) { m_requestId = requestId; }
    void setMethod(const QString &method) { m_method = method; }

    // The body read as JSON: nothing when there is none or it is not JSON. Each call gives a tree
    // of its own, the first one the tree read ahead, if any.
    JsonValue takeBodyTree();
    // Reads the body's tree now, on the calling thread, for the thread that later takes it.
    void readBodyTreeAhead();

private:
    uint64_t m_status = 0;
    std::optional<JsonValue> m_bodyTreeAhead;
};
