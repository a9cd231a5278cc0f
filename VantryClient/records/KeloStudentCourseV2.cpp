/*
 * Converts a student's course from and to a dictionary. Reading starts with a new course and
 * changes a field only if the dictionary has something for it, so the defaults survive for the
 * rest; writing makes a new dictionary from the course's fields. Both directions use the same key
 * constants, which keeps them in step.
 */
#include "records/KeloStudentCourseV2.h"

#include "core/RecordConventions.h"

namespace {

// Leaves the field alone when there is no value, so a text missing from the dictionary stays empty
// instead of becoming null.
void readText(const JsonDict &d, const char *key, QString &field)
{
    if (const JsonValue value = d.value(QString::fromLatin1(key)); !value.isNothing())
        field = value.toString();
}

// The same rule for dates: with no value the optional stays empty, so a missing date is not turned
// into some converted date.
void readDate(const JsonDict &d, const char *key, std::optional<VantryDate> &field)
{
    if (const JsonValue value = d.value(QString::fromLatin1(key)); !value.isNothing())
        field = RecordConventions::readExactSecondsDate(value);
}

} // namespace

KeloStudentCourseV2Ptr KeloStudentCourseV2::course()
{
    return std::make_shared<KeloStudentCourseV2>();
}

KeloStudentCourseV2Ptr KeloStudentCourseV2::setupCourseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto c = course();
    // "courseId" and "id" fill two different fields; the course list searches by the second.
    readText(*d, STUDENT_COURSE_COURSE_ID_KEY, c->m_courseId);
    readDate(*d, STUDENT_COURSE_END_DATE_KEY, c->m_endDate);
    readText(*d, STUDENT_COURSE_ID_KEY, c->m_identifier);
    // Tested first so that a missing institution leaves the optional empty instead of holding
    // whatever readIdentifier makes of nothing.
    if (const JsonValue institution = d->value(STUDENT_COURSE_INSTITUTION_ID_KEY); !institution.isNothing())
        c->m_institutionId = RecordConventions::readIdentifier(institution);
    readText(*d, STUDENT_COURSE_INSTITUTION_NAME_KEY, c->m_institutionName);
    readText(*d, STUDENT_COURSE_INSTRUCTOR_NAME_KEY, c->m_instructorName);
    // A missing entry or one that is not a list gives a null pointer here, and the course keeps
    // its empty vector.
    if (const JsonListPtr times = d->value(STUDENT_COURSE_MEETING_TIMES_KEY).toList()) {
        // The vector needs no null test because course() has just created it. For three times in
        // the dictionary this reserves 0 + 3 places.
        c->m_meetingTimes->reserve(c->m_meetingTimes->size() + std::size_t(times->size()));
        for (const JsonValue &time : *times)
            c->m_meetingTimes->push_back(RecordConventions::readExactSecondsDate(time));
    }
    readText(*d, STUDENT_COURSE_NAME_KEY, c->m_name);
    readDate(*d, STUDENT_COURSE_START_DATE_KEY, c->m_startDate);
    readText(*d, STUDENT_COURSE_TERM_KEY, c->m_term);
    readText(*d, STUDENT_COURSE_USER_ID_KEY, c->m_userId);
    return c;
}

JsonDictPtr KeloStudentCourseV2::dictionaryFromCourse(const KeloStudentCourseV2Ptr &course)
{
    using RecordConventions::writeDate;
    using RecordConventions::writeText;
    // Tells no course apart from a course with few fields: the first gives a null pointer, the
    // second a dictionary.
    if (!course)
        return nullptr;
    auto d = JsonDict::create();
    d->insert(STUDENT_COURSE_COURSE_ID_KEY, writeText(course->m_courseId));
    d->insert(STUDENT_COURSE_END_DATE_KEY, writeDate(course->m_endDate));
    d->insert(STUDENT_COURSE_ID_KEY, writeText(course->m_identifier));
    d->insert(STUDENT_COURSE_INSTITUTION_ID_KEY, RecordConventions::writeIdentifier(course->m_institutionId));
    d->insert(STUDENT_COURSE_INSTITUTION_NAME_KEY, writeText(course->m_institutionName));
    d->insert(STUDENT_COURSE_INSTRUCTOR_NAME_KEY, writeText(course->m_instructorName));
    // The pointer can be null after setMeetingTimes, so it is tested before the size. Leaving out
    // an empty list loses nothing, since reading without the key gives an empty vector again.
    if (course->m_meetingTimes && !course->m_meetingTimes->empty()) {
        auto times = JsonList::create();
        times->reserve(qsizetype(course->m_meetingTimes->size()));
        // The order of the times is kept, and each is written by the same helper as the single
        // dates.
        for (const VantryDate &time : *course->m_meetingTimes)
            times->append(writeDate(time));
        d->insert(STUDENT_COURSE_MEETING_TIMES_KEY, times);
    }
    d->insert(STUDENT_COURSE_NAME_KEY, writeText(course->m_name));
    d->insert(STUDENT_COURSE_START_DATE_KEY, writeDate(course->m_startDate));
    d->insert(STUDENT_COURSE_TERM_KEY, writeText(course->m_term));
    d->insert(STUDENT_COURSE_USER_ID_KEY, writeText(course->m_userId));
    return d;
}
