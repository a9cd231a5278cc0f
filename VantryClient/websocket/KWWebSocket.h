#pragma once
// The RFC 6455 WebSocket client (protocol version 13) under the session socket.
//
// Make it with std::make_shared and open it once. From open() until its connection has ended and
// been cleaned up, a client keeps itself alive, so an owner may drop it while it is open. The
// streams run on the shared network thread, all protocol work on the client's own serial work
// queue, and delegate calls on the owner's chosen thread (the main thread by default). The
// public operations may be called from any thread. See docs/websocket.md.

#include "websocket/Internal/KWFrameReader.h"
#include "websocket/Internal/KWFraming.h"
#include "websocket/Internal/KWReadPump.h"
#include "websocket/KWHTTPMessage.h"
#include "websocket/KWSecurityOptions.h"
#include "websocket/KWWebSocketDelegate.h"
#include "websocket/KWWebSocketErrors.h"

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class KWDelegateController;
class KWHTTPResponseParser;
class KWProxyConnect;
class KWSerialQueue;
class KWStream;

enum class KWReadyState : int { Connecting = 0, Open = 1, Closing = 2, Closed = 3 };

// Where a connection stands, from made to ended. It only moves forward; the public ready state is
// read from it.
enum class KWConnectionState : int {
    Initial, // made; open() not called yet
    Connecting, // finding the proxy, opening the stream, TLS
    Handshaking, // the opening handshake is out; reading the response head
    Open,
    Closing, // our close frame is out; reading on until the peer's close
    Draining, // the close handshake is done or given up: writing what is queued, then closing the streams
    Failed, // the failure is reported; what is queued is still written, no end is reported
    Closed, // the streams are closed and the end (if any) reported
};

// Texts of the programming errors the client refuses (logged, then ignored).
inline constexpr char kKWOpenTwiceMessage[] = "Cannot call -(void)open on KWWebSocket more than once.";
inline constexpr char kKWSendInvalidStateMessage[]
    = "Invalid State: Cannot call send: until connection is open";
// The reason reported when the peer ends the stream without a close handshake.
inline constexpr char kKWStreamEndReason[] = "Stream end encountered";

class KWWebSocket : public std::enable_shared_from_this<KWWebSocket> {
public:
    // The request must have an address. The request's transfer time-out (when above 0) limits the
    // time until the connection is open; its headers are sent with the opening handshake.
    KWWebSocket(
        const QNetworkRequest &request, const QStringList &protocols, bool allowsUntrustedSSLCertificates);
    KWWebSocket(const QNetworkRequest &request, const QStringList &protocols);
    explicit KWWebSocket(const QNetworkRequest &request);
    explicit KWWebSocket(const QUrl &url);
    KWWebSocket(const QUrl &url, const QStringList &protocols);
    KWWebSocket(const QUrl &url, const QStringList &protocols, bool allowsUntrustedSSLCertificates);
    ~KWWebSocket();
    KWWebSocket(const KWWebSocket &) = delete;
    KWWebSocket &operator=(const KWWebSocket &) = delete;

    // For the end of the process: every connection still open is aborted at once, without its close
    // handshake and without a report to its delegate (its stream closed and deleted on the network thread),
    // the clients that keep themselves alive let go, and the network thread stopped and joined. Nothing
    // opens afterwards. Returns at once when no client was ever opened.
    static void endAllConnections();

    KWReadyState readyState() const;
    QUrl url() const { return m_url; }
    // The subprotocol the server chose; nothing when it named none.
    std::optional<QString> protocol() const;
    QList<QNetworkCookie> requestCookies() const;
    void setRequestCookies(const QList<QNetworkCookie> &cookies);
    bool allowsUntrustedSSLCertificates() const { return m_allowsUntrustedSSLCertificates; }
    // The server's handshake response (empty until it has arrived).
    KWHTTPMessage receivedHTTPHeaders() const;

    KWWebSocketDelegate *delegate() const;
    void setDelegate(KWWebSocketDelegate *delegate);
    QThread *delegateDispatchQueue() const;
    void setDelegateDispatchQueue(QThread *thread);
    QThreadPool *delegateOperationQueue() const;
    void setDelegateOperationQueue(QThreadPool *pool);

    // Every message goes through `reader` on the work queue and reaches the delegate as what it
    // read (webSocketDidReceiveReadMessage). Set it before open(); nullptr delivers messages as
    // text or bytes again.
    void setMessageReader(KWMessageReader reader);

    void open();

    // Text goes as a text frame, bytes as a binary frame. Not while still connecting.
    void send(const KWWebSocketMessage &message);
    void sendString(const QString &string);
    // Nothing sends nothing.
    void sendData(const std::optional<QByteArray> &data);
    // Only while open; nothing sends an empty ping.
    void sendPing(const std::optional<QByteArray> &data);
    // closeWithCode(1000) without a reason.
    void close();
    // Starts the closing handshake (RFC 6455 section 7.1.2); while still connecting it ends the
    // connection without a close frame. Keep the reason within 123 bytes of UTF-8.
    void closeWithCode(int code, const QString &reason = QString());

private:
    std::shared_ptr<KWWebSocket> strongSelf(const char *operation);
    KWConnectionState state() const { return m_state.load(); }
    void setState(KWConnectionState state);

    // Opening (work queue).
    void startConnecting();
    void proxyDidConnect(
        const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover);
    void streamHandleEvent(
        KWStream *stream, int event, const QByteArray &bytes, qint64 count, const VantryError &error);
    void safeHandleEvent(int event, const QByteArray &bytes, qint64 count, const VantryError &error);
    void takeUnreadItems();
    void handleReadItem(KWReadItem &item);
    void readDidFinish(qint64 length);
    void startHandshake();
    void readHTTPHeader();
    void handleHTTPHeaderBytes(const QByteArray &bytes);
    void checkHandshakeResponse(const KWHTTPMessage &response);

    // The byte reader (work queue).
    void pumpReading();
    bool readOnce();
    void appendReadBytes(const QByteArray &bytes);
    void dropReadBytes(size_t count);

    // Frames (work queue).
    void handleFrame(KWFrameReadResult &frame);
    void handleCloseFrame(int code, const QString &reason);
    void handleProtocolError(const QString &reason);
    void failConnectionWithCloseCode(int code, const QString &reason);
    void sendFrame(KWOpcode opcode, const QByteArray &payload);
    void closeOnWorkQueue(int code, const QString &reason);

    // Writing and ending (work queue).
    void writeData(const QByteArray &bytes);
    void pumpWriting();
    // Chunks of joined frames are reused once the socket has let go of them: fresh memory for
    // each would be faulted in and cleared by the kernel again and again.
    QByteArray takeSpareChunk();
    // The next chunk for the socket, made from the front of the output buffer.
    QByteArray nextChunk(bool &frameTooBig);
    void keepSpareChunk(const QByteArray &chunk);
    void closeConnection();
    void abortConnecting();
    void closeStreams();
    void finishClose();
    void failWithError(const VantryError &error);
    void handleStreamError(const VantryError &error);
    void handleStreamEnd();
    void scheduleCleanup();

    // Delegate calls.
    void callDelegate(
        KWDelegateMethods method, std::function<void(KWWebSocketDelegate *, KWWebSocket *)> call);
    void reportClose(int code, const QString &reason, bool wasClean);
    // Received messages wait on the work queue until the read that yielded them is done, then go
    // to the delegate queue together: one hop for a read, not one for each message.
    struct ReceivedMessage {
        KWOpcode opcode;
        QByteArray payload; // bytes, or a text's UTF-8 until it is decoded
        QString text; // a text message already decoded for a delegate that takes text
        bool decoded = false;
        KWReadMessagePtr read; // what the message reader made of it
        bool wasRead = false;
    };
    void deliverMessage(KWOpcode opcode, QByteArray &&payload);
    void flushReceivedMessages();
    // Reads (with reader, if any) and hands on what m_receivedMessages holds.
    void deliverReceivedMessages(const KWMessageReader &reader);
    void flushReceivedMessagesBeforeCall();
    // Messages on their way to the delegate queue; more join them until it starts on them.
    struct Delivery {
        std::mutex mutex;
        std::vector<ReceivedMessage> messages;
        bool started = false;
    };
    void dispatchMessage(ReceivedMessage &message);
    void releaseDelivered(std::vector<ReceivedMessage> &&batch);

    const QUrl m_url;
    const QNetworkRequest m_request;
    const QStringList m_protocols;
    const bool m_allowsUntrustedSSLCertificates;
    const KWSecurityOptions m_securityOptions;
    const std::shared_ptr<KWSerialQueue> m_workQueue;
    const std::shared_ptr<KWDelegateController> m_delegateController;

    // Moved on the work queue only, apart from open()'s first step; read from any thread.
    std::atomic<KWConnectionState> m_state { KWConnectionState::Initial };

    // Guards the properties read from other threads, the self reference and clean-up.
    mutable std::mutex m_lock;
    std::optional<QString> m_protocol;
    QList<QNetworkCookie> m_requestCookies;
    KWHTTPMessage m_receivedHTTPHeaders;
    std::shared_ptr<KWWebSocket> m_selfRetain;
    KWMessageReader m_messageReader;
    bool m_cleanupScheduled = false;

    // Network thread only.
    bool m_certificateChecked = false;
    std::atomic<bool> m_readingPaused { false }; // set on the network thread, read by the work queue
    // Bytes read from the stream and not yet taken by the work queue (both threads).
    std::atomic<qint64> m_pendingReadBytes { 0 };
    // Takes the stream's bytes into frames (network thread only), and what it yielded last.
    KWReadPump m_readPump;
    std::vector<KWReadItem> m_pumpedItems;
    // What the pump has yielded and the work queue not yet taken, in order, with the bytes it
    // holds (both threads).
    std::mutex m_unreadLock;
    std::vector<KWReadItem> m_unreadItems;
    qint64 m_unreadBytes = 0;
    // Delivered messages waiting to be released: their payloads by the network thread, the rest
    // by the work queue (delegate thread and both of those).
    std::mutex m_releaseLock;
    std::vector<QByteArray> m_releasedPayloads;
    std::vector<std::vector<ReceivedMessage>> m_releasedMessages;
    // Bytes the stream has written that the work queue has not yet taken (both threads).
    std::atomic<qint64> m_writtenUnreported { 0 };

    // Work queue only from here on.
    std::shared_ptr<KWProxyConnect> m_proxyConnect;
    std::shared_ptr<KWStream> m_stream;
    QString m_secKey;
    std::unique_ptr<KWHTTPResponseParser> m_responseParser;

    QByteArray m_readBuffer;
    qsizetype m_readBufferOffset = 0;
    bool m_pumping = false;
    bool m_holdReceivedMessages = false; // while reads that came together are taken
    std::vector<KWReadItem> m_takenItems; // what the pump yielded, being handled
    std::shared_ptr<Delivery> m_openDelivery; // the last delivery, if no call was queued after it
    std::vector<ReceivedMessage> m_receivedMessages;

    // What waits for the socket: frames still to be masked, or bytes to go as they are.
    struct OutgoingBytes {
        KWOpcode opcode;
        QByteArray bytes;
        bool framed; // the handshake, not a frame
    };
    std::deque<OutgoingBytes> m_outputBuffer;
    qint64 m_bytesInFlight = 0; // handed to the stream, not yet written by it
    qint64 m_bytesHanded = 0; // handed to the stream since the start
    qint64 m_bytesWritten = 0; // reported written by the stream since the start
    struct SpareChunk {
        QByteArray chunk; // handed to the stream, kept for reuse
        qint64 writtenAt; // m_bytesWritten once the stream has written all of it
    };
    std::vector<SpareChunk> m_spareChunks;

    struct CloseFrame {
        int code = 0;
        QString reason;
    };
    std::optional<CloseFrame> m_peerClose; // the close frame received, the first and only one read
    CloseFrame m_ownClose; // what closeWithCode asked for
};
