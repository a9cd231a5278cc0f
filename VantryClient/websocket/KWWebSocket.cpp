#include "websocket/KWWebSocket.h"

#include "dispatch/KWSerialQueue.h"
#include "dispatch/ProcessEnd.h"
#include "websocket/Internal/Delegate/KWDelegateController.h"
#include "websocket/Internal/KWStream.h"
#include "websocket/Internal/Proxy/KWProxyConnect.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"
#include "websocket/KWWebSocketUtilities.h"

#include <QDebug>
#include <QRandomGenerator>
#include <QThreadPool>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <new>
#include <unordered_map>

namespace {

// Bytes handed to the socket and not yet written; beyond it, frames wait in the output buffer.
constexpr qint64 kMaximumBytesInFlight = 1024 * 1024;
// Frames waiting for the socket are joined into chunks of up to this many bytes.
constexpr size_t kMaximumJoinedChunkBytes = 256 * 1024;
// A chunk is made from a spare one when its first frame has at least this many bytes; smaller
// frames are cheap to allocate, and the socket copies them anyway.
constexpr size_t kSpareChunkFrameMinimum = 4096;
// Chunks kept for reuse once the socket has written them: enough for what may be in flight.
constexpr size_t kMaximumSpareChunks = kMaximumBytesInFlight / kMaximumJoinedChunkBytes + 2;
// Bytes read and not yet taken by the work queue; beyond it the stream stops reading.
constexpr qint64 kMaximumPendingReadBytes = 4 * 1024 * 1024;
// A read that yields items of this many bytes on average (large messages) has them taken on the
// network thread when the work queue is idle.
constexpr qint64 kItemBytesTakenOnNetworkThread = 16 * 1024;
// The longest handshake response head we read, in bytes.
constexpr size_t kMaximumResponseHeaderLength = 64 * 1024;

QNetworkRequest requestForURL(const QUrl &url)
{
    return QNetworkRequest(url);
}

// A read that yields at least this many messages has them read by helpers as well, each helper
// taking on about this many.
constexpr size_t kMessagesPerReadHelper = 16;
// Messages that a reader parses go to the delegate in parts of at most this many.
constexpr size_t kMessagesPerReadDelivery = 256;

// Runs work(i) for every i below count, on the calling thread and on helpers from Qt's global
// pool, and returns when every one has run. A helper that starts late, when all are taken, does
// nothing; so does a busy pool cost nothing but the caller's own time.
void forEachOnHelpers(size_t count, std::function<void(size_t)> work)
{
    struct Shared {
        std::function<void(size_t)> work;
        size_t count = 0;
        std::atomic<size_t> next { 0 };
        std::mutex mutex;
        std::condition_variable finished;
        size_t done = 0;

        void runAll()
        {
            size_t ran = 0;
            for (size_t i = next++; i < count; i = next++) {
                work(i);
                ++ran;
            }
            if (ran == 0)
                return;
            std::lock_guard lock(mutex);
            done += ran;
            if (done == count)
                finished.notify_all();
        }
    };
    auto shared = std::make_shared<Shared>();
    shared->work = std::move(work);
    shared->count = count;
    QThreadPool *pool = QThreadPool::globalInstance();
    const size_t helpers
        = std::min(size_t(std::max(pool->maxThreadCount() - 1, 0)), count / kMessagesPerReadHelper);
    for (size_t i = 0; i < helpers; ++i)
        pool->start([shared] { shared->runAll(); });
    shared->runAll();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done == shared->count; });
}

// The clients opened and not destroyed, for the end of the process.
struct OpenClients {
    std::mutex mutex;
    std::unordered_map<const KWWebSocket *, std::weak_ptr<KWWebSocket>> clients;
    bool ended = false;
};

OpenClients &openClients()
{
    // Never destroyed: a client may go during the process's own end.
    static auto *shared = new OpenClients;
    return *shared;
}

// The first step of the process's end: no byte comes in once it is over.
[[maybe_unused]] const bool g_endsWithTheProcess
    = (ProcessEnd::addStep(ProcessEnd::Phase::Connections, &KWWebSocket::endAllConnections), true);

} // namespace

KWWebSocket::KWWebSocket(
    const QNetworkRequest &request, const QStringList &protocols, bool allowsUntrustedSSLCertificates)
    : m_url(request.url())
    , m_request(request)
    , m_protocols(protocols)
    , m_allowsUntrustedSSLCertificates(allowsUntrustedSSLCertificates)
    , m_securityOptions(request, KW_SSLPinnedCertificates(request), !allowsUntrustedSSLCertificates)
    , m_workQueue(KWSerialQueue::create(QStringLiteral("com.talwerk.kelo.KWWebSocket")))
    , m_delegateController(std::make_shared<KWDelegateController>())
    , m_readPump(kMaximumResponseHeaderLength)
{
    if (m_url.isEmpty())
        qCritical("KWWebSocket: a request without an address cannot be opened");
}

KWWebSocket::KWWebSocket(const QNetworkRequest &request, const QStringList &protocols)
    : KWWebSocket(request, protocols, false)
{
}

KWWebSocket::KWWebSocket(const QNetworkRequest &request)
    : KWWebSocket(request, QStringList(), false)
{
}

KWWebSocket::KWWebSocket(const QUrl &url)
    : KWWebSocket(requestForURL(url), QStringList(), false)
{
}

KWWebSocket::KWWebSocket(const QUrl &url, const QStringList &protocols)
    : KWWebSocket(requestForURL(url), protocols, false)
{
}

KWWebSocket::KWWebSocket(const QUrl &url, const QStringList &protocols, bool allowsUntrustedSSLCertificates)
    : KWWebSocket(requestForURL(url), protocols, allowsUntrustedSSLCertificates)
{
}

KWWebSocket::~KWWebSocket()
{
    {
        std::lock_guard lock(openClients().mutex);
        openClients().clients.erase(this);
    }
    if (m_proxyConnect)
        m_proxyConnect->cancel();
    if (m_stream) {
        KWRunLoopThread::perform([stream = m_stream] {
            stream->setHandler(nullptr);
            stream->close();
        });
    }
}

void KWWebSocket::endAllConnections()
{
    std::vector<std::shared_ptr<KWWebSocket>> clients;
    {
        std::lock_guard lock(openClients().mutex);
        openClients().ended = true;
        for (const auto &entry : openClients().clients) {
            if (auto client = entry.second.lock())
                clients.push_back(std::move(client));
        }
    }
    // The clients keep themselves alive no longer (one whose close handshake waits for a silent peer would
    // wait for ever); the network thread then aborts every stream still open as it ends.
    for (const std::shared_ptr<KWWebSocket> &client : clients) {
        std::shared_ptr<KWWebSocket> retain;
        std::lock_guard lock(client->m_lock);
        retain.swap(client->m_selfRetain);
    }
    clients.clear();
    KWRunLoopThread::stop();
}

// MARK: Properties

std::optional<QString> KWWebSocket::protocol() const
{
    std::lock_guard lock(m_lock);
    return m_protocol;
}

QList<QNetworkCookie> KWWebSocket::requestCookies() const
{
    std::lock_guard lock(m_lock);
    return m_requestCookies;
}

void KWWebSocket::setRequestCookies(const QList<QNetworkCookie> &cookies)
{
    std::lock_guard lock(m_lock);
    m_requestCookies = cookies;
}

KWHTTPMessage KWWebSocket::receivedHTTPHeaders() const
{
    std::lock_guard lock(m_lock);
    return m_receivedHTTPHeaders;
}

KWWebSocketDelegate *KWWebSocket::delegate() const
{
    return m_delegateController->delegate();
}

void KWWebSocket::setDelegate(KWWebSocketDelegate *delegate)
{
    m_delegateController->setDelegate(delegate);
}

QThread *KWWebSocket::delegateDispatchQueue() const
{
    return m_delegateController->dispatchQueue();
}

void KWWebSocket::setDelegateDispatchQueue(QThread *thread)
{
    m_delegateController->setDispatchQueue(thread);
}

void KWWebSocket::setMessageReader(KWMessageReader reader)
{
    std::lock_guard lock(m_lock);
    m_messageReader = std::move(reader);
}

QThreadPool *KWWebSocket::delegateOperationQueue() const
{
    return m_delegateController->operationQueue();
}

void KWWebSocket::setDelegateOperationQueue(QThreadPool *pool)
{
    m_delegateController->setOperationQueue(pool);
}

std::shared_ptr<KWWebSocket> KWWebSocket::strongSelf(const char *operation)
{
    auto self = weak_from_this().lock();
    if (!self)
        qCritical("KWWebSocket: %s needs a client made with std::make_shared", operation);
    return self;
}

KWReadyState KWWebSocket::readyState() const
{
    switch (state()) {
    case KWConnectionState::Initial:
    case KWConnectionState::Connecting:
    case KWConnectionState::Handshaking:
        return KWReadyState::Connecting;
    case KWConnectionState::Open:
        return KWReadyState::Open;
    case KWConnectionState::Closing:
    case KWConnectionState::Draining:
        return KWReadyState::Closing;
    case KWConnectionState::Failed:
    case KWConnectionState::Closed:
        break;
    }
    return KWReadyState::Closed;
}

void KWWebSocket::setState(KWConnectionState state)
{
    Q_ASSERT(m_workQueue->isCurrent());
    Q_ASSERT_X(state > m_state.load(), "KWWebSocket", "the connection state only moves forward");
    m_state.store(state);
}

// MARK: Opening

void KWWebSocket::open()
{
    if (m_url.isEmpty() || !m_url.isValid()) {
        qCritical("KWWebSocket: cannot open a request without a valid address");
        return;
    }
    // The one step taken off the work queue: it decides which of two racing calls opens.
    KWConnectionState expected = KWConnectionState::Initial;
    if (!m_state.compare_exchange_strong(expected, KWConnectionState::Connecting)) {
        qCritical("%s", kKWOpenTwiceMessage);
        return;
    }
    auto self = strongSelf("open");
    if (!self)
        return;
    {
        // Registered and retained in one step, so that the process's end lets go of every retained client.
        std::lock_guard registryLock(openClients().mutex);
        if (openClients().ended) {
            qWarning(
                "KWWebSocket: the program is ending; %s is not opened", qUtf8Printable(m_url.toString()));
            return;
        }
        openClients().clients.emplace(this, self);
        std::lock_guard lock(m_lock);
        m_selfRetain = self;
    }
    const int timeout = m_request.transferTimeout(); // milliseconds
    if (timeout > 0) {
        std::weak_ptr<KWWebSocket> weak = self;
        KWRunLoopThread::performAfter(timeout, [weak] {
            if (auto socket = weak.lock()) {
                socket->m_workQueue->async([socket] {
                    if (socket->readyState() == KWReadyState::Connecting) {
                        socket->failWithError(
                            KWErrorWithDomainCodeDescription(QString::fromLatin1(kKWURLErrorDomain),
                                kKWURLErrorTimedOut, QString::fromLatin1(kKWTimedOutMessage)));
                    }
                });
            }
        });
    }
    m_workQueue->async([self] { self->startConnecting(); });
}

void KWWebSocket::startConnecting()
{
    if (readyState() != KWReadyState::Connecting)
        return;
    m_proxyConnect = std::make_shared<KWProxyConnect>(m_url);
    std::weak_ptr<KWWebSocket> weak = shared_from_this();
    // Proxy discovery may block on the system's proxy services: it runs here, on the work queue.
    m_proxyConnect->openNetworkStreamWithCompletion(
        [weak](
            const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover) {
            auto socket = weak.lock();
            if (!socket) {
                if (stream)
                    stream->close();
                return;
            }
            socket->m_workQueue->async(
                [socket, error, stream, leftover] { socket->proxyDidConnect(error, stream, leftover); });
        });
}

void KWWebSocket::proxyDidConnect(
    const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover)
{
    m_proxyConnect.reset();
    if (error) {
        failWithError(error);
        return;
    }
    if (readyState() != KWReadyState::Connecting) {
        // Closed or failed while the stream was being opened.
        KWRunLoopThread::perform([stream] { stream->close(); });
        return;
    }
    const bool tls = m_securityOptions.requestRequiresSSL();
    if (tls && !leftover.isEmpty()) {
        // A TLS server never speaks first: these bytes cannot be the server's.
        KWRunLoopThread::perform([stream] { stream->close(); });
        failWithError(KWHTTPErrorWithCodeDescription(
            500, KWErrorCodeHTTPStatus, QString::fromLatin1(kKWProxyErrorMessage)));
        return;
    }
    m_stream = stream;
    const bool validate = m_securityOptions.platformValidatesChain();
    const QString peerName = m_url.host();
    std::weak_ptr<KWWebSocket> weak = shared_from_this();
    KWRunLoopThread::perform([weak, stream, tls, validate, peerName, leftover] {
        KWStream *raw = stream.get(); // the handler lives in the stream
        // Bytes that came with the proxy's answer are the server's, read before the stream's.
        if (auto socket = weak.lock())
            socket->m_readPump.seed(leftover);
        stream->setHandlerTakesBytes(true);
        stream->setHandler([weak, raw](KWStream::Event event, const KWStream::EventData &data) {
            if (auto socket = weak.lock())
                socket->streamHandleEvent(raw, int(event), data.bytes, data.count, data.error);
        });
        if (!leftover.isEmpty()) {
            if (auto socket = weak.lock())
                socket->streamHandleEvent(
                    raw, int(KWStream::Event::HasBytesAvailable), QByteArray(), 0, VantryError());
        }
        if (tls)
            stream->startClientEncryption(peerName, validate);
    });
    pumpWriting();
    if (!tls)
        startHandshake();
}

void KWWebSocket::streamHandleEvent(
    KWStream *stream, int event, const QByteArray &bytes, qint64 count, const VantryError &error)
{
    // Network thread. TLS connections pass the pinning rule before any protocol work.
    if (KWStream::Event(event) == KWStream::Event::Encrypted && !m_certificateChecked) {
        const QList<QSslCertificate> chain = stream->peerCertificateChain();
        if (chain.isEmpty() || !m_securityOptions.securityTrustContainsPinnedCertificates(chain)) {
            auto self = shared_from_this();
            m_workQueue->async([self] {
                self->failWithError(KWErrorWithDomainCodeDescription(QString::fromLatin1(kKWURLErrorDomain),
                    kKWURLErrorServerCertificateUntrusted,
                    QString::fromLatin1(kKWInvalidCertificateMessage)));
            });
            return;
        }
        m_certificateChecked = true;
    }
    std::weak_ptr<KWWebSocket> weak = shared_from_this();
    if (KWStream::Event(event) == KWStream::Event::HasBytesAvailable) {
        // The stream's bytes are read into frames here, where they arrived, and only what is
        // whole goes on. Reads made while one hand-off waits for the work queue join it, and what
        // they yield reaches the delegate in one hop, before any event after them.
        std::vector<QByteArray> released;
        {
            std::lock_guard lock(m_releaseLock);
            released.swap(m_releasedPayloads);
        }
        released.clear();
        std::vector<KWReadItem> &items = m_pumpedItems;
        const qint64 held = m_readPump.pump(*stream, items);
        if (items.empty())
            return;
        if (m_pendingReadBytes.fetch_add(held) + held > kMaximumPendingReadBytes) {
            stream->pauseReading();
            m_readingPaused = true;
        }
        // A read of whole messages alone needs nothing of the work queue's but their hand-over.
        const bool messagesOnly = std::all_of(items.begin(), items.end(), [](const KWReadItem &item) {
            return item.kind == KWReadItem::Kind::Frame
                && item.frame.status == KWFrameReadResult::Status::Frame
                && (item.frame.opcode == KWOpcode::Text || item.frame.opcode == KWOpcode::Binary);
        });
        bool largeItems = false;
        {
            std::lock_guard lock(m_unreadLock);
            const bool waiting = !m_unreadItems.empty();
            // The vectors go round between the threads, so that they keep their room.
            if (waiting) {
                m_unreadItems.insert(m_unreadItems.end(), std::make_move_iterator(items.begin()),
                    std::make_move_iterator(items.end()));
                items.clear();
            } else {
                m_unreadItems.swap(items);
            }
            m_unreadBytes += held;
            if (waiting)
                return;
            largeItems = held >= qint64(m_unreadItems.size()) * kItemBytesTakenOnNetworkThread;
        }
        // Large messages, and a read of messages alone, are taken here at once when the work
        // queue is idle: they then go to the delegate's thread in one post, without waking the
        // work queue first. Control frames and ends are left to it (a ping's answer or a close must
        // not hold up this thread, which every connection shares), and so are the messages an
        // owner's reader parses, which may take long.
        auto take = [weak] {
            if (auto self = weak.lock())
                self->takeUnreadItems();
        };
        bool parsed = false;
        if (largeItems || messagesOnly) {
            std::lock_guard lock(m_lock);
            parsed = bool(m_messageReader);
        }
        if ((largeItems || messagesOnly) && !parsed)
            m_workQueue->runOrAsync(std::move(take));
        else
            m_workQueue->async(std::move(take));
        return;
    }
    if (KWStream::Event(event) == KWStream::Event::HasSpaceAvailable) {
        // Counts written while one report waits join it: a wake-up for a burst of writes, not
        // one for each. Every count is still taken before any event that comes after it.
        if (m_writtenUnreported.fetch_add(count) != 0)
            return;
        m_workQueue->async([weak] {
            if (auto self = weak.lock())
                self->safeHandleEvent(int(KWStream::Event::HasSpaceAvailable), QByteArray(),
                    self->m_writtenUnreported.exchange(0), VantryError());
        });
        return;
    }
    m_workQueue->async([weak, event, bytes, count, error] {
        if (auto self = weak.lock())
            self->safeHandleEvent(event, bytes, count, error);
    });
}

void KWWebSocket::takeUnreadItems()
{
    std::vector<std::vector<ReceivedMessage>> released;
    {
        std::lock_guard lock(m_releaseLock);
        released.swap(m_releasedMessages);
    }
    released.clear();
    std::vector<KWReadItem> &items = m_takenItems;
    qint64 bytes = 0;
    {
        std::lock_guard lock(m_unreadLock);
        items.swap(m_unreadItems);
        bytes = std::exchange(m_unreadBytes, 0);
    }
    m_holdReceivedMessages = true;
    for (KWReadItem &item : items)
        handleReadItem(item);
    items.clear();
    m_holdReceivedMessages = false;
    flushReceivedMessages();
    readDidFinish(bytes);
}

void KWWebSocket::handleReadItem(KWReadItem &item)
{
    if (readyState() == KWReadyState::Closed)
        return;
    switch (item.kind) {
    case KWReadItem::Kind::ResponseHead:
        safeHandleEvent(int(KWStream::Event::HasBytesAvailable), item.bytes, 0, VantryError());
        return;
    case KWReadItem::Kind::AllocationFailed:
        failWithError(
            KWErrorWithCodeDescription(KWErrorCodeAllocation, QString::fromLatin1(kKWReadAllocationMessage)));
        return;
    case KWReadItem::Kind::Frame:
        break;
    }
    // Frames count only once the handshake has opened the connection, and until it has ended.
    const KWConnectionState now = state();
    if (now != KWConnectionState::Open && now != KWConnectionState::Closing
        && now != KWConnectionState::Draining)
        return;
    KWFrameReadResult &result = item.frame;
    if (result.status == KWFrameReadResult::Status::Violation) {
        if (result.closeCode == KWStatusCodeProtocolError)
            handleProtocolError(result.reason);
        else
            failConnectionWithCloseCode(result.closeCode, result.reason);
        return;
    }
    handleFrame(result);
}

void KWWebSocket::readDidFinish(qint64 length)
{
    const qint64 pending = m_pendingReadBytes.fetch_sub(length) - length;
    if (pending > kMaximumPendingReadBytes / 2 || !m_readingPaused.load() || !m_stream)
        return;
    std::weak_ptr<KWWebSocket> weak = shared_from_this();
    KWRunLoopThread::perform([weak, stream = m_stream] {
        auto self = weak.lock();
        if (self && self->m_readingPaused
            && self->m_pendingReadBytes.load() <= kMaximumPendingReadBytes / 2) {
            self->m_readingPaused = false;
            stream->resumeReading();
        }
    });
}

void KWWebSocket::safeHandleEvent(int event, const QByteArray &bytes, qint64 count, const VantryError &error)
{
    switch (KWStream::Event(event)) {
    case KWStream::Event::OpenCompleted:
        break;
    case KWStream::Event::Encrypted:
        if (state() == KWConnectionState::Connecting)
            startHandshake();
        break;
    case KWStream::Event::HasBytesAvailable:
        if (readyState() == KWReadyState::Closed)
            break;
        try {
            appendReadBytes(bytes);
        } catch (const std::bad_alloc &) {
            failWithError(KWErrorWithCodeDescription(
                KWErrorCodeAllocation, QString::fromLatin1(kKWReadAllocationMessage)));
            break;
        }
        pumpReading();
        break;
    case KWStream::Event::HasSpaceAvailable:
        m_bytesInFlight -= count;
        m_bytesWritten += count;
        pumpWriting();
        break;
    case KWStream::Event::WriteFailed:
        failWithError(KWErrorWithCodeDescriptionUnderlyingError(
            KWErrorCodeWrite, QString::fromLatin1(kKWWriteErrorMessage), error));
        break;
    case KWStream::Event::ErrorOccurred:
        handleStreamError(error);
        break;
    case KWStream::Event::EndEncountered:
        handleStreamEnd();
        break;
    }
}

// MARK: Opening handshake (RFC 6455 section 4.1)

void KWWebSocket::startHandshake()
{
    if (state() != KWConnectionState::Connecting)
        return;
    setState(KWConnectionState::Handshaking);
    m_secKey = KWBase64EncodedStringFromData(KWRandomData(16));
    Q_ASSERT(m_secKey.size() == 24);
    const KWHTTPMessage message = KWHTTPConnectMessageCreate(
        m_request, m_secKey, kKWWebSocketProtocolVersion, requestCookies(), m_protocols);
    writeData(message.serialized());
    // Bytes that came with a proxy's answer may hold the response already.
    pumpReading();
}

void KWWebSocket::handleHTTPHeaderBytes(const QByteArray &bytes)
{
    if (!m_responseParser)
        m_responseParser = std::make_unique<KWHTTPResponseParser>();
    m_responseParser->appendBytes(bytes);
    if (!m_responseParser->isHeaderComplete())
        return;
    const KWHTTPMessage response = m_responseParser->message();
    m_responseParser.reset();
    checkHandshakeResponse(response);
}

void KWWebSocket::checkHandshakeResponse(const KWHTTPMessage &response)
{
    {
        std::lock_guard lock(m_lock);
        m_receivedHTTPHeaders = response;
    }
    const int status = response.statusCode();
    if (status >= 400) {
        failWithError(KWHTTPErrorWithCodeDescription(
            status, KWErrorCodeHTTPStatus, QString::fromLatin1(kKWBadResponseCodeFormat).arg(status)));
        return;
    }
    // RFC 6455 section 4.2.2: the accept value is the Base64 SHA-1 of the key and the GUID.
    const QByteArray accept = response.header("Sec-WebSocket-Accept");
    if (accept.isNull() || QString::fromLatin1(accept) != KWWebSocketAcceptForKey(m_secKey)) {
        failWithError(
            KWErrorWithCodeDescription(KWErrorCodeHandshake, QString::fromLatin1(kKWInvalidAcceptMessage)));
        return;
    }
    const QByteArray chosen = response.header("Sec-WebSocket-Protocol");
    if (!chosen.isNull()) {
        const QString protocol = QString::fromUtf8(chosen);
        if (!m_protocols.contains(protocol)) {
            failWithError(KWErrorWithCodeDescription(
                KWErrorCodeHandshake, QString::fromLatin1(kKWUnrequestedProtocolMessage)));
            return;
        }
        std::lock_guard lock(m_lock);
        m_protocol = protocol;
    }
    setState(KWConnectionState::Open);
    callDelegate(KWDelegateMethodDidOpen,
        [](KWWebSocketDelegate *delegate, KWWebSocket *socket) { delegate->webSocketDidOpen(socket); });
}

// MARK: The byte reader

void KWWebSocket::pumpReading()
{
    Q_ASSERT(m_workQueue->isCurrent());
    // A delegate call or a close started from inside a read comes back here: the loop goes on.
    if (m_pumping)
        return;
    m_pumping = true;
    while (readOnce()) { }
    m_pumping = false;
    if (!m_holdReceivedMessages)
        flushReceivedMessages();
}

bool KWWebSocket::readOnce()
{
    const size_t unread = size_t(m_readBuffer.size() - m_readBufferOffset);
    if (unread == 0)
        return false;
    const char *bytes = m_readBuffer.constData() + m_readBufferOffset;
    switch (state()) {
    case KWConnectionState::Handshaking: {
        const qsizetype end = KWHTTPResponseParser::endOfHead(bytes, qsizetype(unread));
        if (end < 0) {
            if (unread <= kMaximumResponseHeaderLength)
                return false;
            // A head that never ends is refused before it grows without limit.
            dropReadBytes(unread);
            failWithError(KWErrorWithCodeDescription(
                KWErrorCodeHandshake, QString::fromLatin1(kKWResponseHeaderTooLargeMessage)));
            return false;
        }
        const QByteArray head(bytes, end);
        dropReadBytes(size_t(end));
        handleHTTPHeaderBytes(head);
        return true;
    }
    default:
        return false;
    }
}

void KWWebSocket::appendReadBytes(const QByteArray &bytes)
{
    // Only the response head comes here; frames are read on the network thread.
    if (m_readBufferOffset == m_readBuffer.size()) {
        m_readBuffer = bytes;
        m_readBufferOffset = 0;
        return;
    }
    m_readBuffer.remove(0, m_readBufferOffset);
    m_readBufferOffset = 0;
    m_readBuffer.append(bytes);
}

void KWWebSocket::dropReadBytes(size_t count)
{
    m_readBufferOffset += qsizetype(count);
    if (m_readBufferOffset == m_readBuffer.size()) {
        m_readBuffer.clear();
        m_readBufferOffset = 0;
    }
}

// MARK: Frames (RFC 6455 section 5)

void KWWebSocket::handleFrame(KWFrameReadResult &frame)
{
    switch (frame.opcode) {
    case KWOpcode::Text:
    case KWOpcode::Binary:
        deliverMessage(frame.opcode, std::move(frame.payload));
        break;
    case KWOpcode::Close:
        handleCloseFrame(frame.closeCode, frame.reason);
        break;
    case KWOpcode::Ping: {
        // The pong leaves after every delegate call queued before it.
        flushReceivedMessagesBeforeCall();
        auto self = shared_from_this();
        m_delegateController->performDelegateQueueBlock([self, payload = std::move(frame.payload)] {
            self->m_workQueue->async([self, payload] { self->sendFrame(KWOpcode::Pong, payload); });
        });
        break;
    }
    case KWOpcode::Pong:
        callDelegate(KWDelegateMethodDidReceivePong,
            [payload = std::move(frame.payload)](KWWebSocketDelegate *delegate, KWWebSocket *socket) {
                delegate->webSocketDidReceivePong(socket, payload);
            });
        break;
    case KWOpcode::Continuation:
        break;
    }
}

void KWWebSocket::deliverMessage(KWOpcode opcode, QByteArray &&payload)
{
    m_receivedMessages.push_back(
        ReceivedMessage { opcode, std::move(payload), QString(), false, nullptr, false });
}

void KWWebSocket::flushReceivedMessages()
{
    if (m_receivedMessages.empty())
        return;
    if (m_delegateController->delegate() == nullptr) {
        // Nobody takes them: nothing is read or posted for them (a late reply that comes while the program
        // ends would otherwise reach for its main thread).
        releaseDelivered(std::exchange(m_receivedMessages, {}));
        return;
    }
    KWMessageReader reader;
    {
        std::lock_guard lock(m_lock);
        reader = m_messageReader;
    }
    if (!reader || m_receivedMessages.size() <= kMessagesPerReadDelivery) {
        deliverReceivedMessages(reader);
        return;
    }
    // A burst an owner's reader parses goes on in parts, each as soon as it is read: the
    // delegate's thread starts on the first while the next are being read, instead of waiting
    // for the whole burst. The parts keep their order.
    std::vector<ReceivedMessage> burst = std::exchange(m_receivedMessages, {});
    for (size_t start = 0; start < burst.size(); start += kMessagesPerReadDelivery) {
        const auto first = burst.begin() + qsizetype(start);
        const auto last = burst.begin() + qsizetype(std::min(burst.size(), start + kMessagesPerReadDelivery));
        m_receivedMessages.assign(std::make_move_iterator(first), std::make_move_iterator(last));
        deliverReceivedMessages(reader);
    }
}

void KWWebSocket::deliverReceivedMessages(const KWMessageReader &reader)
{
    // An owner's reader runs here, so its parsing is not the delegate thread's work; the bytes
    // are released where they were made.
    if (reader) {
        const auto read = [&](size_t i) {
            ReceivedMessage &message = m_receivedMessages[i];
            message.read = reader(message.opcode == KWOpcode::Text, message.payload);
            message.wasRead = true;
        };
        // A burst of messages in one read is read in parallel: order is kept by their places.
        if (m_receivedMessages.size() >= 2 * kMessagesPerReadHelper) {
            forEachOnHelpers(m_receivedMessages.size(), read);
        } else {
            for (size_t i = 0; i < m_receivedMessages.size(); ++i)
                read(i);
        }
    }
    // Text for a delegate that takes it without being asked is decoded here, off the delegate's
    // thread; its bytes stay with it, to be released on the thread that made them.
    const KWDelegateMethods methods = m_delegateController->current().second;
    if (!reader && !(methods & KWDelegateMethodShouldConvertTextFrameToString)
        && (methods & (KWDelegateMethodDidReceiveMessage | KWDelegateMethodDidReceiveMessageWithString))) {
        for (ReceivedMessage &message : m_receivedMessages) {
            if (message.opcode == KWOpcode::Text) {
                message.text = QString::fromUtf8(message.payload);
                message.decoded = true;
            }
        }
    }
    // A delivery the delegate queue has yet to start takes these too, unless another call was
    // queued after it: one wake-up of the delegate's thread for reads that come quickly.
    if (m_openDelivery) {
        std::lock_guard lock(m_openDelivery->mutex);
        if (!m_openDelivery->started) {
            m_openDelivery->messages.insert(m_openDelivery->messages.end(),
                std::make_move_iterator(m_receivedMessages.begin()),
                std::make_move_iterator(m_receivedMessages.end()));
            m_receivedMessages.clear();
            return;
        }
    }
    auto delivery = std::make_shared<Delivery>();
    delivery->messages = std::exchange(m_receivedMessages, {});
    m_openDelivery = delivery;
    m_delegateController->performDelegateQueueBlock([self = shared_from_this(), delivery] {
        std::vector<ReceivedMessage> batch;
        {
            std::lock_guard lock(delivery->mutex);
            delivery->started = true;
            batch.swap(delivery->messages);
        }
        for (ReceivedMessage &message : batch)
            self->dispatchMessage(message);
        self->releaseDelivered(std::move(batch));
    });
}

void KWWebSocket::flushReceivedMessagesBeforeCall()
{
    flushReceivedMessages();
    // Later messages go after the call.
    m_openDelivery.reset();
}

void KWWebSocket::releaseDelivered(std::vector<ReceivedMessage> &&batch)
{
    // Released where they were made, not on the delegate's thread: a thread that frees another's
    // large blocks makes the allocator hand the memory back to the system and fault it in again
    // for the next message, and small blocks freed elsewhere stay with the thread that freed
    // them. The payloads came from the network thread, the rest from the work queue; each takes
    // its share at its next read, which wakes neither.
    std::lock_guard lock(m_releaseLock);
    for (ReceivedMessage &message : batch)
        m_releasedPayloads.push_back(std::move(message.payload));
    m_releasedMessages.push_back(std::move(batch));
}

void KWWebSocket::dispatchMessage(ReceivedMessage &message)
{
    // The delegate is read for each message: one may let itself go, or be replaced, from inside a
    // call, and the messages after it go to the delegate set then.
    const auto [delegate, methods] = m_delegateController->current();
    if (!delegate)
        return;
    auto stillDelegate = [&] { return this->delegate() == delegate; };
    if (message.wasRead) {
        delegate->webSocketDidReceiveReadMessage(this, message.read);
        return;
    }
    bool asText = message.opcode == KWOpcode::Text;
    if (asText && (methods & KWDelegateMethodShouldConvertTextFrameToString)) {
        asText = delegate->webSocketShouldConvertTextFrameToString(this);
        if (!stillDelegate())
            return;
    }
    if (asText) {
        if (!message.decoded)
            message.text = QString::fromUtf8(message.payload);
        if (methods & KWDelegateMethodDidReceiveMessage) {
            delegate->webSocketDidReceiveMessage(this, KWWebSocketMessage(message.text));
            if (!stillDelegate())
                return;
        }
        if (methods & KWDelegateMethodDidReceiveMessageWithString)
            delegate->webSocketDidReceiveMessageWithString(this, message.text);
    } else {
        // A text decoded for an earlier delegate goes back to its bytes (valid UTF-8 comes back
        // the same).
        if (message.decoded && message.payload.isNull())
            message.payload = message.text.toUtf8();
        if (methods & KWDelegateMethodDidReceiveMessage) {
            delegate->webSocketDidReceiveMessage(this, KWWebSocketMessage(message.payload));
            if (!stillDelegate())
                return;
        }
        if (methods & KWDelegateMethodDidReceiveMessageWithData)
            delegate->webSocketDidReceiveMessageWithData(this, message.payload);
    }
}

void KWWebSocket::handleCloseFrame(int code, const QString &reason)
{
    // The reader reads nothing after it, so this is the only close the end can report.
    m_peerClose = CloseFrame { code, reason };
    if (readyState() == KWReadyState::Open)
        closeOnWorkQueue(KWStatusCodeNormal, QString());
    closeConnection();
}

void KWWebSocket::handleProtocolError(const QString &reason)
{
    // The reader reads nothing after the faulty frame. The close goes out after every delegate
    // call queued before it.
    flushReceivedMessagesBeforeCall();
    auto self = shared_from_this();
    m_delegateController->performDelegateQueueBlock([self, reason] {
        self->m_workQueue->async([self, reason] {
            self->closeOnWorkQueue(KWStatusCodeProtocolError, reason);
            self->closeConnection();
        });
    });
}

void KWWebSocket::failConnectionWithCloseCode(int code, const QString &reason)
{
    closeOnWorkQueue(code, reason);
    closeConnection();
}

// MARK: Sending

void KWWebSocket::send(const KWWebSocketMessage &message)
{
    if (const QString *text = std::get_if<QString>(&message))
        sendString(*text);
    else
        sendData(std::get<QByteArray>(message));
}

void KWWebSocket::sendString(const QString &string)
{
    if (readyState() == KWReadyState::Connecting) {
        qCritical("%s", kKWSendInvalidStateMessage);
        return;
    }
    auto self = strongSelf("sendString");
    if (!self)
        return;
    const QByteArray utf8 = string.toUtf8();
    m_workQueue->async([self, utf8] { self->sendFrame(KWOpcode::Text, utf8); });
}

void KWWebSocket::sendData(const std::optional<QByteArray> &data)
{
    if (readyState() == KWReadyState::Connecting) {
        qCritical("%s", kKWSendInvalidStateMessage);
        return;
    }
    if (!data)
        return;
    auto self = strongSelf("sendData");
    if (!self)
        return;
    m_workQueue->async([self, bytes = *data] { self->sendFrame(KWOpcode::Binary, bytes); });
}

void KWWebSocket::sendPing(const std::optional<QByteArray> &data)
{
    if (readyState() != KWReadyState::Open) {
        qCritical("%s", kKWSendInvalidStateMessage);
        return;
    }
    auto self = strongSelf("sendPing");
    if (!self)
        return;
    m_workQueue->async(
        [self, bytes = data.value_or(QByteArray())] { self->sendFrame(KWOpcode::Ping, bytes); });
}

void KWWebSocket::sendFrame(KWOpcode opcode, const QByteArray &payload)
{
    Q_ASSERT(m_workQueue->isCurrent());
    if (state() >= KWConnectionState::Draining)
        return;
    // Masked only when the socket has room for it (pumpWriting): a backlog holds the caller's
    // bytes, not a masked copy of them.
    m_outputBuffer.push_back(OutgoingBytes { opcode, payload, false });
    pumpWriting();
}

void KWWebSocket::close()
{
    closeWithCode(KWStatusCodeNormal);
}

void KWWebSocket::closeWithCode(int code, const QString &reason)
{
    if (code == 0) {
        qCritical("KWWebSocket: closeWithCode needs a status code");
        return;
    }
    auto self = strongSelf("closeWithCode");
    if (!self)
        return;
    m_workQueue->async([self, code, reason] { self->closeOnWorkQueue(code, reason); });
}

void KWWebSocket::closeOnWorkQueue(int code, const QString &reason)
{
    const KWReadyState previous = readyState();
    if (previous == KWReadyState::Closing || previous == KWReadyState::Closed)
        return;
    setState(KWConnectionState::Closing);
    m_ownClose = CloseFrame { code, reason };
    if (previous == KWReadyState::Connecting) {
        abortConnecting();
        return;
    }
    QByteArray payload;
    payload.append(char(uint8_t(code >> 8)));
    payload.append(char(uint8_t(code)));
    payload.append(reason.toUtf8());
    sendFrame(KWOpcode::Close, payload);
}

// MARK: Writing and ending

void KWWebSocket::writeData(const QByteArray &bytes)
{
    Q_ASSERT(m_workQueue->isCurrent());
    if (state() >= KWConnectionState::Draining)
        return;
    m_outputBuffer.push_back(OutgoingBytes { KWOpcode::Continuation, bytes, true });
    pumpWriting();
}

void KWWebSocket::pumpWriting()
{
    Q_ASSERT(m_workQueue->isCurrent());
    if (m_stream && !m_outputBuffer.empty() && m_bytesInFlight < kMaximumBytesInFlight) {
        // What fits goes over to the network thread in one hand-off.
        std::vector<QByteArray> chunks;
        bool frameTooBig = false;
        while (!m_outputBuffer.empty() && m_bytesInFlight < kMaximumBytesInFlight && !frameTooBig) {
            QByteArray chunk = nextChunk(frameTooBig);
            if (chunk.isEmpty())
                continue;
            m_bytesInFlight += chunk.size();
            m_bytesHanded += chunk.size();
            keepSpareChunk(chunk);
            chunks.push_back(std::move(chunk));
        }
        if (!chunks.empty()) {
            KWRunLoopThread::perform([stream = m_stream, chunks = std::move(chunks)] {
                for (const QByteArray &chunk : chunks)
                    stream->write(chunk);
            });
        }
        if (frameTooBig) {
            closeOnWorkQueue(KWStatusCodeMessageTooBig, QString::fromLatin1(kKWReasonMessageTooBig));
            return;
        }
    }
    const KWConnectionState now = state();
    if ((now == KWConnectionState::Draining || now == KWConnectionState::Failed) && m_outputBuffer.empty()
        && m_bytesInFlight == 0 && m_stream)
        finishClose();
}

QByteArray KWWebSocket::nextChunk(bool &frameTooBig)
{
    if (m_outputBuffer.front().framed) {
        QByteArray bytes = std::move(m_outputBuffer.front().bytes);
        m_outputBuffer.pop_front();
        return bytes;
    }
    // Frames are masked straight into one chunk, up to its size, so that a burst goes out in few
    // large writes; a frame larger than that has a chunk of its own.
    const auto frameLength
        = [](const OutgoingBytes &frame) { return KWClientFrameLength(uint64_t(frame.bytes.size())); };
    const size_t firstLength = frameLength(m_outputBuffer.front());
    QByteArray chunk = firstLength >= kSpareChunkFrameMinimum && firstLength <= kMaximumJoinedChunkBytes
        ? takeSpareChunk()
        : QByteArray();
    while (!m_outputBuffer.empty() && !m_outputBuffer.front().framed
        && (chunk.isEmpty()
            || size_t(chunk.size()) + frameLength(m_outputBuffer.front()) <= kMaximumJoinedChunkBytes)) {
        const OutgoingBytes frame = std::move(m_outputBuffer.front());
        m_outputBuffer.pop_front();
        // A fresh masking key per frame (RFC 6455 section 5.3).
        const quint32 key = QRandomGenerator::system()->generate();
        uint8_t maskKey[4];
        std::memcpy(maskKey, &key, 4);
        try {
            KWAppendClientFrame(
                chunk, frame.opcode, frame.bytes.constData(), size_t(frame.bytes.size()), maskKey);
        } catch (const std::bad_alloc &) {
            frameTooBig = true;
            break;
        }
    }
    return chunk;
}

QByteArray KWWebSocket::takeSpareChunk()
{
    for (auto spare = m_spareChunks.begin(); spare != m_spareChunks.end(); ++spare) {
        // Free once the stream has reported it written (so all it did with it happened before
        // this) and nobody else holds it.
        if (m_bytesWritten >= spare->writtenAt && spare->chunk.data_ptr().d_ptr()->ref_.loadAcquire() == 1) {
            QByteArray chunk = std::move(spare->chunk);
            m_spareChunks.erase(spare);
            chunk.resize(0);
            return chunk;
        }
    }
    QByteArray chunk;
    chunk.reserve(qsizetype(kMaximumJoinedChunkBytes));
    return chunk;
}

void KWWebSocket::keepSpareChunk(const QByteArray &chunk)
{
    if (chunk.capacity() == qsizetype(kMaximumJoinedChunkBytes) && m_spareChunks.size() < kMaximumSpareChunks)
        m_spareChunks.push_back(SpareChunk { chunk, m_bytesHanded });
}

void KWWebSocket::finishClose()
{
    closeStreams();
    if (state() != KWConnectionState::Failed) {
        // Clean only after a close frame came from the server; without one the end is reported
        // with the code and reason the client closed with.
        if (m_peerClose)
            reportClose(m_peerClose->code, m_peerClose->reason, true);
        else
            reportClose(m_ownClose.code, m_ownClose.reason, false);
    }
    setState(KWConnectionState::Closed);
    scheduleCleanup();
}

void KWWebSocket::closeConnection()
{
    if (state() < KWConnectionState::Draining)
        setState(KWConnectionState::Draining);
    pumpWriting();
}

void KWWebSocket::abortConnecting()
{
    m_outputBuffer.clear();
    if (m_proxyConnect) {
        m_proxyConnect->cancel();
        m_proxyConnect.reset();
    }
    closeStreams();
    reportClose(m_ownClose.code, m_ownClose.reason, false);
    setState(KWConnectionState::Closed);
    scheduleCleanup();
}

void KWWebSocket::closeStreams()
{
    if (!m_stream)
        return;
    KWRunLoopThread::perform([stream = m_stream] {
        stream->setHandler(nullptr);
        stream->close();
    });
}

void KWWebSocket::failWithError(const VantryError &error)
{
    Q_ASSERT(m_workQueue->isCurrent());
    if (readyState() == KWReadyState::Closed)
        return;
    callDelegate(
        KWDelegateMethodDidFailWithError, [error](KWWebSocketDelegate *delegate, KWWebSocket *socket) {
            delegate->webSocketDidFailWithError(socket, error);
        });
    // Nothing more is read; what is queued is still written.
    setState(KWConnectionState::Failed);
    if (m_proxyConnect) {
        m_proxyConnect->cancel();
        m_proxyConnect.reset();
    }
    closeConnection();
    scheduleCleanup();
}

void KWWebSocket::handleStreamError(const VantryError &error)
{
    m_readBuffer.clear();
    m_readBufferOffset = 0;
    // A peer that resets the connection right after the close handshake still closed cleanly.
    if (m_peerClose && state() == KWConnectionState::Draining) {
        m_outputBuffer.clear();
        m_bytesInFlight = 0;
        finishClose();
        return;
    }
    failWithError(error);
}

void KWWebSocket::handleStreamEnd()
{
    pumpReading();
    if (readyState() == KWReadyState::Closed)
        return;
    if (m_peerClose || state() == KWConnectionState::Draining) {
        // The close frames were exchanged (or ours is on its way): the peer closed first.
        m_outputBuffer.clear();
        m_bytesInFlight = 0;
        finishClose();
        return;
    }
    closeStreams();
    reportClose(KWStatusCodeGoingAway, QString::fromLatin1(kKWStreamEndReason), false);
    setState(KWConnectionState::Closed);
    scheduleCleanup();
}

void KWWebSocket::scheduleCleanup()
{
    {
        std::lock_guard lock(m_lock);
        if (m_cleanupScheduled)
            return;
        m_cleanupScheduled = true;
    }
    auto self = shared_from_this();
    KWRunLoopThread::performAfter(0, [self, stream = m_stream] {
        if (stream) {
            stream->setHandler(nullptr);
            stream->close();
        }
        self->m_workQueue->async([self] {
            std::lock_guard lock(self->m_lock);
            self->m_selfRetain.reset();
        });
    });
}

// MARK: Delegate calls

void KWWebSocket::callDelegate(
    KWDelegateMethods method, std::function<void(KWWebSocketDelegate *, KWWebSocket *)> call)
{
    // Messages read before this call reach the delegate before it.
    flushReceivedMessagesBeforeCall();
    auto self = shared_from_this();
    m_delegateController->performDelegateBlock(
        [self, method, call = std::move(call)](KWWebSocketDelegate *delegate, KWDelegateMethods methods) {
            if (delegate && (methods & method))
                call(delegate, self.get());
        });
}

void KWWebSocket::reportClose(int code, const QString &reason, bool wasClean)
{
    callDelegate(KWDelegateMethodDidCloseWithCode,
        [code, reason, wasClean](KWWebSocketDelegate *delegate, KWWebSocket *socket) {
            delegate->webSocketDidCloseWithCode(socket, code, reason, wasClean);
        });
}
