#pragma once
// The course form of the create-and-edit course window, built in code: institution, course name, start and
// end date (links that drop a calendar, or typed), course ID, term, the weekly meeting times, Cancel and
// Create. It keeps the date texts in the form model, checks the dates, and tells the window what the user did
// only by notifications whose object is the form (CourseFormNotifications.h); it never calls the service.
// In editing mode it also makes the window's settings toolbar, the polling options' frame with its three
// tabs, and keeps the base-frequency choice enabled as the base station and the session allow.

#include <QDateTime>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QAbstractButton;
class QActionGroup;
class QButtonGroup;
class QCalendarWidget;
class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class TWClickableTextField;
class TWCreateCourseViewModel;
class TWCustomTextFieldFormatter;
class TWDateFormatter;
class TWScrollListView;
class GatewayPort;

// The texts of the form and its toolbar, looked up in the application's strings.
inline constexpr char DESCRIPTION_LABEL_1_TEXT[]
    = "Enter your course data below. This information will help your students or";
inline constexpr char DESCRIPTION_LABEL_2_TEXT[]
    = "colleagues easily identify each course so they can join your sessions.";
inline constexpr char COURSE_DETAILS_TOOLBAR_TITLE[] = "Course Details";
inline constexpr char COURSE_DETAILS_TOOLBAR_TOOLTIP[] = "View course details";
inline constexpr char KELO_POLLING_TOOLBAR_TITLE[] = "KELO Polling";
inline constexpr char KELO_POLLING_TOOLBAR_TOOLTIP[] = "View polling options";
inline constexpr char KELO_QUIZZING_TOOLBAR_TITLE[] = "KELO Quizzing";
inline constexpr char KELO_QUIZZING_TOOLBAR_TOOLTIP[] = "View quizzing options";
inline constexpr char LMS_SYNC_TOOLBAR_TOOLTIP[] = "View LMS Sync options";

// The settings toolbar's items; also the names of the window's panes.
inline constexpr char COURSE_DETAILS_TOOLBAR_ITEM_ID[] = "Course Details";
inline constexpr char LMS_SYNC_TOOLBAR_ITEM_ID[] = "LMS Sync";
inline constexpr char CLICKERS_TOOLBAR_ITEM_ID[] = "clickersSettingsTab";
inline constexpr char KELO_POLLING_TOOLBAR_ITEM_ID[] = "KELO Polling";
inline constexpr char KELO_QUIZZING_TOOLBAR_ITEM_ID[] = "KELO Quizzing";

// The longest course name, course ID and term.
inline constexpr int kCourseFormTextFieldMaxLength = 50;
// A limited field says how much room is left from this many characters on.
inline constexpr int kCourseFormLengthCounterThreshold = 10;
// How far the default end date lies after the start date.
inline constexpr int kCourseFormDefaultCourseLengthDays = 180;
// How many years back from today a start is taken. A course is held for a term or a school year, and one
// entered late (a course set up after it ran, one resumed after a year away) started a year or two back; a
// start five years back takes all of those and still refuses a slip of the decade or the century ("2016",
// "1975" for 2026) that would sit among the instructor's courses unnoticed.
inline constexpr int kCourseFormEarliestStartYears = 5;
// How many years either side of today's year in another calendar a typed year is taken for one of that
// calendar: wide enough for any start or end a course may have and a slip beyond, narrow enough that the
// calendars' ranges lie far apart from each other and from every Gregorian year a course takes.
inline constexpr int kCourseFormOtherCalendarYears = 15;

// The two date fields: typed like a text field, and while enabled drawn as a link that drops the date's
// calendar on a click. Disabled, it draws black and takes neither clicks nor typing.
class TWDateLinkField : public QLineEdit {
    Q_OBJECT
public:
    explicit TWDateLinkField(QWidget *parent = nullptr);
    bool isLinkEnabled() const { return m_linkEnabled; }
    void setEnabledAndColor(bool flag);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_linkEnabled = true;
};

class TWCreateCourseView : public QWidget {
    Q_OBJECT
public:
    // Builds the whole form for a new course in frame (in parent); the model is not owned and outlives the
    // form's use of it (the window calls clearReferences first).
    TWCreateCourseView(const QRect &frame, TWCreateCourseViewModel *model, QWidget *parent = nullptr);
    ~TWCreateCourseView() override;

    // Editing mode: hides the introduction, makes the settings toolbar and the polling options' frame.
    void initViewsForCourseEditing();
    // Loads the model's course into the form: texts, dates, meeting times, base frequency.
    void initDataForCourseEditing();
    // Freezes (false) or releases every control of the form.
    void controlsShouldBeEnabled(bool flag);
    // Institution, course name and both dates are filled.
    bool createButtonShouldBeEnabled() const;
    // Commits the text of the field that has the keyboard focus.
    void endEditing();
    // Stops observing; the window calls it before it lets the form go.
    void clearReferences();
    void removeObservers() { clearReferences(); }

    // The base station was plugged in (true) or pulled out: the eight frequency buttons follow. The form
    // hears it from the gateway port from its construction until clearReferences.
    void gatewayConnectionChanged(bool connected);
    void baseFrequencyControlsShouldBeEnabled(bool flag);
    void setInitialBaseFrequencySettings();

    // The checks of the typed dates; a failure may show its alert and answers false.
    bool validateDateFields();
    bool startDateFieldIsValid();
    bool endDateFieldIsValid();
    // A written calendar date in the fixed English form.
    static bool dateStringIsValid(const QString &text);
    // Why a date field's text is refused (not a date, a year of another calendar, the end before the start,
    // beyond the one-year limit, a start more than five years back); nothing for a text the checks take, or
    // an empty one (the window reports that one). An edited course's own dates pass the limits as they are.
    // Beside the field a text that comes close to a date also gets the reader's reason; the alert says the
    // form's own message alone.
    enum class Said { Beside, Aloud };
    std::optional<QString> dateRefusal(const QLineEdit *field, Said said = Said::Beside) const;
    // Closes an open calendar (and shows the Monday row again): true when one was open.
    bool closeCalendars();
    // The line beside a limited field that says how many characters it still takes (hidden while many).
    QLabel *lengthCounterLabel(QLineEdit *field) const;

    // Actions, as the controls run them.
    void create();
    void cancel();
    void findCourseLink();
    void clickableTextFieldClicked(QObject *sender);
    // A date picked in a calendar (the start or the end one).
    void datePicked(QCalendarWidget *calendar, const QDate &date);
    void meetingTimeWasChanged(QDateTimeEdit *picker);
    void tabWasPressed(int tag);
    // Selects the polling options' tab as a press on it does.
    void selectPollingTab(int tag);
    void toggleCourseDetails();
    void toggleLmsSync();
    void toggleClickersOptions();
    void togglePollingOptions();
    void toggleQuizzingOptions();

    // The calendars' dates (which may lie outside what the calendar widgets can show) and limits.
    QDateTime startPickerDate() const { return m_startPickerDate; }
    QDateTime endPickerDate() const { return m_endPickerDate; }
    QDateTime endPickerMinDate() const { return m_endPickerMinDate; }
    QDateTime pickerMaxDate() const { return m_pickerMaxDate; }
    // The earliest start the start calendar offers, and the checks take for a day picked there: five years
    // back, or an edited course's own earlier start.
    QDate earliestStartDate() const;

    TWClickableTextField *cannotFindYourInstitutionLabel() const { return m_cannotFindYourInstitutionLabel; }
    QLineEdit *institutionNameField() const { return m_institutionNameField; }
    QLineEdit *courseNameField() const { return m_courseNameField; }
    QPushButton *createButton() const { return m_createButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    TWScrollListView *institutionCompletionScrollListView() const
    {
        return m_institutionCompletionScrollListView;
    }
    TWDateLinkField *startDateField() const { return m_startDateField; }
    TWDateLinkField *endDateField() const { return m_endDateField; }
    QLineEdit *courseIdField() const { return m_courseIdField; }
    QLineEdit *termField() const { return m_termField; }
    // Monday is 0, Sunday 6.
    QCheckBox *meetingTimeButton(int weekday) const { return m_meetingTimeButtons[size_t(weekday)]; }
    QDateTimeEdit *meetingTimeSelectionDatePicker(int weekday) const
    {
        return m_meetingTimePickers[size_t(weekday)];
    }
    QLabel *weekdayLabel(int weekday) const { return m_weekdayLabels[size_t(weekday)]; }
    QToolBar *toolbar() const { return m_toolbar; }
    QWidget *containerViewForPollingOptions() const { return m_containerViewForPollingOptions; }
    QCalendarWidget *startDatePicker() const { return m_startDatePicker; }
    QCalendarWidget *endDatePicker() const { return m_endDatePicker; }
    QLabel *descriptionLabel1() const { return m_descriptionLabel1; }
    QLabel *descriptionLabel2() const { return m_descriptionLabel2; }
    QButtonGroup *keloPollingCourseOptionsTabControls() const { return m_tabControls; }
    TWCreateCourseViewModel *model() const { return m_model; }

Q_SIGNALS:
    // A date check is about to refuse the dates with an alert: the window shows the course details first.
    void dateRefused();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Escape with a calendar open closes the calendar alone.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // Says why the dates are refused: the field keeps what was typed, says why beside it and gets the keys
    // back. Raised as a field is left, the alert takes none of the keys the user typed on before it showed:
    // those were meant for the fields beyond, which the refusal interrupts. A quiet check alerts nothing.
    void refuseDate(QLineEdit *field, const QString &message);
    // The texts of the course name, course ID and term: a paste is cut to the room left, and the counter says
    // when the limit is near.
    void limitLength(QLineEdit *field);
    void updateLengthCounter(QLineEdit *field);
    // Return in a date field: false when the dates' check refuses them, and the key goes no further.
    bool dateFieldReturnPassesCheck();
    // While the institution list shows, a press anywhere else in the window hides it.
    void watchClicksAroundTheList(bool watch);
    QLabel *createLabelWithText(const QString &text, const QRect &frame);
    QLineEdit *createFieldWithFrame(const QRect &frame, int type);
    QCalendarWidget *createCalendarWithFrame(const QRect &frame);
    QDateTimeEdit *createMeetingTimePickerWithFrame(const QRect &frame);
    QCheckBox *createMeetingTimeButtonWithFrame(const QRect &frame);
    QPushButton *createButtonWithTitle(const QString &title, const QRect &frame);
    void requiredLabel(const QRect &frame);
    void updateCreateButton();
    void fieldTextChanged(QLineEdit *field);
    void fieldEditingFinished(QLineEdit *field);
    void scrollListRowClicked(const QVariantMap &userInfo);
    void meetingTimeButtonToggled(int weekday);

    // The date-chosen step: init true leaves the start calendar open and the Monday row hidden.
    void setDateForCalendar(QCalendarWidget *calendar, const QDateTime &date, bool init);
    void setStartPickerDate(const QDateTime &date);
    void setEndPickerDate(const QDateTime &date);
    void setEndDatePickerMinValue();
    void showStartCalendar(bool shown);
    void showEndCalendar(bool shown);
    void hideAppropriateViewsToDisplayStartDatePicker();
    void showAppropriateViewsToDisplayDatePicker();
    void setDateForHiddenTimePickers(const QDateTime &date);
    void moveButtonsInto(QWidget *parent);
    void makeToolbar();
    void updateToolbarToolTips();

    // The date a text reads as in the course date format, invalid when it reads as none.
    QDateTime dateFromText(const QString &text) const;
    QString textFromDate(const QDateTime &date) const;
    // Reads as a date, and that date passes the plausibility check.
    bool textIsAcceptedDate(const QString &text) const;
    // The day a date field holds (at its start), invalid when its text names none. The text the form wrote
    // for an edited course's date stands for that date, not read again: a language that writes two-digit
    // years would read a date more than fifty years off in another century.
    QDateTime fieldDate(const QLineEdit *field) const;
    // The text the form last wrote into a date field (loaded, picked, or written back by a check) and its
    // day: while the field shows that text it holds that day, for the reason above.
    struct WrittenDate {
        QString text;
        QDate day;
    };
    const WrittenDate &writtenDate(const QLineEdit *field) const;
    bool showsWrittenDate(const QLineEdit *field) const;
    void writeDate(QLineEdit *field, const QDateTime &date);
    static QDateTime today();

    QPointer<TWCreateCourseViewModel> m_model;
    QPointer<GatewayPort> m_gateway;
    std::shared_ptr<TWDateFormatter> m_courseDateFormatter;

    TWClickableTextField *m_cannotFindYourInstitutionLabel = nullptr;
    QLineEdit *m_institutionNameField = nullptr;
    QLineEdit *m_courseNameField = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    TWScrollListView *m_institutionCompletionScrollListView = nullptr;
    TWDateLinkField *m_startDateField = nullptr;
    TWDateLinkField *m_endDateField = nullptr;
    QLineEdit *m_courseIdField = nullptr;
    QLineEdit *m_termField = nullptr;
    std::array<QCheckBox *, 7> m_meetingTimeButtons {};
    std::array<QDateTimeEdit *, 7> m_meetingTimePickers {};
    std::array<QLabel *, 7> m_weekdayLabels {};
    // The window may take these two and let them go before the form.
    QPointer<QToolBar> m_toolbar;
    QActionGroup *m_toolbarItems = nullptr;
    QPointer<QWidget> m_containerViewForPollingOptions;
    QCalendarWidget *m_startDatePicker = nullptr;
    QCalendarWidget *m_endDatePicker = nullptr;
    QLabel *m_descriptionLabel1 = nullptr;
    QLabel *m_descriptionLabel2 = nullptr;
    QButtonGroup *m_tabControls = nullptr;
    QWidget *m_tabControlsView = nullptr;

    QDateTime m_startPickerDate;
    QDateTime m_endPickerDate;
    QDateTime m_endPickerMinDate;
    QDateTime m_pickerMaxDate;
    QDate m_earliestStartDate;
    // The dates of the course as loaded and the texts written for them: they pass the limits while the
    // instructor leaves them be.
    QDate m_loadedStartDate;
    QDate m_loadedEndDate;
    QString m_loadedStartText;
    QString m_loadedEndText;
    WrittenDate m_writtenStart;
    WrittenDate m_writtenEnd;
    std::array<QLabel *, 3> m_lengthCounters {};
    // The checks of both dates; an end the check refuses is said aloud only when askAboutEnd.
    bool checkDateFields(bool askAboutEnd);
    bool m_checkingDates = false;
    // A date check runs as its field's editing ends (it was left, or Return).
    bool m_checkingEndOfEditing = false;
    // The field's editing ended without the instructor moving on in the form (another window took the keys,
    // Cancel or Create was pressed, the program ended the editing): a refusal is said beside the field only,
    // and whatever comes next (a question, the Cancel, the Save with its own check) is not interrupted.
    bool m_quietDateChecks = false;
    bool m_watchingClicks = false;
};
