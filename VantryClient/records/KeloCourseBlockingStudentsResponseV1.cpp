/*
 * Turns the reply's user list into CourseBlockingUser records on a fresh response object.
 */
#include "records/KeloCourseBlockingStudentsResponseV1.h"

#include "core/RecordConventions.h"

KeloCourseBlockingStudentsResponseV1Ptr KeloCourseBlockingStudentsResponseV1::courseBlockingStudentsResponse()
{
    return std::make_shared<KeloCourseBlockingStudentsResponseV1>();
}

KeloCourseBlockingStudentsResponseV1Ptr
KeloCourseBlockingStudentsResponseV1::courseBlockingResponseFromDictionary(const JsonValue &dictionary)
{
    // Gives a dictionary to read from whatever came in, so the lookup below needs no test of its
    // own.
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto response = courseBlockingStudentsResponse();
    // readList takes the converter as an argument, so how a single entry is read is decided in
    // CourseBlockingUser, not here.
    response->m_userList = RecordConventions::readList<CourseBlockingUserPtr>(
        d->value(RecordConventions::keyFromConstant(kResponseUserList)),
        CourseBlockingUser::courseBlockingUserFromDictionary);
    return response;
}
