#pragma once
// The log category of the telemetry log and its payloads. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.telemetry.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloTelemetry)
