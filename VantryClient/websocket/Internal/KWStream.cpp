#include "websocket/Internal/KWStream.h"

#include "websocket/Internal/RunLoop/KWRunLoopThread.h"
#include "websocket/KWWebSocketErrors.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>

#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// What the socket itself buffers before it leaves bytes in the kernel, in bytes.
constexpr qint64 kSocketReadBufferSize = 256 * 1024;
// The same where bytes are also read around the socket's buffer: little goes through it.
constexpr qint64 kSocketReadBufferSizeWithKernelReads = 16 * 1024;

std::atomic<int> g_liveStreams { 0 };

// Every stream made and not deleted, for the end of the process.
struct Registry {
    std::mutex mutex;
    std::unordered_set<KWStream *> streams;
    bool aborted = false;
};

Registry &registry()
{
    // Never destroyed: a stream may be let go during the process's own end.
    static auto *shared = new Registry;
    return *shared;
}

} // namespace

KWStream::KWStream()
{
    ++g_liveStreams;
    std::lock_guard lock(registry().mutex);
    registry().streams.insert(this);
}

int KWStream::liveStreams()
{
    return g_liveStreams.load();
}

std::shared_ptr<KWStream> KWStream::create()
{
    // Destroyed on the network thread, and never inside one of its own events: it goes with the queued call
    // that holds it, once that has run. Once the thread is stopping the call is dropped on the spot, and
    // the stream (its socket aborted by then) goes with it.
    return std::shared_ptr<KWStream>(new KWStream, [](KWStream *stream) {
        std::shared_ptr<KWStream> last(stream);
        KWRunLoopThread::post([last] {});
    });
}

void KWStream::abortAll()
{
    std::vector<KWStream *> streams;
    {
        std::lock_guard lock(registry().mutex);
        registry().aborted = true;
        streams.assign(registry().streams.begin(), registry().streams.end());
    }
    // Streams are deleted on this thread only until it stops, so each one here is still alive.
    for (KWStream *stream : streams)
        stream->abortNow();
}

void KWStream::abortNow()
{
    m_closed = true;
    m_ended = true;
    m_handler = nullptr;
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        // At once: this runs in a call of its own on the network thread, never inside the socket's signals.
        delete m_socket;
        m_socket = nullptr;
        m_sslSocket = nullptr;
    }
}

KWStream::~KWStream()
{
    --g_liveStreams;
    {
        std::lock_guard lock(registry().mutex);
        registry().streams.erase(this);
    }
    if (m_socket) {
        m_socket->disconnect();
        m_socket->abort();
        // Later, because the socket may be inside one of its own signals right now.
        m_socket->deleteLater();
    }
}

void KWStream::setHandler(Handler handler)
{
    m_handler = std::move(handler);
    if (m_handler && m_socket && !m_closed)
        readAvailable();
}

void KWStream::emitEvent(Event event)
{
    emitEvent(event, EventData());
}

void KWStream::emitEvent(Event event, const EventData &data)
{
    // A copy: the handler may replace itself.
    Handler handler = m_handler;
    if (handler)
        handler(event, data);
}

VantryError KWStream::socketError() const
{
    QString message = m_socket->errorString();
    if (m_socket->error() == QAbstractSocket::SslHandshakeFailedError && !m_sslErrors.isEmpty())
        message = m_sslErrors;
    return KWErrorWithDomainCodeDescription(
        QString::fromLatin1(kKWStreamErrorDomain), int(m_socket->error()), message);
}

void KWStream::connectToHost(const QString &host, quint16 port, const QNetworkProxy &proxy, bool secure)
{
    {
        // The process is ending: nothing connects any more, and nothing will read what would.
        std::lock_guard lock(registry().mutex);
        if (registry().aborted)
            return;
    }
    if (secure) {
        m_sslSocket = new QSslSocket;
        m_socket = m_sslSocket;
        QObject::connect(
            m_sslSocket, &QSslSocket::encrypted, m_socket, [this] { emitEvent(Event::Encrypted); });
        QObject::connect(
            m_sslSocket, &QSslSocket::sslErrors, m_socket, [this](const QList<QSslError> &errors) {
                QStringList texts;
                for (const QSslError &error : errors)
                    texts.append(error.errorString());
                m_sslErrors = texts.join(QStringLiteral("; "));
            });
    } else {
        m_socket = new QTcpSocket;
    }
    m_unbufferedReads = !secure && proxy.type() == QNetworkProxy::NoProxy;
    m_socket->setProxy(proxy);
    m_socket->setReadBufferSize(readBufferSize());
    QObject::connect(m_socket, &QAbstractSocket::connected, m_socket, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emitEvent(Event::OpenCompleted);
    });
    QObject::connect(m_socket, &QIODevice::readyRead, m_socket, [this] { readAvailable(); });
    QObject::connect(m_socket, &QIODevice::bytesWritten, m_socket, [this](qint64 count) {
        EventData data;
        data.count = count;
        emitEvent(Event::HasSpaceAvailable, data);
    });
    QObject::connect(
        m_socket, &QAbstractSocket::errorOccurred, m_socket, [this](QAbstractSocket::SocketError error) {
            if (m_ended || m_closed)
                return;
            if (error == QAbstractSocket::RemoteHostClosedError) {
                reportEnd();
                return;
            }
            m_ended = true;
            EventData data;
            data.error = socketError();
            emitEvent(Event::ErrorOccurred, data);
        });
    QObject::connect(m_socket, &QAbstractSocket::disconnected, m_socket, [this] {
        if (!m_closed)
            reportEnd();
    });
    m_socket->connectToHost(host, port);
}

void KWStream::reportEnd()
{
    if (m_ended)
        return;
    if (m_readingPaused) {
        m_endPending = true;
        return;
    }
    // Whatever arrived before the end is reported first.
    readAvailable();
    m_ended = true;
    emitEvent(Event::EndEncountered);
}

void KWStream::resumeReading()
{
    m_readingPaused = false;
    readAvailable();
    if (m_endPending && !m_readingPaused) {
        m_endPending = false;
        reportEnd();
    }
}

void KWStream::readAvailable()
{
    // The socket may have read from the kernel in the event that brought us here.
    m_kernelPending = -1;
    if (!m_socket || !m_handler || m_readingPaused)
        return;
    if (m_handlerTakesBytes) {
        if (bytesAvailable() > 0)
            emitEvent(Event::HasBytesAvailable);
        return;
    }
    const qint64 available = m_socket->bytesAvailable();
    if (available <= 0)
        return;
    EventData data;
    data.bytes = m_socket->read(available);
    if (!data.bytes.isEmpty())
        emitEvent(Event::HasBytesAvailable, data);
}

void KWStream::setHandlerTakesBytes(bool takes)
{
    m_handlerTakesBytes = takes;
    if (m_socket)
        m_socket->setReadBufferSize(readBufferSize());
}

qint64 KWStream::readBufferSize() const
{
    return m_handlerTakesBytes && m_unbufferedReads ? kSocketReadBufferSizeWithKernelReads
                                                    : kSocketReadBufferSize;
}

qint64 KWStream::bytesAvailable() const
{
    if (!m_socket || m_closed)
        return 0;
    return m_socket->bytesAvailable() + kernelBytes();
}

qint64 KWStream::read(char *data, qint64 maxSize)
{
    if (!m_socket || m_closed)
        return 0;
    const qint64 buffered = std::max<qint64>(m_socket->read(data, maxSize), 0);
    // The socket's buffer is empty now (or the caller is served): the kernel's bytes come next.
    return buffered + readFromKernel(data + buffered, maxSize - buffered);
}

qint64 KWStream::read(char *data, qint64 maxSize, char *spill, qint64 spillSize)
{
    if (!m_socket || m_closed)
        return 0;
    if (m_socket->bytesAvailable() > 0 || kernelBytes() <= 0) {
        const qint64 got = read(data, maxSize);
        return got < maxSize ? got : got + read(spill, spillSize);
    }
    iovec pieces[2] = { { data, size_t(std::max<qint64>(maxSize, 0)) },
        { spill, size_t(std::max<qint64>(spillSize, 0)) } };
    msghdr message {};
    message.msg_iov = pieces;
    message.msg_iovlen = 2;
    // The kernel holds bytes, so the call returns them, never the end or an error.
    const ssize_t got = ::recvmsg(int(m_socket->socketDescriptor()), &message, MSG_DONTWAIT);
    if (got <= 0)
        return 0;
    tookFromKernel(got);
    return qint64(got);
}

qint64 KWStream::kernelBytes() const
{
    if (!m_unbufferedReads || m_socket->state() != QAbstractSocket::ConnectedState)
        return 0;
    if (m_kernelPending > 0)
        return m_kernelPending;
    const int descriptor = int(m_socket->socketDescriptor());
    int pending = 0;
    if (descriptor < 0 || ::ioctl(descriptor, FIONREAD, &pending) != 0)
        return 0;
    m_kernelPending = std::max(pending, 0);
    return m_kernelPending;
}

void KWStream::tookFromKernel(qint64 count)
{
    // More than was counted may have arrived meanwhile: the kernel is asked again when the count
    // runs out.
    m_kernelPending = std::max<qint64>(m_kernelPending - count, 0);
}

qint64 KWStream::readFromKernel(char *data, qint64 maxSize)
{
    // Only when the socket's buffer is empty, so that the bytes keep their order; and only while
    // the kernel holds bytes, so that the read returns data, never the end or an error.
    if (maxSize <= 0 || m_socket->bytesAvailable() > 0)
        return 0;
    const qint64 pending = kernelBytes();
    if (pending <= 0)
        return 0;
    // Asking for more than was counted is safe: with bytes there, the call returns bytes.
    const ssize_t got = ::recv(int(m_socket->socketDescriptor()), data, size_t(maxSize), MSG_DONTWAIT);
    if (got <= 0)
        return 0;
    tookFromKernel(got);
    return qint64(got);
}

void KWStream::startClientEncryption(const QString &peerName, bool validateCertificateChain)
{
    if (!m_socket)
        return;
    if (!m_sslSocket) {
        // Never sent in plain text what was meant to be encrypted.
        m_ended = true;
        EventData data;
        data.error = KWErrorWithDomainCodeDescription(QString::fromLatin1(kKWStreamErrorDomain),
            int(QAbstractSocket::SslInternalError), QStringLiteral("The connection was not opened for TLS"));
        emitEvent(Event::ErrorOccurred, data);
        return;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(
        validateCertificateChain ? QSslSocket::VerifyPeer : QSslSocket::QueryPeer);
    m_sslSocket->setSslConfiguration(configuration);
    m_sslSocket->setPeerVerifyName(peerName);
    m_sslSocket->startClientEncryption();
}

bool KWStream::write(const QByteArray &bytes)
{
    if (m_closed)
        return false;
    if (!m_socket || m_socket->write(bytes) != bytes.size()) {
        EventData data;
        if (m_socket && m_socket->error() != QAbstractSocket::UnknownSocketError)
            data.error = socketError();
        emitEvent(Event::WriteFailed, data);
        return false;
    }
    return true;
}

void KWStream::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_handler = nullptr;
    if (m_socket)
        m_socket->close();
}

bool KWStream::isOpen() const
{
    return m_socket && !m_closed && m_socket->state() == QAbstractSocket::ConnectedState;
}

QList<QSslCertificate> KWStream::peerCertificateChain() const
{
    return m_sslSocket ? m_sslSocket->peerCertificateChain() : QList<QSslCertificate>();
}
