/*
 * Holds one course in memory between the service's JSON and the code that shows or edits it.
 * setupCourseFromDictionary builds the record, and dictionaryFromCourse turns it back into a
 * dictionary that is deliberately narrower than what can be read. In between, plain getters and
 * setters store what they are given, with no checks and no change notice. Settings are held by
 * shared pointer, so changing the object behind settings() changes the course itself and every
 * other holder of that pointer.
 */
#pragma once
// The instructor's course: names and dates, institution, clickers and their conflicts, and the
// polling, scoring and quiz settings.

#include "core/JsonValue.h"
#include "records/KeloAssociatedClicker.h"
#include "records/KeloClickerConflict.h"
#include "records/KeloCourseSettings.h"
#include "records/KeloQuizSettingsV1.h"

#include <QMap>

#include <memory>
#include <optional>
#include <vector>

// These texts are the JSON names themselves, so a changed letter here means a different key on the
// wire. A constant's name can differ from its text: the next one says CLICKER_CONFLICTS but spells
// "conflictClickers".
inline constexpr char COURSE_ASSOCIATED_CLICKERS_KEY[] = "associatedClickers";
inline constexpr char COURSE_CLICKER_CONFLICTS_KEY[] = "conflictClickers";
inline constexpr char COURSE_COURSE_ID_KEY[] = "courseId";
inline constexpr char COURSE_DATE_ADDED_KEY[] = "dateAdded";
inline constexpr char COURSE_END_DATE_KEY[] = "endDate";
inline constexpr char COURSE_DATE_ARCHIVED_KEY[] = "dateArchived";
// A separate key from "courseId" above: the record has both an identifier and a courseId field,
// and the two must not be swapped.
inline constexpr char COURSE_ID_KEY[] = "id";
inline constexpr char COURSE_INSTITUTION_ID_KEY[] = "institutionId";
inline constexpr char COURSE_INSTITUTION_NAME_KEY[] = "institutionName";
inline constexpr char COURSE_INSTRUCTOR_NAME_KEY[] = "instructorName";
inline constexpr char COURSE_MEETING_TIMES_KEY[] = "meetingTimes";
inline constexpr char COURSE_NAME_KEY[] = "name";
inline constexpr char COURSE_ROSTER_KEY[] = "roster";
inline constexpr char COURSE_SEARCH_NAMES_KEY[] = "searchNames";
inline constexpr char COURSE_SETTINGS_KEY[] = "settings";
inline constexpr char COURSE_START_DATE_KEY[] = "startDate";
inline constexpr char COURSE_TERM_KEY[] = "term";
inline constexpr char COURSE_USER_ID_KEY[] = "userId";

// Declared ahead of the class so that the pointer alias can appear in the signatures of its own
// static methods.
class KeloCourse;
using KeloCoursePtr = std::shared_ptr<KeloCourse>;

// The member initialisers at the end give a new course an empty roster, empty search names and
// default settings, so these can be used before anything has been read. The setters can replace
// them, with null as well.
class KeloCourse {
public:
    static KeloCoursePtr course();
    // Every key is tested; course dates keep the fraction of a second.
    static KeloCoursePtr setupCourseFromDictionary(const JsonValue &dictionary);
    // The course for the JSON writer: absent values, the clickers, the roster and the timer
    // settings are left out. Nothing for an absent course.
    static JsonDictPtr dictionaryFromCourse(const KeloCoursePtr &course);

    // Returns a reference into the record, which must not outlive the course and shows any later
    // call of the setter.
    const std::vector<KeloAssociatedClickerPtr> &associatedClickers() const { return m_associatedClickers; }
    // Copies the vector but not the clickers: its elements are shared pointers, so the caller and
    // the course go on sharing the same clicker objects.
    void setAssociatedClickers(const std::vector<KeloAssociatedClickerPtr> &associatedClickers)
    {
        m_associatedClickers = associatedClickers;
    }
    // Conflicts by the key the service filed them under.
    const QMap<QString, KeloClickerConflictPtr> &conflictClickers() const { return m_conflictClickers; }
    // A QMap walks its entries in key order, so the order in which conflicts were inserted is not
    // kept.
    void setConflictClickers(const QMap<QString, KeloClickerConflictPtr> &conflictClickers)
    {
        m_conflictClickers = conflictClickers;
    }
    const QString &courseId() const { return m_courseId; }
    void setCourseId(const QString &courseId) { m_courseId = courseId; }
    // The moment the record was made until the service says otherwise.
    const std::optional<VantryDate> &dateAdded() const { return m_dateAdded; }
    // Passing an empty optional clears the date, including the creation time it starts with.
    void setDateAdded(const std::optional<VantryDate> &dateAdded) { m_dateAdded = dateAdded; }
    const std::optional<VantryDate> &endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    const std::optional<VantryDate> &dateArchived() const { return m_dateArchived; }
    void setDateArchived(const std::optional<VantryDate> &dateArchived) { m_dateArchived = dateArchived; }
    // The service's course id, kept as the text it sent.
    const QString &identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    // An empty optional means that no institution id is known, so test it before taking the value.
    const std::optional<VantryID> &institutionId() const { return m_institutionId; }
    void setInstitutionId(const std::optional<VantryID> &institutionId) { m_institutionId = institutionId; }
    const QString &institutionName() const { return m_institutionName; }
    void setInstitutionName(const QString &institutionName) { m_institutionName = institutionName; }
    const QString &instructorName() const { return m_instructorName; }
    void setInstructorName(const QString &instructorName) { m_instructorName = instructorName; }
    const std::vector<VantryDate> &meetingTimes() const { return m_meetingTimes; }
    void setMeetingTimes(const std::vector<VantryDate> &meetingTimes) { m_meetingTimes = meetingTimes; }
    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Entries as the service sent them.
    const JsonListPtr &roster() const { return m_roster; }
    // Stores the pointer, not a copy of the entries: a list changed afterwards by the caller
    // changes in the course too. A null pointer replaces the initial empty list, and roster() then
    // returns null.
    void setRoster(const JsonListPtr &roster) { m_roster = roster; }
    // Texts.
    const JsonListPtr &searchNames() const { return m_searchNames; }
    void setSearchNames(const JsonListPtr &searchNames) { m_searchNames = searchNames; }
    const KeloCourseSettingsPtr &settings() const { return m_settings; }
    // Replaces the whole settings object; code still holding the pointer from an earlier
    // settings() call keeps the old one.
    void setSettings(const KeloCourseSettingsPtr &settings) { m_settings = settings; }
    const std::optional<VantryDate> &startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    const QString &term() const { return m_term; }
    void setTerm(const QString &term) { m_term = term; }
    // The instructor's id as text.
    const QString &userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }
    const KeloQuizSettingsV1Ptr &quizSettings() const { return m_quizSettings; }
    void setQuizSettings(const KeloQuizSettingsV1Ptr &quizSettings) { m_quizSettings = quizSettings; }

private:
    std::vector<KeloAssociatedClickerPtr> m_associatedClickers;
    QMap<QString, KeloClickerConflictPtr> m_conflictClickers;
    QString m_courseId = QStringLiteral("");
    // Evaluated for each new record, not once for the program, so two courses made a minute apart
    // start with dates a minute apart.
    std::optional<VantryDate> m_dateAdded = VantryDate::now();
    std::optional<VantryDate> m_endDate;
    std::optional<VantryDate> m_dateArchived;
    QString m_identifier = QStringLiteral("");
    std::optional<VantryID> m_institutionId;
    QString m_institutionName = QStringLiteral("");
    QString m_instructorName = QStringLiteral("");
    std::vector<VantryDate> m_meetingTimes;
    QString m_name = QStringLiteral("");
    // Each course creates its own list; a shared one would let an entry added to one course show
    // up in another.
    JsonListPtr m_roster = JsonList::create();
    JsonListPtr m_searchNames = JsonList::create();
    // A fresh object per course with the defaults of KeloCourseSettings: display mode 1, screen
    // capture on, and a timer of type "UP" with 0 seconds.
    KeloCourseSettingsPtr m_settings = std::make_shared<KeloCourseSettings>();
    std::optional<VantryDate> m_startDate;
    QString m_term = QStringLiteral("");
    QString m_userId = QStringLiteral("");
    KeloQuizSettingsV1Ptr m_quizSettings = KeloQuizSettingsV1::quizSettings();
};
