// Pushed answer events through a loopback WebSocket into the session socket's parsed messages:
// bytes read by the WebSocket client, each message read into a reply object on the main thread,
// queued, batched by resource and handed to the push hook; and on into answer records for the
// session's delegate.
// Run by hand: build/<dir>/bench/bench_realtime_push_events (events per second in the
// items_per_second column).
//
// The push tick runs every millisecond here instead of every 100 ms: the tick bounds how soon a
// batch is handed on, not how many events fit in it, and a long tick would only measure the wait.
#include "BenchWebSocketPeer.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/VantrySocket.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "websocket/KWWebSocketUtilities.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    const std::string body = R"({"questionId":"0F8FAD5B-D9CB-469F-A165-70867728950E","count":)"
        + std::to_string(n)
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

// Writes one burst of answer events, in one write, each time it is asked to.
class PushingServer {
public:
    PushingServer()
    {
        for (int i = 0; i < kEventsPerBurst; ++i)
            m_burst += serverFrame(answerEventMessage(i));
        m_peer.run("com.talwerk.vantry", [this] {
            uint64_t sent = 0;
            for (;;) {
                {
                    std::unique_lock lock(m_mutex);
                    m_wake.wait(lock, [&] { return m_stop || m_requested > sent; });
                    if (m_stop)
                        return;
                }
                ++sent;
                if (!m_peer.writeAll(m_burst.data(), m_burst.size()))
                    return;
            }
        });
    }
    ~PushingServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_peer.stop();
    }
    int port() const { return m_peer.port(); }
    void pushBurst()
    {
        std::lock_guard lock(m_mutex);
        ++m_requested;
        m_wake.notify_all();
    }

private:
    BenchWebSocketPeer m_peer;
    std::string m_burst;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    uint64_t m_requested = 0;
    bool m_stop = false;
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

template <typename Socket> void BM_PushedAnswerEventsOverLoopback(benchmark::State &state)
{
    QTemporaryDir dir;
    auto storage = std::make_shared<CredentialStorageService>(
        dir.filePath(QStringLiteral("credentials")), QStringLiteral("http://127.0.0.1/"));
    auto credentials
        = std::make_shared<CredentialsService>(VantryCredentials::vantryCredentialsWithUserID(
                                                   VantryID::randomVantryID(), VantryID::randomVantryID()),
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
