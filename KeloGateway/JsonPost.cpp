#include "JsonPost.h"

#include "retry/RetryAfter.h"

#include <Poco/Exception.h>
#include <Poco/Net/Context.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/RejectCertificateHandler.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/StreamCopier.h>
#include <Poco/URI.h>

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace {

constexpr const char *kNoReply = "Error: Movira response is NULL.";
constexpr long kDefaultTimeoutMs = 30000;
constexpr const char *kBatchIdHeader = "Kelo-Batch-Id";

std::atomic<bool> g_tlsUsed { false };

// The client TLS context: the system's CA certificates, the server's certificate and host
// name verified, and an invalid certificate refused (never asked about on a console).
// Made once and never destroyed, so a post at process exit still finds it.
Poco::Net::Context::Ptr tlsContext()
{
    static std::once_flag once;
    static Poco::Net::Context::Ptr *context = nullptr;
    std::call_once(once, [] {
        g_tlsUsed = true;
        Poco::Net::initializeSSL();
        context = new Poco::Net::Context::Ptr(new Poco::Net::Context(
            Poco::Net::Context::TLS_CLIENT_USE, "", Poco::Net::Context::VERIFY_RELAXED, 9, true));
        Poco::Net::SSLManager::instance().initializeClient(
            nullptr, new Poco::Net::RejectCertificateHandler(false), *context);
    });
    return *context;
}

std::unique_ptr<Poco::Net::HTTPClientSession> openSession(
    const std::string &host, unsigned short port, bool tls)
{
    std::unique_ptr<Poco::Net::HTTPClientSession> session;
    if (tls)
        session = std::make_unique<Poco::Net::HTTPSClientSession>(host, port, tlsContext());
    else
        session = std::make_unique<Poco::Net::HTTPClientSession>(host, port);
    // Without a time-out a service that takes the connection and never answers would hold the
    // vote thread, and every vote after it, for good.
    const Poco::Timespan timeout(postTimeoutMilliseconds() * 1000);
    session->setTimeout(timeout, timeout, timeout);
    return session;
}

// The sockets of the posts waiting for their reply, so that the process's end can cut them: a post left
// waiting would end after the network library's own globals are gone, and hand its buffers back to a pool
// that no longer exists. Never destroyed, for the same reason.
struct PostsUnderWay {
    std::mutex mutex;
    std::set<int> sockets;
    bool cut = false;

    // Called under the mutex: after the cut no post begins, or goes on to wait for its reply.
    void refuseAfterCut() const
    {
        if (cut)
            throw Poco::Net::ConnectionAbortedException("the process is ending");
    }

    static PostsUnderWay &instance()
    {
        static auto *posts = new PostsUnderWay;
        return *posts;
    }
};

// Holds a post's socket among those under way while it waits for the reply. What is listed is a duplicate of
// its descriptor: the number stays taken until it is let go here, whatever the session does with its own (it
// closes it as a read fails), so a cut never reaches another socket that got the same number.
class WaitingForReply {
public:
    explicit WaitingForReply(int socket)
    {
        PostsUnderWay &posts = PostsUnderWay::instance();
        std::lock_guard lock(posts.mutex);
        // Cut while it was connecting or sending: it ends as a post cut while waiting does.
        posts.refuseAfterCut();
        // Without a descriptor to spare the post still waits for its reply; only the end could not cut it.
        m_copy = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
        if (m_copy >= 0)
            posts.sockets.insert(m_copy);
    }
    ~WaitingForReply()
    {
        if (m_copy < 0)
            return;
        PostsUnderWay &posts = PostsUnderWay::instance();
        std::lock_guard lock(posts.mutex);
        posts.sockets.erase(m_copy);
        ::close(m_copy);
    }
    WaitingForReply(const WaitingForReply &) = delete;
    WaitingForReply &operator=(const WaitingForReply &) = delete;

private:
    int m_copy = -1;
};

struct Target {
    std::string host;
    unsigned short port = 0;
    bool tls = false;
    std::string path;
};

struct Reply {
    int status = 0;
    std::string body;
    std::string location; // empty unless the reply named one
    std::string retryAfter; // the reply's Retry-After, empty without one
};

// One request and its reply; throws when no reply header came.
Reply post(const Target &target, const std::string &body, const std::string &batchId)
{
    // An empty host would make the socket layer connect to this machine.
    if (target.host.empty())
        throw Poco::Net::HostNotFoundException("no host");
    {
        PostsUnderWay &posts = PostsUnderWay::instance();
        std::lock_guard lock(posts.mutex);
        posts.refuseAfterCut();
    }
    auto session = openSession(target.host, target.port, target.tls);
    Poco::Net::HTTPRequest request(
        Poco::Net::HTTPRequest::HTTP_POST, target.path, Poco::Net::HTTPMessage::HTTP_1_1);
    request.setContentType("application/json");
    if (!batchId.empty())
        request.set(kBatchIdHeader, batchId);
    request.setContentLength(static_cast<std::streamsize>(body.size()));
    session->sendRequest(request) << body;
    // Connected and sent: the wait for the reply is what may last.
    const WaitingForReply waiting(session->socket().impl()->sockfd());
    Poco::Net::HTTPResponse response;
    std::istream &in = session->receiveResponse(response);
    Reply reply;
    reply.status = response.getStatus();
    reply.location = response.get("Location", "");
    reply.retryAfter = response.get("Retry-After", "");
    try {
        Poco::StreamCopier::copyToString(in, reply.body);
    } catch (const std::exception &) {
        // The header came; a body cut short still leaves its status standing.
    }
    return reply;
}

// Where a redirect sends the post: only 307 and 308 keep the method and the body (the
// others would turn the votes into a GET), and only to an http or https address; a post
// made over TLS never goes on without it.
std::optional<Target> redirectTarget(const Target &from, const Reply &reply)
{
    if (reply.status != Poco::Net::HTTPResponse::HTTP_TEMPORARY_REDIRECT
        && reply.status != Poco::Net::HTTPResponse::HTTP_PERMANENT_REDIRECT)
        return std::nullopt;
    if (reply.location.empty())
        return std::nullopt;
    try {
        Poco::URI uri(from.tls ? "https" : "http", from.host + ":" + std::to_string(from.port), from.path);
        uri.resolve(reply.location);
        const bool tls = uri.getScheme() == "https";
        if ((!tls && uri.getScheme() != "http") || (from.tls && !tls))
            return std::nullopt;
        return Target { uri.getHost(), uri.getPort(), tls, uri.getPathEtc() };
    } catch (const Poco::Exception &) {
        return std::nullopt; // a Location that isn't an address
    }
}

} // namespace

long postTimeoutMilliseconds()
{
    static const long milliseconds = [] {
        const char *text = std::getenv("KELO_GATEWAY_POST_TIMEOUT_MS");
        char *end = nullptr;
        const long value = text != nullptr ? std::strtol(text, &end, 10) : 0;
        return text != nullptr && end != text && *end == '\0' && value > 0 ? value : kDefaultTimeoutMs;
    }();
    return milliseconds;
}

long retryAfterMilliseconds(const std::string &text)
{
    return retry_after::milliseconds(text);
}

std::string SendJsonMessage(const std::string &host, unsigned short port, const std::string &path,
    const std::string &body, int *status, const std::string &batchId, long *retryAfterMs)
{
    *status = 0;
    if (retryAfterMs != nullptr)
        *retryAfterMs = -1;
    const Target target { host, port, port == 443, path };
    Reply reply;
    try {
        reply = post(target, body, batchId);
        // One redirect is followed, with the same request; a second one stands as the reply.
        if (const std::optional<Target> moved = redirectTarget(target, reply)) {
            *status = reply.status;
            reply = post(*moved, body, batchId);
        }
    } catch (const std::exception &) {
        // Poco's exceptions derive from std::exception: no reply header came. After a redirect
        // the redirect's status no longer stands: the votes reached no one who took them.
        *status = 0;
        std::printf("- GATEWAY DEBUG - %s\n", kNoReply);
        return kNoReply;
    }
    *status = reply.status;
    if (retryAfterMs != nullptr)
        *retryAfterMs = retryAfterMilliseconds(reply.retryAfter);
    return *status == Poco::Net::HTTPResponse::HTTP_OK ? reply.body : std::string();
}

void cutPostsUnderWay()
{
    PostsUnderWay &posts = PostsUnderWay::instance();
    std::lock_guard lock(posts.mutex);
    posts.cut = true;
    // A shutdown, not a close: the owner's blocked read returns, and the descriptor stays its owner's to
    // close. The TLS layer is not touched from this thread.
    for (const int socket : posts.sockets)
        ::shutdown(socket, SHUT_RDWR);
}

void releasePostingThread()
{
    if (g_tlsUsed)
        OPENSSL_thread_stop();
}

void preparePosting()
{
    OPENSSL_init_ssl(0, nullptr);
}
