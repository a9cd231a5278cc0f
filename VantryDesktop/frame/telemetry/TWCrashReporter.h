#pragma once
// Connects the crash handler to telemetry: at start-up a report that a crash of an earlier run
// left goes out once as a "Crash Report" event and is removed, and the handler is armed for this
// run. Start-up calls sendPendingReport() after TWFennic::startSession(), then arm().

#include <QString>

class TWCrashReporter {
public:
    static constexpr char kPendingReportName[] = "Pending.crashreport";

    // Both steps of start-up in their order: the pending report, then arming.
    static void initCrashReporter();
    // When a report is pending, handleCrashReport().
    static void sendPendingReport();
    // Arms the crash handler for this run; a failure is logged and the run goes on. False then.
    static bool arm();
    // Loads, reads, logs and purges the pending report. A report that cannot be loaded or read is
    // purged without an event; only a failed purge leaves it for the next start.
    static void handleCrashReport();

    // Where a crash leaves its report: the application's cache folder.
    static QString pendingReportPath();
};
