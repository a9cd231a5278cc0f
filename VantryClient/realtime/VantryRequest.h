#pragma once
// A request the client sends over the session socket, with the handler that receives its reply
// and, while it waits for that reply, its time-out timer.

#include "core/VantryError.h"
#include "realtime/VantryProtocolBase.h"
#include "realtime/VantryResponse.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class VantryRequest;
using VantryRequestPtr = std::shared_ptr<VantryRequest>;

// Receives (the reply, nothing), (the reply, an error) or (nothing, an error); see VantrySocket.
using VantryRequestHandler = std::function<void(const VantryResponsePtr &response, const VantryError &error)>;

class VantryRequest : public VantryProtocolBase {
public:
    // A new random request id, the client tag and no date; with a body (a zero-byte one too) the
    // Base64 MD5 of it as checksum.
    VantryRequest(const QStringList &path, const QString &method, const std::optional<QByteArray> &content,
        const std::optional<QString> &contentType);
    ~VantryRequest() override;

    // The bytes of one WebSocket message: the JSON header, then "\n\n" and the body when there
    // is one. "datems" is the date (the current time when there is none) in milliseconds.
    QByteArray serialize() const;

    const VantryRequestHandler &handler() const { return m_handler; }
    void setHandler(const VantryRequestHandler &handler) { m_handler = handler; }

    // The time-out timer while the request waits for its reply; the socket sets and clears it on
    // the main thread. Setting another (or nothing) stops and releases the previous one.
    QTimer *timer() const { return m_timer.get(); }
    void setTimer(std::unique_ptr<QTimer> timer);

private:
    // A timer may be released from inside its own timeout signal.
    struct DeleteLater {
        void operator()(QTimer *timer) const;
    };

    VantryRequestHandler m_handler;
    std::unique_ptr<QTimer, DeleteLater> m_timer;
};
