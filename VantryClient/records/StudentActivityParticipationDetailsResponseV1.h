/*
 * Groups the activities of one student in one course with the ids of both. The response shares its
 * items by pointer, so copying the vector does not copy the activities.
 */
#pragma once
// A student's activities in a course.

#include "core/JsonValue.h"
#include "records/StudentActivityParticipationDetailsItemV1.h"

#include <QString>

#include <memory>
#include <vector>

class StudentActivityParticipationDetailsResponseV1;
using StudentActivityParticipationDetailsResponseV1Ptr
    = std::shared_ptr<StudentActivityParticipationDetailsResponseV1>;

class StudentActivityParticipationDetailsResponseV1 {
public:
    static StudentActivityParticipationDetailsResponseV1Ptr studentActivityParticipationDetailsResponse();
    static StudentActivityParticipationDetailsResponseV1Ptr responseFromDictionary(
        const JsonValue &dictionary);

    QString userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    // The reference is valid only while the response lives, and its content changes when
    // `setActivitiesList` is called. Copy the vector to keep the present selection of items.
    const std::vector<StudentActivityParticipationDetailsItemV1Ptr> &activitiesList() const
    {
        return m_activitiesList;
    }
    void setActivitiesList(const std::vector<StudentActivityParticipationDetailsItemV1Ptr> &list)
    {
        m_activitiesList = list;
    }

private:
    QString m_userId;
    QString m_courseId;
    std::vector<StudentActivityParticipationDetailsItemV1Ptr> m_activitiesList;
};
