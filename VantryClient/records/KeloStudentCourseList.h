#pragma once
// A student's courses.

#include "core/JsonValue.h"
#include "records/KeloStudentCourseV2.h"

#include <QString>

#include <memory>
#include <vector>

inline constexpr char STUDENT_COURSE_COURSES_KEY[] = "courses";

class KeloStudentCourseList;
using KeloStudentCourseListPtr = std::shared_ptr<KeloStudentCourseList>;
using KeloStudentCourseVectorPtr = std::shared_ptr<std::vector<KeloStudentCourseV2Ptr>>;

class KeloStudentCourseList {
public:
    // The maker; named apart from the `courses` property, which C++ cannot overload with it.
    static KeloStudentCourseListPtr studentCourseList();

    // Nothing happens without "courses"; otherwise the list is emptied in place and refilled,
    // one course per element, in order.
    void setupCoursesFromDictionary(const JsonValue &dictionary);
    // The first course whose identifier equals `courseId` ignoring case, or nothing.
    KeloStudentCourseV2Ptr courseForCourseId(const QString &courseId) const;

    // Held: the list given is the list kept and refilled.
    KeloStudentCourseVectorPtr courses() const { return m_courses; }
    void setCourses(const KeloStudentCourseVectorPtr &courses) { m_courses = courses; }

private:
    KeloStudentCourseVectorPtr m_courses = std::make_shared<std::vector<KeloStudentCourseV2Ptr>>();
};
