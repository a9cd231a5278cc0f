/*
 * Reads one entry of a blocking reply into a shared record, passing its key constants through
 * keyFromConstant because they carry a record prefix.
 */
#include "records/CourseBlockingUser.h"

#include "core/RecordConventions.h"

CourseBlockingUserPtr CourseBlockingUser::courseBlockingUser()
{
    return std::make_shared<CourseBlockingUser>();
}

CourseBlockingUserPtr CourseBlockingUser::courseBlockingUserFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto user = courseBlockingUser();
    // Replaces the default null identifier even when the key is missing.
    user->m_userId = RecordConventions::readIdentifier(
        d->value(RecordConventions::keyFromConstant(kCourseBlockingUserUserId)));
    user->m_blocked = d->value(RecordConventions::keyFromConstant(kCourseBlockingUserBlocked)).toBool();
    return user;
}
