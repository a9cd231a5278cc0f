/*
 * Turns the course window's model and form into the request map, and brings a saved record into
 * the units the windows read. The map is built in milliseconds, while the course held by the model
 * carries its dates in whole seconds, so sentDateMilliseconds multiplies by 1000 on the way out
 * and convertToSeconds divides by 1000 on the way back. Nothing is kept between calls: courseMap
 * reads the model and the fields and returns a new dictionary, whereas convertToSeconds changes
 * the record it is given.
 */
#include "courses/window/CourseMap.h"

#include "courses/CourseDictionaryKeys.h"
#include "courses/form/TWCreateCourseViewModel.h"

#include "core/RecordConventions.h"
#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"

#include <QUuid>

namespace {

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

JsonValue inSeconds(const JsonValue &milliseconds)
{
    // Integer division: the fraction of a second is dropped, towards zero.
    return JsonValue(int64_t(milliseconds.toInt64() / 1000));
}

// The date to send for a day of the model: the edited course's own (whole seconds, as the windows hand a
// course over) while the model still holds that day, else the start of the day. A date the instructor did
// not touch goes back as it was loaded, whatever its time of day or how far ahead it lies.
qint64 sentDateMilliseconds(const JsonDictPtr &course, const char *key, const QDate &day)
{
    if (!day.isValid())
        return 0;
    if (course) {
        // Seconds, with 0 taken as no date. For example, 1700000000 goes back as 1700000000000 if
        // the model's day is the local date of that moment; if another day was picked, the start
        // of that day is sent.
        const qint64 loaded = course->value(latin1(key)).toInt64();
        if (loaded != 0 && QDateTime::fromSecsSinceEpoch(loaded).date() == day)
            return loaded * 1000;
    }
    return CourseMap::dateMilliseconds(day);
}

} // namespace

qint64 CourseMap::dateMilliseconds(const QDate &day)
{
    // The day's first moment, which is not midnight where summer time begins at 00:00.
    return day.isValid() ? day.startOfDay().toSecsSinceEpoch() * 1000 : 0;
}

// The weekday has to be 0 to 6 and the picked date valid, otherwise the search below finds no
// match. For a time picked on 15 May 2024 at 14:30, weekday 2 gives Wednesday 1 May at 14:30, and
// weekday 0 gives Monday 6 May at 14:30.
qint64 CourseMap::meetingTimeMilliseconds(int weekday, const QDateTime &picked)
{
    QDate day(picked.date().year(), picked.date().month(), 1);
    // Qt counts Monday as 1, hence the + 1; a match comes within the first seven days, so the date
    // stays in the picked month.
    while (day.dayOfWeek() != weekday + 1)
        day = day.addDays(1);
    const QTime time(picked.time().hour(), picked.time().minute());
    return QDateTime(day, time).toSecsSinceEpoch() * 1000;
}

QString CourseMap::newCourseId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

JsonDictPtr CourseMap::courseMap(const TWCreateCourseViewModel &model, const CourseMapFields &fields)
{
    // Null when the model holds no course, so each later use of it checks first.
    const JsonDictPtr course = model.courseMap();
    const JsonDictPtr ownSettings
        = course ? course->value(latin1(COURSE_SETTINGS_KEY)).toDictionary() : nullptr;
    JsonDictPtr settings = ownSettings ? ownSettings->copy() : JsonDict::create();
    settings->insert(latin1(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY), model.screenshotVisibility());
    settings->insert(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY), model.baseFrequencyCode1());
    settings->insert(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY), model.baseFrequencyCode2());
    settings->insert(latin1(kCourseSettingsResultsViewableKey), model.resultsVisibility());
    settings->insert(latin1(kCourseSettingsPollingTimerSecsKey), int64_t(model.pollingTimerSecs()));
    settings->insert(latin1(kCourseSettingsPollingTimerTypeKey), model.pollingTimerType());

    auto map = JsonDict::create();
    map->insert(latin1(COURSE_SETTINGS_KEY), settings);
    map->insert(latin1(COURSE_NAME_KEY), fields.name);
    map->insert(latin1(COURSE_INSTITUTION_NAME_KEY), fields.institutionName);
    const QString existing = model.existingCourseIDForRequest();
    // An existing course keeps its id; next comes the id held by the window, and a fresh one is
    // made only when both are empty.
    map->insert(latin1(COURSE_ID_KEY),
        !existing.isEmpty()                 ? existing
            : !fields.newCourseId.isEmpty() ? fields.newCourseId
                                            : newCourseId());
    // A key without a value is not sent at all.
    if (!model.institutionId().isEmpty())
        map->insert(latin1(COURSE_INSTITUTION_ID_KEY), model.institutionId());
    if (!fields.courseId.isEmpty())
        map->insert(latin1(COURSE_COURSE_ID_KEY), fields.courseId);
    if (!fields.term.isEmpty())
        map->insert(latin1(COURSE_TERM_KEY), fields.term);
    if (const qint64 start = sentDateMilliseconds(course, COURSE_START_DATE_KEY, model.startDate());
        start != 0)
        map->insert(latin1(COURSE_START_DATE_KEY), start);
    if (const qint64 end = sentDateMilliseconds(course, COURSE_END_DATE_KEY, model.endDate()); end != 0)
        map->insert(latin1(COURSE_END_DATE_KEY), end);
    // Index 0 is Monday, as meetingTimeMilliseconds expects; days without a chosen time add
    // nothing.
    auto meetingTimes = JsonList::create();
    for (int day = 0; day < 7; ++day)
        if (const auto &picked = fields.meetingTimes[size_t(day)])
            meetingTimes->append(meetingTimeMilliseconds(day, *picked));
    if (!meetingTimes->isEmpty())
        map->insert(latin1(COURSE_MEETING_TIMES_KEY), meetingTimes);
    // Sent only if the loaded course had this key, and then with just the one value from the
    // model.
    if (course && course->contains(latin1(kCourseQdrGatewayDataKey)))
        map->insert(latin1(kCourseQdrGatewayDataKey),
            JsonDict::create({ { latin1(kCourseFormNotifyStudentsWithInvalidGRTKey),
                model.notifyStudentsWithInvalidGRT() } }));
    if (const KeloScoreSettingsPtr score = model.scoreSettings())
        map->insert(latin1(kCourseScoreSettingsKey), KeloScoreSettings::dictionaryFromScoreSettings(score));
    if (course && course->contains(latin1(kCourseQuizSettingsKey)) && model.quizSettings())
        map->insert(latin1(kCourseQuizSettingsKey),
            JsonDict::create({ { RecordConventions::keyFromConstant(kQuizSettingsDefaultPointsPerQuestion),
                model.quizSettings()->defaultPointsPerQuestion() } }));
    return map;
}

// Call this once per record: a second pass would divide again, turning 1700000000 into 1700000.
void CourseMap::convertToSeconds(const JsonDictPtr &record)
{
    if (!record)
        return;
    for (const char *key : { COURSE_START_DATE_KEY, COURSE_END_DATE_KEY })
        record->insert(latin1(key), inSeconds(record->value(latin1(key))));
    // A new list replaces the old one, so the key holds a list even when the record had none.
    auto seconds = JsonList::create();
    if (const JsonListPtr moments = record->value(latin1(COURSE_MEETING_TIMES_KEY)).toList())
        for (const JsonValue &moment : *moments)
            seconds->append(inSeconds(moment));
    record->insert(latin1(COURSE_MEETING_TIMES_KEY), seconds);
}
