#pragma once
// Opens the byte stream of one client: directly, through an HTTP proxy (CONNECT), or through a
// SOCKS proxy, as the system's proxy settings say for the address.
//
// Discovery asks Qt's system proxy query (on Linux: libproxy, which reads the proxy environment
// variables and the desktop's settings and evaluates automatic-configuration scripts where it
// can); the first proxy it names is used.

#include "core/VantryError.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class KWStream;

// The exact CONNECT request (target host, target port, target host).
inline constexpr char kKWHTTPConnectFormat[]
    = "CONNECT %1:%2 HTTP/1.1\r\nHost: %3\r\nConnection: keep-alive\r\nProxy-Connection: keep-alive\r\n\r\n";

class KWProxyConnect : public std::enable_shared_from_this<KWProxyConnect> {
public:
    // The stream is open (and through the proxy); leftover holds bytes that followed the proxy's
    // answer, which belong to the server.
    using Completion = std::function<void(
        const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover)>;

    explicit KWProxyConnect(const QUrl &url);
    ~KWProxyConnect();

    // Reads the proxy settings for the address (may block on the system's proxy services: call it
    // off the network thread), then opens the stream on the network thread. completion runs there
    // once, unless cancel() came first.
    void openNetworkStreamWithCompletion(Completion completion);
    // Any thread: drops the completion and closes the stream.
    void cancel();

    QString httpProxyHost() const { return m_httpProxyHost; }
    quint32 httpProxyPort() const { return m_httpProxyPort; }
    QString socksProxyHost() const { return m_socksProxyHost; }

private:
    void configureProxy();
    void openNetworkStream();
    void handleEvent(int event, const QByteArray &bytes, qint64 count, const VantryError &error);
    void sendConnectRequest();
    void readProxyResponse(const QByteArray &bytes);
    void didConnect(const QByteArray &leftover);
    void failWithError(const VantryError &error);
    void finish(
        const VantryError &error, const std::shared_ptr<KWStream> &stream, const QByteArray &leftover);

    const QUrl m_url;
    const bool m_connectionRequiresSSL;
    QString m_httpProxyHost;
    quint32 m_httpProxyPort = 0;
    QString m_socksProxyHost;
    quint32 m_socksProxyPort = 0;
    QString m_socksProxyUsername;
    QString m_socksProxyPassword;

    // Network thread only from here on.
    Completion m_completion;
    std::shared_ptr<KWStream> m_stream;
    QByteArray m_responseBytes; // the proxy's answer so far
    qint64 m_connectBytesToWrite = 0; // of the CONNECT request, not yet written by the socket
};
