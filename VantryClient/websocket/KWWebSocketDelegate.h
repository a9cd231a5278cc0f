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
#include <variant>

class KWWebSocket;

// A message: text (from a text frame) or bytes.
using KWWebSocketMessage = std::variant<QString, QByteArray>;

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
