#pragma once
// Helpers of the gateway's tests: a clean gateway and simulated station for each test, the
// station's call log, an error-callback recorder, and a receiver on loopback that stands
// in for the service's clicker vote endpoint.

#include "KeloGateway.h"
#include "SpawnedProcess.h"
#include "TestsDir.h"
#include "moviraapi_control.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace gatewaytest {

// Generous: sanitizer builds on a shared machine are slow. Never a measure of speed.
constexpr int kWaitMs = 60000;

// A clicker id whose fourth byte is the exclusive-or of the first three.
inline movira_remote_id remoteId(uint8_t a, uint8_t b, uint8_t c)
{
    return movira_remote_id { { a, b, c, static_cast<uint8_t>(a ^ b ^ c) } };
}

inline std::vector<std::string> stationCalls()
{
    std::vector<std::string> calls;
    char buffer[512];
    const size_t count = movira_control_call_count();
    for (size_t i = 0; i < count; ++i) {
        movira_control_call_at(i, buffer, sizeof buffer);
        calls.emplace_back(buffer);
    }
    return calls;
}

// The calls that change the station, without the state and connection queries the gateway
// makes around them.
inline std::vector<std::string> stationCommands()
{
    std::vector<std::string> commands;
    for (const std::string &call : stationCalls()) {
        if (call != "movira_state_get" && call != "movira_station_is_connected")
            commands.push_back(call);
    }
    return commands;
}

inline std::string stationValue(int param)
{
    char buffer[64];
    movira_control_config_value(param, buffer, sizeof buffer);
    return buffer;
}

// Hands the events to the gateway as the station delivers them, whatever its state now: the
// gateway takes what the station's radio took earlier, such as votes pressed just before voting
// ended. (Which presses the station takes in which state is the station's own test.)
inline void injectAndDeliver(const std::vector<MoviraEventData> &events)
{
    ASSERT_EQ(movira_control_deliver(events.data(), events.size()), events.size());
    ASSERT_TRUE(movira_control_wait_delivered(kWaitMs));
}

// Whether a vote thread runs in this process (Linux keeps 15 characters of its name).
inline bool voteThreadRuns()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "VoteHandlerThre")
            return true;
    }
    return false;
}

// Waits until a vote thread runs (or none does); false when that didn't happen in time. That none runs the
// gateway says itself (a thread may not have taken its name yet), and its ended threads are joined.
inline bool waitForVoteThreads(bool running)
{
    if (!running)
        return MOCK_waitForGatewayThreads(kWaitMs) == 1 && !voteThreadRuns();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
    while (voteThreadRuns() != running) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}

// Collects the texts of the gateway's error callback, from any thread.
class ErrorLog {
public:
    static void install()
    {
        clear();
        API_registerError(&ErrorLog::record);
    }
    static void clear()
    {
        std::lock_guard lock(mutex());
        texts().clear();
    }
    static std::vector<std::string> all()
    {
        std::lock_guard lock(mutex());
        return texts();
    }

private:
    static void record(const char *text)
    {
        std::lock_guard lock(mutex());
        texts().emplace_back(text);
    }
    static std::mutex &mutex()
    {
        static std::mutex m;
        return m;
    }
    static std::vector<std::string> &texts()
    {
        static std::vector<std::string> t;
        return t;
    }
};

// Messages handed to the clicker message callback, from the vote thread.
struct CallbackMessages {
    static void clear()
    {
        std::lock_guard lock(mutex);
        texts.clear();
    }
    // Waits until some message holds text.
    static bool waitForText(const std::string &text)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] {
            for (const std::string &message : texts) {
                if (message.find(text) != std::string::npos)
                    return true;
            }
            return false;
        });
    }
    static std::vector<std::string> all()
    {
        std::lock_guard lock(mutex);
        return texts;
    }
    // The student votes (event 129) in all messages so far.
    static size_t votes() { return votesIn(all()); }
    static void take(const char *json)
    {
        std::lock_guard lock(mutex);
        texts.emplace_back(json);
        arrived.notify_all();
    }
    static bool waitFor(size_t count)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(
            lock, std::chrono::milliseconds(kWaitMs), [&] { return texts.size() >= count; });
    }
    // Until the messages hold that many student votes: a class's votes may leave in more than one pass.
    static bool waitForVotes(size_t count)
    {
        std::unique_lock lock(mutex);
        return arrived.wait_for(
            lock, std::chrono::milliseconds(kWaitMs), [&] { return votesIn(texts) >= count; });
    }
    static size_t votesIn(const std::vector<std::string> &messages)
    {
        const std::string vote = R"("eventType":"129")";
        size_t count = 0;
        for (const std::string &message : messages) {
            for (size_t at = message.find(vote); at != std::string::npos; at = message.find(vote, at + 1))
                ++count;
        }
        return count;
    }
    static inline std::mutex mutex;
    static inline std::condition_variable arrived;
    static inline std::vector<std::string> texts;
};

// Puts the gateway and the station back to their starting state, station pulled out.
inline void resetGateway()
{
    API_cleanup();
    API_registerError(nullptr);
    API_registerInstructorCallback(nullptr);
    API_registerClickerMessageCallback(nullptr);
    movira_control_reset();
}

// Runs a program (its output is the test's own) and waits for it; returns its exit status, -1
// when it didn't run or didn't end normally.
inline int runProgram(const std::vector<std::string> &arguments)
{
    SpawnedProcess program;
    program.forwardOutput();
    QStringList rest;
    for (std::size_t i = 1; i < arguments.size(); ++i)
        rest.append(QString::fromStdString(arguments[i]));
    if (arguments.empty() || !program.start(QString::fromStdString(arguments.front()), rest))
        return -1;
    program.waitForExit(std::numeric_limits<int>::max());
    return program.exitCode();
}

// This test program's own loopback address, for the receivers that must listen on the fixed ports 80 and
// 443. A port is bound on one address by one program only, and another run on the machine (CI beside a
// developer's clean clone) picks another address: the gateway's posts of one run never reach another run's
// receiver. Where the address is taken after all, the receiver cannot listen and the test is skipped.
inline const std::string &ownLoopbackAddress()
{
    static const std::string address = [] {
        // 127.0.0.0/8 is all loopback; 127.0.0.1, which other programs listen on, is never chosen.
        const quint32 n = QRandomGenerator::system()->bounded(1u << 16, 1u << 24);
        return "127." + std::to_string(n >> 16) + "." + std::to_string((n >> 8) & 0xFF) + "."
            + std::to_string(1 + (n & 0xFF) % 254);
    }();
    return address;
}

// The vote endpoint of the service, played by tests/gateway/vote_receiver.py: records each
// request's exact body and answers as scripted ("500,200", "drop", "hold", ...). port() is 0
// when it could not listen (for example on a fixed port that is taken).
class VoteReceiver {
public:
    explicit VoteReceiver(const std::string &replies = {}, const std::vector<std::string> &options = {})
    {
        QStringList arguments
            = { testsPath(QStringLiteral("gateway/vote_receiver.py")), QStringLiteral("--dir"), m_dir.path(),
                  QStringLiteral("--replies"), QString::fromStdString(replies) };
        for (size_t i = 0; i < options.size(); ++i) {
            arguments.append(QString::fromStdString(options[i]));
            if (options[i] == "--host" && i + 1 < options.size())
                m_host = options[i + 1];
        }
        if (!m_process.start(QStringLiteral("/usr/bin/python3"), arguments))
            return;
        // The first line is "PORT <n>"; the end of its output means it could not listen.
        const std::optional<QByteArray> line = m_process.readLine(QDeadlineTimer::Forever);
        if (line && line->startsWith("PORT "))
            m_port = line->mid(5).trimmed().toInt();
    }

    ~VoteReceiver()
    {
        if (m_process.isRunning()) {
            m_process.terminate();
            m_process.waitForExit(kWaitMs);
        }
    }

    int port() const { return m_port; }
    std::string server() const { return m_host + ":" + std::to_string(m_port); }

    std::vector<std::string> bodies() const { return files("*.body"); }
    // Per request: "<method> <path>\n<content type>\n".
    std::vector<std::string> metas() const
    {
        auto all = files("*.meta");
        all.resize(bodies().size());
        return all;
    }

    // Per request: its batch identity header, empty without one.
    std::vector<std::string> batchIds() const
    {
        auto all = files("*.id");
        all.resize(bodies().size());
        return all;
    }

    bool waitForBodies(size_t count) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (QDir(m_dir.path()).entryList({ QStringLiteral("*.body") }, QDir::Files).size()
            < qsizetype(count)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QThread::msleep(5);
        }
        return true;
    }

    bool hasFile(const QString &name) const { return QDir(m_dir.path()).exists(name); }

    // Lets a "hold" reply of request n (from 1) go.
    void release(int request) const
    {
        createFile(QStringLiteral("release-%1").arg(request, 6, 10, QLatin1Char('0')));
    }
    // Lets every "hold" reply go, of the requests so far and of those still to come.
    void releaseAll() const { createFile(QStringLiteral("release-all")); }

private:
    void createFile(const QString &name) const
    {
        QFile file(QDir(m_dir.path()).filePath(name));
        file.open(QIODevice::WriteOnly);
    }
    std::vector<std::string> files(const QString &pattern) const
    {
        std::vector<std::string> contents;
        const QDir dir(m_dir.path());
        for (const QString &name : dir.entryList({ pattern }, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            file.open(QIODevice::ReadOnly);
            contents.push_back(file.readAll().toStdString());
        }
        return contents;
    }

    QTemporaryDir m_dir;
    SpawnedProcess m_process;
    int m_port = 0;
    std::string m_host = "127.0.0.1"; // --host
};

} // namespace gatewaytest
