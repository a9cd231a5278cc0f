#pragma once
// The telemetry event of a previous run's crash report ("Crash Report"), as readable text.

#include "core/JsonValue.h"

#include <QString>

inline constexpr char kFennicCrashReportEvent[] = "Crash Report";

class KeloFennicCrashPayload {
public:
    explicit KeloFennicCrashPayload(const QString &crashReportString)
        : m_crashReportString(crashReportString)
    {
    }

    // "crashReport"; empty text when unset.
    JsonDictPtr payloadDictionary() const;
    static void logCrashInFennicWithInfo(const KeloFennicCrashPayload &payload);

    QString crashReportString() const { return m_crashReportString; }
    void setCrashReportString(const QString &text) { m_crashReportString = text; }

private:
    QString m_crashReportString;
};
