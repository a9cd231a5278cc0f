#pragma once
// Helpers of the session socket tests: a socket that records its batches, a delegate that records
// state changes, and a fixture with a signed-in user known to the fake service.

#include "FakeService.h"
#include "realtime/VantrySocket.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "signing/VantryCredentials.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <utility>
#include <vector>

inline bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Short intervals, so that time-outs, heartbeats and reconnects happen within a test. The
// connection time-out stays long enough for a slow first open (proxy discovery under a sanitizer).
inline VantrySocketIntervals quickIntervals()
{
    VantrySocketIntervals intervals;
    intervals.connectionTimeout = 8.0;
    intervals.requestTimeout = 1.0;
    intervals.heartbeat = 0.2;
    intervals.requestConsumer = 0.05;
    intervals.pushConsumer = 0.05;
    intervals.reconnectDelay = 0.4;
    return intervals;
}

// For handshakes that never finish.
inline VantrySocketIntervals quickConnectTimeout()
{
    VantrySocketIntervals intervals = quickIntervals();
    intervals.connectionTimeout = 1.0;
    return intervals;
}

// A plain session socket whose push hook records each batch.
class RecordingSocket : public VantrySocket {
public:
    using VantrySocket::VantrySocket;

    std::vector<std::pair<QString, QList<VantryResponsePtr>>> batches;
    bool batchesOnMainThread = true;

protected:
    void notifiyDelegateForResource(
        const QString &resource, const QList<VantryResponsePtr> &responses) override
    {
        batchesOnMainThread = batchesOnMainThread && onMainThread();
        batches.emplace_back(resource, responses);
    }
};

class StateRecorder : public SessionSocketDelegate {
public:
    std::vector<std::pair<VantrySocketState, VantrySocketState>> changes; // (new, old)
    bool onMain = true;

    void socketDidChangeState(VantrySocketState newState, VantrySocketState oldState) override
    {
        onMain = onMain && onMainThread();
        changes.emplace_back(newState, oldState);
    }
    std::vector<VantrySocketState> states() const
    {
        std::vector<VantrySocketState> result;
        for (const auto &change : changes)
            result.push_back(change.first);
        return result;
    }
    // Whether the delegate has heard of the state as the latest one: an earlier visit to the same
    // state must not count, or a test could read the changes before the latest one is delivered.
    bool reached(VantrySocketState state) const { return !changes.empty() && changes.back().first == state; }
};

// What one request's handler received.
struct HandlerCall {
    VantryResponsePtr response;
    VantryError error;
    bool onMain = false;
};

// One fake service for the whole test program, started by the first test and reset for each test,
// so the Python start-up is paid once. It is never stopped: it ends when the test program's end
// closes its stdin.
inline FakeService &sharedFakeService()
{
    static FakeService *service = [] {
        auto *started = new FakeService;
        QString error;
        if (!started->start(&error))
            ADD_FAILURE() << error.toStdString();
        return started;
    }();
    return *service;
}

class SessionSocketTest : public ::testing::Test {
protected:
    FakeService &service() { return sharedFakeService(); }

    void SetUp() override
    {
        ASSERT_TRUE(service().isRunning());
        service().reset();
        ASSERT_TRUE(m_dir.isValid());
        m_credentials = VantryCredentials::vantryCredentialsWithUserID(
            VantryID::randomVantryID(), VantryID::randomVantryID());
        auto storage = std::make_shared<CredentialStorageService>(
            m_dir.filePath(QStringLiteral("credentials.plist")), service().baseUrl());
        m_credentialsService = std::make_shared<CredentialsService>(m_credentials, storage);
        service().addUser(m_credentials->userID().description(), m_credentials->secKey().description());
    }

    QString openPath() const { return QStringLiteral("/vantry/test/socket/open"); }
    QString reconnectPath() const { return QStringLiteral("/vantry/test/socket/reopen"); }

    std::unique_ptr<RecordingSocket> makeSocket(const VantrySocketIntervals &intervals = quickIntervals())
    {
        auto socket = std::make_unique<RecordingSocket>(service().url(openPath().mid(1)),
            service().url(reconnectPath().mid(1)), m_credentialsService, VantryID::randomVantryID(),
            intervals);
        socket->setDelegate(&m_states);
        return socket;
    }

    // The socket messages the fake received whose resource begins with the segment.
    QList<RecordedSocketMessage> messages(const QString &firstSegment)
    {
        QList<RecordedSocketMessage> found;
        for (const RecordedSocketMessage &message : service().socketMessages())
            if (!message.resource().isEmpty() && message.resource().first() == firstSegment)
                found.append(message);
        return found;
    }

    // Sends a request whose handler calls are recorded in `calls`.
    static VantryRequestPtr send(VantrySocket &socket, const QStringList &resource,
        std::vector<HandlerCall> &calls, const QString &method = QStringLiteral("PUT"),
        const std::optional<QByteArray> &body = std::nullopt)
    {
        auto request = std::make_shared<VantryRequest>(resource, method, body, std::nullopt);
        socket.sendAsyncRequest(
            request, [&calls](const VantryResponsePtr &response, const VantryError &error) {
                calls.push_back({ response, error, onMainThread() });
            });
        return request;
    }

    bool waitForState(VantrySocket &socket, VantrySocketState state,
        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        // The state itself changes first; the delegate hears of it right after.
        return waitUntil([&] { return socket.state() == state && m_states.reached(state); }, timeout);
    }

    // Runs the event loop for a while, to see that nothing more happens.
    static void settle(std::chrono::milliseconds time)
    {
        waitUntil([] { return false; }, time);
    }

    QTemporaryDir m_dir;
    VantryCredentialsPtr m_credentials;
    std::shared_ptr<CredentialsService> m_credentialsService;
    StateRecorder m_states;
};
