#pragma once
// The application's one way into telemetry: it owns the one telemetry session of the run (or none)
// and forwards events and the signed-in user to it. Telemetry never fails towards its caller and
// never waits for the network.

#include "frame/telemetry/FennicUuid.h"

#include "core/JsonValue.h"

#include <QString>

#include <optional>

class TWFennic {
public:
    static constexpr char kServerConfiguration[] = "prod";

    // Starts a new session (the old one, if any, is dropped without being written) and schedules a
    // pass that sends what earlier sessions left. The first call also ends the session when the
    // application is about to quit.
    static void startSession(const QString &version);
    static QString serverConfiguration() { return QString::fromLatin1(kServerConfiguration); }
    // Nothing or the zero text clears the user; an identifier or its 36-character text sets it.
    // Any other value raises TWSFennicException (and leaves the user as it was). Without a session
    // nothing happens.
    static void setUserID(const JsonValue &userId);
    // Without a session the event is dropped. The payload classes call this.
    static void logEvent(const QString &name, const JsonDictPtr &payload);
    // Ends the session (its file is written) and keeps it until the next start.
    static void end();
    // Ends the session and forgets it; later events are dropped.
    static void endSession();
    // At the program's end: the uploads scheduled are forgotten and the one under way aborted (the files
    // wait for the next run), so that no upload keeps the program or outlives it.
    static void stopUploads();

    // The current session's identifier and user, when there is a session.
    static std::optional<fennic::uuid> sessionID();
    static std::optional<fennic::uuid> userID();
};

// The context text of a telemetry payload: the reporting line and function ("%d %s\n").
QString fennicApplicationContext(int line, const char *function);
#define KELO_FENNIC_CONTEXT() fennicApplicationContext(__LINE__, __func__)

// Writes the payload's one console line (fennicConsoleLine) and hands the whole payload to the session
// as the named event. Used by the payload classes' log operations.
void fennicLogPayload(const char *eventName, const char *logPrefix, const JsonDictPtr &payload);

// The console's line for an event: the prefix and the payload's values on one line, each text cut to
// its first line and a few words' length, each list given as its count. The event log keeps the
// whole payload; a class answering letters on a numeric question must not fill the terminal with
// stack traces.
QString fennicConsoleLine(const char *logPrefix, const JsonDictPtr &payload);
