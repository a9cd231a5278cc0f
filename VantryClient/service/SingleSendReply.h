#pragma once
// The transport of every request that changes something on the service: one HTTP/1.1 exchange over a
// connection of its own, sent exactly once. Qt's network manager sends a request again by itself when
// its connection closes before the reply, POST and PUT alike, and cannot be told not to: a change the
// service carried out just before the connection broke would be made twice, and its caller would hear
// only the second answer. Here a connection that closes after the request went out and before a whole
// reply ends the reply with RemoteHostClosedError, which the pipeline marks as an unknown outcome; what
// to do then is the operation's own rule, not the transport's.
//
// It is a QNetworkReply so that the pipeline reads it as it reads the manager's: status and headers as
// attributes and raw headers, the body through read(), transport failures as error() (an HTTP status is
// no error here), finished() once. The proxy is the one the manager would pick for the address (the
// application's proxy settings), the TLS configuration the default one the manager uses too. Redirects
// are not followed: a change is not carried to another address behind the caller's back.

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <optional>

class QTcpSocket;

class SingleSendReply : public QNetworkReply {
public:
    // Starts at once; the reply is the parent's (the network manager's, like the manager's replies).
    SingleSendReply(const QNetworkRequest &request, const QByteArray &verb,
        const std::optional<QByteArray> &body, QObject *parent);
    ~SingleSendReply() override;

    void abort() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }

    // The request as it goes on the wire: origin-form target, Host, the request's own headers, the
    // body's length, "Connection: close", the body.
    static QByteArray requestBytes(
        const QNetworkRequest &request, const QByteArray &verb, const std::optional<QByteArray> &body);

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void connectSocket();
    void onConnected();
    void onReadable();
    void onDisconnected();
    void onSocketError();
    // Parses what has come so far; true once the whole reply is in.
    bool parse();
    bool parseHead();
    bool parseChunked();
    void finishWith(NetworkError error, const QString &message);
    void complete();

    QByteArray m_verb;
    std::optional<QByteArray> m_body;
    QTcpSocket *m_socket = nullptr;
    // The request's bytes were handed to the connection: from here on the service may act on it.
    bool m_sent = false;
    bool m_done = false;

    enum class Stage { Head, Body, Chunks, UntilClose, Done };
    Stage m_stage = Stage::Head;
    QByteArray m_in; // received, not yet parsed
    QByteArray m_content; // the body, not yet read by the caller
    qint64 m_contentRead = 0;
    qint64 m_contentLength = -1;
    qint64 m_chunkLeft = -1; // bytes of the current chunk left; -1 before a chunk's size line
};
