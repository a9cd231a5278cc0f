/*
 * Keeps the state of one course activity as plain values, filled from a service dictionary or
 * through the setters. Both comparisons look at the id alone, so they ignore a change of name,
 * state or date.
 */
#pragma once
// One activity of a course and whether it is open. Two activities are equal when their
// activity ids are.

#include "core/JsonValue.h"
#include "core/VantryDate.h"

#include <QString>

#include <memory>
#include <optional>

class CourseActivityStatusDataV1;
using CourseActivityStatusDataV1Ptr = std::shared_ptr<CourseActivityStatusDataV1>;

class CourseActivityStatusDataV1 {
public:
    static CourseActivityStatusDataV1Ptr courseActivityStatusData();
    static CourseActivityStatusDataV1Ptr dataFromDictionary(const JsonValue &dictionary);

    // False for nothing.
    bool isEqualToCourseActivityStatusData(const CourseActivityStatusDataV1Ptr &other) const;
    // Cannot tell whether an activity has changed: an open "a1" equals a closed "a1". Two blank
    // records are equal too, as both ids are empty.
    bool operator==(const CourseActivityStatusDataV1 &other) const
    {
        return m_activityId == other.m_activityId;
    }

    QString activityId() const { return m_activityId; }
    void setActivityId(const QString &activityId) { m_activityId = activityId; }
    QString activityName() const { return m_activityName; }
    void setActivityName(const QString &activityName) { m_activityName = activityName; }
    QString type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    // Stored apart from ended(): neither setter touches the other flag, so a caller that changes
    // one must set the other itself where both should change.
    bool open() const { return m_open; }
    void setOpen(bool open) { m_open = open; }
    bool ended() const { return m_ended; }
    void setEnded(bool ended) { m_ended = ended; }
    bool userJoinedActivity() const { return m_userJoinedActivity; }
    void setUserJoinedActivity(bool joined) { m_userJoinedActivity = joined; }
    std::optional<VantryDate> dateAdded() const { return m_dateAdded; }
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }

private:
    QString m_activityId;
    QString m_activityName;
    QString m_type;
    bool m_open = false;
    bool m_ended = false;
    bool m_userJoinedActivity = false;
    // Empty on a blank record, so test it before use.
    std::optional<VantryDate> m_dateAdded;
};
