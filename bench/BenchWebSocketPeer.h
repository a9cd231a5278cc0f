#pragma once
// A bare WebSocket server for the benchmarks: one client on loopback, on a thread of its own.
// It answers the opening handshake and then runs the benchmark's own serving loop, which writes
// hand-made frames with writeAll.

#include "websocket/KWWebSocketUtilities.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class BenchWebSocketPeer {
public:
    BenchWebSocketPeer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~BenchWebSocketPeer() { stop(); }

    int port() const { return m_port; }

    // Accepts one client, answers its handshake (naming `subprotocol` when one is given), then
    // runs `serve` until it returns.
    void run(const std::string &subprotocol, std::function<void()> serve)
    {
        m_thread = std::thread([this, subprotocol, serve = std::move(serve)] {
            if (acceptAndAnswer(subprotocol))
                serve();
        });
    }

    bool writeAll(const char *bytes, size_t size)
    {
        size_t written = 0;
        while (written < size) {
            const ssize_t n = ::write(m_connection, bytes + written, size - written);
            if (n <= 0)
                return false;
            written += size_t(n);
        }
        return true;
    }

    // Reads what the client has sent; 0 or less once the connection has ended.
    ssize_t readSome(void *buffer, size_t size) { return ::read(m_connection, buffer, size); }

    // Ends the connection and waits for the serving thread; the serving loop must return once its
    // writes fail or its owner has told it to stop.
    void stop()
    {
        if (m_listener < 0)
            return;
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
        m_listener = -1;
        if (m_connection >= 0)
            ::close(m_connection);
    }

private:
    bool acceptAndAnswer(const std::string &subprotocol)
    {
        m_connection = ::accept(m_listener, nullptr, nullptr);
        if (m_connection < 0)
            return false;
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::read(m_connection, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            request.append(buffer, size_t(n));
        }
        const size_t at = request.find("Sec-WebSocket-Key: ") + 19;
        const QString key = QString::fromStdString(request.substr(at, request.find("\r\n", at) - at));
        std::string response
            = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n";
        if (!subprotocol.empty())
            response += "Sec-WebSocket-Protocol: " + subprotocol + "\r\n";
        response += "Sec-WebSocket-Accept: " + KWWebSocketAcceptForKey(key).toStdString() + "\r\n\r\n";
        return writeAll(response.data(), response.size());
    }

    int m_listener = -1;
    std::atomic<int> m_connection = -1;
    int m_port = 0;
    std::thread m_thread;
};
