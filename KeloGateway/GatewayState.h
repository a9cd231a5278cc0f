#pragma once
// The gateway's process-wide state and the helpers its units share. The application's
// thread owns all of it but the few values the station's thread reads, which are atomic.

#include "KeloGateway.h"
#include "moviraapi.h"

#include <Poco/Mutex.h>

#include <atomic>
#include <string>
#include <string_view>

extern bool m_stationConnected;
extern movira_station_list *m_stationInfo;
extern movira_station_id m_stationId;
extern bool m_stationOpen;
extern MoviraStationHandle_ *m_stationHandle;
extern movira_fw_rev m_firmwareVersion;
extern bool m_sessionActive;
extern int m_sessionType;
extern std::string m_sessionId;
extern std::string m_sessionOther;
extern std::string m_serverURL;
extern std::string m_remoteId;
extern std::string m_freq;
extern std::atomic<bool> m_pollingActive;
extern std::atomic<unsigned short> m_questionType;
extern std::atomic<InstructorKeyCallback> g_instructor_callback;
extern std::atomic<FrequencyCheckCallback> g_freq_callback;
extern ClickerMessageCallback g_clickerMessage_callback;
extern Poco::Mutex m_cleanup_mutex;

// The station's event handler; the user data is the session's VoteHandler (or null).
extern "C" void stationEventCallback(
    void *userData, MoviraStationHandle_ *station, const MoviraEventData *event);

// A text parameter of the station (MOVIRA_CONFIG_*), the value cut to 16 characters.
MoviraConfigParam configParam(int index, std::string_view value);

// Hands text to the registered error callback, if any.
void reportError(const char *text);
// "<function> : Invalid Parameter" followed by detail.
void reportInvalidParameter(const char *function, const char *detail = "");
// Reports a station status whose code isn't success; returns whether it was success.
bool logStatus(const char *name, const movira_status &status);

// The display (its state lives with the display functions).
// Writes the non-empty lines (cut to 16 characters) when the station is open; 1 when the
// station took them.
int writeDisplay(std::string_view line1, std::string_view line2);
void resetVoteCounts();
void clearDisplay();
void showIdleLines();
void showPollStopLine();
void showQuizStopLine();

// Runs body and keeps every exception on this side of the C interface.
template <typename Body> void guarded(Body &&body) noexcept
{
    try {
        body();
    } catch (...) {
    }
}

template <typename Result, typename Body> Result guarded(Result fallback, Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}
