/*
 * Base behaviour for a client's delegate calls: every notification is ignored, and the single
 * question, whether text frames become strings, is answered yes.
 */
#include "websocket/KWWebSocketDelegate.h"

// A message that ends up in this body is dropped without a log entry or an error.
void KWWebSocketDelegate::webSocketDidReceiveMessage(KWWebSocket *, const KWWebSocketMessage &)
{
}
void KWWebSocketDelegate::webSocketDidReceiveMessageWithString(KWWebSocket *, const QString &)
{
}
void KWWebSocketDelegate::webSocketDidReceiveMessageWithData(KWWebSocket *, const QByteArray &)
{
}
void KWWebSocketDelegate::webSocketDidReceiveReadMessage(KWWebSocket *, const KWReadMessagePtr &)
{
}
void KWWebSocketDelegate::webSocketDidOpen(KWWebSocket *)
{
}
void KWWebSocketDelegate::webSocketDidFailWithError(KWWebSocket *, const VantryError &)
{
}
void KWWebSocketDelegate::webSocketDidCloseWithCode(KWWebSocket *, int, const QString &, bool)
{
}
void KWWebSocketDelegate::webSocketDidReceivePong(KWWebSocket *, const QByteArray &)
{
}
bool KWWebSocketDelegate::webSocketShouldConvertTextFrameToString(KWWebSocket *)
{
    // The socket argument is not looked at, so the answer is the same for every connection.
    return true;
}
