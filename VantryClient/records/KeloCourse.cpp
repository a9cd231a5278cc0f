/*
 * Converts a course between the service's JSON and a KeloCourse. Reading starts from a blank
 * course and replaces a field only when its key is present; nested records go to the readers of
 * their own classes. Writing builds a fresh dictionary and leaves out some empty parts, which the
 * reader then takes as defaults. The two directions are not mirror images: the associated clickers
 * and the roster are read but not written back.
 */
#include "records/KeloCourse.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char kQuizSettingsKey[] = "quizSettings";

// Writes the course form of a conflict, with the id under "remoteId", the key that
// KeloClickerConflict::fromDictionary uses by default. Under a roster entry's "clickerId",
// setupCourseFromDictionary would not find the id again.
JsonDictPtr dictionaryFromConflict(const KeloClickerConflict &conflict)
{
    auto d = JsonDict::create();
    d->insert(COURSE_CLICKER_CONFLICT_CLICKER_ID_KEY, RecordConventions::writeText(conflict.remoteId()));
    d->insert(
        COURSE_CLICKER_CONFLICT_CONFLICT_TYPE_KEY, RecordConventions::writeText(conflict.conflictType()));
    d->insert(COURSE_CLICKER_CONFLICT_CONFLICT_USERS_KEY, conflict.conflictUsers());
    d->insert(COURSE_CLICKER_CONFLICT_CUR_OWNER_KEY, RecordConventions::writeText(conflict.curOwner()));
    return d;
}

// The timer settings are not part of what the service takes back; a zero display mode and a
// switched-off screen capture are left out as well.
JsonDictPtr dictionaryFromSettings(const KeloCourseSettings &settings)
{
    auto d = JsonDict::create();
    // For example, mode 2 is written as 2, while mode 0 adds no key at all.
    if (settings.baseDisplayMode() != 0)
        d->insert(COURSE_SETTINGS_BASE_DISPLAY_MODE_KEY, int32_t(settings.baseDisplayMode()));
    d->insert(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY,
        RecordConventions::writeText(settings.baseFrequencyCode1()));
    d->insert(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY,
        RecordConventions::writeText(settings.baseFrequencyCode2()));
    // Written as the number 1, not as a JSON true.
    if (settings.doScreenCapture())
        d->insert(COURSE_SETTINGS_DO_SCREEN_CAPTURE_KEY, 1);
    d->insert(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY,
        RecordConventions::writeText(settings.screenshotVisibility()));
    return d;
}

} // namespace

KeloCoursePtr KeloCourse::course()
{
    return std::make_shared<KeloCourse>();
}

KeloCoursePtr KeloCourse::setupCourseFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    // The local variable hides the static course(), so the call needs the class name.
    auto course = KeloCourse::course();

    if (d->contains(COURSE_ASSOCIATED_CLICKERS_KEY)) {
        // The key can be present while toList gives null, and the loop dereferences the pointer,
        // so it is tested as well.
        if (const JsonListPtr clickers = d->value(COURSE_ASSOCIATED_CLICKERS_KEY).toList()) {
            for (const JsonValue &element : *clickers)
                course->m_associatedClickers.push_back(KeloAssociatedClicker::fromDictionary(element));
        }
    }
    if (d->contains(COURSE_CLICKER_CONFLICTS_KEY)) {
        const JsonDictPtr conflicts = d->value(COURSE_CLICKER_CONFLICTS_KEY).toDictionary();
        if (conflicts && !conflicts->isEmpty()) {
            // Each conflict keeps its key from the JSON, and dictionaryFromCourse puts it back
            // under that same key.
            for (const auto &[key, value] : *conflicts)
                course->m_conflictClickers.insert(key, KeloClickerConflict::fromDictionary(value));
        }
    }
    if (d->contains(COURSE_COURSE_ID_KEY))
        course->m_courseId = d->value(COURSE_COURSE_ID_KEY).toString();
    if (d->contains(COURSE_DATE_ADDED_KEY))
        course->m_dateAdded = RecordConventions::readExactSecondsDate(d->value(COURSE_DATE_ADDED_KEY));
    if (d->contains(COURSE_END_DATE_KEY))
        course->m_endDate = RecordConventions::readExactSecondsDate(d->value(COURSE_END_DATE_KEY));
    if (d->contains(COURSE_DATE_ARCHIVED_KEY))
        course->m_dateArchived = RecordConventions::readExactSecondsDate(d->value(COURSE_DATE_ARCHIVED_KEY));
    if (d->contains(COURSE_ID_KEY))
        course->m_identifier = d->value(COURSE_ID_KEY).toString();
    if (d->contains(COURSE_INSTITUTION_ID_KEY))
        course->m_institutionId = RecordConventions::readIdentifier(d->value(COURSE_INSTITUTION_ID_KEY));
    if (d->contains(COURSE_INSTITUTION_NAME_KEY))
        course->m_institutionName = d->value(COURSE_INSTITUTION_NAME_KEY).toString();
    if (d->contains(COURSE_INSTRUCTOR_NAME_KEY))
        course->m_instructorName = d->value(COURSE_INSTRUCTOR_NAME_KEY).toString();
    if (d->contains(COURSE_MEETING_TIMES_KEY)) {
        if (const JsonListPtr times = d->value(COURSE_MEETING_TIMES_KEY).toList()) {
            // Each element adds one date in list order; repeated times are kept.
            for (const JsonValue &time : *times)
                course->m_meetingTimes.push_back(RecordConventions::readExactSecondsDate(time));
        }
    }
    if (d->contains(COURSE_NAME_KEY))
        course->m_name = d->value(COURSE_NAME_KEY).toString();
    if (d->contains(COURSE_ROSTER_KEY)) {
        const JsonListPtr roster = d->value(COURSE_ROSTER_KEY).toList();
        // The course takes a copy, so its list object is separate from the one in the parsed
        // reply. A null or empty list leaves the default in place.
        if (roster && !roster->isEmpty())
            course->m_roster = roster->copy();
    }
    if (d->contains(COURSE_SEARCH_NAMES_KEY)) {
        const JsonListPtr names = d->value(COURSE_SEARCH_NAMES_KEY).toList();
        if (names && !names->isEmpty())
            course->m_searchNames = names->copy();
    }
    if (d->contains(COURSE_SETTINGS_KEY)) {
        const JsonDictPtr settings = d->value(COURSE_SETTINGS_KEY).toDictionary();
        // An empty settings dictionary counts as missing, so the course keeps its default
        // m_settings instead of a record built from no keys.
        if (settings && !settings->isEmpty())
            course->m_settings = KeloCourseSettings::fromDictionary(settings);
    }
    if (d->contains(COURSE_START_DATE_KEY))
        course->m_startDate = RecordConventions::readExactSecondsDate(d->value(COURSE_START_DATE_KEY));
    if (d->contains(COURSE_TERM_KEY))
        course->m_term = d->value(COURSE_TERM_KEY).toString();
    if (d->contains(COURSE_USER_ID_KEY))
        course->m_userId = d->value(COURSE_USER_ID_KEY).toString();
    if (d->contains(kQuizSettingsKey))
        course->m_quizSettings = KeloQuizSettingsV1::quizSettingsFromDictionary(d->value(kQuizSettingsKey));
    return course;
}

JsonDictPtr KeloCourse::dictionaryFromCourse(const KeloCoursePtr &course)
{
    // A null course gives a null dictionary, not an empty one.
    if (!course)
        return nullptr;
    auto d = JsonDict::create();

    if (!course->m_conflictClickers.isEmpty()) {
        auto conflicts = JsonDict::create();
        for (auto it = course->m_conflictClickers.cbegin(); it != course->m_conflictClickers.cend(); ++it) {
            // Null entries are skipped. If all of them are null, an empty dictionary is still
            // written, which the reader ignores.
            if (it.value())
                conflicts->insert(it.key(), dictionaryFromConflict(*it.value()));
        }
        d->insert(COURSE_CLICKER_CONFLICTS_KEY, conflicts);
    }

    // These fields are inserted without a test; how an unset value appears in the dictionary is
    // decided by the write helpers.
    d->insert(COURSE_COURSE_ID_KEY, RecordConventions::writeText(course->m_courseId));
    d->insert(COURSE_DATE_ADDED_KEY, RecordConventions::writeDate(course->m_dateAdded));
    d->insert(COURSE_END_DATE_KEY, RecordConventions::writeDate(course->m_endDate));
    d->insert(COURSE_DATE_ARCHIVED_KEY, RecordConventions::writeDate(course->m_dateArchived));
    d->insert(COURSE_ID_KEY, RecordConventions::writeText(course->m_identifier));
    d->insert(COURSE_INSTITUTION_ID_KEY, RecordConventions::writeIdentifier(course->m_institutionId));
    d->insert(COURSE_INSTITUTION_NAME_KEY, RecordConventions::writeText(course->m_institutionName));
    d->insert(COURSE_INSTRUCTOR_NAME_KEY, RecordConventions::writeText(course->m_instructorName));

    // An empty list adds no key, and reading such a dictionary leaves the meeting times at their
    // default.
    if (!course->m_meetingTimes.empty()) {
        auto times = JsonList::create();
        for (const VantryDate &time : course->m_meetingTimes)
            times->append(RecordConventions::writeDate(time));
        d->insert(COURSE_MEETING_TIMES_KEY, times);
    }

    d->insert(COURSE_NAME_KEY, RecordConventions::writeText(course->m_name));
    // The pointer must be tested before the list is asked whether it is empty. The list itself is
    // inserted, whereas reading takes a copy.
    if (course->m_searchNames && !course->m_searchNames->isEmpty())
        d->insert(COURSE_SEARCH_NAMES_KEY, course->m_searchNames);

    // Guards the dereference; a course without settings adds no key.
    if (course->m_settings)
        d->insert(COURSE_SETTINGS_KEY, dictionaryFromSettings(*course->m_settings));

    d->insert(COURSE_START_DATE_KEY, RecordConventions::writeDate(course->m_startDate));
    d->insert(COURSE_TERM_KEY, RecordConventions::writeText(course->m_term));
    d->insert(COURSE_USER_ID_KEY, RecordConventions::writeText(course->m_userId));
    // Unlike the course settings, this key is inserted without testing m_quizSettings first, so
    // its value is whatever dictionaryFromQuizSettings returns.
    d->insert(kQuizSettingsKey, KeloQuizSettingsV1::dictionaryFromQuizSettings(course->m_quizSettings));
    return d;
}
