/*
 * Checks course records from the service and turns them into the dictionaries the windows use. A
 * record can be tested with unreadableReason, then either rebuilt as a new dictionary by
 * formatCourseInfoFromDictionary or converted in place by convertRecordDatesToSeconds. Both
 * conversions share the helpers that divide milliseconds by 1000, so a record must go through one
 * of them once. The remaining functions answer questions about a course from its id or from the
 * presence of its archive date. No state is kept between calls.
 */
#include "dashboard/CourseDictionary.h"

#include "core/RecordConventions.h"
#include "records/KeloCourse.h"
#include "records/KeloQuizSettingsV1.h"
#include "records/KeloScoreSettings.h"

#include <algorithm>

namespace {

// Copies the record's value, or the default when the record lacks the key; without a default the key
// stays out.
void copyKey(const JsonDictPtr &from, const JsonDictPtr &to, const char *key, const JsonValue &fallback = {})
{
    const QString name = QString::fromLatin1(key);
    // The key's presence decides, not its value: a stored 0 is copied and does not give way to the
    // default.
    to->insert(name, from->contains(name) ? from->value(name) : fallback);
}

// Reads and writes the same key, so a second run would divide again: 1767225600000 becomes
// 1767225600, and then 1767225. A key the dictionary lacks is looked up and inserted all the same.
void replaceBySeconds(const JsonDictPtr &dictionary, const char *key)
{
    const QString name = QString::fromLatin1(key);
    dictionary->insert(name, CourseDictionary::secondsFromMilliseconds(dictionary->value(name)));
}

// A new list of the entries in seconds, in their order; a value that is no list gives an empty one.
JsonListPtr meetingTimesInSeconds(const JsonValue &meetingTimes)
{
    // Filling a new list leaves the old one untouched, so another dictionary holding that list
    // keeps its milliseconds.
    auto seconds = JsonList::create();
    if (const JsonListPtr times = meetingTimes.toList()) {
        seconds->reserve(times->size());
        for (const JsonValue &time : *times)
            seconds->append(CourseDictionary::secondsFromMilliseconds(time));
    }
    return seconds;
}

// The settings are read into a KeloScoreSettings and written out again, so the result has the
// shape dictionaryFromScoreSettings gives, whatever form the record had. A record without the key
// gets the settings that scoreSettings() starts with.
JsonDictPtr scoreSettingsDictionary(const JsonDictPtr &record)
{
    const QString key = QString::fromLatin1(kCourseScoreSettingsKey);
    const KeloScoreSettingsPtr settings = record->contains(key)
        ? KeloScoreSettings::setupScoreSettingsFromDictionary(record->value(key))
        : KeloScoreSettings::scoreSettings();
    return KeloScoreSettings::dictionaryFromScoreSettings(settings);
}

// The result has a single entry, the default points per question; anything else in the record's
// quiz settings is dropped.
JsonDictPtr quizSettingsDictionary(const JsonDictPtr &record)
{
    const QString key = QString::fromLatin1(kCourseQuizSettingsKey);
    // Settings present but without the value read 0.0, unlike absent settings (1.0): the service's own
    // reading, which stored courses were scored with.
    const KeloQuizSettingsV1Ptr settings = record->contains(key)
        ? KeloQuizSettingsV1::quizSettingsFromDictionary(record->value(key))
        : KeloQuizSettingsV1::quizSettings();
    return JsonDict::create({ { RecordConventions::keyFromConstant(kQuizSettingsDefaultPointsPerQuestion),
        settings->defaultPointsPerQuestion() } });
}

// Whole and fractional numbers both count. It is a plain function so that it can serve as a table
// entry in unreadableReason and as the test for each meeting time.
bool isNumeric(const JsonValue &value)
{
    const JsonValue::Kind kind = value.kind();
    return kind == JsonValue::Kind::Integer || kind == JsonValue::Kind::Real;
}

} // namespace

// The id is checked first because the later messages name the course by it. After that the first
// misfit in table order is reported and the rest go unchecked. A course "c7" whose "startDate" is
// a text gives: "startDate" of course c7 is not a number.
QString CourseDictionary::unreadableReason(const JsonValue &value)
{
    const JsonDictPtr record = value.toDictionary();
    if (record == nullptr)
        return QStringLiteral("not an object");
    const QString identifier = record->value(QString::fromLatin1(COURSE_ID_KEY)).toString();
    if (identifier.isEmpty())
        return QStringLiteral("no \"id\" text");
    struct Expected {
        const char *key;
        bool (*fits)(const JsonValue &);
        const char *kind;
    };
    // The lambdas capture nothing, which lets them convert to the plain function pointers the
    // table holds. A further key to check needs one more row here.
    static const Expected expected[] = {
        { COURSE_NAME_KEY, [](const JsonValue &v) { return v.isString(); }, "a text" },
        { COURSE_TERM_KEY, [](const JsonValue &v) { return v.isString(); }, "a text" },
        { COURSE_COURSE_ID_KEY, [](const JsonValue &v) { return v.isString(); }, "a text" },
        { COURSE_INSTITUTION_NAME_KEY, [](const JsonValue &v) { return v.isString(); }, "a text" },
        { COURSE_INSTITUTION_ID_KEY, [](const JsonValue &v) { return v.isString(); }, "a text" },
        { COURSE_START_DATE_KEY, isNumeric, "a number" },
        { COURSE_END_DATE_KEY, isNumeric, "a number" },
        { COURSE_DATE_ARCHIVED_KEY, isNumeric, "a number" },
        { COURSE_MEETING_TIMES_KEY,
            [](const JsonValue &v) {
                // An empty list passes, since all_of is true when there is nothing to test; one
                // entry that is not a number fails the whole list.
                const JsonListPtr times = v.toList();
                return times != nullptr && std::all_of(times->begin(), times->end(), isNumeric);
            },
            "a list of numbers" },
        { COURSE_SETTINGS_KEY, [](const JsonValue &v) { return v.isDictionary(); }, "an object" },
        { kCourseScoreSettingsKey, [](const JsonValue &v) { return v.isDictionary(); }, "an object" },
        { kCourseQuizSettingsKey, [](const JsonValue &v) { return v.isDictionary(); }, "an object" },
    };
    for (const Expected &e : expected) {
        const QString key = QString::fromLatin1(e.key);
        // Keys the record lacks are skipped, so apart from the id an absent key does not make a
        // course unreadable.
        if (record->contains(key) && !e.fits(record->value(key)))
            return QStringLiteral("\"%1\" of course %2 is not %3")
                .arg(key, identifier, QLatin1String(e.kind));
    }
    return {};
}

// Works in two steps: the values are copied as the record has them, then the dates are converted
// in the new dictionary, which leaves the record in milliseconds. A null record is treated as an
// empty one. The id, the name and the institution's name have no default.
JsonDictPtr CourseDictionary::formatCourseInfoFromDictionary(const JsonDictPtr &record)
{
    const JsonDictPtr from = record ? record : JsonDict::create();
    auto course = JsonDict::create();
    const QString empty = QStringLiteral("");
    copyKey(from, course, COURSE_COURSE_ID_KEY, empty);
    copyKey(from, course, COURSE_START_DATE_KEY, 0);
    copyKey(from, course, COURSE_END_DATE_KEY, 0);
    copyKey(from, course, COURSE_ID_KEY);
    copyKey(from, course, COURSE_INSTITUTION_NAME_KEY);
    copyKey(from, course, COURSE_INSTITUTION_ID_KEY, empty);
    copyKey(from, course, COURSE_MEETING_TIMES_KEY, JsonList::create());
    copyKey(from, course, COURSE_NAME_KEY);
    copyKey(from, course, COURSE_TERM_KEY, empty);

    replaceBySeconds(course, COURSE_START_DATE_KEY);
    replaceBySeconds(course, COURSE_END_DATE_KEY);
    const QString archived = QString::fromLatin1(COURSE_DATE_ARCHIVED_KEY);
    // No default is given here, because getIsCourseArchived goes by the key's presence: inserting
    // even a 0 would make an active course count as archived.
    if (from->contains(archived))
        course->insert(archived, secondsFromMilliseconds(from->value(archived)));
    const QString meetingTimes = QString::fromLatin1(COURSE_MEETING_TIMES_KEY);
    course->insert(meetingTimes, meetingTimesInSeconds(course->value(meetingTimes)));

    // These two are passed on as the record holds them, without defaults or conversion.
    copyKey(from, course, COURSE_SETTINGS_KEY);
    copyKey(from, course, kCourseQdrGatewayDataKey);
    // Both settings are built from the record, since the new dictionary does not hold these keys
    // yet.
    course->insert(QString::fromLatin1(kCourseScoreSettingsKey), scoreSettingsDictionary(from));
    course->insert(QString::fromLatin1(kCourseQuizSettingsKey), quizSettingsDictionary(from));
    return course;
}

// "dateArchived" keeps its milliseconds here, unlike in formatCourseInfoFromDictionary. The
// archived test is unaffected, as it looks for the key alone.
void CourseDictionary::convertRecordDatesToSeconds(const JsonDictPtr &record)
{
    if (!record)
        return;
    replaceBySeconds(record, COURSE_START_DATE_KEY);
    replaceBySeconds(record, COURSE_END_DATE_KEY);
    const QString meetingTimes = QString::fromLatin1(COURSE_MEETING_TIMES_KEY);
    record->insert(meetingTimes, meetingTimesInSeconds(record->value(meetingTimes)));
}

bool CourseDictionary::getIsCourseArchived(const JsonDictPtr &course)
{
    return course && course->contains(QString::fromLatin1(COURSE_DATE_ARCHIVED_KEY));
}

QString CourseDictionary::identifier(const JsonDictPtr &course)
{
    return course ? course->value(QString::fromLatin1(COURSE_ID_KEY)).toString() : QString();
}

bool CourseDictionary::hasIdentifier(const JsonDictPtr &course, const QString &identifier)
{
    const QString own = CourseDictionary::identifier(course);
    // The null tests keep two courses without an id from matching each other. With ids present,
    // "a3" and "A3" match.
    return !own.isNull() && !identifier.isNull() && own.toLower() == identifier.toLower();
}

bool CourseDictionary::isSameCourse(const JsonDictPtr &a, const JsonDictPtr &b)
{
    return hasIdentifier(a, identifier(b));
}

int64_t CourseDictionary::secondsFromMilliseconds(const JsonValue &milliseconds)
{
    // Integer division truncates toward zero: -1500 ms is -1 s, 999 ms past a second is that second.
    return milliseconds.toInt64() / 1000;
}
