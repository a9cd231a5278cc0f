#include "realtime/VantrySocket.h"

#include "core/OutcomeUnknown.h"
#include "core/VantryDate.h"
#include "dispatch/KWSerialQueue.h"
#include "dispatch/MainQueue.h"
#include "realtime/RealtimeLog.h"
#include "signing/DateRFC.h"
#include "signing/MutableURLRequest.h"
#include "signing/MutableURLRequestExtension.h"
#include "signing/StringSystem.h"
#include "websocket/KWWebSocket.h"

#include <QNetworkRequest>
#include <QUrl>

#include <chrono>
#include <cmath>
#include <string_view>

namespace {

int milliseconds(double seconds)
{
    return int(std::lround(std::max(0.0, seconds) * 1000.0));
}

void startRepeating(QTimer &timer, double seconds)
{
    timer.setSingleShot(false);
    timer.start(milliseconds(seconds));
}

// Reads a message: the header, and the body of a pushed event when the socket reads those as trees.
// As the WebSocket's message reader it runs on its work queue. Nothing for a message that is no
// response.
KWReadMessagePtr readMessage(const QByteArray &payload, bool readPushedBody)
{
    VantryResponsePtr response = VantryResponse::responseFromJSON(payload);
    if (!response)
        return nullptr;
    // A literal: no reference count for the reading threads and the main thread to fight over.
    static const QString receivedContentType = QStringLiteral("text/json");
    static_assert(std::string_view(kSocketReceivedContentType) == "text/json");
    response->setContentType(receivedContentType);
    if (readPushedBody && response->method() == QLatin1String(kSocketMethodPush))
        response->readBodyTreeAhead();
    return response;
}

} // namespace

VantrySocket::VantrySocket(const QString &openUrl, const QString &reconnectUrl,
    const std::shared_ptr<CredentialsService> &credentialsService, const VantryID &sessionId,
    const VantrySocketIntervals &intervals)
    : m_openUrl(openUrl)
    , m_reconnectUrl(reconnectUrl)
    , m_credentialService(credentialsService)
    , m_intervals(intervals)
    , m_sessionId(sessionId)
    , m_connection(std::make_shared<Connection>())
    , m_workQueue(KWSerialQueue::create(QStringLiteral("com.talwerk.kelo.VantrySocket")))
{
    m_connection->owner = this;
    QObject::connect(&m_heartbeatTimer, &QTimer::timeout, this, &VantrySocket::onHeartbeat);
    QObject::connect(
        &m_socketRequestQueueConsumer, &QTimer::timeout, this, &VantrySocket::onSocketRequestConsumerTick);
    QObject::connect(&m_pushEventConsumer, &QTimer::timeout, this, &VantrySocket::onPushEventConsumerTick);
    m_reconnectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, this, [this] { openSocket(m_reconnectUrl); });
}

VantrySocket::~VantrySocket()
{
    m_reconnectTimer.stop();
    cleanupOnClosedSocket();
    // Releasing the socket ends its connection too: a WebSocket keeps itself alive while it is
    // open, and nothing would read or close it any more.
    std::lock_guard lock(m_connection->socketLock);
    m_connection->owner = nullptr;
    cancelConnectionLocked();
}

QString VantrySocket::descriptionForState(VantrySocketState state)
{
    switch (state) {
    case VantrySocketState::NotStarted:
        return QStringLiteral("Not Started");
    case VantrySocketState::Connecting:
        return QStringLiteral("Connecting");
    case VantrySocketState::Open:
        return QStringLiteral("Open");
    case VantrySocketState::Closed:
        return QStringLiteral("Closed");
    case VantrySocketState::Reconnecting:
        return QStringLiteral("Reconnecting");
    case VantrySocketState::Error:
        return QStringLiteral("Error");
    }
    return QString();
}

std::shared_ptr<KWWebSocket> VantrySocket::socket() const
{
    std::lock_guard lock(m_connection->socketLock);
    return m_connection->socket;
}

int64_t VantrySocket::reconnectCount() const
{
    std::lock_guard lock(m_connection->socketLock);
    return m_connection->reconnectCount;
}

// MARK: State and lifecycle

void VantrySocket::connect()
{
    switch (m_state) {
    case VantrySocketState::NotStarted:
        setState(VantrySocketState::Connecting);
        openSocket(m_openUrl);
        break;
    case VantrySocketState::Error:
        setState(VantrySocketState::Connecting);
        openSocket(m_hasConnectedOnce ? m_reconnectUrl : m_openUrl);
        break;
    case VantrySocketState::Closed: {
        std::lock_guard lock(m_connection->socketLock);
        // A second connect while the first new attempt is under way would leave that attempt's
        // connection open with nobody listening to it.
        if (!attemptUnderWayLocked())
            openSocket(m_reconnectUrl);
        break;
    }
    case VantrySocketState::Connecting:
    case VantrySocketState::Open:
    case VantrySocketState::Reconnecting:
        break;
    }
}

void VantrySocket::disconnect()
{
    switch (m_state) {
    case VantrySocketState::Connecting: {
        cleanupOnClosedSocket();
        {
            std::lock_guard lock(m_connection->socketLock);
            cancelConnectionLocked();
        }
        setState(VantrySocketState::NotStarted);
        break;
    }
    case VantrySocketState::Open:
        closeSocket();
        break;
    case VantrySocketState::Reconnecting:
    case VantrySocketState::Closed: {
        // No WebSocket may be left to report a close; the pending attempt is cancelled here, so
        // that no connection opens after the session was ended.
        if (m_state == VantrySocketState::Closed) {
            std::lock_guard lock(m_connection->socketLock);
            if (!attemptUnderWayLocked())
                break;
        }
        m_reconnectTimer.stop();
        cleanupOnClosedSocket();
        {
            std::lock_guard lock(m_connection->socketLock);
            cancelConnectionLocked();
        }
        m_expectedClose = false;
        setState(VantrySocketState::Closed);
        break;
    }
    case VantrySocketState::NotStarted:
    case VantrySocketState::Error:
        break;
    }
}

void VantrySocket::setState(VantrySocketState state)
{
    if (state == m_state)
        return;
    const VantrySocketState old = m_state;
    m_state = state;
    qCInfo(lcVantryRealtime, "From Socket State: %s To Socket State: %s",
        qPrintable(descriptionForState(old)), qPrintable(descriptionForState(state)));
    // After the current main-thread work, to the delegate set at that time.
    MainQueue::async(this, [this, state, old] {
        if (SessionSocketDelegate *current = delegate())
            current->socketDidChangeState(state, old);
    });
}

// MARK: Opening and closing

void VantrySocket::openSocket(const QString &url)
{
    uint64_t generation;
    {
        std::lock_guard lock(m_connection->socketLock);
        generation = m_connection->openGeneration;
        m_connection->openQueued = true;
    }
    // Reading the credentials touches the credentials file; building and opening run off the
    // main thread.
    // Messages are read off the main thread when pushed bodies are read too; a header alone costs
    // less than the hand-off, and is read on the main thread. The subclass says so on this thread.
    KWMessageReader reader;
    if (readsPushedBodies())
        reader = [](bool, const QByteArray &payload) { return readMessage(payload, true); };
    m_workQueue->async([connection = m_connection, credentials = m_credentialService,
                           timeout = m_intervals.connectionTimeout, url, generation, reader] {
        const auto stillWanted
            = [&] { return connection->owner && connection->openGeneration == generation; };
        {
            std::lock_guard lock(connection->socketLock);
            if (!stillWanted())
                return; // an open cancelled before it began signs nothing
        }
        MutableURLRequest request(QUrl(url), timeout);
        request.setHTTPMethod(QStringLiteral("GET"));
        request.setValue(DateRFC::rfc1123String(VantryDate::now()), QLatin1String(kDateHeader));
        request.setValue(QLatin1String(kSocketAckValue), QLatin1String(kSocketAckHeader));
        request.setValue(QLatin1String(kSocketVersionValue), QLatin1String(kSocketVersionHeader));
        request.setValue(StringSystem::clientTag(), QLatin1String(kClientTagHeader));
        // No body, so the signed text is "GET,,,,<date>".
        MutableURLRequestExtension::signHttpRequest(
            request, credentials ? credentials->credentials() : nullptr);
        QNetworkRequest networkRequest = request.networkRequest();
        networkRequest.setTransferTimeout(request.timeoutMilliseconds());

        std::lock_guard lock(connection->socketLock);
        if (!stillWanted())
            return; // released or disconnected meanwhile
        connection->openQueued = false;
        connection->reconnectCount = kSocketReconnectLimit;
        if (connection->socket)
            connection->socket->close(); // a replaced WebSocket's calls are ignored from now on
        connection->socket = std::make_shared<KWWebSocket>(
            networkRequest, QStringList { QLatin1String(kSocketSubprotocol) });
        connection->socket->setDelegate(connection->owner);
        connection->socket->setMessageReader(reader);
        connection->socket->open();
    });
}

void VantrySocket::closeSocket()
{
    m_expectedClose = true;
    cleanupOnClosedSocket();
    m_workQueue->async([connection = m_connection] {
        std::lock_guard lock(connection->socketLock);
        if (connection->socket)
            connection->socket->close();
    });
}

bool VantrySocket::attemptUnderWayLocked() const
{
    // Only asked while Closed, where the current WebSocket is either the ended one or a new attempt's; an
    // attempt that opened on the network thread is still under way until its report reaches this thread.
    if (m_connection->openQueued)
        return true;
    if (!m_connection->socket)
        return false;
    const KWReadyState state = m_connection->socket->readyState();
    return state == KWReadyState::Connecting || state == KWReadyState::Open;
}

void VantrySocket::cancelConnectionLocked()
{
    ++m_connection->openGeneration;
    m_connection->openQueued = false;
    if (const std::shared_ptr<KWWebSocket> socket = std::move(m_connection->socket)) {
        socket->setDelegate(nullptr);
        socket->close();
    }
}

bool VantrySocket::isCurrentSocket(KWWebSocket *webSocket) const
{
    std::lock_guard lock(m_connection->socketLock);
    return webSocket && m_connection->socket.get() == webSocket;
}

void VantrySocket::reconnect(double delay)
{
    if (reconnectCount() >= kSocketReconnectLimit) {
        setState(VantrySocketState::Error);
        return;
    }
    cleanupOnClosedSocket();
    {
        std::lock_guard lock(m_connection->socketLock);
        if (m_connection->socket) {
            m_connection->socket->setDelegate(nullptr);
            m_connection->socket.reset();
        }
        ++m_connection->reconnectCount;
    }
    setState(VantrySocketState::Reconnecting);
    m_reconnectTimer.start(milliseconds(delay));
}

// MARK: WebSocket delegate

KWDelegateMethods VantrySocket::implementedDelegateMethods() const
{
    // With a message reader, messages come through it, whatever is named here.
    return KWDelegateMethodDidOpen | KWDelegateMethodDidReceiveMessage | KWDelegateMethodDidFailWithError
        | KWDelegateMethodDidCloseWithCode | KWDelegateMethodShouldConvertTextFrameToString;
}

bool VantrySocket::webSocketShouldConvertTextFrameToString(KWWebSocket *)
{
    return false;
}

void VantrySocket::webSocketDidOpen(KWWebSocket *webSocket)
{
    if (!isCurrentSocket(webSocket))
        return;
    m_hasConnectedOnce = true;
    setState(VantrySocketState::Open);
    startRepeating(m_heartbeatTimer, m_intervals.heartbeat);
    startRepeating(m_socketRequestQueueConsumer, m_intervals.requestConsumer);
    startRepeating(m_pushEventConsumer, m_intervals.pushConsumer);
    std::lock_guard lock(m_connection->socketLock);
    m_connection->reconnectCount = 0;
}

void VantrySocket::webSocketDidReceiveMessage(KWWebSocket *webSocket, const KWWebSocketMessage &message)
{
    if (!isCurrentSocket(webSocket))
        return;
    // Text comes as its bytes (webSocketShouldConvertTextFrameToString).
    const QByteArray bytes = std::holds_alternative<QByteArray>(message)
        ? std::get<QByteArray>(message)
        : std::get<QString>(message).toUtf8();
    if (const KWReadMessagePtr read = readMessage(bytes, false))
        didReceiveResponse(std::static_pointer_cast<VantryResponse>(read));
}

void VantrySocket::webSocketDidReceiveReadMessage(KWWebSocket *webSocket, const KWReadMessagePtr &message)
{
    if (!message || !isCurrentSocket(webSocket))
        return;
    // Only readMessage makes this socket's messages.
    didReceiveResponse(std::static_pointer_cast<VantryResponse>(message));
}

namespace {

// The error of a reply to request with this status; none when it succeeded.
VantryError replyError(const VantryRequest &request, int64_t status)
{
    if (status == 200 || status == 201)
        return {};
    // A gateway answered for the service: a change may have reached the service all the same, so its
    // caller learns what became of it instead of taking it as refused. A read changed nothing either way.
    if (OutcomeUnknown::isGatewayFailure(status) && request.method() != QLatin1String(kSocketMethodGet))
        return OutcomeUnknown::marked(VantryError::vantryErrorWithStatusCode(status,
            QStringLiteral("The service could not be reached (status %1).").arg(status), JsonDict::create()));
    return VantryError::vantryErrorWithStatusCode(
        status, QStringLiteral("The service refused the request with status %1.").arg(status));
}

} // namespace

void VantrySocket::didReceiveResponse(const VantryResponsePtr &response)
{
    if (response->method() == QLatin1String(kSocketMethodResponse)) {
        const auto waiting = std::find_if(m_pendingRequests.begin(), m_pendingRequests.end(),
            [&](const VantryRequestPtr &request) { return request->requestId() == response->requestId(); });
        if (!response->requestId() || waiting == m_pendingRequests.end())
            return; // timed out already, or unknown
        const VantryRequestPtr request = *waiting;
        m_pendingRequests.erase(waiting);
        request->setTimer(nullptr);
        if (request->handler())
            request->handler()(response, replyError(*request, int64_t(response->status())));
    } else if (response->method() == QLatin1String(kSocketMethodPush)) {
        onReceivePushedResponse(response);
    }
}

void VantrySocket::webSocketDidFailWithError(KWWebSocket *webSocket, const VantryError &)
{
    socketDidEnd(webSocket);
}

void VantrySocket::webSocketDidCloseWithCode(KWWebSocket *webSocket, int, const QString &, bool)
{
    socketDidEnd(webSocket);
}

void VantrySocket::socketDidEnd(KWWebSocket *webSocket)
{
    if (!isCurrentSocket(webSocket))
        return;
    cleanupOnClosedSocket();
    if (m_expectedClose) {
        setState(VantrySocketState::Closed);
        m_expectedClose = false;
    } else {
        reconnect();
    }
}

// MARK: Requests

void VantrySocket::sendAsyncRequest(const VantryRequestPtr &request, const VantryRequestHandler &handler)
{
    if (!request)
        return;
    request->setHandler(handler);
    m_pendingSocketRequestQueue.enQueue(request);
}

void VantrySocket::onSocketRequestConsumerTick()
{
    VantryRequestPtr request;
    {
        std::lock_guard lock(m_connection->socketLock);
        if (m_pendingSocketRequestQueue.count() > 0 && m_connection->socket
            && m_connection->socket->readyState() == KWReadyState::Open)
            request = m_pendingSocketRequestQueue.deQueue();
    }
    if (request)
        processQueuedRequest(request);
}

void VantrySocket::processQueuedRequest(const VantryRequestPtr &request)
{
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    QObject::connect(timer.get(), &QTimer::timeout, this,
        [this, requestId = *request->requestId()] { timeout(requestId); });
    timer->start(milliseconds(m_intervals.requestTimeout));
    request->setTimer(std::move(timer));
    m_pendingRequests.push_back(request);

    std::lock_guard lock(m_connection->socketLock);
    if (m_connection->socket)
        m_connection->socket->sendData(request->serialize());
}

void VantrySocket::timeout(const VantryID &requestId)
{
    qCInfo(lcVantryRealtime, "Request: %s timed out", qPrintable(requestId.description()));
    const auto waiting = std::find_if(m_pendingRequests.begin(), m_pendingRequests.end(),
        [&](const VantryRequestPtr &request) { return request->requestId() == requestId; });
    if (waiting == m_pendingRequests.end())
        return;
    const VantryRequestPtr request = *waiting;
    m_pendingRequests.erase(waiting);
    request->setTimer(nullptr);
    // Sent and not answered: the service may have carried it out (a stalled service answers it later).
    if (request->handler())
        request->handler()(nullptr,
            OutcomeUnknown::marked(VantryError::vantryErrorWithStatusCode(kSocketRequestTimedOutCode,
                QString::fromLatin1(kSocketRequestTimedOutMessage), JsonDict::create())));
}

void VantrySocket::onHeartbeat()
{
    std::unique_lock lock(m_connection->socketLock, std::try_to_lock);
    if (!lock.owns_lock())
        return; // busy: skip this beat
    // Waiting requests keep the connection busy enough.
    if (m_pendingRequests.empty() && m_connection->socket
        && m_connection->socket->readyState() == KWReadyState::Open)
        m_connection->socket->sendPing(std::nullopt);
}

// MARK: Pushed events

void VantrySocket::onReceivePushedResponse(const VantryResponsePtr &response)
{
    std::lock_guard lock(m_pushLock);
    m_pushQueue.enQueue(response);
}

void VantrySocket::onPushEventConsumerTick()
{
    // A deadline on the system clock: the wait is then the C library's timed lock, which thread
    // checkers see (a relative wait goes through a steady-clock lock that they do not); the lock is
    // only ever held for a moment, so a clock change costs nothing.
    std::unique_lock lock(m_pushLock,
        std::chrono::system_clock::now() + std::chrono::milliseconds(milliseconds(m_intervals.pushLockWait)));
    if (!lock.owns_lock())
        return;
    VantryResponsePtr head;
    while ((head = m_pushQueue.deQueue()) && head->resource().isEmpty()) {
        // An event without a resource reaches nobody.
    }
    if (!head)
        return;
    const QString name = head->resource().first();
    QList<VantryResponsePtr> batch { head };
    for (VantryResponsePtr next = m_pushQueue.peek();
         next && !next->resource().isEmpty() && next->resource().first() == name; next = m_pushQueue.peek())
        batch.append(m_pushQueue.deQueue());
    lock.unlock();

    MainQueue::async(this, [this, name, batch] { notifiyDelegateForResource(name, batch); });
}

// MARK: Cleaning up

void VantrySocket::cleanupOnClosedSocket()
{
    // Every timer stops and the map is emptied before any handler runs, so a handler that calls
    // back into the socket finds it settled and no request is reported twice.
    m_heartbeatTimer.stop();
    m_socketRequestQueueConsumer.stop();
    m_pushEventConsumer.stop();
    flushRequestCallbacks(clearTimers());
}

void VantrySocket::flushRequestCallbacks(const std::vector<VantryRequestPtr> &requests)
{
    for (const VantryRequestPtr &request : requests) {
        // Each of these went out on the connection that is gone: what became of it is unknown.
        if (request->handler())
            request->handler()(nullptr,
                OutcomeUnknown::marked(VantryError::vantryErrorWithStatusCode(kSocketConnectionLostCode,
                    QString::fromLatin1(kSocketConnectionLostMessage), JsonDict::create())));
    }
}

std::vector<VantryRequestPtr> VantrySocket::clearTimers()
{
    std::vector<VantryRequestPtr> requests;
    requests.swap(m_pendingRequests);
    for (const VantryRequestPtr &request : requests)
        request->setTimer(nullptr);
    return requests;
}
