// websocket_echo_client <ws:// or wss:// address>
//
// Connects, sends every text and binary message it receives back unchanged, and when the
// connection ends prints its close code, reason and cleanness, and exits 0:
//   close code=<code> reason="<reason>" clean=<true|false>
// A connection that fails without a closing handshake ends too: it is reported as the abnormal
// closure 1006 (RFC 6455, 7.1.5), after a line naming the error:
//   failed domain=<domain> code=<code> message="<message>"
//   close code=1006 reason="<message>" clean=false
// Conformance suites drive a client through exactly this, case after case, so every end exits 0;
// only a missing or unusable address exits 2.
#include "dispatch/ProcessEnd.h"
#include "websocket/Internal/RunLoop/KWRunLoopThread.h"
#include "websocket/KWWebSocket.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTextStream>
#include <QThread>

#include <cstdio>

namespace {

class EchoDelegate : public KWWebSocketDelegate {
public:
    KWDelegateMethods implementedDelegateMethods() const override
    {
        return KWDelegateMethodDidReceiveMessage | KWDelegateMethodDidFailWithError
            | KWDelegateMethodDidCloseWithCode;
    }
    void webSocketDidReceiveMessage(KWWebSocket *webSocket, const KWWebSocketMessage &message) override
    {
        webSocket->send(message);
    }
    void webSocketDidCloseWithCode(KWWebSocket *, int code, const QString &reason, bool wasClean) override
    {
        std::printf(
            "close code=%d reason=\"%s\" clean=%s\n", code, qPrintable(reason), wasClean ? "true" : "false");
        QCoreApplication::exit(0);
    }
    void webSocketDidFailWithError(KWWebSocket *, const VantryError &error) override
    {
        std::printf("failed domain=%s code=%lld message=\"%s\"\n", qPrintable(error.domain()),
            static_cast<long long>(error.code()), qPrintable(error.localizedDescription()));
        std::printf("close code=1006 reason=\"%s\" clean=false\n", qPrintable(error.localizedDescription()));
        QCoreApplication::exit(0);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const QUrl url(arguments.value(1));
    const QString scheme = url.scheme().toLower();
    if (arguments.size() != 2 || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss"))) {
        std::fprintf(stderr, "usage: websocket_echo_client <ws:// or wss:// address>\n");
        return 2;
    }
    EchoDelegate delegate;
    auto socket = std::make_shared<KWWebSocket>(url);
    socket->setDelegate(&delegate);
    socket->open();
    const int status = app.exec();
    socket->setDelegate(nullptr);
    std::fflush(stdout);
    // The end is reported before the client has let itself go on its own threads: wait for that
    // (briefly), so that the process does not end while the client still holds itself.
    const std::weak_ptr<KWWebSocket> client = socket;
    socket.reset();
    QDeadlineTimer deadline(5000);
    while (!client.expired() && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // The connection's byte stream is destroyed on the network thread after the client, and its
    // socket is deleted there one event later: two round trips let both happen before the end.
    for (int round = 0; round < 2; ++round)
        QMetaObject::invokeMethod(
            KW_networkRunLoop(), [] {}, Qt::BlockingQueuedConnection);
    ProcessEnd::run();
    return status;
}
