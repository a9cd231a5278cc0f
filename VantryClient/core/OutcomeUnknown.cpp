/*
 * Reads and changes the unknown-outcome flag in an error's user info, and reads the wait stored
 * there. The marking functions build a new error with the same domain, code and message.
 */
#include "core/OutcomeUnknown.h"

#include <algorithm>

namespace OutcomeUnknown {

bool isOutcomeUnknown(const VantryError &error)
{
    return error && error.userInfoValue(QLatin1String(kOutcomeUnknownKey)).toBool();
}

bool isUnanswered(const VantryError &error)
{
    // The code is tested only within this domain, as another domain may use the same number
    // differently.
    return isOutcomeUnknown(error)
        || (error.domain() == QLatin1String(kVantryErrorDomain) && isGatewayFailure(error.code()));
}

int64_t askedWait(const VantryError &error)
{
    const JsonValue wait = error ? error.userInfoValue(QLatin1String(kRetryAfterKey)) : JsonValue();
    // -1 means no wait was given; a negative number becomes 0, so -5 cannot pass for that.
    return wait.isNumber() ? std::max<int64_t>(wait.toInt64(), 0) : -1;
}

VantryError marked(const VantryError &error)
{
    if (!error)
        return error;
    const JsonDictPtr info = error.userInfo();
    info->insert(QLatin1String(kOutcomeUnknownKey), true);
    return VantryError(error.domain(), error.code(), error.message(), info);
}

VantryError unmarked(const VantryError &error)
{
    if (!isOutcomeUnknown(error))
        return error;
    const JsonDictPtr info = error.userInfo();
    info->remove(QLatin1String(kOutcomeUnknownKey));
    return VantryError(error.domain(), error.code(), error.message(), info);
}

} // namespace OutcomeUnknown
