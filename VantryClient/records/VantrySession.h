/*
 * Groups the details of one session: its course, dates, names and type. The setters store what
 * they are given without checks, and no field is derived from another, so they can be called in
 * any order.
 */
#pragma once
// A session object of the client's own, with no reader or writer.

#include "core/VantryDate.h"
#include "core/VantryID.h"
#include "records/KeloCourse.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class VantrySession;
using VantrySessionPtr = std::shared_ptr<VantrySession>;

class VantrySession {
public:
    // A new random identifier, made with the record.
    VantrySession();

    VantryID identifier() const { return m_identifier; }
    // Replaces the random identifier from the constructor, for a session that must carry an
    // identifier already known.
    void setIdentifier(const VantryID &identifier) { m_identifier = identifier; }
    KeloCoursePtr instructorCourse() const { return m_instructorCourse; }
    void setInstructorCourse(const KeloCoursePtr &instructorCourse) { m_instructorCourse = instructorCourse; }
    std::optional<VantryDate> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    QString sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    QString username() const { return m_username; }
    void setUsername(const QString &username) { m_username = username; }
    QString alias() const { return m_alias; }
    void setAlias(const QString &alias) { m_alias = alias; }
    // A session type.
    uint64_t type() const { return m_type; }
    void setType(uint64_t type) { m_type = type; }

private:
    // Not optional, so a session has an identifier from construction on. Copying a session copies
    // it too, since only the default constructor draws a new one.
    VantryID m_identifier;
    KeloCoursePtr m_instructorCourse;
    // Empty until set; the start and end dates are stored separately and not compared with each
    // other.
    std::optional<VantryDate> m_startDate;
    std::optional<VantryDate> m_endDate;
    QString m_sessionName;
    QString m_username;
    QString m_alias;
    uint64_t m_type = 0;
};
