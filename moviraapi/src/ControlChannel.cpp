// A local socket through which a script drives the simulated station while the whole
// application runs by hand: plug it in, pull it out, and play votes through it.
//
// Several scripts may be connected at once, each answered as its lines come.
// One command per line, one reply line per command ("ok ..." or "error ..."; a student's vote or
// answer that the station does not take in its state is refused with "error dropped: ..."):
//   plug | unplug | status
//   vote REMOTE TEXT                     a student's vote
//   answer REMOTE QUIZ NUMBER TEXT       a student's quiz answer
//   key REMOTE KEY                       a key of the instructor's remote
//   studentkey REMOTE KEY                a key of a student's clicker
//   frequency clear|busy                 how later frequency checks answer
// REMOTE is 8 hexadecimal digits.

#include "SimulatedStation.h"
#include "moviraapi_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMaxLine = 4096; // bytes; longer lines are refused, not buffered
constexpr size_t kMaxClients = 32; // scripts connected at once; more are turned away

// The voting or quizzing mode (MOVIRA_*_MODE_*: 0 multiple choice, 1 numeric, 2 text) of the state
// the station is in, -1 in any other, so that a script answers a question as its type asks.
int modeOfState(int state)
{
    if (state == MOVIRA_STATE_VOTING)
        return movira_control_voting_mode();
    if (state == MOVIRA_STATE_QUIZZING)
        return movira_control_quizzing_mode();
    return -1;
}

bool parseRemote(const std::string &text, movira_remote_id *remote)
{
    if (text.size() != 8)
        return false;
    for (int i = 0; i < 4; ++i) {
        const std::string pair = text.substr(i * 2, 2);
        char *end = nullptr;
        const unsigned long value = std::strtoul(pair.c_str(), &end, 16);
        if (end != pair.c_str() + 2 || pair[0] == '+' || pair[0] == '-' || pair[0] == ' ')
            return false;
        remote->bytes[i] = static_cast<uint8_t>(value);
    }
    return true;
}

bool parseNumber(const std::string &text, long long low, long long high, long long *value)
{
    if (text.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// The rest of the line after the first n blank-separated words.
std::string restAfterWords(const std::string &line, int n)
{
    size_t pos = 0;
    for (int i = 0; i < n; ++i) {
        pos = line.find_first_not_of(' ', pos);
        pos = line.find(' ', pos);
        if (pos == std::string::npos)
            return {};
    }
    return line.substr(pos + 1);
}

std::string configText(int param)
{
    char buffer[64];
    movira_control_config_value(param, buffer, sizeof buffer);
    return std::string("\"") + buffer + "\"";
}

class ControlChannel {
public:
    bool start(const char *path)
    {
        if (path == nullptr || *path == '\0' || std::strlen(path) >= sizeof(sockaddr_un::sun_path))
            return false;
        m_listen = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listen < 0)
            return false;
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        unlink(path);
        if (bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || listen(m_listen, 16) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
            ::close(m_listen);
            m_listen = -1;
            return false;
        }
        m_path = path;
        m_started = std::chrono::steady_clock::now();
        m_thread = std::thread([this] { serve(); });
        return true;
    }

    void stop()
    {
        if (m_listen < 0)
            return;
        const char byte = 0;
        (void)!write(m_wake[1], &byte, 1);
        m_thread.join();
        ::close(m_listen);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        unlink(m_path.c_str());
        m_listen = -1;
    }

private:
    // One connected script: what it sent so far that is not a whole line yet.
    struct Client {
        int fd = -1;
        std::string pending;
        bool discarding = false;
    };

    // Serves every connected script at once, a line at a time as each arrives: a class playing its votes
    // does not hold up a key of the instructor's remote pressed from another terminal.
    void serve()
    {
        std::vector<Client> clients;
        for (;;) {
            std::vector<pollfd> fds { { m_wake[0], POLLIN, 0 }, { m_listen, POLLIN, 0 } };
            for (const Client &client : clients)
                fds.push_back({ client.fd, POLLIN, 0 });
            if (poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[0].revents & POLLIN)
                break;
            for (size_t i = 0; i < clients.size(); ++i) {
                if ((fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !talk(clients[i])) {
                    ::close(clients[i].fd);
                    clients[i].fd = -1;
                }
            }
            std::erase_if(clients, [](const Client &client) { return client.fd < 0; });
            if (fds[1].revents & POLLIN) {
                const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0 && clients.size() < kMaxClients)
                    clients.push_back(Client { fd, {}, false });
                else if (fd >= 0)
                    ::close(fd);
            }
        }
        for (const Client &client : clients)
            ::close(client.fd);
    }

    // Reads what the client sent and answers each whole line; false when the client is gone.
    bool talk(Client &client)
    {
        char buffer[1024];
        const ssize_t n = read(client.fd, buffer, sizeof buffer);
        if (n <= 0)
            return n < 0 && (errno == EINTR || errno == EAGAIN);
        client.pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        while ((end = client.pending.find('\n')) != std::string::npos) {
            std::string line = client.pending.substr(0, end);
            client.pending.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            const std::string reply = client.discarding ? "error line too long" : handle(line);
            client.discarding = false;
            if (!send(client.fd, reply + "\n"))
                return false;
        }
        if (client.pending.size() > kMaxLine) {
            client.pending.clear();
            client.discarding = true;
        }
        return true;
    }

    // A reply goes out whole or the client is dropped: one that does not read its replies must not hold
    // the others up.
    static bool send(int fd, const std::string &text)
    {
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0)
                return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    uint32_t timestamp() const
    {
        const auto elapsed = std::chrono::steady_clock::now() - m_started;
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    }

    static std::string injected(const MoviraEventData &event)
    {
        switch (movira_control_inject_one(&event)) {
        case MOVIRA_CONTROL_INJECT_QUEUED:
            return "ok";
        case MOVIRA_CONTROL_INJECT_DROPPED:
            // The station is open but not listening for this kind of answer: say so, so that a
            // class playing between questions is not mistaken for a station that is gone.
            return event.kind == MOVIRA_EVENT_STUDENT_QUIZ_ANSWER_STRING
                ? "error dropped: the station is not quizzing (quiz answers count only during a quiz)"
                : "error dropped: voting is disabled (votes count only while a question is open)";
        case MOVIRA_CONTROL_INJECT_NOT_OPEN:
            break;
        }
        return "error station not open";
    }

    std::string handle(const std::string &line)
    {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "plug") {
            movira_control_plug();
            return "ok";
        }
        if (command == "unplug") {
            movira_control_unplug();
            return "ok";
        }
        if (command == "status") {
            std::ostringstream out;
            out << "ok plugged=" << movira_control_is_plugged() << " open=" << movira_control_is_open()
                << " state=" << movira_control_state()
                << " questions=" << movira_control_quiz_question_count()
                << " mode=" << modeOfState(movira_control_state())
                << " frequency=" << configText(MOVIRA_CONFIG_FREQUENCY)
                << " welcome=" << configText(MOVIRA_CONFIG_WELCOME_MESSAGE)
                << " line1=" << configText(MOVIRA_CONFIG_DISPLAY_LINE_1)
                << " line2=" << configText(MOVIRA_CONFIG_DISPLAY_LINE_2);
            return out.str();
        }
        if (command == "frequency") {
            std::string answer;
            words >> answer;
            if (answer != "clear" && answer != "busy")
                return "error expected clear or busy";
            movira_control_set_frequency_clear(answer == "clear");
            return "ok";
        }

        std::string remoteText;
        movira_remote_id remote {};
        words >> remoteText;
        if (command == "vote" || command == "answer" || command == "key" || command == "studentkey") {
            if (!parseRemote(remoteText, &remote))
                return "error remote id must be 8 hexadecimal digits";
        }
        if (command == "vote")
            return injected(movira_control_make_vote(timestamp(), remote, restAfterWords(line, 2).c_str()));
        if (command == "answer") {
            std::string quizText, numberText;
            words >> quizText >> numberText;
            long long quiz = 0, number = 0;
            if (!parseNumber(quizText, 0, UINT32_MAX, &quiz)
                || !parseNumber(numberText, 0, UINT32_MAX, &number))
                return "error expected: answer REMOTE QUIZ NUMBER TEXT";
            return injected(movira_control_make_quiz_answer(timestamp(), remote, static_cast<uint32_t>(quiz),
                static_cast<uint32_t>(number), restAfterWords(line, 4).c_str()));
        }
        if (command == "key" || command == "studentkey") {
            std::string keyText;
            words >> keyText;
            long long key = 0;
            if (!parseNumber(keyText, INT32_MIN, INT32_MAX, &key))
                return "error expected: " + command + " REMOTE KEY";
            const int32_t kind
                = command == "key" ? MOVIRA_EVENT_INSTRUCTOR_VIRT_KEY : MOVIRA_EVENT_STUDENT_VIRT_KEY;
            return injected(movira_control_make_key(kind, timestamp(), remote, static_cast<int32_t>(key)));
        }
        return "error unknown command";
    }

    int m_listen = -1;
    int m_wake[2] = { -1, -1 };
    std::string m_path;
    std::thread m_thread;
    std::chrono::steady_clock::time_point m_started;
};

std::mutex g_channelMutex;
ControlChannel *g_channel = nullptr;

__attribute__((constructor)) void startChannelFromEnvironment()
{
    if (const char *path = std::getenv("KELO_MOVIRA_CONTROL"))
        movira_control_channel_start(path);
    // A station plugged in before the application first looks for one: nothing tells a running
    // application of a simulated plug, as the kernel would of a real one.
    if (const char *plugged = std::getenv("KELO_MOVIRA_PLUGGED");
        plugged != nullptr && std::string_view(plugged) == "1")
        movira_control_plug();
}

__attribute__((destructor)) void stopChannelAtExit()
{
    movira_control_channel_stop();
}

} // namespace

extern "C" {

bool movira_control_channel_start(const char *path)
{
    std::lock_guard lock(g_channelMutex);
    if (g_channel != nullptr)
        return false;
    auto *channel = new ControlChannel;
    if (!channel->start(path)) {
        delete channel;
        return false;
    }
    g_channel = channel;
    return true;
}

void movira_control_channel_stop(void)
{
    std::lock_guard lock(g_channelMutex);
    if (g_channel == nullptr)
        return;
    g_channel->stop();
    delete g_channel;
    g_channel = nullptr;
}

} // extern "C"
