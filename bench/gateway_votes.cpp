// Clicker votes per second from the simulated station to an acknowledged HTTP post on
// loopback: station thread, vote queue, JSON batches, the post, and a minimal endpoint
// that answers 200 and counts the events it received.

#include "KeloGateway.h"
#include "moviraapi_control.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// One connection at a time: read a request, count its events, answer 200, close.
class CountingEndpoint {
public:
    // Port 0 is left in the address by the empty initialiser, so the kernel picks a free port at
    // bind and getsockname reads it back for port(). Runs therefore need no fixed port.
    CountingEndpoint()
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address);
        listen(m_listen, 16);
        socklen_t length = sizeof address;
        getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        // Started last: serve() uses the listening socket at once, and the members it shares with
        // the caller have their initial values by now.
        m_thread = std::thread([this] { serve(); });
    }

    ~CountingEndpoint()
    {
        // The flag goes up before the join, and the socket is closed only once the thread that
        // polls it has ended.
        m_stop = true;
        m_thread.join();
        close(m_listen);
    }

    int port() const { return m_port; }
    long events() const { return m_events; }

private:
    void serve()
    {
        while (!m_stop) {
            // The wait is cut into 50 ms slices so that the loop sees m_stop; a plain blocking
            // accept would hold up the destructor's join for as long as no client came.
            pollfd fd { m_listen, POLLIN, 0 };
            if (poll(&fd, 1, 50) <= 0)
                continue;
            const int client = accept(m_listen, nullptr, nullptr);
            if (client >= 0) {
                answer(client);
                close(client);
            }
        }
    }

    // Counts nothing and sends no reply if the client closes, or a read fails, before the whole
    // request is in.
    void answer(int client)
    {
        std::string request;
        char buffer[65536];
        size_t bodyStart = std::string::npos;
        size_t contentLength = 0;
        for (;;) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0)
                return;
            request.append(buffer, size_t(n));
            // A read may end anywhere, even inside the blank line, so the whole text so far is
            // searched until the headers are complete, and they are parsed once. With the blank
            // line at 120 and a length of 300, bodyStart is 124 and reading ends at 424 bytes.
            // Without a length header the request ends at the blank line.
            if (bodyStart == std::string::npos) {
                const size_t end = request.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                bodyStart = end + 4;
                const size_t header = request.find("Content-Length: ");
                if (header != std::string::npos)
                    contentLength = std::stoul(request.substr(header + 16));
            }
            if (request.size() >= bodyStart + contentLength)
                break;
        }
        long count = 0;
        for (size_t at = request.find("\"eventType\"", bodyStart); at != std::string::npos;
             at = request.find("\"eventType\"", at + 1))
            ++count;
        // Added in one step per request, so events() moves by whole batches.
        m_events += count;
        static const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        (void)!write(client, reply, sizeof reply - 1);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<long> m_events { 0 };
    std::thread m_thread;
};

void BM_VotesToAcknowledgedPost(benchmark::State &state)
{
    const size_t votesPerRound = static_cast<size_t>(state.range(0));
    CountingEndpoint endpoint;
    movira_control_reset();
    movira_control_plug();
    API_isGatewayConnected();
    const std::string server = "127.0.0.1:" + std::to_string(endpoint.port());
    API_sessionStart(2, "bench-session", "bench-course", "AB", server.c_str(), nullptr);

    std::vector<MoviraEventData> votes;
    for (size_t i = 0; i < votesPerRound; ++i) {
        // The first two bytes are the low 16 bits of the index and the fourth is the XOR of the
        // other three: vote 300 gives 2C 01 5A 77. From vote 65,536 on the ids repeat, while the
        // first argument of the vote stays distinct.
        const movira_remote_id remote { { uint8_t(i), uint8_t(i >> 8), 0x5A,
            uint8_t(uint8_t(i) ^ uint8_t(i >> 8) ^ 0x5A) } };
        votes.push_back(movira_control_make_vote(uint32_t(i), remote, "B"));
    }

    // A running total, because the endpoint's count is not reset between iterations: with 2,000
    // votes a round, the third round waits for 6,000.
    long expected = 0;
    for (auto _ : state) {
        API_pollStart("", "bench-question", 1);
        movira_control_inject(votes.data(), votes.size());
        movira_control_wait_delivered(600000);
        API_pollStop(); // the last votes leave at once
        expected += long(votesPerRound);
        // The round is over when the endpoint has counted its votes, so the posts are part of the
        // measured time. The sleep adds up to about 200 microseconds to a round.
        while (endpoint.events() < expected)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(votesPerRound));

    // The session ends while the endpoint, a local of this function, is still listening.
    API_sessionStop();
    API_cleanup();
    movira_control_reset();
}
// Wall-clock time, since the work is done on other threads and this thread's CPU time would leave
// it out of the rate.
BENCHMARK(BM_VotesToAcknowledgedPost)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
