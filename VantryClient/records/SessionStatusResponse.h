/*
 * Holds a snapshot of a session's state: its flags, type, elapsed and remaining time, id and
 * dates. A record starts with false flags, zero numbers, empty text and unset dates, and is then
 * filled from a dictionary or through its setters. The values are independent, so setting one does
 * not update another.
 */
#pragma once
// The status of a session in the shape of a socket reply; a missing date stays unset.

#include "core/JsonValue.h"
#include "core/VantryDate.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class SessionStatusResponse;
using SessionStatusResponsePtr = std::shared_ptr<SessionStatusResponse>;

class SessionStatusResponse {
public:
    static SessionStatusResponsePtr sessionStatusResponse();
    // Returns a new record on each call; an earlier status is not updated in place.
    static SessionStatusResponsePtr SessionStatusResponseFromDictionary(const JsonValue &dictionary);

    // The flags are read from separate keys, and no rule here stops a combination such as active
    // and ended both being true.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool open() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    bool end() const { return m_end; }
    void setEnd(bool end) { m_end = end; }
    bool facilitatorConnected() const { return m_facilitatorConnected; }
    void setFacilitatorConnected(bool facilitatorConnected) { m_facilitatorConnected = facilitatorConnected; }
    int32_t type() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    // Milliseconds.
    int64_t timeElapsedMs() const { return m_timeElapsedMs; }
    void setTimeElapsedMs(int64_t timeElapsedMs) { m_timeElapsedMs = timeElapsedMs; }
    // Milliseconds.
    int64_t timeRemainingMs() const { return m_timeRemainingMs; }
    void setTimeRemainingMs(int64_t timeRemainingMs) { m_timeRemainingMs = timeRemainingMs; }
    // The session id as the service sent it (text, not parsed).
    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString &sessionId) { m_sessionId = sessionId; }
    std::optional<VantryDate> createDate() const { return m_createDate; }
    void setCreateDate(const std::optional<VantryDate> &createDate) { m_createDate = createDate; }
    std::optional<VantryDate> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }

private:
    bool m_active = false;
    bool m_open = false;
    bool m_end = false;
    bool m_facilitatorConnected = false;
    int32_t m_type = 0;
    // Both times are stored as received and do not advance by themselves.
    int64_t m_timeElapsedMs = 0;
    int64_t m_timeRemainingMs = 0;
    QString m_sessionId;
    // Each date is unset until read or set, so check it before taking its value.
    std::optional<VantryDate> m_createDate;
    std::optional<VantryDate> m_startDate;
    std::optional<VantryDate> m_endDate;
};
