#include "websocket/KWWebSocket.h"

#include "websocket/Internal/Delegate/KWDelegateController.h"
#include "dispatch/KWSerialQueue.h"
#include "websocket/Internal/KWStream.h"
#include "websocket/Internal/Proxy/KWProxyConnect.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"
#include "websocket/KWWebSocketUtilities.h"

#include <QDebug>
#include <QRandomGenerator>

#include <unistd.h>

#include <cstring>
#include <new>

namespace {

// The reader and writer release consumed bytes once they exceed a page and half the buffer.
qsizetype defaultBufferSize()
{
    static const qsizetype size = qsizetype(sysconf(_SC_PAGESIZE));
    return size;
}

// Bytes handed to the socket and not yet written; beyond it, frames wait in the output buffer.
constexpr qint64 kMaximumBytesInFlight = 1024 * 1024;
// Bytes read and not yet taken by the work queue; beyond it the stream stops reading.
constexpr qint64 kMaximumPendingReadBytes = 4 * 1024 * 1024;
// The longest handshake response head we read, in bytes.
constexpr size_t kMaximumResponseHeaderLength = 64 * 1024;

// RFC 6455 section 7.4: codes a peer may send (1004-1006 and 1015 never go on the wire).
bool isValidCloseCode(int code)
{
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) || (code >= 3000 && code <= 4999);
}

QNetworkRequest requestForURL(const QUrl &url)
{
    return QNetworkRequest(url);
}

} // namespace

KWWebSocket::KWWebSocket(const QNetworkRequest &request, const QStringList &protocols,
                         bool allowsUntrustedSSLCertificates)
    : m_url(request.url())
    , m_request(request)
    , m_protocols(protocols)
    , m_allowsUntrustedSSLCertificates(allowsUntrustedSSLCertificates)
    , m_securityOptions(request, KW_SSLPinnedCertificates(request), !allowsUntrustedSSLCertificates)
    , m_workQueue(KWSerialQueue::create(QStringLiteral("com.talwerk.kelo.KWWebSocket")))
    , m_delegateController(std::make_shared<KWDelegateController>())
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
    if (m_proxyConnect)
        m_proxyConnect->cancel();
    if (m_stream) {
        KWRunLoopThread::perform([stream = m_stream] {
            stream->setHandler(nullptr);
            stream->close();
        });
    }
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

void KWWebSocket::setReadyState(KWReadyState state)
{
    Q_ASSERT_X(int(state) > m_readyState.load(), "KWWebSocket", "the ready state only grows");
    m_readyState.store(int(state));
}

// MARK: Opening

void KWWebSocket::open()
{
    if (m_url.isEmpty() || !m_url.isValid()) {
        qCritical("KWWebSocket: cannot open a request without a valid address");
        return;
    }
    bool expected = false;
    if (!m_openCalled.compare_exchange_strong(expected, true) || readyState() != KWReadyState::Connecting) {
        qCritical("%s", kKWOpenTwiceMessage);
        return;
    }
    auto self = strongSelf("open");
    if (!self)
        return;
    {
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
                        socket->failWithError(KWErrorWithDomainCodeDescription(
                            QString::fromLatin1(kKWURLErrorDomain), kKWURLErrorTimedOut,
                            QString::fromLatin1(kKWTimedOutMessage)));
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
        [weak](const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover) {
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

void KWWebSocket::proxyDidConnect(const VantryError &error, const std::shared_ptr<KWStream> &stream,
                                  const QByteArray &leftover)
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
        failWithError(KWHTTPErrorWithCodeDescription(500, KWErrorCodeHTTPStatus, QString::fromLatin1(kKWProxyErrorMessage)));
        return;
    }
    m_stream = stream;
    // Bytes that came with the proxy's answer are the server's.
    m_readBuffer = leftover;
    m_readBufferOffset = 0;
    const bool validate = m_securityOptions.platformValidatesChain();
    const QString peerName = m_url.host();
    std::weak_ptr<KWWebSocket> weak = shared_from_this();
    KWRunLoopThread::perform([weak, stream, tls, validate, peerName] {
        KWStream *raw = stream.get(); // the handler lives in the stream
        stream->setHandler([weak, raw](KWStream::Event event, const KWStream::EventData &data) {
            if (auto socket = weak.lock())
                socket->streamHandleEvent(raw, int(event), data.bytes, data.count, data.error);
        });
        if (tls)
            stream->startClientEncryption(peerName, validate);
    });
    pumpWriting();
    if (!tls)
        startHandshake();
}

void KWWebSocket::streamHandleEvent(KWStream *stream, int event, const QByteArray &bytes, qint64 count,
                                    const VantryError &error)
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
    if (!bytes.isEmpty() && m_pendingReadBytes.fetch_add(bytes.size()) + bytes.size() > kMaximumPendingReadBytes) {
        stream->pauseReading();
        m_readingPaused = true;
    }
    std::weak_ptr<KWWebSocket> weak = shared_from_this();
    m_workQueue->async([weak, event, bytes, count, error] {
        auto self = weak.lock();
        if (!self)
            return;
        self->safeHandleEvent(event, bytes, count, error);
        if (!bytes.isEmpty())
            self->readDidFinish(bytes.size());
    });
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
        if (readyState() == KWReadyState::Connecting)
            startHandshake();
        break;
    case KWStream::Event::HasBytesAvailable:
        if (readyState() == KWReadyState::Closed)
            break;
        try {
            if (m_readBufferOffset == m_readBuffer.size()) {
                m_readBuffer = bytes;
                m_readBufferOffset = 0;
            } else {
                m_readBuffer.append(bytes);
            }
        } catch (const std::bad_alloc &) {
            failWithError(KWErrorWithCodeDescription(KWErrorCodeAllocation, QString::fromLatin1(kKWReadAllocationMessage)));
            break;
        }
        pumpScanner();
        break;
    case KWStream::Event::HasSpaceAvailable:
        m_bytesInFlight -= count;
        pumpWriting();
        break;
    case KWStream::Event::WriteFailed:
        failWithError(KWErrorWithCodeDescriptionUnderlyingError(KWErrorCodeWrite, QString::fromLatin1(kKWWriteErrorMessage),
                                                                error));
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
    if (m_handshakeStarted)
        return;
    m_handshakeStarted = true;
    m_secKey = KWBase64EncodedStringFromData(KWRandomData(16));
    Q_ASSERT(m_secKey.size() == 24);
    const KWHTTPMessage message
        = KWHTTPConnectMessageCreate(m_request, m_secKey, kKWWebSocketProtocolVersion, requestCookies(), m_protocols);
    writeData(message.serialized());
    readHTTPHeader();
}

void KWWebSocket::readHTTPHeader()
{
    addConsumerWithScanner(
        [](const uint8_t *bytes, size_t length) -> size_t {
            const qsizetype end = KWHTTPResponseParser::endOfHead(reinterpret_cast<const char *>(bytes), qsizetype(length));
            if (end >= 0)
                return size_t(end);
            // A head that never ends is taken whole, and refused, before it grows without limit.
            return length > kMaximumResponseHeaderLength ? length : 0;
        },
        [](KWWebSocket *socket, const QByteArray &bytes) { socket->handleHTTPHeaderBytes(bytes); });
}

void KWWebSocket::handleHTTPHeaderBytes(const QByteArray &bytes)
{
    if (KWHTTPResponseParser::endOfHead(bytes.constData(), bytes.size()) < 0) {
        failWithError(KWErrorWithCodeDescription(KWErrorCodeHandshake, QString::fromLatin1(kKWResponseHeaderTooLargeMessage)));
        return;
    }
    if (!m_responseParser)
        m_responseParser = std::make_unique<KWHTTPResponseParser>();
    m_responseParser->appendBytes(bytes);
    if (!m_responseParser->isHeaderComplete()) {
        readHTTPHeader();
        return;
    }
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
        failWithError(KWHTTPErrorWithCodeDescription(status, KWErrorCodeHTTPStatus,
                                                     QString::fromLatin1(kKWBadResponseCodeFormat).arg(status)));
        return;
    }
    // RFC 6455 section 4.2.2: the accept value is the Base64 SHA-1 of the key and the GUID.
    const QByteArray accept = response.header("Sec-WebSocket-Accept");
    if (accept.isNull() || QString::fromLatin1(accept) != KWWebSocketAcceptForKey(m_secKey)) {
        failWithError(KWErrorWithCodeDescription(KWErrorCodeHandshake, QString::fromLatin1(kKWInvalidAcceptMessage)));
        return;
    }
    const QByteArray chosen = response.header("Sec-WebSocket-Protocol");
    if (!chosen.isNull()) {
        const QString protocol = QString::fromUtf8(chosen);
        if (!m_protocols.contains(protocol)) {
            failWithError(
                KWErrorWithCodeDescription(KWErrorCodeHandshake, QString::fromLatin1(kKWUnrequestedProtocolMessage)));
            return;
        }
        std::lock_guard lock(m_lock);
        m_protocol = protocol;
    }
    setReadyState(KWReadyState::Open);
    readFrameNew();
    callDelegate(KWDelegateMethodDidOpen,
                 [](KWWebSocketDelegate *delegate, KWWebSocket *socket) { delegate->webSocketDidOpen(socket); });
}

// MARK: The byte reader

void KWWebSocket::addConsumerWithScanner(KWIOConsumerScanner scanner, KWIOConsumerHandler handler)
{
    Q_ASSERT(m_workQueue->isCurrent());
    m_consumers.push_back(m_consumerPool.consumerWithScanner(std::move(scanner), std::move(handler), 0, false, false));
    pumpScanner();
}

void KWWebSocket::addConsumerWithDataLength(uint64_t length, KWIOConsumerHandler handler, bool readToCurrentFrame,
                                            bool unmaskBytes)
{
    Q_ASSERT(m_workQueue->isCurrent());
    Q_ASSERT(length > 0);
    m_consumers.push_back(
        m_consumerPool.consumerWithScanner(nullptr, std::move(handler), length, readToCurrentFrame, unmaskBytes));
    pumpScanner();
}

void KWWebSocket::pumpScanner()
{
    Q_ASSERT(m_workQueue->isCurrent());
    if (m_pumping)
        return;
    m_pumping = true;
    while (innerPumpScanner()) { }
    m_pumping = false;
}

void KWWebSocket::compactReadBuffer()
{
    if (m_readBufferOffset == m_readBuffer.size()) {
        m_readBuffer.clear();
        m_readBufferOffset = 0;
    } else if (m_readBufferOffset > defaultBufferSize() && m_readBufferOffset > m_readBuffer.size() / 2) {
        m_readBuffer.remove(0, m_readBufferOffset);
        m_readBufferOffset = 0;
    }
}

bool KWWebSocket::innerPumpScanner()
{
    const size_t unread = size_t(m_readBuffer.size() - m_readBufferOffset);
    if (readyState() == KWReadyState::Closed || m_consumers.empty() || unread == 0)
        return false;

    const std::shared_ptr<KWIOConsumer> consumer = m_consumers.front();
    const auto *bytes = reinterpret_cast<const uint8_t *>(m_readBuffer.constData()) + m_readBufferOffset;
    size_t n;
    if (consumer->consumer()) {
        n = consumer->consumer()(bytes, unread);
    } else {
        n = size_t(consumer->bytesNeeded());
        if (unread < n)
            n = consumer->readToCurrentFrame() ? unread : 0;
    }
    if (n == 0)
        return false;

    if (consumer->unmaskBytes()) {
        auto *mutableBytes = reinterpret_cast<uint8_t *>(m_readBuffer.data()) + m_readBufferOffset;
        KWMaskBytes(mutableBytes, n, m_currentReadMaskKey, m_currentReadMaskOffset);
        m_currentReadMaskOffset += n;
        bytes = mutableBytes;
    }

    if (consumer->readToCurrentFrame()) {
        m_currentFrameData.append(reinterpret_cast<const char *>(bytes), qsizetype(n));
        ++m_readOpCount;
        m_readBufferOffset += qsizetype(n);
        if (m_currentFrameOpcode == KWOpcode::Text && !m_textValidator.feed(bytes, n)) {
            compactReadBuffer();
            failConnectionWithCloseCode(KWStatusCodeInvalidUTF8, QString::fromLatin1(kKWReasonInvalidUTF8Partial));
            return false;
        }
        compactReadBuffer();
        consumer->setBytesNeeded(consumer->bytesNeeded() - n);
        if (consumer->bytesNeeded() > 0)
            return false;
        m_consumers.pop_front();
        KWIOConsumerHandler handler = consumer->handler();
        m_consumerPool.returnConsumer(consumer);
        handler(this, QByteArray());
        return true;
    }

    const QByteArray taken(reinterpret_cast<const char *>(bytes), qsizetype(n));
    m_readBufferOffset += qsizetype(n);
    compactReadBuffer();
    m_consumers.pop_front();
    KWIOConsumerHandler handler = consumer->handler();
    m_consumerPool.returnConsumer(consumer);
    handler(this, taken);
    return true;
}

// MARK: Reading frames (RFC 6455 section 5)

void KWWebSocket::readFrameNew()
{
    m_currentFrameData = QByteArray();
    m_currentFrameOpcode = KWOpcode::Continuation;
    m_currentFrameCount = 0;
    m_readOpCount = 0;
    m_textValidator.reset();
    readFrameContinue();
}

void KWWebSocket::readFrameContinue()
{
    addConsumerWithScanner(
        [this](const uint8_t *bytes, size_t length) -> size_t {
            KWFrameContext context;
            context.messageOpcode = m_currentFrameOpcode;
            context.messageLength = uint64_t(m_currentFrameData.size());
            const KWFrameParseResult result = KWParseFrameHeader(bytes, length, context);
            return result.status == KWFrameParseResult::Status::NeedMore ? 0 : result.headerLength;
        },
        [](KWWebSocket *socket, const QByteArray &headerBytes) { socket->handleFrameHeader(headerBytes); });
}

void KWWebSocket::handleFrameHeader(const QByteArray &headerBytes)
{
    KWFrameContext context;
    context.messageOpcode = m_currentFrameOpcode;
    context.messageLength = uint64_t(m_currentFrameData.size());
    const KWFrameParseResult result = KWParseFrameHeader(reinterpret_cast<const uint8_t *>(headerBytes.constData()),
                                                         size_t(headerBytes.size()), context);
    if (result.status == KWFrameParseResult::Status::Violation) {
        if (result.closeCode == KWStatusCodeProtocolError)
            handleProtocolError(result.reason);
        else
            failConnectionWithCloseCode(result.closeCode, result.reason);
        return;
    }
    const KWFrameHeader &header = result.header;
    if (header.masked) {
        std::copy(header.maskKey, header.maskKey + 4, m_currentReadMaskKey);
        m_currentReadMaskOffset = 0;
    }
    if (!header.isControl()) {
        if (header.opcode != KWOpcode::Continuation)
            m_currentFrameOpcode = header.opcode;
        ++m_currentFrameCount;
    }

    const KWOpcode opcode = header.opcode;
    const bool fin = header.fin;
    if (header.payloadLength == 0) {
        if (header.isControl())
            handleControlFrame(opcode, QByteArray(""));
        else if (fin)
            handleMessageComplete();
        else
            readFrameContinue();
        return;
    }
    if (header.isControl()) {
        addConsumerWithDataLength(
            header.payloadLength,
            [opcode](KWWebSocket *socket, const QByteArray &payload) { socket->handleControlFrame(opcode, payload); },
            false, header.masked);
        return;
    }
    // The size was checked against the message limit with the header.
    m_currentFrameData.reserve(m_currentFrameData.size() + qsizetype(header.payloadLength));
    addConsumerWithDataLength(
        header.payloadLength,
        [fin](KWWebSocket *socket, const QByteArray &) {
            if (fin)
                socket->handleMessageComplete();
            else
                socket->readFrameContinue();
        },
        true, header.masked);
}

void KWWebSocket::handleControlFrame(KWOpcode opcode, const QByteArray &payload)
{
    // A control frame may stand between the frames of a message: go on with that message.
    readFrameContinue();
    switch (opcode) {
    case KWOpcode::Close:
        handleCloseFrame(payload);
        break;
    case KWOpcode::Ping: {
        // The pong leaves after every delegate call queued before it.
        auto self = shared_from_this();
        m_delegateController->performDelegateQueueBlock(
            [self, payload] { self->m_workQueue->async([self, payload] { self->sendFrame(KWOpcode::Pong, payload); }); });
        break;
    }
    case KWOpcode::Pong:
        callDelegate(KWDelegateMethodDidReceivePong, [payload](KWWebSocketDelegate *delegate, KWWebSocket *socket) {
            delegate->webSocketDidReceivePong(socket, payload);
        });
        break;
    default:
        break;
    }
}

void KWWebSocket::handleMessageComplete()
{
    const QByteArray payload = std::move(m_currentFrameData);
    const KWOpcode opcode = m_currentFrameOpcode;
    const bool validText = m_textValidator.isComplete();
    readFrameNew();
    if (opcode == KWOpcode::Text && !payload.isEmpty() && !validText) {
        failConnectionWithCloseCode(KWStatusCodeInvalidUTF8, QString::fromLatin1(kKWReasonInvalidUTF8Message));
        return;
    }
    deliverMessage(opcode, payload);
}

void KWWebSocket::deliverMessage(KWOpcode opcode, const QByteArray &payload)
{
    auto self = shared_from_this();
    m_delegateController->performDelegateBlock([self, opcode, payload](KWWebSocketDelegate *delegate,
                                                                       KWDelegateMethods methods) {
        if (!delegate)
            return;
        KWWebSocket *socket = self.get();
        // A delegate may let itself go from inside a call: ask again before the next one.
        auto stillDelegate = [&] { return socket->delegate() == delegate; };
        bool asText = opcode == KWOpcode::Text;
        if (asText && (methods & KWDelegateMethodShouldConvertTextFrameToString)) {
            asText = delegate->webSocketShouldConvertTextFrameToString(socket);
            if (!stillDelegate())
                return;
        }
        if (asText) {
            const QString text = QString::fromUtf8(payload);
            if (methods & KWDelegateMethodDidReceiveMessage) {
                delegate->webSocketDidReceiveMessage(socket, KWWebSocketMessage(text));
                if (!stillDelegate())
                    return;
            }
            if (methods & KWDelegateMethodDidReceiveMessageWithString)
                delegate->webSocketDidReceiveMessageWithString(socket, text);
        } else {
            if (methods & KWDelegateMethodDidReceiveMessage) {
                delegate->webSocketDidReceiveMessage(socket, KWWebSocketMessage(payload));
                if (!stillDelegate())
                    return;
            }
            if (methods & KWDelegateMethodDidReceiveMessageWithData)
                delegate->webSocketDidReceiveMessageWithData(socket, payload);
        }
    });
}

void KWWebSocket::handleCloseFrame(const QByteArray &payload)
{
    // RFC 6455 section 5.5.1: a close body is empty or starts with a 2-byte code.
    if (payload.size() == 1) {
        handleProtocolError(QString::fromLatin1(kKWReasonCloseTooShort));
        return;
    }
    if (payload.isEmpty()) {
        m_closeCode = KWStatusCodeNoStatusReceived;
        m_closeReason = QString();
    } else {
        const auto *bytes = reinterpret_cast<const uint8_t *>(payload.constData());
        const int code = (int(bytes[0]) << 8) | bytes[1];
        if (!isValidCloseCode(code)) {
            handleProtocolError(QString::fromLatin1(kKWReasonBadCloseCode).arg(code));
            return;
        }
        if (!KWUTF8Validator::isValid(bytes + 2, size_t(payload.size() - 2))) {
            handleProtocolError(QString::fromLatin1(kKWReasonCloseReasonUTF8));
            return;
        }
        m_closeCode = code;
        m_closeReason = QString::fromUtf8(payload.constData() + 2, payload.size() - 2);
    }
    m_receivedCloseFrame = true;
    if (readyState() == KWReadyState::Open)
        closeOnWorkQueue(KWStatusCodeNormal, QString());
    closeConnection();
}

void KWWebSocket::handleProtocolError(const QString &reason)
{
    // Nothing after the faulty frame is read. The close goes out after every delegate call
    // queued before it.
    m_consumers.clear();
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
    m_consumers.clear();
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
    m_workQueue->async([self, bytes = data.value_or(QByteArray())] { self->sendFrame(KWOpcode::Ping, bytes); });
}

void KWWebSocket::sendFrame(KWOpcode opcode, const QByteArray &payload)
{
    Q_ASSERT(m_workQueue->isCurrent());
    // A fresh masking key per frame (RFC 6455 section 5.3).
    const quint32 key = QRandomGenerator::system()->generate();
    uint8_t maskKey[4];
    std::memcpy(maskKey, &key, 4);
    QByteArray frame;
    try {
        frame = KWMakeClientFrame(opcode, payload.constData(), size_t(payload.size()), maskKey);
    } catch (const std::bad_alloc &) {
        closeOnWorkQueue(KWStatusCodeMessageTooBig, QString::fromLatin1(kKWReasonMessageTooBig));
        return;
    }
    writeData(frame);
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
    const KWReadyState state = readyState();
    if (state == KWReadyState::Closing || state == KWReadyState::Closed)
        return;
    setReadyState(KWReadyState::Closing);
    m_ownCloseCode = code;
    m_ownCloseReason = reason;
    if (state == KWReadyState::Connecting) {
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
    if (m_closeWhenFinishedWriting)
        return;
    m_outputBuffer.push_back(bytes);
    pumpWriting();
}

void KWWebSocket::pumpWriting()
{
    Q_ASSERT(m_workQueue->isCurrent());
    if (m_stream) {
        while (!m_outputBuffer.empty() && m_bytesInFlight < kMaximumBytesInFlight) {
            QByteArray chunk = std::move(m_outputBuffer.front());
            m_outputBuffer.pop_front();
            m_bytesInFlight += chunk.size();
            KWRunLoopThread::perform([stream = m_stream, chunk] { stream->write(chunk); });
        }
    }
    if (m_closeWhenFinishedWriting && m_outputBuffer.empty() && m_bytesInFlight == 0 && m_stream && !m_sentClose)
        finishClose();
}

void KWWebSocket::finishClose()
{
    m_sentClose = true;
    closeStreams();
    if (!m_failed) {
        // Clean only after a close frame came from the server; without one the end is reported
        // with the code and reason the client closed with.
        if (m_receivedCloseFrame)
            reportClose(m_closeCode, m_closeReason, true);
        else
            reportClose(m_ownCloseCode, m_ownCloseReason, false);
    }
    if (readyState() != KWReadyState::Closed)
        setReadyState(KWReadyState::Closed);
    scheduleCleanup();
}

void KWWebSocket::closeConnection()
{
    m_closeWhenFinishedWriting = true;
    pumpWriting();
}

void KWWebSocket::abortConnecting()
{
    m_closeWhenFinishedWriting = true;
    m_outputBuffer.clear();
    if (m_proxyConnect) {
        m_proxyConnect->cancel();
        m_proxyConnect.reset();
    }
    m_sentClose = true;
    closeStreams();
    reportClose(m_ownCloseCode, m_ownCloseReason, false);
    setReadyState(KWReadyState::Closed);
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
    m_failed = true;
    callDelegate(KWDelegateMethodDidFailWithError, [error](KWWebSocketDelegate *delegate, KWWebSocket *socket) {
        delegate->webSocketDidFailWithError(socket, error);
    });
    setReadyState(KWReadyState::Closed);
    if (m_proxyConnect) {
        m_proxyConnect->cancel();
        m_proxyConnect.reset();
    }
    m_consumers.clear();
    closeConnection();
    scheduleCleanup();
}

void KWWebSocket::handleStreamError(const VantryError &error)
{
    m_readBuffer.clear();
    m_readBufferOffset = 0;
    // A peer that resets the connection right after the close handshake still closed cleanly.
    if (m_receivedCloseFrame && m_closeWhenFinishedWriting && !m_sentClose && !m_failed) {
        m_outputBuffer.clear();
        m_bytesInFlight = 0;
        finishClose();
        return;
    }
    failWithError(error);
}

void KWWebSocket::handleStreamEnd()
{
    pumpScanner();
    if (readyState() == KWReadyState::Closed)
        return;
    if (!m_sentClose && !m_failed) {
        if (m_receivedCloseFrame || m_closeWhenFinishedWriting) {
            // The close frames were exchanged (or ours is on its way): the peer closed first.
            m_outputBuffer.clear();
            m_bytesInFlight = 0;
            finishClose();
            return;
        }
        m_sentClose = true;
        closeStreams();
        reportClose(KWStatusCodeGoingAway, QString::fromLatin1(kKWStreamEndReason), false);
    }
    setReadyState(KWReadyState::Closed);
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

void KWWebSocket::callDelegate(KWDelegateMethods method,
                               std::function<void(KWWebSocketDelegate *, KWWebSocket *)> call)
{
    auto self = shared_from_this();
    m_delegateController->performDelegateBlock(
        [self, method, call = std::move(call)](KWWebSocketDelegate *delegate, KWDelegateMethods methods) {
            if (delegate && (methods & method))
                call(delegate, self.get());
        });
}

void KWWebSocket::reportClose(int code, const QString &reason, bool wasClean)
{
    callDelegate(KWDelegateMethodDidCloseWithCode, [code, reason, wasClean](KWWebSocketDelegate *delegate,
                                                                            KWWebSocket *socket) {
        delegate->webSocketDidCloseWithCode(socket, code, reason, wasClean);
    });
}
