// Pushed answer events through a loopback WebSocket into the session socket's parsed messages:
// bytes read by the WebSocket client, each message read into a reply object on the main thread,
// queued, batched by resource and handed to the push hook; and on into answer records for the
// session's delegate.
// Run by hand: build/<dir>/bench/bench_realtime_push_events (events per second in the
// items_per_second column).
//
// The push tick runs every millisecond here instead of every 100 ms: the tick bounds how soon a
// batch is handed on, not how many events fit in it, and a long tick would only measure the wait.
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/VantrySocket.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "websocket/KWWebSocketUtilities.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>

namespace {

constexpr int kEventsPerBurst = 1000;

// One answer event as the service pushes it: header, blank line, the answer update.
std::string answerEventMessage(int n)
{
    const std::string header = R"({"method":"PUSH","resource":["answer"],"datems":1700000000000})";
    const std::string body = R"({"questionId":"0F8FAD5B-D9CB-469F-A165-70867728950E","count":)" + std::to_string(n)
        + R"(,"questionAnswerBuckets":{"a":{"bucketLabel":"A","countValue":12},)"
          R"("b":{"bucketLabel":"B","countValue":7},"c":{"bucketLabel":"C","countValue":3}},)"
          R"("userAnswers":[{"userId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","answer":"a"}]})";
    return header + "\n\n" + body;
}

std::string serverFrame(const std::string &payload)
{
    std::string frame(1, char(0x82));
    if (payload.size() < 126) {
        frame += char(payload.size());
    } else {
        frame += char(126);
        frame += char(payload.size() >> 8);
        frame += char(payload.size() & 0xFF);
    }
    return frame + payload;
}

// A bare server on a thread of its own: answers the handshake, then writes one burst of answer
// events, in one write, each time it is asked to.
class PushingServer {
public:
    PushingServer()
    {
        for (int i = 0; i < kEventsPerBurst; ++i)
            m_burst += serverFrame(answerEventMessage(i));
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PushingServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
        if (m_connection >= 0)
            ::close(m_connection);
    }
    int port() const { return m_port; }
    void pushBurst()
    {
        std::lock_guard lock(m_mutex);
        ++m_requested;
        m_wake.notify_all();
    }

private:
    void serve()
    {
        m_connection = ::accept(m_listener, nullptr, nullptr);
        if (m_connection < 0)
            return;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(m_connection, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, size_t(n));
        }
        const size_t at = request.find("Sec-WebSocket-Key: ") + 19;
        const QString key = QString::fromStdString(request.substr(at, request.find("\r\n", at) - at));
        const std::string response = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                                     "Sec-WebSocket-Protocol: com.talwerk.vantry\r\nSec-WebSocket-Accept: "
            + KWWebSocketAcceptForKey(key).toStdString() + "\r\n\r\n";
        if (!writeAll(response))
            return;
        uint64_t sent = 0;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return m_stop || m_requested > sent; });
                if (m_stop)
                    return;
            }
            ++sent;
            if (!writeAll(m_burst))
                return;
        }
    }
    bool writeAll(const std::string &bytes)
    {
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(m_connection, bytes.data() + written, bytes.size() - written);
            if (n <= 0)
                return false;
            written += size_t(n);
        }
        return true;
    }

    std::string m_burst;
    int m_listener = -1;
    std::atomic<int> m_connection = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    uint64_t m_requested = 0;
    bool m_stop = false;
    std::thread m_thread;
};

// Counts the parsed messages that reach the push hook.
class CountingSocket : public VantrySocket {
public:
    using VantrySocket::VantrySocket;
    int64_t events() const { return m_events; }

protected:
    void notifiyDelegateForResource(const QString &, const QList<VantryResponsePtr> &responses) override
    {
        for (const VantryResponsePtr &response : responses)
            m_events += response->body() ? 1 : 0;
    }

private:
    int64_t m_events = 0;
};

// Counts the answer records that reach the session's delegate.
class CountingRecordsSocket : public FacilitatorSessionSocket, public FacilitatorSessionSocketDelegate {
public:
    CountingRecordsSocket(const QString &openUrl, const QString &reconnectUrl,
                          const std::shared_ptr<CredentialsService> &credentials, const VantryID &sessionId,
                          const VantrySocketIntervals &intervals)
        : FacilitatorSessionSocket(openUrl, reconnectUrl, credentials, sessionId, intervals)
    {
        setDelegate(this);
    }
    ~CountingRecordsSocket() override { setDelegate(nullptr); }
    int64_t events() const { return m_events; }
    void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) override { m_events += answers.size(); }

private:
    int64_t m_events = 0;
};

template<typename Socket> void BM_PushedAnswerEventsOverLoopback(benchmark::State &state)
{
    QTemporaryDir dir;
    auto storage = std::make_shared<CredentialStorageService>(dir.filePath(QStringLiteral("credentials")),
                                                              QStringLiteral("http://127.0.0.1/"));
    auto credentials = std::make_shared<CredentialsService>(
        VantryCredentials::vantryCredentialsWithUserID(VantryID::randomVantryID(), VantryID::randomVantryID()),
        storage);
    PushingServer server;
    const QString url = QStringLiteral("http://127.0.0.1:%1/vantry/v1/session/reopen/x").arg(server.port());
    VantrySocketIntervals intervals;
    intervals.pushConsumer = 0.001;
    Socket socket(url, url, credentials, VantryID::randomVantryID(), intervals);
    socket.connect();
    while (socket.state() != VantrySocketState::Open && socket.state() != VantrySocketState::Error)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (socket.state() != VantrySocketState::Open) {
        state.SkipWithError("the socket did not open");
        return;
    }

    int64_t expected = 0;
    for (auto _ : state) {
        expected += kEventsPerBurst;
        server.pushBurst();
        while (socket.events() < expected)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEventsPerBurst);
    socket.disconnect();
}
BENCHMARK_TEMPLATE(BM_PushedAnswerEventsOverLoopback, CountingSocket)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_PushedAnswerEventsOverLoopback, CountingRecordsSocket)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
