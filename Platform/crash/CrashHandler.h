#pragma once
// Catches the process's fatal signals (SEGV, BUS, ILL, FPE, ABRT) and writes a report with the
// crashing thread's back trace to a file, which the next start sends. The handler runs on an
// alternate stack (a stack overflow still gets its report) and makes only async-signal-safe calls.

#include <QByteArray>
#include <QString>

#include <csignal>

class CrashHandler {
public:
    static constexpr int kFatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

    // Arms the handler for this run. The report goes to reportPath: it is written beside it under a
    // temporary name and renamed when complete, so a report cut short is never taken for a pending
    // one. headerLines (each ending in a line feed) follow the report's first line. The alternate
    // stack is the calling thread's (call it on the main thread). Calling it again replaces the
    // path and the header. False, with the reason in error, when the handler could not be set up.
    static bool enable(const QString &reportPath, const QByteArray &headerLines, QString *error);
    static bool isEnabled();

    // The name of a fatal signal ("SIGSEGV"), or "signal" for any other number.
    static const char *signalName(int signalNumber);
};
