// Receiving 1 MiB binary messages over loopback, and unmasking payloads in memory.
// Run by hand: build/<dir>/bench/bench_websocket_receive (MB/s in the bytes_per_second column).
#include "BenchWebSocketPeer.h"
#include "dispatch/ProcessEnd.h"
#include "websocket/Internal/KWFraming.h"
#include "websocket/KWWebSocket.h"
#include "websocket/KWWebSocketUtilities.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Times two things: masking a buffer in place, and a client socket taking in a stream of frames
// from a server in this process. The server writes frames back to back, while the delegate counts
// the opening and each full-size message under a mutex and wakes the benchmark thread, which
// sleeps until its expected count is reached. Teardown has an order: stop the server, await the
// end, detach the delegate, drain its queue.
constexpr size_t kMessageSize = 1024 * 1024;

void BM_UnmaskPayload(benchmark::State &state)
{
    std::vector<uint8_t> payload(size_t(state.range(0)), 0x5a);
    const uint8_t key[4] = { 0x12, 0x34, 0x56, 0x78 };
    for (auto _ : state) {
        // Masking is an XOR in place, so passes can repeat on the same buffer without refilling
        // it.
        KWMaskBytes(payload.data(), payload.size(), key, 1);
        // Makes the compiler treat the buffer as read, so the writes can't be optimised away.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_UnmaskPayload)->Arg(125)->Arg(64 * 1024)->Arg(int64_t(kMessageSize));

// Writes unmasked 1 MiB binary frames for as long as the client reads them.
class StreamingServer {
public:
    StreamingServer()
    {
        m_peer.run({}, [this] {
            std::vector<char> frame(10 + kMessageSize, 'k');
            frame[0] = char(0x82);
            // 127 announces a 64-bit big-endian length, making the header 2 + 8 = 10 bytes. For 1
            // MiB (0x100000) only i = 5 gives a nonzero byte: a shift by 16 leaves 0x10.
            frame[1] = 127;
            for (int i = 0; i < 8; ++i)
                frame[size_t(2 + i)] = char(uint64_t(kMessageSize) >> (56 - 8 * i));
            while (!m_stop && m_peer.writeAll(frame.data(), frame.size())) { }
        });
    }
    ~StreamingServer()
    {
        // Set before stopping the peer, so that a writer whose last write succeeded doesn't start
        // another frame.
        m_stop = true;
        m_peer.stop();
    }
    int port() const { return m_peer.port(); }

private:
    BenchWebSocketPeer m_peer;
    std::atomic<bool> m_stop = false;
};

class CountingDelegate : public KWWebSocketDelegate {
public:
    KWDelegateMethods implementedDelegateMethods() const override
    {
        return KWDelegateMethodDidOpen | KWDelegateMethodDidReceiveMessageWithData
            | KWDelegateMethodDidCloseWithCode | KWDelegateMethodDidFailWithError;
    }
    // Close and failure both count as the end, so waitForEnd returns whichever one the stopped
    // server causes.
    void webSocketDidCloseWithCode(KWWebSocket *, int, const QString &, bool) override { end(); }
    void webSocketDidFailWithError(KWWebSocket *, const VantryError &) override { end(); }
    void waitForEnd()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_ended; });
    }
    void webSocketDidOpen(KWWebSocket *) override { bump(); }
    void webSocketDidReceiveMessageWithData(KWWebSocket *, const QByteArray &data) override
    {
        if (size_t(data.size()) == kMessageSize)
            bump();
    }
    // Waits until count events in all have come.
    void waitFor(uint64_t count)
    {
        std::unique_lock lock(m_mutex);
        // At least, not exactly: messages may run ahead of the waiter, which then returns at once.
        m_changed.wait(lock, [&] { return m_count >= count; });
    }

private:
    void end()
    {
        std::lock_guard lock(m_mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    void bump()
    {
        std::lock_guard lock(m_mutex);
        ++m_count;
        m_changed.notify_all();
    }
    // Guards both m_count and m_ended.
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_count = 0;
    bool m_ended = false;
};

void BM_ReceiveBinaryMessagesOverLoopback(benchmark::State &state)
{
    // The delegate and its queue outlive the connection: declared before the server goes.
    CountingDelegate delegate;
    QThreadPool delegateQueue;
    auto server = std::make_unique<StreamingServer>();
    delegateQueue.setMaxThreadCount(1);
    auto socket
        = std::make_shared<KWWebSocket>(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server->port())));
    socket->setDelegateOperationQueue(&delegateQueue);
    socket->setDelegate(&delegate);
    socket->open();
    // The opening is event 1, which keeps connecting out of the timed loop; the first iteration
    // then waits for event 2, the first message.
    delegate.waitFor(1);
    uint64_t expected = 1;
    for (auto _ : state)
        delegate.waitFor(++expected);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kMessageSize));
    server.reset(); // the stream ends
    delegate.waitForEnd();
    socket->setDelegate(nullptr);
    // Callbacks still running use the delegate, a local here, so they must finish before it is
    // destroyed.
    delegateQueue.waitForDone();
}
// The timed thread mostly sleeps, so its CPU time would overstate the throughput.
BENCHMARK(BM_ReceiveBinaryMessagesOverLoopback)->UseRealTime()->MinTime(2.0);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN); // the streaming server writes until the client is gone
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ProcessEnd::run();
    return 0;
}
