#pragma once
// A plain HTTP server on loopback for tests that script the service's answers byte for byte: it reads each
// request (head and a Content-Length body), asks the test for the whole reply, writes it and closes the
// connection, and keeps every request it received in order. An empty reply closes the connection without a
// word.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <optional>

// One request as a test server read it off the wire.
struct RawHttpRequest {
    int connection = 0; // which accepted connection, from 1, where the server counts them
    int onConnection = 0; // its place among the requests of that connection, from 1
    QByteArray head;
    QByteArray body;

    QByteArray method() const { return head.left(head.indexOf(' ')); }
    // The request target: the path with its query.
    QByteArray target() const
    {
        const qsizetype from = head.indexOf(' ') + 1;
        return head.mid(from, head.indexOf(' ', from) - from);
    }
    // The value of a header, or nothing when it is missing.
    std::optional<QByteArray> header(const QByteArray &name) const
    {
        for (const QByteArray &line : head.split('\n')) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(colon + 1).trimmed();
        }
        return std::nullopt;
    }

    // The first whole request (its head and a Content-Length body) taken off the bytes read so far, or
    // nothing while it has not all come.
    static std::optional<RawHttpRequest> take(QByteArray &in)
    {
        const qsizetype end = in.indexOf("\r\n\r\n");
        if (end < 0)
            return std::nullopt;
        RawHttpRequest request;
        request.head = in.left(end);
        const qsizetype length = request.header("Content-Length").value_or("0").toLongLong();
        if (in.size() < end + 4 + length)
            return std::nullopt;
        request.body = in.mid(end + 4, length);
        in.remove(0, end + 4 + length);
        return request;
    }
};

class RawHttpServer {
public:
    using Received = RawHttpRequest;

    RawHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { accept(); });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    quint16 port() const { return m_server.serverPort(); }

    // A whole reply of the status, with a JSON body.
    static QByteArray reply(int status, const QByteArray &json = "{}")
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: application/json\r\n"
            + "Content-Length: " + QByteArray::number(json.size()) + "\r\nConnection: close\r\n\r\n" + json;
    }

    // How many requests of the method whose target begins with the text the server received.
    int count(const QByteArray &method, const QByteArray &targetStart) const
    {
        int found = 0;
        for (const Received &request : received)
            found += request.method() == method && request.target().startsWith(targetStart) ? 1 : 0;
        return found;
    }

    std::function<QByteArray(const Received &)> answer;
    QList<Received> received;

private:
    void accept()
    {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto in = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, in] {
                *in += socket->readAll();
                const std::optional<Received> request = RawHttpRequest::take(*in);
                if (!request)
                    return;
                received.append(*request);
                const QByteArray bytes = answer ? answer(*request) : QByteArray();
                socket->write(bytes);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    QTcpServer m_server;
};
