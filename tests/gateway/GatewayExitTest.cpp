// A process that ends with a station session open lets the vote thread send its last
// batch and end before the libraries go away (checked under the sanitizers too).

#include "GatewayTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

using namespace gatewaytest;

namespace {

TEST(GatewayExitTest, ProcessEndingWithASessionOpenLetsTheVoteThreadFinishFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            resetGateway();
            movira_control_plug();
            API_registerClickerMessageCallback([](const char *json) {
                std::fprintf(stderr, "last batch of %zu bytes\n", std::strlen(json));
            });
            API_isGatewayConnected();
            API_sessionStart(2, "S", "C", "AB", "127.0.0.1:9", nullptr);
            API_pollStart("S", "Q", 1);
            std::vector<MoviraEventData> votes;
            for (uint32_t i = 0; i < 500; ++i)
                votes.push_back(movira_control_make_vote(i, remoteId(1, 2, 3), "a"));
            movira_control_inject(votes.data(), votes.size());
            movira_control_wait_delivered(kWaitMs);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "last batch of [0-9]+ bytes");
}

// A service that takes a post and never answers it: it says when a request's head has come in.
class SilentService {
public:
    SilentService()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        // Left running: the process ends under it.
        std::thread([this] { serve(); }).detach();
    }

    std::string server() const { return "127.0.0.1:" + std::to_string(m_port); }

    bool waitForRequest()
    {
        std::unique_lock lock(m_mutex);
        return m_arrived.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return m_requested; });
    }

private:
    void serve()
    {
        const int connection = ::accept(m_listener, nullptr, nullptr);
        std::string head;
        char buffer[4096];
        ssize_t got = 0;
        while (head.find("\r\n\r\n") == std::string::npos
            && (got = ::recv(connection, buffer, sizeof buffer, 0)) > 0)
            head.append(buffer, static_cast<size_t>(got));
        {
            std::lock_guard lock(m_mutex);
            m_requested = true;
        }
        m_arrived.notify_all();
        // Holds the connection, unanswered, until the client lets go of it.
        while (::recv(connection, buffer, sizeof buffer, 0) > 0) { }
    }

    int m_listener = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    bool m_requested = false;
};

// A post still waiting for the service when the process ends is cut, as the end would cut it, and its
// thread ends before the network library's globals go: left in its wait, it would end after them and
// hand its buffers back to a pool that is gone. The thread says the post got no reply as it ends.
TEST(GatewayExitTest, APostStillWaitingForTheServiceAtTheEndIsCutAndItsThreadEndsFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // The gateway's own lines go where the death test reads.
            std::fflush(stdout);
            ::dup2(2, 1);
            auto *service = new SilentService;
            resetGateway();
            movira_control_plug();
            API_isGatewayConnected();
            API_sessionStart(2, "S", "C", "AB", service->server().c_str(), nullptr);
            API_pollStart("S", "Q", 1);
            const MoviraEventData vote = movira_control_make_vote(1, remoteId(1, 2, 3), "a");
            movira_control_inject(&vote, 1);
            movira_control_wait_delivered(kWaitMs);
            if (!service->waitForRequest())
                std::abort();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Movira response is NULL");
}

} // namespace
