#pragma once
// The realtime connection of one live session to the service: a WebSocket opened with a signed
// request, requests sent one by one and paired with their replies, pushed events handed on in
// batches, a heartbeat, and one new attempt after a drop. See docs/realtime.md.
//
// Make, use and release it on the main thread. Its state, its timers, the request handlers and
// every delegate call live there; its serial work queue only builds, signs, opens and closes the
// WebSocket. The subclass decodes the pushed events (notifiyDelegateForResource).

#include "core/VantryID.h"
#include "realtime/KLThreadSafeQueue.h"
#include "realtime/SessionSocketDelegate.h"
#include "realtime/VantryRequest.h"
#include "realtime/VantryResponse.h"
#include "realtime/VantrySocketState.h"
#include "service/CredentialsService.h"
#include "websocket/KWWebSocketDelegate.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class KWSerialQueue;
class KWWebSocket;

// Seconds: the time-out of the opening request, and so of the WebSocket's connect.
inline constexpr double SOCKET_CONNECTION_TIMEOUT = 10.0;
// Seconds a sent request waits for its reply.
inline constexpr double SOCKET_REQUEST_TIMEOUT = 20.0;
// Seconds between pings while open.
inline constexpr double kSocketHeartbeatInterval = 10.0;
// Seconds between request consumer ticks; at most one queued request leaves per tick.
inline constexpr double kSocketRequestConsumerInterval = 0.5;
// Seconds between push consumer ticks; at most one batch of pushed events is handed on per tick.
inline constexpr double kSocketPushConsumerInterval = 0.1;
// Seconds a push tick waits for the push lock before it skips.
inline constexpr double kSocketPushLockWait = 0.05;
// Seconds before the new attempt after a drop.
inline constexpr double kSocketReconnectDelay = 6.0;
// A reconnect count of this or more ends in Error.
inline constexpr int64_t kSocketReconnectLimit = 3;

// The opening request.
inline constexpr char kSocketSubprotocol[] = "com.talwerk.vantry";
inline constexpr char kSocketAckHeader[] = "KELO-WS-ACK";
inline constexpr char kSocketAckValue[] = "false";
inline constexpr char kSocketVersionHeader[] = "KELO-WS-VER";
inline constexpr char kSocketVersionValue[] = "3";
// Every received message is described as JSON.
inline constexpr char kSocketReceivedContentType[] = "text/json";

// Errors handed to request handlers, in the service's domain.
inline constexpr int64_t kSocketConnectionLostCode = 100;
inline constexpr char kSocketConnectionLostMessage[] = "Socket connection lost";
inline constexpr int64_t kSocketRequestTimedOutCode = 130;
inline constexpr char kSocketRequestTimedOutMessage[] = "Request timed out";

// The socket's intervals, in seconds. The application keeps the defaults; tests shorten them.
struct VantrySocketIntervals {
    double connectionTimeout = SOCKET_CONNECTION_TIMEOUT;
    double requestTimeout = SOCKET_REQUEST_TIMEOUT;
    double heartbeat = kSocketHeartbeatInterval;
    double requestConsumer = kSocketRequestConsumerInterval;
    double pushConsumer = kSocketPushConsumerInterval;
    double pushLockWait = kSocketPushLockWait;
    double reconnectDelay = kSocketReconnectDelay;
};

class VantrySocket : public QObject, public KWWebSocketDelegate {
    Q_OBJECT

public:
    // State Not Started; no connection is made yet.
    VantrySocket(const QString &openUrl, const QString &reconnectUrl,
        const std::shared_ptr<CredentialsService> &credentialsService, const VantryID &sessionId,
        const VantrySocketIntervals &intervals = {});
    // Waiting requests get the connection-lost error; a WebSocket still open is closed.
    ~VantrySocket() override;

    // "Not Started", "Connecting", "Open", "Closed", "Reconnecting", "Error"; a null text for any
    // other value.
    static QString descriptionForState(VantrySocketState state);

    VantrySocketState state() const { return m_state; }
    VantryID sessionId() const { return m_sessionId; }
    void setSessionId(const VantryID &sessionId) { m_sessionId = sessionId; }
    // Not owned, and held weakly: a delegate that goes away is forgotten by itself, so no call
    // reaches it afterwards (nullptr from then on).
    SessionSocketDelegate *delegate() const { return m_delegateLifetime.expired() ? nullptr : m_delegate; }
    void setDelegate(SessionSocketDelegate *delegate)
    {
        m_delegate = delegate;
        m_delegateLifetime = delegate ? delegate->lifetime() : std::weak_ptr<const void>();
    }

    // The current WebSocket; absent between connections.
    std::shared_ptr<KWWebSocket> socket() const;
    bool expectedClose() const { return m_expectedClose; }
    bool hasConnectedOnce() const { return m_hasConnectedOnce; }
    int64_t reconnectCount() const;
    std::shared_ptr<CredentialsService> credentialService() const { return m_credentialService; }
    QString openUrl() const { return m_openUrl; }
    QString reconnectUrl() const { return m_reconnectUrl; }
    const VantrySocketIntervals &intervals() const { return m_intervals; }

    // Not Started: Connecting, opens on the open address. Error: Connecting, opens on the
    // reconnect address once the socket has been open, else on the open address. Closed: opens on
    // the reconnect address and stays Closed until it is open. Otherwise nothing.
    void connect();
    // Connecting: the attempt is dropped, state Not Started. Open: closes; Closed follows when
    // the close handshake ends. Reconnecting, or Closed while a new attempt is under way: that
    // attempt is cancelled and the state is Closed. Otherwise nothing.
    void disconnect();

    // Queues the request; it leaves while the socket is open, one per request consumer tick, in
    // order. The handler later runs exactly once on the main thread with (reply, nothing),
    // (reply, error) for a status other than 200 and 201, or (nothing, error) for a time-out
    // (130) or a lost connection (100); a request never sent when the socket is released is
    // dropped without a call. The time-out, the lost connection and a gateway's 502-504 to
    // anything but a GET are marked outcome-unknown (core/OutcomeUnknown.h).
    void sendAsyncRequest(const VantryRequestPtr &request, const VantryRequestHandler &handler);

protected:
    // Receives each batch of pushed events that share their first resource segment, in arrival
    // order, on the main thread.
    virtual void notifiyDelegateForResource(
        const QString &resource, const QList<VantryResponsePtr> &responses)
        = 0;
    // True when the subclass reads the bodies of pushed events as JSON trees
    // (VantryResponse::takeBodyTree): every message is then read off the main thread, a pushed
    // event's body with it. Asked on the main thread when a connection opens.
    virtual bool readsPushedBodies() const { return false; }

private:
    // What the work queue shares with the socket, so that queued work never touches a socket that
    // is gone: `owner` turns null when the socket is released.
    struct Connection {
        std::recursive_mutex socketLock; // the socket lock
        VantrySocket *owner = nullptr;
        std::shared_ptr<KWWebSocket> socket;
        // Raised by every cancellation; a queued open made under an older value does nothing.
        uint64_t openGeneration = 0;
        // From the request of an open until its WebSocket exists.
        bool openQueued = false;
        int64_t reconnectCount = 0;
    };

    // KWWebSocketDelegate, on the main thread.
    KWDelegateMethods implementedDelegateMethods() const override;
    // Text messages come as their bytes: the message reader parses bytes.
    bool webSocketShouldConvertTextFrameToString(KWWebSocket *webSocket) override;
    void webSocketDidOpen(KWWebSocket *webSocket) override;
    // A message to read here, when the socket reads no pushed bodies.
    void webSocketDidReceiveMessage(KWWebSocket *webSocket, const KWWebSocketMessage &message) override;
    // A message as the reader read it on the WebSocket's work queue.
    void webSocketDidReceiveReadMessage(KWWebSocket *webSocket, const KWReadMessagePtr &message) override;
    void didReceiveResponse(const VantryResponsePtr &response);
    void webSocketDidFailWithError(KWWebSocket *webSocket, const VantryError &error) override;
    void webSocketDidCloseWithCode(
        KWWebSocket *webSocket, int code, const QString &reason, bool wasClean) override;

    void openSocket(const QString &url);
    void closeSocket();
    void reconnect() { reconnect(m_intervals.reconnectDelay); }
    void reconnect(double delay);
    void socketDidEnd(KWWebSocket *webSocket);
    bool isCurrentSocket(KWWebSocket *webSocket) const;
    // Under the socket lock: an open is queued, or the current WebSocket is connecting or has opened without
    // this socket having heard of it yet (its report waits for the main thread).
    bool attemptUnderWayLocked() const;
    // Under the socket lock: cancels queued opens, detaches and closes the WebSocket, forgets it.
    void cancelConnectionLocked();

    void processQueuedRequest(const VantryRequestPtr &request);
    void onReceivePushedResponse(const VantryResponsePtr &response);
    void cleanupOnClosedSocket();
    void flushRequestCallbacks(const std::vector<VantryRequestPtr> &requests);
    std::vector<VantryRequestPtr> clearTimers();
    void timeout(const VantryID &requestId);
    void onHeartbeat();
    void onSocketRequestConsumerTick();
    void onPushEventConsumerTick();
    void setState(VantrySocketState state);

    const QString m_openUrl;
    const QString m_reconnectUrl;
    const std::shared_ptr<CredentialsService> m_credentialService;
    const VantrySocketIntervals m_intervals;
    VantryID m_sessionId;
    SessionSocketDelegate *m_delegate = nullptr; // only while m_delegateLifetime holds
    std::weak_ptr<const void> m_delegateLifetime;

    VantrySocketState m_state = VantrySocketState::NotStarted;
    bool m_expectedClose = false;
    bool m_hasConnectedOnce = false;

    const std::shared_ptr<Connection> m_connection;
    const std::shared_ptr<KWSerialQueue> m_workQueue;
    std::recursive_timed_mutex m_pushLock; // the push lock

    QTimer m_heartbeatTimer;
    QTimer m_socketRequestQueueConsumer;
    QTimer m_pushEventConsumer;
    QTimer m_reconnectTimer;

    // Sent and waiting for their replies, in the order they were sent.
    std::vector<VantryRequestPtr> m_pendingRequests;
    KLThreadSafeQueue<VantryRequest> m_pendingSocketRequestQueue;
    KLThreadSafeQueue<VantryResponse> m_pushQueue;
};
