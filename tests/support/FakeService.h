#pragma once
// Starts the fake online service (tests/service/fake_service.py) on 127.0.0.1 and a free port,
// scripts its answers, reads what it recorded, and stops it.
//
// The control channel is the program's stdin and stdout, used with blocking reads: talking to the
// fake never spins the test's event loop, so no client completion runs behind a test's back.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>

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

    static FakeReply json(int status, const QByteArray &body,
                          const QString &contentType = QStringLiteral("application/json"));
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

    // A raw command (see the top of fake_service.py); the answer, or an "error" entry.
    // Extensions of the fake (socket pushes, for example) are driven through this.
    QJsonObject command(const QJsonObject &command);

private:
    QJsonObject readLine(std::chrono::milliseconds timeout);

    std::unique_ptr<QProcess> m_process;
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
bool waitUntil(const std::function<bool()> &done,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));
