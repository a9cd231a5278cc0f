#pragma once
// The pushing side of the WebSocket benchmarks: hand-made server frames, the answer events the
// service pushes during a session, and a loopback server that writes a prepared burst of frames
// each time it is asked to while counting the messages its client sends.

#include "BenchWebSocketPeer.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

inline std::string benchServerFrame(uint8_t opcode, const std::string &payload)
{
    std::string frame(1, char(0x80 | opcode));
    const uint64_t size = payload.size();
    if (size < 126) {
        frame += char(size);
    } else if (size <= 0xFFFF) {
        frame += char(126);
        frame += char(size >> 8);
        frame += char(size & 0xFF);
    } else {
        frame += char(127);
        for (int i = 0; i < 8; ++i)
            frame += char(size >> (56 - 8 * i));
    }
    return frame + payload;
}

// Serves one client: writes a prepared burst of frames each time it is asked to, and counts the
// messages the client sends (reading their masked frames), waking the main thread at each target.
class BenchBurstServer {
public:
    BenchBurstServer(std::string burst, const std::string &subprotocol)
        : m_burst(std::move(burst))
    {
        m_peer.run(subprotocol, [this] { serve(); });
        m_reader = std::thread([this] { readLoop(); });
    }
    ~BenchBurstServer()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        m_peer.stop();
        if (m_reader.joinable())
            m_reader.join();
    }
    int port() const { return m_peer.port(); }
    void pushBurst()
    {
        std::lock_guard lock(m_mutex);
        ++m_requested;
        m_wake.notify_all();
    }
    // Messages received from the client so far.
    uint64_t received() const { return m_received.load(); }
    void setTarget(uint64_t target) { m_target = target; }

private:
    void serve()
    {
        {
            std::lock_guard lock(m_mutex);
            m_connected = true;
        }
        m_wake.notify_all();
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
    }
    void readLoop()
    {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_connected; });
            if (m_stop)
                return;
        }
        std::vector<uint8_t> buffer(1 << 20);
        uint64_t skip = 0; // payload bytes of the current frame still to come
        std::vector<uint8_t> head;
        for (;;) {
            const ssize_t n = m_peer.readSome(buffer.data(), buffer.size());
            if (n <= 0)
                return;
            size_t at = 0;
            while (at < size_t(n)) {
                if (skip > 0) {
                    const size_t taken = size_t(std::min<uint64_t>(skip, uint64_t(n) - at));
                    skip -= taken;
                    at += taken;
                    if (skip == 0)
                        messageDone();
                    continue;
                }
                head.push_back(buffer[at++]);
                if (head.size() < 2)
                    continue;
                const uint8_t lengthCode = head[1] & 0x7F;
                const size_t headLength = 2 + (lengthCode == 126 ? 2 : lengthCode == 127 ? 8 : 0) + 4;
                if (head.size() < headLength)
                    continue;
                uint64_t length = lengthCode;
                if (lengthCode >= 126) {
                    length = 0;
                    for (size_t i = 2; i < headLength - 4; ++i)
                        length = (length << 8) | head[i];
                }
                head.clear();
                skip = length;
                if (skip == 0)
                    messageDone();
            }
        }
    }
    void messageDone()
    {
        if (m_received.fetch_add(1) + 1 == m_target.load())
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }

    BenchWebSocketPeer m_peer;
    std::string m_burst;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    uint64_t m_requested = 0;
    bool m_stop = false;
    bool m_connected = false;
    std::atomic<uint64_t> m_received = 0;
    std::atomic<uint64_t> m_target = 0;
};

// One answer event as the service pushes it: header, blank line, the answer update.
inline std::string benchAnswerEventMessage(int n)
{
    const std::string header = R"({"method":"PUSH","resource":["answer"],"datems":1700000000000})";
    const std::string body = R"({"questionId":"0F8FAD5B-D9CB-469F-A165-70867728950E","count":)"
        + std::to_string(n)
        + R"(,"questionAnswerBuckets":{"a":{"bucketLabel":"A","countValue":12},)"
          R"("b":{"bucketLabel":"B","countValue":7},"c":{"bucketLabel":"C","countValue":3}},)"
          R"("userAnswers":[{"userId":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","answer":"a"},)"
          R"({"userId":"16FD2706-8BAF-433B-82EB-8C7FADA847DA","answer":"b"}]})";
    return header + "\n\n" + body;
}
