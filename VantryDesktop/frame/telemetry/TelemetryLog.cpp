/*
 * Defines the category with info as its lowest default level.
 */
#include "frame/telemetry/TelemetryLog.h"

Q_LOGGING_CATEGORY(lcKeloTelemetry, "kelo.telemetry", QtInfoMsg)
