/*
 * Keeps the settings a course uses while polling, with defaults that apply until the service or a
 * setter replaces them. fromDictionary starts from those defaults and overwrites a field when its
 * key is present, so a partial dictionary still gives a complete object. Visibility and timer type
 * are kept as text and compared with the constants here, not held as enums.
 */
#pragma once
// A course's polling settings: the base station's display and frequency, screenshots and the
// question timer.

#include "core/JsonValue.h"

#include <memory>

// JSON names of the settings; the two timer keys have no constant and are written out in
// fromDictionary.
inline constexpr char COURSE_SETTINGS_BASE_DISPLAY_MODE_KEY[] = "baseDisplayMode";
inline constexpr char COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY[] = "baseFrequencyCode1";
inline constexpr char COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY[] = "baseFrequencyCode2";
inline constexpr char COURSE_SETTINGS_DO_SCREEN_CAPTURE_KEY[] = "doScreenCapture";
inline constexpr char COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY[] = "screenshotVisibility";

// The values of "screenshotVisibility".
inline constexpr char SCREENSHOT_VISIBILITY_QUESTION_START[] = "SHOW_ON_QUESTION_START";
// Together with its neighbours this is the text exchanged as JSON, so a comparison must match it
// exactly, including case.
inline constexpr char SCREENSHOT_VISIBILITY_QUESTION_END[] = "SHOW_ON_QUESTION_END";
inline constexpr char SCREENSHOT_VISIBILITY_SESSION_END[] = "SHOW_ON_SESSION_END";
inline constexpr char SCREENSHOT_VISIBILITY_NEVER[] = "SHOW_NEVER";

// The values of "pollingTimerType": the question timer counts up, or down from `pollingTimerSecs`.
inline constexpr char POLLING_TIMER_TYPE_UP[] = "UP";
// Needs a length with it: with pollingTimerSecs at 30 the timer starts at 30 and runs down.
inline constexpr char POLLING_TIMER_TYPE_DOWN[] = "DOWN";

class KeloCourseSettings;
using KeloCourseSettingsPtr = std::shared_ptr<KeloCourseSettings>;

// The setters accept any value, so keeping the texts to the constants above and the seconds to a
// sensible range is up to the caller.
class KeloCourseSettings {
public:
    // Every key is tested: an absent key keeps the default.
    static KeloCourseSettingsPtr fromDictionary(const JsonValue &dictionary);

    // Wider than what is read: fromDictionary takes 32 bits, while the setter accepts the full
    // 64-bit range.
    int64_t baseDisplayMode() const { return m_baseDisplayMode; }
    void setBaseDisplayMode(int64_t baseDisplayMode) { m_baseDisplayMode = baseDisplayMode; }
    // Frequency letters "A" to "D"; empty when the service sent none.
    const QString &baseFrequencyCode1() const { return m_baseFrequencyCode1; }
    void setBaseFrequencyCode1(const QString &baseFrequencyCode1)
    {
        m_baseFrequencyCode1 = baseFrequencyCode1;
    }
    const QString &baseFrequencyCode2() const { return m_baseFrequencyCode2; }
    void setBaseFrequencyCode2(const QString &baseFrequencyCode2)
    {
        m_baseFrequencyCode2 = baseFrequencyCode2;
    }
    bool doScreenCapture() const { return m_doScreenCapture; }
    void setDoScreenCapture(bool doScreenCapture) { m_doScreenCapture = doScreenCapture; }
    const QString &screenshotVisibility() const { return m_screenshotVisibility; }
    void setScreenshotVisibility(const QString &screenshotVisibility)
    {
        m_screenshotVisibility = screenshotVisibility;
    }
    const QString &pollingTimerType() const { return m_pollingTimerType; }
    void setPollingTimerType(const QString &pollingTimerType) { m_pollingTimerType = pollingTimerType; }
    // seconds
    int64_t pollingTimerSecs() const { return m_pollingTimerSecs; }
    void setPollingTimerSecs(int64_t pollingTimerSecs) { m_pollingTimerSecs = pollingTimerSecs; }

private:
    // The mode a course has when its dictionary does not mention one.
    int64_t m_baseDisplayMode = 1;
    QString m_baseFrequencyCode1 = QStringLiteral("");
    QString m_baseFrequencyCode2 = QStringLiteral("");
    // On by default, so capturing stops only when the key is present and reads as zero, or when
    // the setter turns it off.
    bool m_doScreenCapture = true;
    // The constants are plain char arrays and are converted to QString here; fromLatin1 is enough
    // because they are pure ASCII.
    QString m_screenshotVisibility = QString::fromLatin1(SCREENSHOT_VISIBILITY_QUESTION_START);
    QString m_pollingTimerType = QString::fromLatin1(POLLING_TIMER_TYPE_UP);
    // Means no length has been set, which goes with the default type "UP".
    int64_t m_pollingTimerSecs = 0;
};
