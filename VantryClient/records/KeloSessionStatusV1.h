/*
 * Holds a session's status as it stood when it was read: its type, dates, times and three flags.
 * sessionStatusFromDictionary fills a record from the maker, and callers then use the getters and
 * setters. Nothing in it advances with the clock, so the times grow stale until a new status is
 * read or set.
 */
#pragma once
// The status of a session, with plain keys; every date reads 1970 when missing.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <cstdint>
#include <memory>
#include <optional>

class KeloSessionStatusV1;
using KeloSessionStatusV1Ptr = std::shared_ptr<KeloSessionStatusV1>;

class KeloSessionStatusV1 {
public:
    static KeloSessionStatusV1Ptr sessionStatus();
    static KeloSessionStatusV1Ptr sessionStatusFromDictionary(const JsonValue &dictionary);

    std::optional<VantryID> sessionId() const { return m_sessionId; }
    void setSessionId(const std::optional<VantryID> &sessionId) { m_sessionId = sessionId; }
    // A plain number, unlike the optional type in KeloSessionResultsV1, so a type that was never
    // set cannot be told from 0.
    int64_t type() const { return m_type; }
    void setType(int64_t type) { m_type = type; }
    std::optional<VantryDate> createDate() const { return m_createDate; }
    void setCreateDate(const std::optional<VantryDate> &createDate) { m_createDate = createDate; }
    std::optional<VantryDate> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    // Milliseconds.
    uint64_t timeRemainingMs() const { return m_timeRemainingMs; }
    // Unsigned, so compare before subtracting: 1000 - 1500 does not give -500 but wraps to a huge
    // number. A value of 90000 stands for 90 seconds.
    void setTimeRemainingMs(uint64_t timeRemainingMs) { m_timeRemainingMs = timeRemainingMs; }
    // Milliseconds.
    uint64_t timeElapsedMs() const { return m_timeElapsedMs; }
    void setTimeElapsedMs(uint64_t timeElapsedMs) { m_timeElapsedMs = timeElapsedMs; }
    bool active() const { return m_active; }
    // The three flags are independent; setting one leaves the others alone, so a caller changing
    // the state must update each that applies.
    void setActive(bool active) { m_active = active; }
    bool open() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    bool end() const { return m_end; }
    void setEnd(bool end) { m_end = end; }

private:
    std::optional<VantryID> m_sessionId;
    int64_t m_type = 0;
    // The dates are empty only on a record that was not read from a dictionary; reading fills all
    // three.
    std::optional<VantryDate> m_createDate;
    std::optional<VantryDate> m_startDate;
    std::optional<VantryDate> m_endDate;
    uint64_t m_timeRemainingMs = 0;
    uint64_t m_timeElapsedMs = 0;
    bool m_active = false;
    bool m_open = false;
    bool m_end = false;
};
