#pragma once
// The error values of the WebSocket client and the functions that build them.
//
// Errors are VantryError values: the message is the error's description, an HTTP status
// travels in the user information under KWHTTPResponseErrorKey, and an underlying error
// (for example the socket's own error behind a failed write) under kKWUnderlyingErrorKey as a
// dictionary with "domain", "code" and "message".

#include "core/VantryError.h"

#include <QString>

inline constexpr char KWWebSocketErrorDomain[] = "KWWebSocketErrorDomain";
inline constexpr char KWHTTPResponseErrorKey[] = "HTTPResponseStatusCode";
// The domain of the time-out and certificate failures (the URL loading system's domain).
inline constexpr char kKWURLErrorDomain[] = "NSURLErrorDomain";
// The domain of errors that the byte stream (QAbstractSocket) reports; the code is its SocketError.
inline constexpr char kKWStreamErrorDomain[] = "QAbstractSocket";
inline constexpr char kKWUnderlyingErrorKey[] = "NSUnderlyingError";

// Codes of the client's own domain.
enum KWWebSocketErrorCode : int {
    KWErrorCodeHTTPStatus = 2132, // a bad HTTP status from the server or a proxy
    KWErrorCodeHandshake = 2133, // the opening handshake's response failed a check
    KWErrorCodeWrite = 2145, // a stream write failed
    KWErrorCodeAllocation = 1009, // a read chunk could not be stored
};

// Codes in kKWURLErrorDomain.
inline constexpr int kKWURLErrorTimedOut = -1001;
inline constexpr int kKWURLErrorServerCertificateUntrusted = -1205;

// Messages of the client's failures.
inline constexpr char kKWTimedOutMessage[] = "Timed out connecting to server.";
inline constexpr char kKWInvalidCertificateMessage[] = "Invalid server certificate.";
inline constexpr char kKWBadResponseCodeFormat[] = "Received bad response code from server: %1.";
inline constexpr char kKWBadProxyResponseCodeFormat[] = "Received bad response code from proxy server: %1.";
inline constexpr char kKWProxyTimeoutMessage[] = "Proxy timeout";
inline constexpr char kKWProxyErrorMessage[] = "Proxy Error";
inline constexpr char kKWInvalidAcceptMessage[] = "Invalid Sec-WebSocket-Accept response.";
inline constexpr char kKWUnrequestedProtocolMessage[]
    = "Server specified Sec-WebSocket-Protocol that wasn't requested.";
inline constexpr char kKWWriteErrorMessage[] = "Error writing to stream.";
inline constexpr char kKWReadAllocationMessage[] = "Unable to allocate memory to read from socket.";
// Our own limit on the handshake response (see docs/websocket.md).
inline constexpr char kKWResponseHeaderTooLargeMessage[] = "Handshake response header too large.";

VantryError KWErrorWithDomainCodeDescription(const QString &domain, int code, const QString &description);
// In KWWebSocketErrorDomain.
VantryError KWErrorWithCodeDescription(int code, const QString &description);
VantryError KWErrorWithCodeDescriptionUnderlyingError(
    int code, const QString &description, const VantryError &underlyingError);
// In KWWebSocketErrorDomain, with the HTTP status under KWHTTPResponseErrorKey.
VantryError KWHTTPErrorWithCodeDescription(int httpStatus, int code, const QString &description);
