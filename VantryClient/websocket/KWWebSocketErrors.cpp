/*
 * Builds the client's error values in one place, so that callers pass a code and a text, and three
 * of the four functions fill in the client's own domain themselves.
 */
#include "websocket/KWWebSocketErrors.h"

VantryError KWErrorWithDomainCodeDescription(const QString &domain, int code, const QString &description)
{
    return VantryError(domain, code, description);
}

VantryError KWErrorWithCodeDescription(int code, const QString &description)
{
    return VantryError(QString::fromLatin1(KWWebSocketErrorDomain), code, description);
}

VantryError KWErrorWithCodeDescriptionUnderlyingError(
    int code, const QString &description, const VantryError &underlyingError)
{
    // The dictionary is made before the test, so an underlying error that tests false leaves it
    // empty, not null.
    JsonDictPtr info = JsonDict::create();
    if (underlyingError) {
        // Only the domain, code and message of the cause are copied; its own user information is
        // dropped, so a chain of causes keeps one level.
        info->insert(QString::fromLatin1(kKWUnderlyingErrorKey),
            JsonDict::create({ { QStringLiteral("domain"), underlyingError.domain() },
                { QStringLiteral("code"), underlyingError.code() },
                { QStringLiteral("message"), underlyingError.localizedDescription() } }));
    }
    return VantryError(QString::fromLatin1(KWWebSocketErrorDomain), code, description, info);
}

VantryError KWHTTPErrorWithCodeDescription(int httpStatus, int code, const QString &description)
{
    return VantryError(QString::fromLatin1(KWWebSocketErrorDomain), code, description,
        JsonDict::create({ { QString::fromLatin1(KWHTTPResponseErrorKey), httpStatus } }));
}
