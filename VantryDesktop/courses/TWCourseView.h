#pragma once
// The dashboard's course detail panel: the selected course's title, institution, ID, term, dates and meeting
// times, the control that starts a live session for it, its banner and the base-station indicator. What the
// instructor does here leaves as a notification on the default centre.

#include "core/JsonValue.h"

#include "observation/Observation.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class TWClickableTextField;
class TWCourseViewCourseTitleViewController;
class TWCourseViewModel;
class TWCustomPopUpButton;
class TWDashboardBannerViewController;
struct Notification;

inline constexpr char kStartCourseSessionNotification[] = "startCourseSession";
inline constexpr char kDisplayCreateQuizzingSessionWindowNotification[]
    = "displayCreateQuizzingSessionWindow";
inline constexpr char kDisplayAttendeesWindowNotification[] = "displayAttendeesWindow";
inline constexpr char kUnarchiveCourseNotification[] = "unarchiveCourse";
inline constexpr char kNotSpecified[] = "Not Specified";
inline constexpr char kMoviraEnabled[] = "Movira enabled";

// The places the meeting-times link can be moved to: a weekday's key, or "default" for Monday's row.
inline constexpr char kMeetingTimesDefaultKey[] = "default";

class TWCourseView : public QWidget {
    Q_OBJECT
public:
    // Days of the meeting-times block, Monday first.
    static constexpr int kWeekdayCount = 7;

    // frame is the panel's Qt frame in parent; every row is placed from its height at creation. Starts
    // hidden.
    explicit TWCourseView(const QRect &frame, QWidget *parent = nullptr);
    ~TWCourseView() override;

    JsonDictPtr instructorCourse() const { return m_instructorCourse; }
    TWCourseViewModel *model() const { return m_model; }
    QLabel *moviraImage() const { return m_moviraImage; }
    QLabel *moviraLabel() const { return m_moviraLabel; }
    QWidget *containerView() const { return m_containerView; }
    QLabel *institutionNameField() const { return m_institutionNameField; }
    TWClickableTextField *courseIDField() const { return m_courseIDField; }
    TWClickableTextField *termField() const { return m_termField; }
    TWClickableTextField *startDateField() const { return m_startDateField; }
    TWClickableTextField *endDateField() const { return m_endDateField; }
    TWClickableTextField *editMeetingTimesField() const { return m_editMeetingTimesField; }
    // Monday is 0, Sunday 6.
    QLabel *weekdayLabel(int day) const { return m_weekdayLabels.at(size_t(day)); }
    QLabel *weekdayTime(int day) const { return m_weekdayTimes.at(size_t(day)); }
    QPushButton *quizzingStartSessionButton() const { return m_quizzingStartSessionButton; }
    QPushButton *chooseSessionButton() const { return m_chooseSessionButton; }
    TWCustomPopUpButton *sessionPopUpButton() const { return m_sessionPopUpButton; }
    QWidget *sessionButtonContainerView() const { return m_sessionButtonContainerView; }
    TWDashboardBannerViewController *bannerViewController() const { return m_bannerViewController; }
    TWCourseViewCourseTitleViewController *courseTitleViewController() const
    {
        return m_courseTitleViewController;
    }

    // Stops following the model and the base station; the dashboard calls it when it is torn down.
    void cleanup();

    void showSessionButtons();
    void hideSessionButtons();

    void updateIsAttendanceSessionActiveState(bool active);
    // The model's flag alone: no relayout, the banner as it is.
    void updateIsBannerHidden(bool hidden);
    // Does not relayout; the dashboard relays out through hideSessionButtons first.
    void showArchivedCoursesBanner();
    void hideArchivedCoursesBanner();
    void updateBannerWithLabelText(const QString &labelText, const QString &buttonText,
        const QColor &backgroundColor, std::function<void()> buttonActionBlock);

    // Places title, session buttons and details by whether the banner and the buttons show.
    void updateUIFrames();

    void chooseSessionButtonPressed(QObject *sender);
    // 1 starts a polling session, 2 asks for the quizzing window; the controls stay disabled either way.
    void sessionPopUpButtonItemWasSelected(int index);
    void setSessionButtonTitle(const QString &title);
    void updateMoviraImageFrame();

    // Fills the panel from a course dictionary; a null one leaves it as it was.
    void setCourseInfoForIndex(const JsonDictPtr &course);

    // The meeting-times block.
    void layoutMeetingTimes();
    void hideStartTimes();
    void moveEditMeetingTimesToField(const QString &weekdayKey);

    void startCourseSession(QObject *sender);
    // Starts a polling session for the course chosen, as the session menu's first item does, also while
    // another tab of the dashboard hides the course view; false (and nothing done) without a course, for an
    // archived one (no session buttons) and while the buttons are off (a session starting or running).
    bool startPollingSession();
    bool canStartPollingSession() const;
    // The session's toolbar reports it running: the controls come back. The name is the toolbar's, which
    // courses/ may not include: the dashboard registers the panel for it from the toolbar it starts.
    void sessionStarted(const Notification &notification);
    void controlsShouldBeEnabled(bool enabled);
    static void resizeTextFieldIdealWidth(QLabel *field);
    void editCourse(QObject *sender);

    // "monday" ... "sunday" for Monday 0 to Sunday 6.
    static QString weekdayKey(int day);

private:
    void buildDetails(int height);
    void buildSessionButtons(int height);
    void buildMeetingTimes(int captionY);
    void retitleStartButton();
    TWClickableTextField *valueLink(int y);
    void fillLink(TWClickableTextField *field, const QString &value);
    void fillDate(TWClickableTextField *field, const JsonValue &seconds);
    void fillMeetingTimes(const JsonValue &meetingTimes);
    void setLinkActions(bool enabled);

    JsonDictPtr m_instructorCourse;
    TWCourseViewModel *m_model = nullptr;
    Observation m_titleObservation;
    Observation m_gatewayObservation;

    TWDashboardBannerViewController *m_bannerViewController = nullptr;
    TWCourseViewCourseTitleViewController *m_courseTitleViewController = nullptr;
    QWidget *m_sessionButtonContainerView = nullptr;
    QPushButton *m_quizzingStartSessionButton = nullptr;
    QPushButton *m_chooseSessionButton = nullptr;
    TWCustomPopUpButton *m_sessionPopUpButton = nullptr;
    QLabel *m_moviraImage = nullptr;
    QLabel *m_moviraLabel = nullptr;

    QWidget *m_containerView = nullptr;
    QLabel *m_institutionNameField = nullptr;
    TWClickableTextField *m_courseIDField = nullptr;
    TWClickableTextField *m_termField = nullptr;
    TWClickableTextField *m_startDateField = nullptr;
    TWClickableTextField *m_endDateField = nullptr;
    TWClickableTextField *m_editMeetingTimesField = nullptr;
    std::array<QLabel *, kWeekdayCount> m_weekdayLabels {};
    std::array<QLabel *, kWeekdayCount> m_weekdayTimes {};
};
