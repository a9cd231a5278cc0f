/*
 * Builds a course's settings by laying the keys that are present over the defaults of a new
 * object.
 */
#include "records/KeloCourseSettings.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloCourseSettingsPtr KeloCourseSettings::fromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto settings = std::make_shared<KeloCourseSettings>();
    // The test is for the key, not for a usable value: a key that is present replaces the default
    // with whatever the conversion yields. The value is read as 32 bits although the field holds
    // 64.
    if (d->contains(COURSE_SETTINGS_BASE_DISPLAY_MODE_KEY))
        settings->m_baseDisplayMode = d->value(COURSE_SETTINGS_BASE_DISPLAY_MODE_KEY).toInt32();
    if (d->contains(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY))
        settings->m_baseFrequencyCode1 = d->value(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY).toString();
    if (d->contains(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY))
        settings->m_baseFrequencyCode2 = d->value(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY).toString();
    // Read as a 32-bit integer, so only a whole non-zero value turns capturing on.
    if (d->contains(COURSE_SETTINGS_DO_SCREEN_CAPTURE_KEY))
        settings->m_doScreenCapture = d->value(COURSE_SETTINGS_DO_SCREEN_CAPTURE_KEY).toInt32() != 0;
    // Stored as sent, without a check against the known visibility values, so code that compares
    // it must allow for other texts.
    if (d->contains(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY))
        settings->m_screenshotVisibility = d->value(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY).toString();
    if (d->contains(u"pollingTimerType"_s))
        settings->m_pollingTimerType = d->value(u"pollingTimerType"_s).toString();
    // Read independently of the timer type: a dictionary with "DOWN" and no seconds gives a
    // countdown type with 0 seconds.
    if (d->contains(u"pollingTimerSecs"_s))
        settings->m_pollingTimerSecs = d->value(u"pollingTimerSecs"_s).toInt64();
    return settings;
}
