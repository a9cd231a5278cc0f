/*
 * Carries a user's attendance totals for a course together with the list of single sessions. The
 * totals, the percentage and the list are stored separately and nothing here derives one from
 * another, so changing one leaves the others as they were. The list holds shared records, and
 * sorting it changes their order, not their contents.
 */
#pragma once
// A student's attendance history in a course.

#include "core/JsonValue.h"
#include "records/StudentSessionParticipationDataV1.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class StudentSessionParticipationHistoryResponseV1;
using StudentSessionParticipationHistoryResponseV1Ptr
    = std::shared_ptr<StudentSessionParticipationHistoryResponseV1>;

class StudentSessionParticipationHistoryResponseV1 {
public:
    static StudentSessionParticipationHistoryResponseV1Ptr studentSessionParticipationHistoryResponse();
    static StudentSessionParticipationHistoryResponseV1Ptr responseFromDictionary(
        const JsonValue &dictionary);

    // Replaces the sessions with a list sorted by session date: earliest first when `ascending`,
    // latest first otherwise; sessions of the same date keep their order.
    void sortBySessionDateWithAscending(bool ascending);

    int32_t attendanceSessionsAttended() const { return m_attendanceSessionsAttended; }
    void setAttendanceSessionsAttended(int32_t attended) { m_attendanceSessionsAttended = attended; }
    // A reference to the live list: setSessions() and sorting both replace its elements, so
    // iterators taken earlier must not be used afterwards.
    const std::vector<StudentSessionParticipationDataV1Ptr> &sessions() const { return m_sessions; }
    // Copies the vector but shares the records, so a later change to a record shows here too. Null
    // entries are accepted, and the sort allows for them.
    void setSessions(const std::vector<StudentSessionParticipationDataV1Ptr> &sessions)
    {
        m_sessions = sessions;
    }
    double attendanceSessionsPercentage() const { return m_attendanceSessionsPercentage; }
    void setAttendanceSessionsPercentage(double percentage) { m_attendanceSessionsPercentage = percentage; }
    int32_t attendanceSessionsTotal() const { return m_attendanceSessionsTotal; }
    void setAttendanceSessionsTotal(int32_t total) { m_attendanceSessionsTotal = total; }
    QString userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }

private:
    int32_t m_attendanceSessionsAttended = 0;
    std::vector<StudentSessionParticipationDataV1Ptr> m_sessions;
    double m_attendanceSessionsPercentage = 0;
    int32_t m_attendanceSessionsTotal = 0;
    QString m_userId;
    QString m_courseId;
};
