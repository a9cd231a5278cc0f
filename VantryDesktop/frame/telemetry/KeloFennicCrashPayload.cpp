/*
 * Wraps a crash report's text in a dictionary with one key and hands it to the shared logger under
 * the crash event's name.
 */
#include "frame/telemetry/KeloFennicCrashPayload.h"

#include "frame/telemetry/TWFennic.h"

JsonDictPtr KeloFennicCrashPayload::payloadDictionary() const
{
    return JsonDict::create({ { QStringLiteral("crashReport"), m_crashReportString } });
}

void KeloFennicCrashPayload::logCrashInFennicWithInfo(const KeloFennicCrashPayload &payload)
{
    fennicLogPayload(kFennicCrashReportEvent, "Fennic crash report log:", payload.payloadDictionary());
}
