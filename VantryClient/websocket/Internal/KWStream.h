#pragma once
// The byte stream under a WebSocket client or a proxy connector: one TCP socket (TLS when asked)
// that lives on the network thread and reports what happens to it as events.
//
// Every member runs on the network thread only; the stream itself is destroyed there, whichever
// thread lets go of it last.

#include "core/VantryError.h"

#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QString>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;

class KWStream {
public:
    enum class Event {
        OpenCompleted, // the TCP connection is up
        Encrypted, // the TLS handshake is done
        HasBytesAvailable, // bytes: what was read (empty when the handler takes bytes itself)
        HasSpaceAvailable, // count: bytes the socket has written since the last event
        ErrorOccurred, // error: the socket's error
        WriteFailed, // error: why a write was refused
        EndEncountered, // the peer closed the connection
    };
    struct EventData {
        QByteArray bytes;
        qint64 count = 0;
        VantryError error;
    };
    using Handler = std::function<void(Event, const EventData &)>;

    static std::shared_ptr<KWStream> create();
    ~KWStream();
    // Streams made and not deleted yet, in the whole process (a stream is deleted on the network thread,
    // after its last owner let it go).
    static int liveStreams();
    // For the end of the process, on the network thread: every stream's socket is aborted and deleted at
    // once, and no stream connects any more. What still holds a stream lets it go later.
    static void abortAll();

    // Events go to handler; a null handler drops them. Bytes that arrived while nobody listened
    // are reported once a handler is set.
    void setHandler(Handler handler);
    // The handler takes the bytes itself (read()) when told HasBytesAvailable, so that
    // they go from the socket's buffer straight to where they belong; whatever it leaves is
    // reported again with the next bytes or when reading resumes.
    void setHandlerTakesBytes(bool takes);
    // On a plain connection without a proxy these take, after what the socket has buffered, the
    // bytes the kernel holds straight from it, saving a copy through the socket's buffer. They
    // never take the connection's end or an error: those stay for the socket to report.
    qint64 bytesAvailable() const;
    qint64 read(char *data, qint64 maxSize);
    // read() into data, then on into spill once data is full: on a plain connection one system
    // call takes the rest of a payload straight into its message and the next frame's header.
    qint64 read(char *data, qint64 maxSize, char *spill, qint64 spillSize);
    // A connection that will carry TLS (`secure`) gets a TLS socket; a plain one a plain socket,
    // whose reads hand over the bytes the socket buffered instead of copying them.
    void connectToHost(const QString &host, quint16 port, const QNetworkProxy &proxy, bool secure);
    // Starts TLS on the open connection, checking the certificate against peerName; without
    // chain validation the certificate is only collected (pinning decides). A connection opened
    // as plain fails with an error event.
    void startClientEncryption(const QString &peerName, bool validateCertificateChain);
    // Queues bytes for sending; false (and a WriteFailed event) when the socket refuses them.
    bool write(const QByteArray &bytes);
    void close();
    bool isOpen() const;
    // While paused, bytes stay in the socket (and, once its buffer is full, in the kernel), so a
    // fast peer waits for a slow reader instead of filling memory.
    void pauseReading() { m_readingPaused = true; }
    void resumeReading();
    QList<QSslCertificate> peerCertificateChain() const;

private:
    KWStream();
    void emitEvent(Event event);
    void emitEvent(Event event, const EventData &data);
    void readAvailable();
    // Bytes the kernel holds for a socket that may be read around its buffer; 0 otherwise.
    qint64 kernelBytes() const;
    void tookFromKernel(qint64 count);
    qint64 readBufferSize() const;
    qint64 readFromKernel(char *data, qint64 maxSize);
    void reportEnd();
    VantryError socketError() const;
    void abortNow();

    QTcpSocket *m_socket = nullptr;
    QSslSocket *m_sslSocket = nullptr; // the same socket, when it is a TLS one
    Handler m_handler;
    QString m_sslErrors;
    bool m_ended = false;
    bool m_closed = false;
    bool m_readingPaused = false;
    bool m_handlerTakesBytes = false;
    bool m_unbufferedReads = false; // a plain connection without a proxy
    bool m_endPending = false; // the peer ended while reading was paused
    // What the kernel held when last asked, less what was read since; -1 when it must be asked.
    // Only this thread reads the socket, and the socket itself reads only in its own events, so
    // the count stays true until the next event: asking once per event saves a system call for
    // each read.
    mutable qint64 m_kernelPending = -1;
};
