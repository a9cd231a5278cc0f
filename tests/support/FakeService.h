#pragma once
// Starts the fake online service (tests/service/fake_service.py) on 127.0.0.1 and a free port,
// scripts its answers, reads what it recorded, and stops it.
//
// The control channel is the program's stdin and stdout, used with blocking reads: talking to the
// fake never spins the test's event loop, so no client completion runs behind a test's back.

#include "SpawnedProcess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// One scripted answer of the fake service.
struct FakeReply {
    int status = 200;
    // No value: the reply carries no Content-Type header at all.
    std::optional<QString> contentType;
    QByteArray body;
    QList<QPair<QString, QString>> headers;
    // Waited before answering (or before dropping).
    std::chrono::milliseconds delay { 0 };
    // Closes the connection instead of answering.
    bool drop = false;
    // More than one: the body goes out in that many pieces, `chunkDelay` apart.
    int chunks = 1;
    std::chrono::milliseconds chunkDelay { 0 };

    static FakeReply json(
        int status, const QByteArray &body, const QString &contentType = QStringLiteral("application/json"));
    static FakeReply text(int status, const QByteArray &body, const QString &contentType);
    static FakeReply dropped(std::chrono::milliseconds delay = std::chrono::milliseconds(0));

    FakeReply &after(std::chrono::milliseconds d)
    {
        delay = d;
        return *this;
    }
    FakeReply &inChunks(int count, std::chrono::milliseconds apart)
    {
        chunks = count;
        chunkDelay = apart;
        return *this;
    }
};

// One request as the fake service received it.
struct RecordedRequest {
    QString method;
    QString path;
    QString query;
    // In the order received; names as sent.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // "unsigned", "valid" or "invalid: <reason>" (see fake_service.py).
    QString signature;

    // Names compare without regard to case; the first value, or nothing.
    std::optional<QByteArray> header(const QByteArray &name) const;
    int headerCount(const QByteArray &name) const;
    bool signatureValid() const { return signature == QLatin1String("valid"); }
};

// ---- Session socket: scripts and records of the WebSocket endpoint (see fake_service.py) ----

// How one opening handshake of the session socket is answered; the default accepts it (when the
// request is signed and carries the socket's headers).
struct FakeSocketOpen {
    bool hang = false; // never answers
    int status = 0; // above 0: refused with this HTTP status
    std::chrono::milliseconds delay { 0 };

    static FakeSocketOpen accept() { return {}; }
    static FakeSocketOpen hanging() { return { true, 0, {} }; }
    static FakeSocketOpen refused(int status) { return { false, status, {} }; }
};

// One message the fake pushes: a header with the method and resource, and a body when one is
// given; or, with `raw`, exactly those bytes.
struct FakeSocketEvent {
    QStringList resource;
    std::optional<QByteArray> body;
    QString method = QStringLiteral("PUSH");
    std::optional<QString> requestId;
    bool text = false; // sent as a text frame
    std::optional<QByteArray> raw;

    static FakeSocketEvent push(const QStringList &resource, const std::optional<QByteArray> &body)
    {
        FakeSocketEvent event;
        event.resource = resource;
        event.body = body;
        return event;
    }
    static FakeSocketEvent rawMessage(const QByteArray &bytes)
    {
        FakeSocketEvent event;
        event.raw = bytes;
        return event;
    }
};

// One scripted answer to a socket request.
struct FakeSocketReply {
    int status = 200;
    std::optional<QByteArray> body; // no value: the reply has no body
    std::chrono::milliseconds delay { 0 };
    bool noReply = false;
    bool drop = false; // ends the connection without a close frame
    int closeCode = 0; // above 0: closes the connection with this code
    QList<FakeSocketEvent> push; // follow the reply in the same write

    static FakeSocketReply withStatus(int status, const std::optional<QByteArray> &body = std::nullopt)
    {
        FakeSocketReply reply;
        reply.status = status;
        reply.body = body;
        return reply;
    }
    static FakeSocketReply none()
    {
        FakeSocketReply reply;
        reply.noReply = true;
        return reply;
    }
    static FakeSocketReply dropped()
    {
        FakeSocketReply reply;
        reply.drop = true;
        return reply;
    }
    static FakeSocketReply closed(int code)
    {
        FakeSocketReply reply;
        reply.closeCode = code;
        return reply;
    }
    FakeSocketReply &after(std::chrono::milliseconds d)
    {
        delay = d;
        return *this;
    }
};

// One opening handshake as the fake received it.
struct RecordedSocketOpen {
    QString path;
    QString query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QString signature;
    bool accepted = false;
    QString reason; // why it was refused
    int connection = -1;

    std::optional<QByteArray> header(const QByteArray &name) const;
};

// One message the fake received over a socket connection.
struct RecordedSocketMessage {
    int connection = -1;
    QJsonObject header;
    std::optional<QByteArray> body;
    QString error; // the message was not in the socket format
    QByteArray raw; // its bytes, when it was not

    QString method() const { return header.value(QStringLiteral("method")).toString(); }
    QStringList resource() const;
    QString requestId() const { return header.value(QStringLiteral("request-id")).toString(); }
};

// Everything the socket endpoint recorded.
struct RecordedSocket {
    QList<RecordedSocketOpen> opens;
    QList<RecordedSocketMessage> messages;
    QList<int> pings; // the connection of each ping
    int openConnections = 0;
};

class FakeService {
public:
    FakeService() = default;
    ~FakeService();
    FakeService(const FakeService &) = delete;
    FakeService &operator=(const FakeService &) = delete;

    // Starts the program and waits until it listens; false (and `error`) when it does not.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const;

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>/", the form of the client's base addresses.
    QString baseUrl() const;
    QString url(const QString &relativePath) const { return baseUrl() + relativePath; }

    // The replies for one method ("*" for any) and path (a leading "/" is added when missing;
    // a trailing "*" matches every path it begins). Used in order; the last one keeps answering.
    void script(const QString &method, const QString &path, const QList<FakeReply> &replies);
    void script(const QString &method, const QString &path, const FakeReply &reply)
    {
        script(method, path, QList<FakeReply> { reply });
    }
    // Makes a user known so that its signatures are checked; identifiers in their canonical text.
    void addUser(const QString &userId, const QString &secretKey);

    QList<RecordedRequest> requests();
    QList<RecordedRequest> requests(const QString &method, const QString &path);
    // The last request for the method and path; fails the test when there is none.
    RecordedRequest lastRequest(const QString &method, const QString &path);
    void clearRequests();
    void reset();
    // A stalled service: connections are taken and requests read (and recorded) but nothing is answered
    // (socket upgrades, socket requests and pings neither) until thaw(); then what came is answered in order.
    void freeze();
    void thaw();

    // ---- Session socket ----
    // How the next opening handshakes are answered, in order; the last keeps answering.
    void scriptSocketOpen(const QList<FakeSocketOpen> &opens);
    // The replies to socket requests of one method ("*" for any) and resource (segments joined
    // by "/"; a trailing "*" matches every resource it begins). The last keeps answering.
    void scriptSocket(const QString &method, const QString &resource, const QList<FakeSocketReply> &replies);
    void scriptSocket(const QString &method, const QString &resource, const FakeSocketReply &reply)
    {
        scriptSocket(method, resource, QList<FakeSocketReply> { reply });
    }
    // Pushes to every open connection, all messages in one write unless told otherwise; returns
    // the number of connections reached.
    int pushSocketEvents(const QList<FakeSocketEvent> &events, bool oneWrite = true);
    // Ends every open connection without a close frame, or with a close frame of the code.
    int dropSocketConnections();
    int closeSocketConnections(int code);
    RecordedSocket socketRecords();
    QList<RecordedSocketMessage> socketMessages() { return socketRecords().messages; }
    void clearSocketRecords();

    // A raw command (see the top of fake_service.py); the answer, or an "error" entry.
    // Extensions of the fake (socket pushes, for example) are driven through this.
    QJsonObject command(const QJsonObject &command);

private:
    QJsonObject readLine(QDeadlineTimer deadline);

    std::unique_ptr<SpawnedProcess> m_process;
    quint16 m_port = 0;
};

// A test fixture with one fake service per test, started in SetUp.
class FakeServiceTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    FakeService &service() { return m_service; }

private:
    FakeService m_service;
};

// Runs the event loop until `done` holds or the time is up; returns `done()`.
bool waitUntil(
    const std::function<bool()> &done, std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
