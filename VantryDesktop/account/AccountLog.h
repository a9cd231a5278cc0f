#pragma once
// The log category of sign-in and the account windows. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.account.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloAccount)

class VantryError;

// Logs a failed request of the account windows as the telemetry HTTP error event, with the place in the
// code that made the request as its context.
void logAccountHttpError(const VantryError &error, int line, const char *function);
