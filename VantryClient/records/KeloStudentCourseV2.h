/*
 * Holds one course and converts it from and to a dictionary through two static functions that
 * share the key constants declared here. KeloStudentCourseList builds its entries with the reading
 * one and looks them up by identifier(). A course carries its meeting times in a vector behind a
 * shared pointer, so that vector can be changed from outside without going through the course.
 */
#pragma once
// A course as a student sees it. Identifiers stay the texts the service sent, except the
// institution's; dates keep the fraction of a second.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// Reader and writer both use these constants, so changing one changes what is accepted as well as
// what is produced; dictionaries written with the old key would then no longer fill the field.
inline constexpr char STUDENT_COURSE_COURSE_ID_KEY[] = "courseId";
inline constexpr char STUDENT_COURSE_END_DATE_KEY[] = "endDate";
// Belongs to identifier(), not to courseId(), which has its own key.
inline constexpr char STUDENT_COURSE_ID_KEY[] = "id";
inline constexpr char STUDENT_COURSE_INSTITUTION_ID_KEY[] = "institutionId";
inline constexpr char STUDENT_COURSE_INSTITUTION_NAME_KEY[] = "institutionName";
inline constexpr char STUDENT_COURSE_INSTRUCTOR_NAME_KEY[] = "instructorName";
inline constexpr char STUDENT_COURSE_MEETING_TIMES_KEY[] = "meetingTimes";
inline constexpr char STUDENT_COURSE_NAME_KEY[] = "name";
inline constexpr char STUDENT_COURSE_START_DATE_KEY[] = "startDate";
inline constexpr char STUDENT_COURSE_TERM_KEY[] = "term";
inline constexpr char STUDENT_COURSE_USER_ID_KEY[] = "userId";

class KeloStudentCourseV2;
using KeloStudentCourseV2Ptr = std::shared_ptr<KeloStudentCourseV2>;
using MeetingTimeListPtr = std::shared_ptr<std::vector<VantryDate>>;

class KeloStudentCourseV2 {
public:
    // Texts start empty (not absent), so the writer writes them all for a new course.
    static KeloStudentCourseV2Ptr course();
    // Each field is read only when its key is present.
    static KeloStudentCourseV2Ptr setupCourseFromDictionary(const JsonValue &dictionary);
    // Each field that is set; meeting times only when there are any. Nothing for no course.
    static JsonDictPtr dictionaryFromCourse(const KeloStudentCourseV2Ptr &course);

    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    std::optional<VantryDate> endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    std::optional<VantryID> institutionId() const { return m_institutionId; }
    // The one identifier here held as a VantryID; the others are QStrings and can be empty texts,
    // while this one is absent when the optional is empty.
    void setInstitutionId(const std::optional<VantryID> &institutionId) { m_institutionId = institutionId; }
    QString institutionName() const { return m_institutionName; }
    void setInstitutionName(const QString &institutionName) { m_institutionName = institutionName; }
    QString instructorName() const { return m_instructorName; }
    void setInstructorName(const QString &instructorName) { m_instructorName = instructorName; }
    // Held: the list given is the list kept.
    MeetingTimeListPtr meetingTimes() const { return m_meetingTimes; }
    // Later changes to the caller's vector show up in this course. A null pointer is accepted and
    // the writer copes with it, but other users of meetingTimes() have to check before
    // dereferencing.
    void setMeetingTimes(const MeetingTimeListPtr &meetingTimes) { m_meetingTimes = meetingTimes; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    std::optional<VantryDate> startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    QString term() const { return m_term; }
    void setTerm(const QString &term) { m_term = term; }
    QString userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }
    std::optional<VantryDate> deletedDate() const { return m_deletedDate; }
    // Setting this does not remove the course from a list or affect courseForCourseId.
    void setDeletedDate(const std::optional<VantryDate> &deletedDate) { m_deletedDate = deletedDate; }
    double dataVersion() const { return m_dataVersion; }
    void setDataVersion(double dataVersion) { m_dataVersion = dataVersion; }

private:
    // QStringLiteral("") is empty but not null, unlike a default-constructed QString. The writer
    // tells the two apart, so dropping these initializers would change which texts a new course
    // writes.
    QString m_courseId = QStringLiteral("");
    std::optional<VantryDate> m_endDate;
    QString m_identifier = QStringLiteral("");
    std::optional<VantryID> m_institutionId;
    QString m_institutionName = QStringLiteral("");
    QString m_instructorName = QStringLiteral("");
    // Created with the course so that the reader can append at once. Copying a course object
    // copies only this pointer, and both copies then share one vector.
    MeetingTimeListPtr m_meetingTimes = std::make_shared<std::vector<VantryDate>>();
    QString m_name = QStringLiteral("");
    std::optional<VantryDate> m_startDate;
    QString m_term = QStringLiteral("");
    QString m_userId = QStringLiteral("");
    // Not read from the dictionary, so a course that was just read has it empty; only the setter
    // fills it.
    std::optional<VantryDate> m_deletedDate;
    double m_dataVersion = 0;
};
