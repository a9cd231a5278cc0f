/*
 * Fills a student's course list from a dictionary and finds courses in it by identifier. The
 * vector is shared with whoever called courses() or setCourses(), so refilling it changes what
 * they see.
 */
#include "records/KeloStudentCourseList.h"

#include "core/RecordConventions.h"

KeloStudentCourseListPtr KeloStudentCourseList::studentCourseList()
{
    return std::make_shared<KeloStudentCourseList>();
}

void KeloStudentCourseList::setupCoursesFromDictionary(const JsonValue &dictionary)
{
    const JsonValue courses
        = RecordConventions::dictionaryOrEmpty(dictionary)->value(STUDENT_COURSE_COURSES_KEY);
    if (courses.isNothing())
        return;
    // setCourses may have stored a null pointer, so make a vector before clearing.
    if (!m_courses)
        m_courses = std::make_shared<std::vector<KeloStudentCourseV2Ptr>>();
    m_courses->clear();
    // If "courses" is there but is not a list, the vector has already been cleared and stays
    // empty.
    if (const JsonListPtr elements = courses.toList()) {
        m_courses->reserve(std::size_t(elements->size()));
        for (const JsonValue &element : *elements)
            m_courses->push_back(KeloStudentCourseV2::setupCourseFromDictionary(element));
    }
}

KeloStudentCourseV2Ptr KeloStudentCourseList::courseForCourseId(const QString &courseId) const
{
    // A null QString compares equal to an empty one, so without this test it would match a course
    // whose identifier is still "". An empty but non-null courseId does get that match.
    if (courseId.isNull() || !m_courses)
        return nullptr;
    for (const KeloStudentCourseV2Ptr &course : *m_courses) {
        // Compares the value read from "id", not the course's courseId(). Null entries can come in
        // through setCourses and are skipped.
        if (course && course->identifier().compare(courseId, Qt::CaseInsensitive) == 0)
            return course;
    }
    return nullptr;
}
