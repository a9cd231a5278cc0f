/*
 * Defines the account log category and reports failed requests to telemetry.
 */
#include "account/AccountLog.h"

#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/TWFennic.h"

Q_LOGGING_CATEGORY(lcKeloAccount, "kelo.account", QtInfoMsg)

void logAccountHttpError(const VantryError &error, int line, const char *function)
{
    KeloFennicHttpErrorPayload payload(error);
    // The context is the caller's line and function, not this helper's, and must be set before the
    // payload is logged.
    payload.setLogInfo(fennicApplicationContext(line, function));
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}
