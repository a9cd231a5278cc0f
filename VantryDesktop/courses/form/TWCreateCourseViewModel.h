#pragma once
// The model behind the create-and-edit course window: every course setting of the window that is not a
// plain text field of the course details (the institution search results and the chosen institution, the
// course being edited, screenshot and results visibility, the base station's two frequency letters with
// their radio buttons, the polling timer, the LMS gateway flag and link, the score and quiz settings) and the
// hidden, enabled and error states the window's controls follow. It calls no service and posts nothing; the
// window and its form view follow its properties. Several setters change related properties too.

#include "core/JsonValue.h"
#include "courses/CourseDictionaryKeys.h"
#include "records/KeloQuizSettingsV1.h"
#include "records/KeloScoreSettings.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

// The values of "resultsViewable" (the settings' results visibility).
inline constexpr char RESULTS_VISIBILITY_QUESTION_END[] = "SHOW_ON_QUESTION_END";
inline constexpr char RESULTS_VISIBILITY_NEVER[] = "SHOW_NEVER";

// The base station's frequency letters.
inline constexpr char SUBFREQUENCY_CODE_A[] = "A";
inline constexpr char SUBFREQUENCY_CODE_B[] = "B";
inline constexpr char SUBFREQUENCY_CODE_C[] = "C";
inline constexpr char SUBFREQUENCY_CODE_D[] = "D";

// Keys of a course dictionary's "settings" that the course settings record does not name.
inline constexpr char kCourseSettingsResultsViewableKey[] = "resultsViewable";
inline constexpr char kCourseSettingsPollingTimerTypeKey[] = "pollingTimerType";
inline constexpr char kCourseSettingsPollingTimerSecsKey[] = "pollingTimerSecs";
// Keys of a course dictionary that the course record does not name (the others are in
// courses/CourseDictionaryKeys.h).
inline constexpr char kCourseFormNotifyStudentsWithInvalidGRTKey[] = "notifyStudentsWithInvalidGRT";

// The keys of an institution search entry.
inline constexpr char kInstitutionNameKey[] = "name";
inline constexpr char kInstitutionIdKey[] = "id";
// The institution search reply's list.
inline constexpr char kInstitutionSearchReplyListKey[] = "autoCompletions";

// The count-down length a course starts with, and the one counting up always returns to.
inline constexpr qint64 kDefaultPollingTimerSecs = 30;

class TWCreateCourseViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList autoCompletions READ autoCompletions WRITE setAutoCompletions NOTIFY
            autoCompletionsChanged)
    Q_PROPERTY(
        QString institutionName READ institutionName WRITE setInstitutionName NOTIFY institutionNameChanged)
    Q_PROPERTY(QString institutionId READ institutionId WRITE setInstitutionId NOTIFY institutionIdChanged)
    Q_PROPERTY(QString existingCourseIDForRequest READ existingCourseIDForRequest WRITE
            setExistingCourseIDForRequest NOTIFY existingCourseIDForRequestChanged)
    Q_PROPERTY(QDate startDate READ startDate WRITE setStartDate NOTIFY startDateChanged)
    Q_PROPERTY(QDate endDate READ endDate WRITE setEndDate NOTIFY endDateChanged)
    Q_PROPERTY(QString screenshotVisibility READ screenshotVisibility WRITE setScreenshotVisibility NOTIFY
            screenshotVisibilityChanged)
    Q_PROPERTY(QString baseFrequencyCode1 READ baseFrequencyCode1 WRITE setBaseFrequencyCode1 NOTIFY
            baseFrequencyCode1Changed)
    Q_PROPERTY(QString baseFrequencyCode2 READ baseFrequencyCode2 WRITE setBaseFrequencyCode2 NOTIFY
            baseFrequencyCode2Changed)
    Q_PROPERTY(qint64 resultsViewableButton1State READ resultsViewableButton1State WRITE
            setResultsViewableButton1State NOTIFY resultsViewableButton1StateChanged)
    Q_PROPERTY(qint64 resultsViewableButton2State READ resultsViewableButton2State WRITE
            setResultsViewableButton2State NOTIFY resultsViewableButton2StateChanged)
    Q_PROPERTY(QString gatewayFirmwareString READ gatewayFirmwareString WRITE setGatewayFirmwareString NOTIFY
            gatewayFirmwareStringChanged)
    Q_PROPERTY(bool isGatewayFirmwareContainerViewIsHidden READ isGatewayFirmwareContainerViewIsHidden WRITE
            setIsGatewayFirmwareContainerViewIsHidden NOTIFY isGatewayFirmwareContainerViewIsHiddenChanged)
    Q_PROPERTY(bool isCountDownTimerEnabled READ isCountDownTimerEnabled WRITE setIsCountDownTimerEnabled
            NOTIFY isCountDownTimerEnabledChanged)
    Q_PROPERTY(bool notifyStudentsWithInvalidGRT READ notifyStudentsWithInvalidGRT WRITE
            setNotifyStudentsWithInvalidGRT NOTIFY notifyStudentsWithInvalidGRTChanged)
    Q_PROPERTY(QString lmsLink READ lmsLink WRITE setLmsLink NOTIFY lmsLinkChanged)
    Q_PROPERTY(bool isPollingSettingsViewHidden READ isPollingSettingsViewHidden WRITE
            setIsPollingSettingsViewHidden NOTIFY isPollingSettingsViewHiddenChanged)
    Q_PROPERTY(bool isScoringViewHidden READ isScoringViewHidden WRITE setIsScoringViewHidden NOTIFY
            isScoringViewHiddenChanged)
    Q_PROPERTY(bool isToolbarViewHidden READ isToolbarViewHidden WRITE setIsToolbarViewHidden NOTIFY
            isToolbarViewHiddenChanged)
    Q_PROPERTY(bool isNotCurrentSession READ isNotCurrentSession WRITE setIsNotCurrentSession NOTIFY
            isNotCurrentSessionChanged)
    Q_PROPERTY(bool isControlsEnabled READ isControlsEnabled WRITE setIsControlsEnabled NOTIFY
            isControlsEnabledChanged)
    Q_PROPERTY(bool animationComplete READ animationComplete WRITE setAnimationComplete NOTIFY
            animationCompleteChanged)
    Q_PROPERTY(bool hasNoError READ hasNoError WRITE setHasNoError NOTIFY hasNoErrorChanged)
    Q_PROPERTY(QString currentErrorMessage READ currentErrorMessage WRITE setCurrentErrorMessage NOTIFY
            currentErrorMessageChanged)
    Q_PROPERTY(qint64 subfrequency1AButtonState READ subfrequency1AButtonState WRITE
            setSubfrequency1AButtonState NOTIFY subfrequency1AButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency1AButtonEnabled READ isSubfrequency1AButtonEnabled WRITE
            setIsSubfrequency1AButtonEnabled NOTIFY isSubfrequency1AButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency1BButtonState READ subfrequency1BButtonState WRITE
            setSubfrequency1BButtonState NOTIFY subfrequency1BButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency1BButtonEnabled READ isSubfrequency1BButtonEnabled WRITE
            setIsSubfrequency1BButtonEnabled NOTIFY isSubfrequency1BButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency1CButtonState READ subfrequency1CButtonState WRITE
            setSubfrequency1CButtonState NOTIFY subfrequency1CButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency1CButtonEnabled READ isSubfrequency1CButtonEnabled WRITE
            setIsSubfrequency1CButtonEnabled NOTIFY isSubfrequency1CButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency1DButtonState READ subfrequency1DButtonState WRITE
            setSubfrequency1DButtonState NOTIFY subfrequency1DButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency1DButtonEnabled READ isSubfrequency1DButtonEnabled WRITE
            setIsSubfrequency1DButtonEnabled NOTIFY isSubfrequency1DButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency2AButtonState READ subfrequency2AButtonState WRITE
            setSubfrequency2AButtonState NOTIFY subfrequency2AButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency2AButtonEnabled READ isSubfrequency2AButtonEnabled WRITE
            setIsSubfrequency2AButtonEnabled NOTIFY isSubfrequency2AButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency2BButtonState READ subfrequency2BButtonState WRITE
            setSubfrequency2BButtonState NOTIFY subfrequency2BButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency2BButtonEnabled READ isSubfrequency2BButtonEnabled WRITE
            setIsSubfrequency2BButtonEnabled NOTIFY isSubfrequency2BButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency2CButtonState READ subfrequency2CButtonState WRITE
            setSubfrequency2CButtonState NOTIFY subfrequency2CButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency2CButtonEnabled READ isSubfrequency2CButtonEnabled WRITE
            setIsSubfrequency2CButtonEnabled NOTIFY isSubfrequency2CButtonEnabledChanged)
    Q_PROPERTY(qint64 subfrequency2DButtonState READ subfrequency2DButtonState WRITE
            setSubfrequency2DButtonState NOTIFY subfrequency2DButtonStateChanged)
    Q_PROPERTY(bool isSubfrequency2DButtonEnabled READ isSubfrequency2DButtonEnabled WRITE
            setIsSubfrequency2DButtonEnabled NOTIFY isSubfrequency2DButtonEnabledChanged)
    Q_PROPERTY(QString pollingTimerType READ pollingTimerType WRITE setPollingTimerType NOTIFY
            pollingTimerTypeChanged)
    Q_PROPERTY(qint64 pollingTimerSecs READ pollingTimerSecs WRITE setPollingTimerSecs NOTIFY
            pollingTimerSecsChanged)
    Q_PROPERTY(QString pollingTimerSecsString READ pollingTimerSecsString WRITE setPollingTimerSecsString
            NOTIFY pollingTimerSecsStringChanged)
    Q_PROPERTY(QString resultsVisibility READ resultsVisibility WRITE setResultsVisibility NOTIFY
            resultsVisibilityChanged)
    Q_PROPERTY(double totalPossiblePointsPerQuestion READ totalPossiblePointsPerQuestion NOTIFY
            totalPossiblePointsPerQuestionChanged)

public:
    // The creation values; observes the institution list's picks from any list.
    explicit TWCreateCourseViewModel(QObject *parent = nullptr);
    ~TWCreateCourseViewModel() override;

    // Loads the course being edited into this model (a null course changes nothing). Settings the course
    // does not hold keep their current values. Asks the base station whether it is attached, to enable the
    // frequency buttons and show its firmware.
    void initForCourseEditing(const JsonDictPtr &course);
    // Stops observing the institution list; the window calls it as it closes.
    void clearReferences();

    // The last institution search's entries ({"name", "id"} dictionaries), shared with the search; whoever
    // changes the list in place sets it again.
    JsonListPtr institutions() const { return m_institutions; }
    void setInstitutions(const JsonListPtr &institutions);
    // Takes an institution search's reply for the field's text: the institutions and their names become the
    // list's, and an institution named exactly as the field's text gives its id.
    void takeInstitutionSearchReply(const JsonDictPtr &reply, const QString &fieldText);
    // The course being edited, the same dictionary the opener handed in; null for a new course.
    JsonDictPtr courseMap() const { return m_courseMap; }
    void setCourseMap(const JsonDictPtr &course);

    // The "name" of each institution of the last search, in order: the rows of the institution list.
    QStringList autoCompletions() const { return m_autoCompletions; }
    void setAutoCompletions(const QStringList &value)
    {
        assign(m_autoCompletions, value, &TWCreateCourseViewModel::autoCompletionsChanged);
    }
    // The chosen institution.
    QString institutionName() const { return m_institutionName; }
    void setInstitutionName(const QString &value)
    {
        assign(m_institutionName, value, &TWCreateCourseViewModel::institutionNameChanged);
    }
    QString institutionId() const { return m_institutionId; }
    void setInstitutionId(const QString &value)
    {
        assign(m_institutionId, value, &TWCreateCourseViewModel::institutionIdChanged);
    }
    // The "id" of the course being edited; null for a new course.
    QString existingCourseIDForRequest() const { return m_existingCourseIDForRequest; }
    void setExistingCourseIDForRequest(const QString &value)
    {
        assign(
            m_existingCourseIDForRequest, value, &TWCreateCourseViewModel::existingCourseIDForRequestChanged);
    }
    // The days the date fields hold, as the form read them once (a null date for an empty field): the Save
    // sends these days. Never a text to read again, which a language that writes two-digit years would put
    // in another century.
    QDate startDate() const { return m_startDate; }
    void setStartDate(const QDate &value)
    {
        assign(m_startDate, value, &TWCreateCourseViewModel::startDateChanged);
    }
    QDate endDate() const { return m_endDate; }
    void setEndDate(const QDate &value)
    {
        assign(m_endDate, value, &TWCreateCourseViewModel::endDateChanged);
    }
    // One of the SCREENSHOT_VISIBILITY_ texts.
    QString screenshotVisibility() const { return m_screenshotVisibility; }
    void setScreenshotVisibility(const QString &value)
    {
        assign(m_screenshotVisibility, value, &TWCreateCourseViewModel::screenshotVisibilityChanged);
    }
    // The base station's two frequency letters, "A" to "D".
    QString baseFrequencyCode1() const { return m_baseFrequencyCode1; }
    void setBaseFrequencyCode1(const QString &value)
    {
        assign(m_baseFrequencyCode1, value, &TWCreateCourseViewModel::baseFrequencyCode1Changed);
    }
    QString baseFrequencyCode2() const { return m_baseFrequencyCode2; }
    void setBaseFrequencyCode2(const QString &value)
    {
        assign(m_baseFrequencyCode2, value, &TWCreateCourseViewModel::baseFrequencyCode2Changed);
    }
    // The results choice's radio buttons (at question end, never), 1 on and 0 off.
    qint64 resultsViewableButton1State() const { return m_resultsViewableButton1State; }
    void setResultsViewableButton1State(qint64 value)
    {
        assign(m_resultsViewableButton1State, value,
            &TWCreateCourseViewModel::resultsViewableButton1StateChanged);
    }
    qint64 resultsViewableButton2State() const { return m_resultsViewableButton2State; }
    void setResultsViewableButton2State(qint64 value)
    {
        assign(m_resultsViewableButton2State, value,
            &TWCreateCourseViewModel::resultsViewableButton2StateChanged);
    }
    // The attached base station's firmware text as the gateway writes it.
    QString gatewayFirmwareString() const { return m_gatewayFirmwareString; }
    void setGatewayFirmwareString(const QString &value)
    {
        assign(m_gatewayFirmwareString, value, &TWCreateCourseViewModel::gatewayFirmwareStringChanged);
    }
    bool isGatewayFirmwareContainerViewIsHidden() const { return m_isGatewayFirmwareContainerViewIsHidden; }
    void setIsGatewayFirmwareContainerViewIsHidden(bool value)
    {
        assign(m_isGatewayFirmwareContainerViewIsHidden, value,
            &TWCreateCourseViewModel::isGatewayFirmwareContainerViewIsHiddenChanged);
    }
    // Whether the count-down length can be edited.
    bool isCountDownTimerEnabled() const { return m_isCountDownTimerEnabled; }
    void setIsCountDownTimerEnabled(bool value)
    {
        assign(m_isCountDownTimerEnabled, value, &TWCreateCourseViewModel::isCountDownTimerEnabledChanged);
    }
    // The LMS gateway's check box ("qdrGatewayData").
    bool notifyStudentsWithInvalidGRT() const { return m_notifyStudentsWithInvalidGRT; }
    void setNotifyStudentsWithInvalidGRT(bool value)
    {
        assign(m_notifyStudentsWithInvalidGRT, value,
            &TWCreateCourseViewModel::notifyStudentsWithInvalidGRTChanged);
    }
    QString lmsLink() const { return m_lmsLink; }
    void setLmsLink(const QString &value)
    {
        assign(m_lmsLink, value, &TWCreateCourseViewModel::lmsLinkChanged);
    }
    // The polling tab's panes; the form keeps exactly one shown.
    bool isPollingSettingsViewHidden() const { return m_isPollingSettingsViewHidden; }
    void setIsPollingSettingsViewHidden(bool value)
    {
        assign(m_isPollingSettingsViewHidden, value,
            &TWCreateCourseViewModel::isPollingSettingsViewHiddenChanged);
    }
    bool isScoringViewHidden() const { return m_isScoringViewHidden; }
    void setIsScoringViewHidden(bool value)
    {
        assign(m_isScoringViewHidden, value, &TWCreateCourseViewModel::isScoringViewHiddenChanged);
    }
    bool isToolbarViewHidden() const { return m_isToolbarViewHidden; }
    void setIsToolbarViewHidden(bool value)
    {
        assign(m_isToolbarViewHidden, value, &TWCreateCourseViewModel::isToolbarViewHiddenChanged);
    }
    // False while the window was opened from a running session.
    bool isNotCurrentSession() const { return m_isNotCurrentSession; }
    void setIsNotCurrentSession(bool value)
    {
        assign(m_isNotCurrentSession, value, &TWCreateCourseViewModel::isNotCurrentSessionChanged);
    }
    // False while the window's controls are frozen.
    bool isControlsEnabled() const { return m_isControlsEnabled; }
    void setIsControlsEnabled(bool value)
    {
        assign(m_isControlsEnabled, value, &TWCreateCourseViewModel::isControlsEnabledChanged);
    }
    bool animationComplete() const { return m_animationComplete; }
    void setAnimationComplete(bool value)
    {
        assign(m_animationComplete, value, &TWCreateCourseViewModel::animationCompleteChanged);
    }
    // False while the form shows a validation error.
    bool hasNoError() const { return m_hasNoError; }
    void setHasNoError(bool value)
    {
        assign(m_hasNoError, value, &TWCreateCourseViewModel::hasNoErrorChanged);
    }
    QString currentErrorMessage() const { return m_currentErrorMessage; }
    void setCurrentErrorMessage(const QString &value)
    {
        assign(m_currentErrorMessage, value, &TWCreateCourseViewModel::currentErrorMessageChanged);
    }

    qint64 subfrequency1AButtonState() const { return m_buttonStates[0][0]; }
    void setSubfrequency1AButtonState(qint64 state) { setSubfrequencyButtonState(0, 0, state); }
    bool isSubfrequency1AButtonEnabled() const { return m_buttonsEnabled[0][0]; }
    void setIsSubfrequency1AButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(0, 0, enabled); }
    qint64 subfrequency1BButtonState() const { return m_buttonStates[0][1]; }
    void setSubfrequency1BButtonState(qint64 state) { setSubfrequencyButtonState(0, 1, state); }
    bool isSubfrequency1BButtonEnabled() const { return m_buttonsEnabled[0][1]; }
    void setIsSubfrequency1BButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(0, 1, enabled); }
    qint64 subfrequency1CButtonState() const { return m_buttonStates[0][2]; }
    void setSubfrequency1CButtonState(qint64 state) { setSubfrequencyButtonState(0, 2, state); }
    bool isSubfrequency1CButtonEnabled() const { return m_buttonsEnabled[0][2]; }
    void setIsSubfrequency1CButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(0, 2, enabled); }
    qint64 subfrequency1DButtonState() const { return m_buttonStates[0][3]; }
    void setSubfrequency1DButtonState(qint64 state) { setSubfrequencyButtonState(0, 3, state); }
    bool isSubfrequency1DButtonEnabled() const { return m_buttonsEnabled[0][3]; }
    void setIsSubfrequency1DButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(0, 3, enabled); }
    qint64 subfrequency2AButtonState() const { return m_buttonStates[1][0]; }
    void setSubfrequency2AButtonState(qint64 state) { setSubfrequencyButtonState(1, 0, state); }
    bool isSubfrequency2AButtonEnabled() const { return m_buttonsEnabled[1][0]; }
    void setIsSubfrequency2AButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(1, 0, enabled); }
    qint64 subfrequency2BButtonState() const { return m_buttonStates[1][1]; }
    void setSubfrequency2BButtonState(qint64 state) { setSubfrequencyButtonState(1, 1, state); }
    bool isSubfrequency2BButtonEnabled() const { return m_buttonsEnabled[1][1]; }
    void setIsSubfrequency2BButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(1, 1, enabled); }
    qint64 subfrequency2CButtonState() const { return m_buttonStates[1][2]; }
    void setSubfrequency2CButtonState(qint64 state) { setSubfrequencyButtonState(1, 2, state); }
    bool isSubfrequency2CButtonEnabled() const { return m_buttonsEnabled[1][2]; }
    void setIsSubfrequency2CButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(1, 2, enabled); }
    qint64 subfrequency2DButtonState() const { return m_buttonStates[1][3]; }
    void setSubfrequency2DButtonState(qint64 state) { setSubfrequencyButtonState(1, 3, state); }
    bool isSubfrequency2DButtonEnabled() const { return m_buttonsEnabled[1][3]; }
    void setIsSubfrequency2DButtonEnabled(bool enabled) { setSubfrequencyButtonEnabled(1, 3, enabled); }

    // "UP" or "DOWN". Counting up turns count-down editing off and puts the length back to 30 seconds.
    QString pollingTimerType() const { return m_pollingTimerType; }
    void setPollingTimerType(const QString &type);
    // The count-down length, never below 1; its text follows as "mm:ss" (whole hours drop out of it).
    qint64 pollingTimerSecs() const { return m_pollingTimerSecs; }
    void setPollingTimerSecs(qint64 seconds);
    // The length as "mm:ss". A text that reads so sets the seconds; another is kept and the seconds stay.
    QString pollingTimerSecsString() const { return m_pollingTimerSecsString; }
    void setPollingTimerSecsString(const QString &text);
    // "SHOW_ON_QUESTION_END" turns the first results button on, any other text the second.
    QString resultsVisibility() const { return m_resultsVisibility; }
    void setResultsVisibility(const QString &visibility);

    // The course's scoring settings; replacing them recomputes the total.
    KeloScoreSettingsPtr scoreSettings() const { return m_scoreSettings; }
    void setScoreSettings(const KeloScoreSettingsPtr &settings);
    // Write into the settings record and recompute the total.
    void setPointsCorrectResponse(const JsonValue &points);
    void setPointsResponding(const JsonValue &points);
    // The correct and responding points added.
    double totalPossiblePointsPerQuestion() const { return m_totalPossiblePointsPerQuestion; }

    // The course's quizzing settings.
    KeloQuizSettingsV1Ptr quizSettings() const { return m_quizSettings; }
    void setQuizSettings(const KeloQuizSettingsV1Ptr &settings);

    // The "mm:ss" text of a length in seconds, as a clock shows it within the hour.
    static QString timerText(qint64 seconds);

Q_SIGNALS:
    void autoCompletionsChanged();
    void institutionNameChanged();
    void institutionIdChanged();
    void existingCourseIDForRequestChanged();
    void startDateChanged();
    void endDateChanged();
    void screenshotVisibilityChanged();
    void baseFrequencyCode1Changed();
    void baseFrequencyCode2Changed();
    void resultsViewableButton1StateChanged();
    void resultsViewableButton2StateChanged();
    void gatewayFirmwareStringChanged();
    void isGatewayFirmwareContainerViewIsHiddenChanged();
    void isCountDownTimerEnabledChanged();
    void notifyStudentsWithInvalidGRTChanged();
    void lmsLinkChanged();
    void isPollingSettingsViewHiddenChanged();
    void isScoringViewHiddenChanged();
    void isToolbarViewHiddenChanged();
    void isNotCurrentSessionChanged();
    void isControlsEnabledChanged();
    void animationCompleteChanged();
    void hasNoErrorChanged();
    void currentErrorMessageChanged();
    void subfrequency1AButtonStateChanged();
    void isSubfrequency1AButtonEnabledChanged();
    void subfrequency1BButtonStateChanged();
    void isSubfrequency1BButtonEnabledChanged();
    void subfrequency1CButtonStateChanged();
    void isSubfrequency1CButtonEnabledChanged();
    void subfrequency1DButtonStateChanged();
    void isSubfrequency1DButtonEnabledChanged();
    void subfrequency2AButtonStateChanged();
    void isSubfrequency2AButtonEnabledChanged();
    void subfrequency2BButtonStateChanged();
    void isSubfrequency2BButtonEnabledChanged();
    void subfrequency2CButtonStateChanged();
    void isSubfrequency2CButtonEnabledChanged();
    void subfrequency2DButtonStateChanged();
    void isSubfrequency2DButtonEnabledChanged();
    void institutionsChanged();
    void courseMapChanged();
    void pollingTimerTypeChanged();
    void pollingTimerSecsChanged();
    void pollingTimerSecsStringChanged();
    void resultsVisibilityChanged();
    void scoreSettingsChanged();
    void totalPossiblePointsPerQuestionChanged();
    void quizSettingsChanged();

private:
    template <typename T> void assign(T &member, const T &value, void (TWCreateCourseViewModel::*changed)())
    {
        if (member == value)
            return;
        member = value;
        emit(this->*changed)();
    }
    void setSubfrequencyButtonState(int group, int letter, qint64 state);
    void setSubfrequencyButtonEnabled(int group, int letter, bool enabled);
    void scrollListRowClicked(const QString &institutionName);
    void updateTotalPossiblePointsPerQuestion();

    JsonListPtr m_institutions = JsonList::create();
    QStringList m_autoCompletions;
    QString m_institutionName;
    QString m_institutionId;
    JsonDictPtr m_courseMap;
    QString m_existingCourseIDForRequest;
    QDate m_startDate;
    QDate m_endDate;
    QString m_screenshotVisibility;
    QString m_resultsVisibility;
    qint64 m_resultsViewableButton1State = 1;
    qint64 m_resultsViewableButton2State = 0;
    QString m_baseFrequencyCode1 = QString::fromLatin1(SUBFREQUENCY_CODE_A);
    QString m_baseFrequencyCode2 = QString::fromLatin1(SUBFREQUENCY_CODE_A);
    qint64 m_buttonStates[2][4] = {};
    bool m_buttonsEnabled[2][4] = {};
    QString m_gatewayFirmwareString;
    bool m_isGatewayFirmwareContainerViewIsHidden = false;
    QString m_pollingTimerType;
    qint64 m_pollingTimerSecs = kDefaultPollingTimerSecs;
    QString m_pollingTimerSecsString;
    bool m_isCountDownTimerEnabled = false;
    bool m_notifyStudentsWithInvalidGRT = false;
    QString m_lmsLink = QStringLiteral("");
    KeloScoreSettingsPtr m_scoreSettings = KeloScoreSettings::scoreSettings();
    double m_totalPossiblePointsPerQuestion = 1.0;
    KeloQuizSettingsV1Ptr m_quizSettings = KeloQuizSettingsV1::quizSettings();
    bool m_isPollingSettingsViewHidden = false;
    bool m_isScoringViewHidden = true;
    bool m_isToolbarViewHidden = false;
    bool m_isNotCurrentSession = true;
    bool m_isControlsEnabled = true;
    bool m_animationComplete = false;
    bool m_hasNoError = true;
    QString m_currentErrorMessage = QStringLiteral("");
};
