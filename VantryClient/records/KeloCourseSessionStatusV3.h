/*
 * Carries the state of one session, tied to its course by two optional ids, from the service's
 * reply to the code that acts on it. Both factories hand out a shared pointer, so holders of the
 * same status see each other's changes. The fields are independent values, and no setter adjusts
 * another field.
 */
#pragma once
// The status of a course's session as a participant sees it.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"
#include "records/KeloSessionV2.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class KeloCourseSessionStatusV3;
using KeloCourseSessionStatusV3Ptr = std::shared_ptr<KeloCourseSessionStatusV3>;

class KeloCourseSessionStatusV3 {
public:
    // A polling session until read otherwise.
    static KeloCourseSessionStatusV3Ptr courseSessionStatus();
    // "type" is always read, so a reply without it has type 0, not the polling default.
    static KeloCourseSessionStatusV3Ptr courseSessionStatusFromDictionary(const JsonValue &dictionary);

    // Returned by value, so the result stays valid after the status is changed or released. Test
    // it before use, since it is empty when no id was read.
    std::optional<VantryID> courseId() const { return m_courseId; }
    void setCourseId(const std::optional<VantryID> &courseId) { m_courseId = courseId; }
    std::optional<VantryID> sessionId() const { return m_sessionId; }
    void setSessionId(const std::optional<VantryID> &sessionId) { m_sessionId = sessionId; }
    // A session type.
    uint64_t type() const { return m_type; }
    void setType(uint64_t type) { m_type = type; }
    std::optional<VantryDate> assessmentSubmittedDate() const { return m_assessmentSubmittedDate; }
    // An empty optional is accepted and takes back an earlier submission date.
    void setAssessmentSubmittedDate(const std::optional<VantryDate> &date)
    {
        m_assessmentSubmittedDate = date;
    }
    // Active, open and ended are three separate flags, and the class does not keep them
    // consistent: setEnded(true) on an open session leaves open() true until setOpen(false) is
    // called as well.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    bool open() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    bool ended() const { return m_ended; }
    void setEnded(bool ended) { m_ended = ended; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    std::optional<VantryDate> dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }

private:
    std::optional<VantryID> m_courseId;
    std::optional<VantryID> m_sessionId;
    uint64_t m_type = kSessionTypeCourse;
    std::optional<VantryDate> m_assessmentSubmittedDate;
    bool m_active = false;
    bool m_open = false;
    bool m_ended = false;
    QString m_sessionName;
    std::optional<VantryDate> m_dateAdded;
};
