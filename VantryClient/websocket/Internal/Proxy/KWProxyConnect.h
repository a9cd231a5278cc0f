#pragma once
// Opens the byte stream of one client: directly to the server for now.

#include "records/VantryError.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class KWStream;

class KWProxyConnect : public std::enable_shared_from_this<KWProxyConnect> {
public:
    using Completion = std::function<void(const VantryError &error, const std::shared_ptr<KWStream> &stream)>;

    explicit KWProxyConnect(const QUrl &url);
    ~KWProxyConnect();

    // Opens the stream on the network thread; completion runs there once, with an error or an
    // open stream, unless cancel() came first.
    void openNetworkStreamWithCompletion(Completion completion);
    // Any thread: drops the completion and closes the stream.
    void cancel();

private:
    void openNetworkStream();
    void didConnect();
    void failWithError(const VantryError &error);
    void finish(const VantryError &error, const std::shared_ptr<KWStream> &stream);

    const QUrl m_url;
    const bool m_connectionRequiresSSL;
    // Network thread only from here on.
    Completion m_completion;
    std::shared_ptr<KWStream> m_stream;
};
