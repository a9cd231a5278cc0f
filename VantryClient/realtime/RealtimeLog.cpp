/*
 * Defines the single category object that the socket's log lines share; by default it prints
 * information level and above.
 */
#include "realtime/RealtimeLog.h"

Q_LOGGING_CATEGORY(lcVantryRealtime, "vantry.realtime", QtInfoMsg)
