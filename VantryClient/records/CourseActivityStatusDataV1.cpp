/*
 * Builds activity records from service dictionaries and compares them through pointers. The reader
 * looks up its keys without testing for them first, so it assigns every field, and the comparison
 * hands over to the header's operator==.
 */
#include "records/CourseActivityStatusDataV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

CourseActivityStatusDataV1Ptr CourseActivityStatusDataV1::courseActivityStatusData()
{
    return std::make_shared<CourseActivityStatusDataV1>();
}

CourseActivityStatusDataV1Ptr CourseActivityStatusDataV1::dataFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto data = courseActivityStatusData();
    data->m_activityId = d->value(u"activityId"_s).toString();
    data->m_activityName = d->value(u"activityName"_s).toString();
    data->m_type = d->value(u"type"_s).toString();
    data->m_open = d->value(u"open"_s).toBool();
    data->m_ended = d->value(u"ended"_s).toBool();
    data->m_userJoinedActivity = d->value(u"userJoinedActivity"_s).toBool();
    data->m_dateAdded = RecordConventions::readWholeSecondsDate(d->value(u"dateAdded"_s));
    return data;
}

bool CourseActivityStatusDataV1::isEqualToCourseActivityStatusData(
    const CourseActivityStatusDataV1Ptr &other) const
{
    // The null test must come first, since the right side dereferences other. A record with id
    // "a1" gives false for null and true for another "a1", whatever the remaining fields hold.
    return other && *this == *other;
}
