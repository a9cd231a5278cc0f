#include "websocket/Internal/Proxy/KWProxyConnect.h"

#include "websocket/Internal/KWStream.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"
#include "websocket/KWWebSocketErrors.h"
#include "websocket/KWWebSocketUtilities.h"

KWProxyConnect::KWProxyConnect(const QUrl &url)
    : m_url(url)
    , m_connectionRequiresSSL(KWURLRequiresSSL(url))
{
}

KWProxyConnect::~KWProxyConnect()
{
    if (m_stream) {
        KWRunLoopThread::perform([stream = m_stream] { stream->close(); });
    }
}

void KWProxyConnect::openNetworkStreamWithCompletion(Completion completion)
{
    KWRunLoopThread::perform([self = shared_from_this(), completion = std::move(completion)]() mutable {
        self->m_completion = std::move(completion);
        self->openNetworkStream();
    });
}

void KWProxyConnect::cancel()
{
    KWRunLoopThread::perform([self = shared_from_this()] {
        self->m_completion = nullptr;
        if (self->m_stream) {
            self->m_stream->close();
            self->m_stream.reset();
        }
    });
}

void KWProxyConnect::openNetworkStream()
{
    if (!m_completion)
        return;
    m_stream = KWStream::create();
    std::weak_ptr<KWProxyConnect> weak = shared_from_this();
    m_stream->setHandler([weak](KWStream::Event event, const KWStream::EventData &data) {
        auto self = weak.lock();
        if (!self)
            return;
        switch (event) {
        case KWStream::Event::OpenCompleted:
            self->didConnect();
            break;
        case KWStream::Event::ErrorOccurred:
        case KWStream::Event::WriteFailed:
            self->failWithError(data.error);
            break;
        case KWStream::Event::EndEncountered:
            self->failWithError(VantryError());
            break;
        default:
            break;
        }
    });
    m_stream->connectToHost(m_url.host(), KWURLTargetPort(m_url), QNetworkProxy(QNetworkProxy::NoProxy));
}

void KWProxyConnect::didConnect()
{
    std::shared_ptr<KWStream> stream = std::move(m_stream);
    stream->setHandler(nullptr);
    finish(VantryError(), stream);
}

void KWProxyConnect::failWithError(const VantryError &error)
{
    const VantryError reported = error ? error
                                       : KWHTTPErrorWithCodeDescription(500, KWErrorCodeHTTPStatus,
                                                                        QString::fromLatin1(kKWProxyErrorMessage));
    if (m_stream) {
        m_stream->setHandler(nullptr);
        m_stream->close();
        m_stream.reset();
    }
    finish(reported, nullptr);
}

void KWProxyConnect::finish(const VantryError &error, const std::shared_ptr<KWStream> &stream)
{
    Completion completion = std::move(m_completion);
    m_completion = nullptr;
    if (completion)
        completion(error, stream);
    else if (stream)
        stream->close();
}
