/*
 * Pairs a course id with the status records of its activities. Both start empty and are filled
 * from a dictionary or through the setters.
 */
#pragma once
// The activities of one course.

#include "core/JsonValue.h"
#include "records/CourseActivityStatusDataV1.h"

#include <QString>

#include <memory>
#include <vector>

class StudentCourseActivityStatusResponseV1;
using StudentCourseActivityStatusResponseV1Ptr = std::shared_ptr<StudentCourseActivityStatusResponseV1>;

class StudentCourseActivityStatusResponseV1 {
public:
    static StudentCourseActivityStatusResponseV1Ptr studentCourseActivityStatusResponse();
    static StudentCourseActivityStatusResponseV1Ptr responseFromDictionary(const JsonValue &dictionary);

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    // Refers to the response's own vector, so keep the response alive while using it.
    const std::vector<CourseActivityStatusDataV1Ptr> &activityList() const { return m_activityList; }
    void setActivityList(const std::vector<CourseActivityStatusDataV1Ptr> &activityList)
    {
        m_activityList = activityList;
    }

private:
    QString m_courseId;
    // Holds shared pointers, so an item changed elsewhere also changes here.
    std::vector<CourseActivityStatusDataV1Ptr> m_activityList;
};
