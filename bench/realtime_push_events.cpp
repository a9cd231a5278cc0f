// Pushed answer events through a loopback WebSocket into the session socket's parsed messages:
// bytes read by the WebSocket client, each message read into a reply object on the main thread,
// queued, batched by resource and handed to the push hook; and on into answer records for the
// session's delegate.
// Run by hand: build/<dir>/bench/bench_realtime_push_events (events per second in the
// items_per_second column).
//
// The push tick runs every millisecond here instead of every 100 ms: the tick bounds how soon a
// batch is handed on, not how many events fit in it, and a long tick would only measure the wait.
#include "BenchBurstServer.h"
#include "dispatch/ProcessEnd.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/VantrySocket.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <csignal>
#include <string>

namespace {

constexpr int kEventsPerBurst = 1000;

// The answer events the server writes, in one write, each time it is asked to.
std::string answerEventBurst()
{
    std::string burst;
    for (int i = 0; i < kEventsPerBurst; ++i)
        burst += benchServerFrame(0x2, benchAnswerEventMessage(i));
    return burst;
}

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
    BenchBurstServer server(answerEventBurst(), "com.talwerk.vantry");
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
    ProcessEnd::run();
    return 0;
}
