#include "JsonPost.h"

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

#include <openssl/crypto.h>
#include <openssl/ssl.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace {

constexpr const char* kNoReply = "Error: Movira response is NULL.";
constexpr int kAttempts = 2;

std::atomic<bool> g_tlsUsed{false};

// The client TLS context: the system's CA certificates, the server's certificate and host
// name verified, and an invalid certificate refused (never asked about on a console).
// Made once and never destroyed, so a post at process exit still finds it.
Poco::Net::Context::Ptr tlsContext()
{
    static std::once_flag once;
    static Poco::Net::Context::Ptr* context = nullptr;
    std::call_once(once, [] {
        g_tlsUsed = true;
        Poco::Net::initializeSSL();
        context = new Poco::Net::Context::Ptr(
            new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, "", Poco::Net::Context::VERIFY_RELAXED, 9,
                                   true));
        Poco::Net::SSLManager::instance().initializeClient(
            nullptr, new Poco::Net::RejectCertificateHandler(false), *context);
    });
    return *context;
}

std::unique_ptr<Poco::Net::HTTPClientSession> openSession(const std::string& host, unsigned short port)
{
    if (port == 443)
        return std::make_unique<Poco::Net::HTTPSClientSession>(host, port, tlsContext());
    return std::make_unique<Poco::Net::HTTPClientSession>(host, port);
}

} // namespace

std::string SendJsonMessage(const std::string& host, unsigned short port, const std::string& path,
                            const std::string& body, int* status)
{
    *status = 0;
    std::string reply;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        try {
            // An empty host would make the socket layer connect to this machine.
            if (host.empty())
                throw Poco::Net::HostNotFoundException("no host");
            auto session = openSession(host, port);
            Poco::Net::HTTPRequest request(Poco::Net::HTTPRequest::HTTP_POST, path, Poco::Net::HTTPMessage::HTTP_1_1);
            request.setContentType("application/json");
            request.setContentLength(static_cast<std::streamsize>(body.size()));
            session->sendRequest(request) << body;
            Poco::Net::HTTPResponse response;
            std::istream& in = session->receiveResponse(response);
            *status = response.getStatus();
            reply.clear();
            try {
                Poco::StreamCopier::copyToString(in, reply);
            } catch (const std::exception&) {
                // The header came; a body cut short still leaves its status standing.
            }
        } catch (const std::exception&) {
            // Poco's exceptions derive from std::exception: no reply header came.
            std::printf("- GATEWAY DEBUG - %s\n", kNoReply);
            return kNoReply;
        }
        if (*status == Poco::Net::HTTPResponse::HTTP_OK)
            return reply;
    }
    return {};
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
