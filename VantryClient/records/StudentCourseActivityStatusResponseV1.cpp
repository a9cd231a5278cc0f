/*
 * Reads the activity status of a course from a dictionary, keeping the course id as text and
 * passing each list element to the CourseActivityStatusDataV1 reader.
 */
#include "records/StudentCourseActivityStatusResponseV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

StudentCourseActivityStatusResponseV1Ptr
StudentCourseActivityStatusResponseV1::studentCourseActivityStatusResponse()
{
    return std::make_shared<StudentCourseActivityStatusResponseV1>();
}

StudentCourseActivityStatusResponseV1Ptr StudentCourseActivityStatusResponseV1::responseFromDictionary(
    const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = studentCourseActivityStatusResponse();
    response->m_courseId = d->value(u"courseId"_s).toString();
    // A missing or non-list "activityList" leaves an empty vector; otherwise the order received is
    // kept.
    response->m_activityList = RecordConventions::readList<CourseActivityStatusDataV1Ptr>(
        d->value(u"activityList"_s), &CourseActivityStatusDataV1::dataFromDictionary);
    return response;
}
