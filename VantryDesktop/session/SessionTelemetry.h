#pragma once
// What the live session's windows send to telemetry when a service request fails: the socket's payload
// when the error names a socket resource, the HTTP payload when it names an address.

#include "core/VantryError.h"
#include "core/VantryID.h"

#include <QString>

#include <optional>

class SessionTelemetry {
public:
    // The identifier's text, or "missing".
    static QString idTextOrMissing(const std::optional<VantryID> &id);
    // The HTTP payload with the context as its log information; a null questionId leaves it out.
    static void logHttpError(const VantryError &error, const QString &context, const QString &sessionId,
        const QString &questionId = QString());
    // The socket's payload, the HTTP one or nothing, as the error's details say.
    static void logServiceError(const VantryError &error, const QString &context, const QString &sessionId,
        const QString &questionId = QString());
};
