/*
 * Keeps the settings of the course form consistent with each other: a change to one property is
 * carried on to the others that depend on it, and Qt signals tell the window. Data comes in
 * through property setters, a course dictionary, an institution search reply and a notification
 * for a clicked list row, and the latter three end in the same setters or in the shared score and
 * quiz records. The timer's seconds and text call each other until they agree. When a course is
 * loaded, the timer type has to go in before the length, because the length is read according to
 * the type.
 */
#include "courses/form/TWCreateCourseViewModel.h"

#include "courses/CoursesLog.h"
#include "courses/form/CourseFormNotifications.h"
#include "frame/InstitutionSearch.h"
#include "widgets/TWDecimal.h"

#include "core/RecordConventions.h"
#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"

#include "gateway/GatewayPort.h"
#include "notifications/NotificationCenter.h"

#include <QTime>

#include <limits>

namespace {

// Used both to write the timer text and to read it back, so a text made by timerText parses to the
// same minutes and seconds.
constexpr char kTimerTextFormat[] = "mm:ss";

// The four letters of a group, in button order.
const char *const kLetters[4]
    = { SUBFREQUENCY_CODE_A, SUBFREQUENCY_CODE_B, SUBFREQUENCY_CODE_C, SUBFREQUENCY_CODE_D };

using Signal = void (TWCreateCourseViewModel::*)();
// Indexed [group][letter] like m_buttonStates, with the letters in the order of kLetters. A
// changed order in one table would announce the wrong button or store the wrong letter.
const Signal kButtonStateChanged[2][4] = {
    { &TWCreateCourseViewModel::subfrequency1AButtonStateChanged,
        &TWCreateCourseViewModel::subfrequency1BButtonStateChanged,
        &TWCreateCourseViewModel::subfrequency1CButtonStateChanged,
        &TWCreateCourseViewModel::subfrequency1DButtonStateChanged },
    { &TWCreateCourseViewModel::subfrequency2AButtonStateChanged,
        &TWCreateCourseViewModel::subfrequency2BButtonStateChanged,
        &TWCreateCourseViewModel::subfrequency2CButtonStateChanged,
        &TWCreateCourseViewModel::subfrequency2DButtonStateChanged },
};
const Signal kButtonEnabledChanged[2][4] = {
    { &TWCreateCourseViewModel::isSubfrequency1AButtonEnabledChanged,
        &TWCreateCourseViewModel::isSubfrequency1BButtonEnabledChanged,
        &TWCreateCourseViewModel::isSubfrequency1CButtonEnabledChanged,
        &TWCreateCourseViewModel::isSubfrequency1DButtonEnabledChanged },
    { &TWCreateCourseViewModel::isSubfrequency2AButtonEnabledChanged,
        &TWCreateCourseViewModel::isSubfrequency2BButtonEnabledChanged,
        &TWCreateCourseViewModel::isSubfrequency2CButtonEnabledChanged,
        &TWCreateCourseViewModel::isSubfrequency2DButtonEnabledChanged },
};

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

} // namespace

// Sets the members directly, so no signal is sent. The values match the header's defaults:
// question end goes with the first results button at 1, counting up goes with count-down editing
// off, and 30 seconds gives the text "00:30".
TWCreateCourseViewModel::TWCreateCourseViewModel(QObject *parent)
    : QObject(parent)
    , m_screenshotVisibility(latin1(SCREENSHOT_VISIBILITY_QUESTION_START))
    , m_resultsVisibility(latin1(RESULTS_VISIBILITY_QUESTION_END))
    , m_pollingTimerType(latin1(POLLING_TIMER_TYPE_UP))
    , m_pollingTimerSecsString(timerText(kDefaultPollingTimerSecs))
{
    qCDebug(lcKeloCourses, "%d %s %s", __LINE__, "TWCreateCourseViewModel", "init");
    // The handler captures this, so the registration must not outlive the model; both
    // clearReferences and the destructor remove it.
    NotificationCenter::defaultCenter().addObserver(this,
        latin1(kCreateCourseScrollListRowClickedNotification), nullptr,
        [this](const Notification &notification) {
            scrollListRowClicked(
                notification.userInfo.value(latin1(kScrollListInstitutionNameKey)).toString());
        });
}

TWCreateCourseViewModel::~TWCreateCourseViewModel()
{
    qCDebug(lcKeloCourses, "%d %s %s", __LINE__, "TWCreateCourseViewModel", "dealloc");
    NotificationCenter::defaultCenter().removeObserver(this);
}

void TWCreateCourseViewModel::clearReferences()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

// Loads in a fixed order and mostly through the setters, so dependent properties and signals
// follow. Optional settings are tested with contains first, while the course id and the
// institution are taken over unconditionally.
void TWCreateCourseViewModel::initForCourseEditing(const JsonDictPtr &course)
{
    if (!course)
        return;
    const JsonDictPtr settings
        = RecordConventions::dictionaryOrEmpty(course->value(latin1(COURSE_SETTINGS_KEY)));
    auto setting = [&settings](const char *key) { return settings->value(latin1(key)); };

    setCourseMap(course);
    // Only the letter is loaded. Setting a frequency code does not move the radio buttons; the
    // dependency runs from button to code.
    if (settings->contains(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY)))
        setBaseFrequencyCode1(setting(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY).toString());
    if (settings->contains(latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY)))
        setBaseFrequencyCode2(setting(COURSE_SETTINGS_BASE_FREQUENCY_CODE_2_KEY).toString());
    setExistingCourseIDForRequest(course->value(latin1(COURSE_ID_KEY)).toString());
    if (settings->contains(latin1(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY)))
        setScreenshotVisibility(setting(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY).toString());
    if (settings->contains(latin1(kCourseSettingsResultsViewableKey)))
        setResultsVisibility(setting(kCourseSettingsResultsViewableKey).toString());
    // Must come before the seconds, which are chosen by m_pollingTimerType. A change to counting
    // up also resets the length here.
    if (settings->contains(latin1(kCourseSettingsPollingTimerTypeKey)))
        setPollingTimerType(setting(kCourseSettingsPollingTimerTypeKey).toString());
    if (settings->contains(latin1(kCourseSettingsPollingTimerSecsKey))) {
        // The stored length of a course that counts up is not loaded: counting up always means 30 seconds.
        const qint64 seconds = m_pollingTimerType == latin1(POLLING_TIMER_TYPE_DOWN)
            ? setting(kCourseSettingsPollingTimerSecsKey).toInt64()
            : kDefaultPollingTimerSecs;
        // Going through the text sets the seconds as well: a count-down course stored with 90
        // gives "01:30", which is parsed back to 90.
        setPollingTimerSecsString(timerText(seconds));
    }
    const JsonDictPtr gatewayData = course->value(latin1(kCourseQdrGatewayDataKey)).toDictionary();
    if (gatewayData && gatewayData->contains(latin1(kCourseFormNotifyStudentsWithInvalidGRTKey)))
        setNotifyStudentsWithInvalidGRT(
            gatewayData->value(latin1(kCourseFormNotifyStudentsWithInvalidGRTKey)).toBool());

    // Into the records the opener may have put in place. A course without some of these settings keeps
    // the current values: a zero or empty value here would make every save of the course fail.
    m_scoreSettings->setValuesFromDictionary(course->value(latin1(kCourseScoreSettingsKey)));
    // The record was filled in place, past the setters that would have refreshed the total.
    updateTotalPossiblePointsPerQuestion();
    const JsonDictPtr quizSettings = course->value(latin1(kCourseQuizSettingsKey)).toDictionary();
    const QString pointsKey = RecordConventions::keyFromConstant(kQuizSettingsDefaultPointsPerQuestion);
    if (quizSettings && quizSettings->contains(pointsKey)) {
        m_quizSettings->setDefaultPointsPerQuestion(quizSettings->value(pointsKey).toDouble());
        // The record is changed in place and does not pass through setQuizSettings, so the signal
        // has to be sent here.
        emit quizSettingsChanged();
    }

    setInstitutionId(course->value(latin1(COURSE_INSTITUTION_ID_KEY)).toString());
    setInstitutionName(course->value(latin1(COURSE_INSTITUTION_NAME_KEY)).toString());

    GatewayPort &gateway = GatewayPort::current();
    const bool connected = gateway.isGatewayConnected();
    for (int group = 0; group < 2; ++group)
        for (int letter = 0; letter < 4; ++letter)
            setSubfrequencyButtonEnabled(group, letter, connected);
    // Without an attached base station the firmware text stays as it was.
    if (connected)
        setGatewayFirmwareString(gateway.firmwareVersion());
}

void TWCreateCourseViewModel::setInstitutions(const JsonListPtr &institutions)
{
    // Null becomes an empty list, so m_institutions can be handed to the searches without a test.
    m_institutions = institutions ? institutions : JsonList::create();
    // Sent even for the same pointer, since the shared list may have been changed in place before
    // being set again.
    emit institutionsChanged();
}

void TWCreateCourseViewModel::setCourseMap(const JsonDictPtr &course)
{
    m_courseMap = course;
    emit courseMapChanged();
}

// Makes the four buttons of a group exclusive and derives the group's code. Turning on group 0,
// letter 2 sets A, B and D to 0 and baseFrequencyCode1 to "C". Group must be 0 or 1 and letter 0
// to 3, as they index the tables unchecked. There is no equality test, so an unchanged state is
// announced too.
void TWCreateCourseViewModel::setSubfrequencyButtonState(int group, int letter, qint64 state)
{
    m_buttonStates[group][letter] = state;
    emit(this->*kButtonStateChanged[group][letter])();
    // Ends the recursion below, which passes 0, and leaves the code alone when a button goes off.
    if (state != 1)
        return;
    for (int other = 0; other < 4; ++other)
        if (other != letter)
            setSubfrequencyButtonState(group, other, 0);
    if (group == 0)
        setBaseFrequencyCode1(latin1(kLetters[letter]));
    else
        setBaseFrequencyCode2(latin1(kLetters[letter]));
}

void TWCreateCourseViewModel::setSubfrequencyButtonEnabled(int group, int letter, bool enabled)
{
    assign(m_buttonsEnabled[group][letter], enabled, kButtonEnabledChanged[group][letter]);
}

void TWCreateCourseViewModel::setPollingTimerType(const QString &type)
{
    // Setting the current type again has no effect, so it does not reset the length either.
    if (type == m_pollingTimerType)
        return;
    m_pollingTimerType = type;
    emit pollingTimerTypeChanged();
    // Counting down keeps the present length. A type that is neither of the two is stored, but
    // editing and length stay as they are.
    if (type == latin1(POLLING_TIMER_TYPE_DOWN)) {
        setIsCountDownTimerEnabled(true);
    } else if (type == latin1(POLLING_TIMER_TYPE_UP)) {
        setIsCountDownTimerEnabled(false);
        setPollingTimerSecs(kDefaultPollingTimerSecs);
    }
}

void TWCreateCourseViewModel::setPollingTimerSecs(qint64 seconds)
{
    // This test and the one in setPollingTimerSecsString stop the two setters from calling each
    // other endlessly. It compares the value before the lower limit is applied, so 0 passes even
    // when the length is already 1.
    if (seconds == m_pollingTimerSecs)
        return;
    qCDebug(lcKeloCourses, "pollingTimerSecs: %lld", static_cast<long long>(m_pollingTimerSecs));
    // Zero and negative lengths become 1. Entering "00:00" therefore ends as 1 second with the
    // text "00:01".
    m_pollingTimerSecs = qMax<qint64>(seconds, 1);
    emit pollingTimerSecsChanged();
    setPollingTimerSecsString(timerText(m_pollingTimerSecs));
}

void TWCreateCourseViewModel::setPollingTimerSecsString(const QString &text)
{
    if (text == m_pollingTimerSecsString)
        return;
    m_pollingTimerSecsString = text;
    emit pollingTimerSecsStringChanged();
    const QTime time = QTime::fromString(text, QString::fromLatin1(kTimerTextFormat));
    // "02:15" gives 2 * 60 + 15 = 135 seconds. A text that is no valid time, such as "75:00", does
    // not reach the seconds.
    if (time.isValid())
        setPollingTimerSecs(time.minute() * 60 + time.second());
}

// The double remainder brings negative input into 0 to 3599 too, so the QTime is valid: 3690 gives
// 90 and "01:30", -10 gives 3590 and "59:50".
QString TWCreateCourseViewModel::timerText(qint64 seconds)
{
    // As a clock reads the length from the top of an hour: whole hours drop out.
    const qint64 withinHour = ((seconds % 3600) + 3600) % 3600;
    return QTime(0, int(withinHour / 60), int(withinHour % 60))
        .toString(QString::fromLatin1(kTimerTextFormat));
}

// The chosen button goes on before the other goes off, so a listener may see both on for a moment
// during the switch, but not both off.
void TWCreateCourseViewModel::setResultsVisibility(const QString &visibility)
{
    m_resultsVisibility = visibility;
    emit resultsVisibilityChanged();
    if (visibility == latin1(RESULTS_VISIBILITY_QUESTION_END)) {
        setResultsViewableButton1State(1);
        setResultsViewableButton2State(0);
    } else {
        setResultsViewableButton2State(1);
        setResultsViewableButton1State(0);
    }
}

void TWCreateCourseViewModel::setScoreSettings(const KeloScoreSettingsPtr &settings)
{
    // A null is replaced by a new record, because the points setters and the total dereference it
    // without a test.
    m_scoreSettings = settings ? settings : KeloScoreSettings::scoreSettings();
    emit scoreSettingsChanged();
    // Runs after the signal, so a listener of scoreSettingsChanged still reads the old total; the
    // new one has its own signal.
    updateTotalPossiblePointsPerQuestion();
}

// Writes into the shared record, so other holders of the pointer see the points. Only the total's
// signal is sent, not scoreSettingsChanged.
void TWCreateCourseViewModel::setPointsCorrectResponse(const JsonValue &points)
{
    m_scoreSettings->setPointsCorrectResponse(points);
    updateTotalPossiblePointsPerQuestion();
}

void TWCreateCourseViewModel::setPointsResponding(const JsonValue &points)
{
    m_scoreSettings->setPointsResponding(points);
    updateTotalPossiblePointsPerQuestion();
}

void TWCreateCourseViewModel::updateTotalPossiblePointsPerQuestion()
{
    // Added on the points' decimals: 999.89 + 0.10 shows as the 999.99 the save takes.
    const std::optional<qint64> total
        = TWDecimal::sumUnits({ m_scoreSettings->pointsCorrectResponse().toDouble(),
            m_scoreSettings->pointsResponding().toDouble() });
    // Infinity stands in when sumUnits yields no sum. It equals itself, so a repeated failure
    // sends no second signal.
    assign(m_totalPossiblePointsPerQuestion,
        total ? TWDecimal::numberFromUnits(*total) : std::numeric_limits<double>::infinity(),
        &TWCreateCourseViewModel::totalPossiblePointsPerQuestionChanged);
}

void TWCreateCourseViewModel::setQuizSettings(const KeloQuizSettingsV1Ptr &settings)
{
    m_quizSettings = settings ? settings : KeloQuizSettingsV1::quizSettings();
    emit quizSettingsChanged();
}

void TWCreateCourseViewModel::scrollListRowClicked(const QString &institutionName)
{
    // The name is taken even if the list has no entry for it; in that case the id is left
    // unchanged.
    setInstitutionName(institutionName);
    // Several institutions may bear the name: the last one's id stands.
    if (const std::optional<QString> id = InstitutionSearch::idForName(m_institutions, institutionName))
        setInstitutionId(*id);
}

void TWCreateCourseViewModel::takeInstitutionSearchReply(const JsonDictPtr &reply, const QString &fieldText)
{
    // Each list of the reply names institutions (the service gives the same list under more than one key);
    // the last one stands. Only entries that name an institution by text are read.
    JsonListPtr institutions = JsonList::create();
    // A null reply, or one without lists, leaves the new list empty and so clears the earlier
    // results. Lists replace one another and are not joined.
    if (reply)
        for (const auto &[key, value] : *reply)
            if (value.toList())
                institutions = InstitutionSearch::institutionsIn(reply, key);
    setInstitutions(institutions);
    // Read from m_institutions after it has been set, so the rows shown and the entries searched
    // for an id are the same.
    setAutoCompletions(InstitutionSearch::namesOf(m_institutions));
    // Only the id is set here; institutionName is not touched.
    if (const std::optional<QString> id = InstitutionSearch::idForName(m_institutions, fieldText))
        setInstitutionId(*id);
}
