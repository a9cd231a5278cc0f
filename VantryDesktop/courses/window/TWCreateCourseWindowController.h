#pragma once
// The window in which an instructor creates a course or changes an existing course's settings. It shows one
// pane at a time: the course form (details), the polling options (polling, scoring and toolbar sub-panes),
// LMS Sync, quizzing and clickers; an edited course switches panes from the form's toolbar. Every Save of
// every pane checks the whole form and saves the whole course; while the save runs the window is frozen.
// A saved course is announced by kCourseWasEditedNotification and the window closes; a failure keeps it
// open with every value. As it closes it posts kClearCreateCourseControllerReferenceNotification.

#include "courses/form/TWCreateCourseView.h"
#include "courses/form/TWCreateCourseViewModel.h"
#include "courses/window/CourseWindow.h"
#include "widgets/TWWindowControllerBase.h"

#include "dispatch/TimerSource.h"

#include <QPointer>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialog;
class QKeyEvent;
class QTimer;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class TWClickableTextField;
class TWCourseSaveModel;
class TWDependencyResolver;
class TWNumericInputFormatter;
class TWPollingTimerFormatter;
class TWProgressIndicatorView;
class TWTextFieldWithError;
struct CourseMapFields;

// The validation's texts.
inline constexpr char ERROR_UPDATE_COURSE_SCORE_SETTINGS_TOTAL_POSSIBLE_POINTS[]
    = "Total possible points per question must be less than 1000.";
// The largest total of a question's points taken.
inline constexpr double kCourseMaximumTotalPoints = 999.99;
inline constexpr char kQuizPointsPerQuestionMessage[] = "Points per question must be between 1 and 999.";
inline constexpr char INSTITUTION_LIST_ERROR[]
    = "New institutions are not supported at this time. Please use an "
      "existing institution provided in the 'Your Institution' field.";
inline constexpr char kCourseInstitutionRequiredMessage[] = "Institution is required.";
inline constexpr char kCourseNameRequiredMessage[] = "Course name is required.";
inline constexpr char kStartDateRequiredMessage[] = "Start date is required";
inline constexpr char kEndDateRequiredMessage[] = "End date is required";

// The key paths the three point fields are named by in "setErrorForTextField".
inline constexpr char kCoursePointsCorrectResponseKeyPath[]
    = "self.model.scoreSettings.pointsCorrectResponse";
inline constexpr char kCoursePointsRespondingKeyPath[] = "self.model.scoreSettings.pointsResponding";
inline constexpr char kCourseDefaultPointsPerQuestionKeyPath[]
    = "self.model.quizSettings.defaultPointsPerQuestion";

// The institution-request page of the service's web site.
inline constexpr char kCourseInstitutionRequestPath[] = "institution-request";
// The LMS setup instructions on the support site.
inline constexpr char kLmsSetupInstructionsPath[] = "lms-setup";
inline constexpr char kLmsLinkFailedMessage[]
    = "We failed to get the LMS Sync link for the specified course. Please check your network connection, "
      "close the Edit Course window, and try again.";
// The pause after the institution field's last change before its text is searched.
inline constexpr int INSTITUTION_SEARCH_DELAY_MS = 250;
// A link fetch that takes longer than this shows the busy overlays.
inline constexpr int kLmsLinkOverlayDelayMs = 500;

class TWCreateCourseWindowController : public TWWindowControllerBase, public CourseWindow {
    Q_OBJECT
public:
    // The smallest window, while not frozen.
    static constexpr QSize kMinimumContentSize { 596, 688 };

    TWCreateCourseWindowController(
        TWDependencyResolver &resolver, bool isSessionActive, QObject *parent = nullptr);
    ~TWCreateCourseWindowController() override;

    // Makes, loads and shows the window as the arguments say (the whole opening of the window's openers).
    static std::unique_ptr<TWCreateCourseWindowController> open(
        TWDependencyResolver &resolver, const CourseWindowArguments &arguments);
    static CourseWindowFactory factory();

    // CourseWindow
    QObject *object() override { return this; }
    QWidget *courseWindow() const override;

    // Set before the window is built: an edited course gets the toolbar and every pane.
    bool isCourseEditing() const { return m_isCourseEditing; }
    void setIsCourseEditing(bool editing) { m_isCourseEditing = editing; }
    bool isSessionActive() const { return m_isSessionActive; }
    TWCreateCourseViewModel *model() const { return m_model; }
    TWCreateCourseView *createCourseView() const { return m_createCourseView; }

    // Builds the window (once).
    void loadWindow();
    // Loads an existing course into the model and the form; none changes nothing.
    void initForCourseEditing(const JsonDictPtr &course);
    // Marks the toolbar's item 0 "Course Details", 1 "LMS Sync" or 2 "KELO Polling"; any other index and the
    // pane shown stay as they are.
    void setSelectedTabWithIndex(int index);
    // Return presses the form's Create (or Save) button.
    void setCreateButtonAsDefault();

    // Panes.
    void toggleCourseDetails();
    void togglePollingOptions();
    void toggleClickersOptions();
    void toggleQuizzing();
    // Shows the LMS pane; its link is fetched on the first visit, and again after a failed fetch.
    void toggleLmsSync();
    QWidget *currentPane() const;

    // Searches the institutions for the institution field's text (after the pause that typing starts).
    void institutionSearch();
    bool isInstitutionSearchPending() const;
    // A search's reply for the field's text as it is now: the model takes it and the list shows its names.
    void takeInstitutionSearchReply(const JsonDictPtr &reply);
    // Copies the LMS link and says so; the button also selects the link first.
    void lmsLinkButton();
    void copyLink();

    // The whole save: validation, the map, the request. Nothing is sent when a check fails.
    void create();
    // Closes without saving.
    void cancel();
    // The checks in their order; the first failure is shown (inline or by an alert) and answers false.
    bool validateCourseCreate();
    // What the form holds for the map.
    CourseMapFields courseMapFields() const;
    // A keystroke in a field the window watches: every inline mark goes, and its message.
    void controlTextDidChange();
    // The id a new course is saved with, the same for every save of this window.
    QString newCourseId() const { return m_newCourseId; }

    // Busy: the overlays show and the window freezes (not resizable, not closable, controls off).
    void startSpinnerAnimation();
    void endSpinnerAnimation();
    void controlsShouldBeEnabled(bool enabled);
    bool isFrozen() const { return m_isFrozen; }

    // The enabled state of the polling choices, as a running session asks.
    void pollingSettingsControlsShouldBeEnabled(bool enabled);

    QStackedWidget *content() const { return m_content; }
    QWidget *lmsSyncView() const { return m_lmsSyncView; }
    QWidget *quizzingView() const { return m_quizzingView; }
    QWidget *clickersView() const { return m_clickersView; }
    QWidget *pollingSettingView() const { return m_pollingSettingView; }
    QWidget *scoringView() const { return m_scoringView; }
    QWidget *toolbarSettingView() const { return m_toolbarSettingView; }
    QPushButton *lmsSaveButton() const { return m_lmsSaveButton; }
    QPushButton *lmsCancelButton() const { return m_lmsCancelButton; }
    QPushButton *quizzingSaveButton() const { return m_quizzingSaveButton; }
    QPushButton *quizzingCancelButton() const { return m_quizzingCancelButton; }
    QPushButton *clickersSaveButton() const { return m_clickersSaveButton; }
    QLineEdit *participationPointsTextField() const { return m_participationPointsTextField; }
    QComboBox *responseSettingsPopUpButton() const { return m_responseSettingsPopUpButton; }
    TWTextFieldWithError *pointsForCorrectResponseTextField() const
    {
        return m_pointsForCorrectResponseTextField;
    }
    TWTextFieldWithError *pointsForRespondingTextField() const { return m_pointsForRespondingTextField; }
    TWTextFieldWithError *quizzingPointsForCorrectResponseField() const
    {
        return m_quizzingPointsForCorrectResponseField;
    }
    QLabel *totalPossiblePointsPerQuestionLabel() const { return m_totalPossiblePointsPerQuestionLabel; }
    QRadioButton *screenShareSettingsButton(int index) const
    {
        return m_screenShareSettingsButtons[size_t(index)];
    }
    QRadioButton *resultsShareSettingsButton(int index) const
    {
        return m_resultsShareSettingsButtons[size_t(index)];
    }
    QRadioButton *toolbarSettingButton(int index) const { return m_toolbarSettingButtons[size_t(index)]; }
    QLineEdit *toolbarTimerTextField() const { return m_toolbarTimerTextField; }
    QCheckBox *notifyGRTCheckBox() const { return m_notifyGRTCheckBox; }
    QLineEdit *lmsLinkTextField() const { return m_lmsLinkTextField; }
    QPushButton *lmsCopyLinkButton() const { return m_lmsCopyLinkButton; }
    QLabel *copiedToClipboardLabel() const { return m_copiedToClipboardLabel; }
    TWClickableTextField *notSureHowHyperlink() const { return m_notSureHowHyperlink; }
    TWProgressIndicatorView *overlayViewForLMSSync() const { return m_overlayViewForLMSSync; }
    // Group 0 or 1, letter 0 ("A") to 3 ("D").
    QRadioButton *baseFrequencyButton(int group, int letter) const
    {
        return m_baseFrequencyButtons[size_t(group)][size_t(letter)];
    }
    TWProgressIndicatorView *overlayViewForCourseDetails() const { return m_overlayViewForCourseDetails; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildPollingSubPanes(QWidget *container);
    QWidget *buildLmsSyncView();
    QWidget *buildQuizzingView();
    QWidget *buildClickersView();
    void observeModel();
    void observeForm();
    void updateUI();
    void updateCreateButton();
    void applyBaseFrequencyRule();
    void showPane(QWidget *pane, QPushButton *defaultButton);
    void setDefaultButton(QPushButton *button);
    void markField(TWTextFieldWithError *field);
    // Shows the pane that holds the field (the course details for none), as the toolbar would.
    void bringForwardPaneOf(TWTextFieldWithError *field);
    void selectToolbarItem(const char *identifier);
    void showErrorMessages();
    // The choices as the model holds them, and the states of the controls that follow it.
    void followModel();
    // The timer's typed length, once it reads as minutes and seconds; the field then shows what is kept.
    void commitTimerText();
    // While frozen the window keeps its place and its state.
    void keepFrozenFrame(QEvent *event);
    void screenshotShareSettingsChanged(int index);
    void resultsShareSettingsChanged(int index);
    void toolbarSettingsChanged(int index);
    void followPointsField(TWTextFieldWithError *field);
    void findCourseLink();
    void openLmsSetupInstructions();
    void institutionFieldDidChange(const QString &text);
    bool handleInstitutionFieldKey(const QKeyEvent &event);
    void fetchLmsLink();
    void showOverlays();
    void freeze();
    // As the window closes: saves its place, tells its opener and lets go of the form and its model.
    void windowWillClose();
    void clearReferences();

    TWDependencyResolver &m_resolver;
    const bool m_isSessionActive;
    bool m_isCourseEditing = false;
    bool m_isFrozen = false;
    bool m_closed = false;
    const QString m_newCourseId;
    // The key path of the field an inline failure marked, while the mark stands.
    QString m_markedKeyPath;
    QPoint m_frozenPlace;
    Qt::WindowStates m_frozenState;
    QPointer<TWCreateCourseViewModel> m_model;
    QPointer<TWCreateCourseView> m_createCourseView;
    TWCourseSaveModel *m_saveModel = nullptr;
    QDialog *m_dialog = nullptr;
    QStackedWidget *m_content = nullptr;
    QPointer<QPushButton> m_defaultButton;

    QWidget *m_lmsSyncView = nullptr;
    QWidget *m_quizzingView = nullptr;
    QWidget *m_clickersView = nullptr;
    QWidget *m_pollingSettingView = nullptr;
    QWidget *m_scoringView = nullptr;
    QWidget *m_toolbarSettingView = nullptr;

    QTimer *m_institutionSearchTimer = nullptr;
    // Shows the overlays once a fetch of the LMS link has been out a while.
    RepeatingTimerPtr m_lmsLinkOverlayTimer;
    QLineEdit *m_lmsLinkTextField = nullptr;
    QLabel *m_copiedToClipboardLabel = nullptr;
    QPushButton *m_lmsCopyLinkButton = nullptr;
    QPushButton *m_lmsCancelButton = nullptr;
    QPushButton *m_lmsSaveButton = nullptr;
    QCheckBox *m_notifyGRTCheckBox = nullptr;
    TWClickableTextField *m_notSureHowHyperlink = nullptr;
    QLineEdit *m_participationPointsTextField = nullptr;
    QComboBox *m_responseSettingsPopUpButton = nullptr;
    TWTextFieldWithError *m_pointsForCorrectResponseTextField = nullptr;
    TWTextFieldWithError *m_pointsForRespondingTextField = nullptr;
    QLabel *m_totalPossiblePointsPerQuestionLabel = nullptr;
    QLabel *m_scoringErrorMessageLabel = nullptr;
    QLabel *m_quizzingErrorMessageLabel = nullptr;
    TWNumericInputFormatter *m_pointsFormatter = nullptr;
    TWNumericInputFormatter *m_totalFormatter = nullptr;
    TWNumericInputFormatter *m_quizPointsFormatter = nullptr;
    QPushButton *m_quizzingCancelButton = nullptr;
    QPushButton *m_quizzingSaveButton = nullptr;
    TWTextFieldWithError *m_quizzingPointsForCorrectResponseField = nullptr;
    QPushButton *m_clickersSaveButton = nullptr;
    QLabel *m_firmwareLabel = nullptr;
    std::array<QRadioButton *, 3> m_screenShareSettingsButtons {};
    std::array<QRadioButton *, 2> m_resultsShareSettingsButtons {};
    std::array<QRadioButton *, 2> m_toolbarSettingButtons {};
    std::array<std::array<QRadioButton *, 4>, 2> m_baseFrequencyButtons {};
    QLineEdit *m_toolbarTimerTextField = nullptr;
    TWPollingTimerFormatter *m_timerFormatter = nullptr;
    QSpinBox *m_pollingTimeStepper = nullptr;

    TWProgressIndicatorView *m_overlayViewForCourseDetails = nullptr;
    TWProgressIndicatorView *m_overlayViewForLMSSync = nullptr;
    TWProgressIndicatorView *m_overlayViewForKELOPolling = nullptr;
    TWProgressIndicatorView *m_quizzingProgressIndicator = nullptr;
};
