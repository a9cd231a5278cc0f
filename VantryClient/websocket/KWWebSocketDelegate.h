#pragma once
// What a WebSocket client tells its owner. Every operation is optional: a delegate overrides the
// ones it wants and says which through implementedDelegateMethods() (by default all of them,
// where the operations it leaves alone do nothing).
//
// Calls run on the thread the owner chose (KWWebSocket::setDelegateDispatchQueue, the main
// thread by default) and go to the delegate that is set when the call runs. An owner that lets
// its delegate go sets the client's delegate to nullptr first, on that thread.
//
// The operations of "webSocket:..." would clash as overloads (and a C++ override of one overload
// hides the others), so each is named after its selector pieces joined.

#include "core/VantryError.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

class KWWebSocket;

// A message: text (from a text frame) or bytes.
using KWWebSocketMessage = std::variant<QString, QByteArray>;

// What an owner's message reader made of one message (KWWebSocket::setMessageReader).
class KWReadMessage {
public:
    virtual ~KWReadMessage() = default;
};
using KWReadMessagePtr = std::shared_ptr<KWReadMessage>;
// Reads one message's bytes (a text message's checked UTF-8; `isText` tells which) on the
// client's work queue, so that an owner who parses every message does so off the delegate's
// thread. It may return nothing. It runs on another thread than the delegate: it must not touch
// the delegate or the owner's state.
using KWMessageReader = std::function<KWReadMessagePtr(bool isText, const QByteArray &payload)>;

enum KWDelegateMethod : uint8_t {
    KWDelegateMethodDidReceiveMessage = 1 << 0,
    KWDelegateMethodDidReceiveMessageWithString = 1 << 1,
    KWDelegateMethodDidReceiveMessageWithData = 1 << 2,
    KWDelegateMethodDidOpen = 1 << 3,
    KWDelegateMethodDidFailWithError = 1 << 4,
    KWDelegateMethodDidCloseWithCode = 1 << 5,
    KWDelegateMethodDidReceivePong = 1 << 6,
    KWDelegateMethodShouldConvertTextFrameToString = 1 << 7,
};
using KWDelegateMethods = uint8_t;
inline constexpr KWDelegateMethods kKWAllDelegateMethods = 0xFF;

class KWWebSocketDelegate {
public:
    virtual ~KWWebSocketDelegate() = default;

    // Which of the operations below the client calls.
    virtual KWDelegateMethods implementedDelegateMethods() const { return kKWAllDelegateMethods; }

    // A complete message, as text or bytes.
    virtual void webSocketDidReceiveMessage(KWWebSocket *webSocket, const KWWebSocketMessage &message);
    virtual void webSocketDidReceiveMessageWithString(KWWebSocket *webSocket, const QString &string);
    virtual void webSocketDidReceiveMessageWithData(KWWebSocket *webSocket, const QByteArray &data);
    // A complete message as the client's message reader read it (possibly nothing). While a reader
    // is set, every message comes this way alone, whatever implementedDelegateMethods() says.
    virtual void webSocketDidReceiveReadMessage(KWWebSocket *webSocket, const KWReadMessagePtr &message);
    virtual void webSocketDidOpen(KWWebSocket *webSocket);
    // The connection failed; no close is reported after it.
    virtual void webSocketDidFailWithError(KWWebSocket *webSocket, const VantryError &error);
    // The connection ended; clean after a completed close handshake.
    virtual void webSocketDidCloseWithCode(
        KWWebSocket *webSocket, int code, const QString &reason, bool wasClean);
    virtual void webSocketDidReceivePong(KWWebSocket *webSocket, const QByteArray &pongPayload);
    // False delivers text messages as bytes; asked only when implemented.
    virtual bool webSocketShouldConvertTextFrameToString(KWWebSocket *webSocket);
};
