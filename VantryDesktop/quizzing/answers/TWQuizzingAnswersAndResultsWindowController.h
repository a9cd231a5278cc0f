#pragma once
// The window in which the instructor goes through a quiz question by question and grades it: the question
// list, the answer graph (a click on a bar marks that answer correct or not), the points of each answer,
// the feedback students see with their graded results, adding and deleting questions, export and the quiz
// settings sheet. It serves a live session (made by the quizzing toolbar) and a past one (made by the
// dashboard); the session model holds the state and makes every service call and shows their errors.
//
// Feedback goes to the question it was typed for, and only when it differs from what that question
// holds: adding, deleting or shrinking the quiz moves questions under the current index, and opening and
// closing the window must not write anything. Feedback whose save failed is sent again at every leave and
// at the close; a past quiz's window (whose model goes with it) stays until its feedback is saved or the
// instructor discards it.
//
// Main thread only. The owner calls cleanup() before letting the controller go.

#include "quizzing/QuizSettingsWindow.h"
#include "quizzing/QuizzingAnswersAndResultsWindow.h"
#include "quizzing/answers/TWHoverTableView.h"
#include "quizzing/model/TWQuizzingSessionModel.h"

#include "core/VantryID.h"
#include "results/graph/TWGraphViewDelegate.h"

#include "quizzing/QuizClickerLimit.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class TWColoredView;
class TWCustomWindowFrameView;
class TWFeedbackTextView;
class TWGraphView;
class TWQuizzingSessionModel;
class TWRoundedCustomTextView;
class TWTextFieldsView;
class TWToolbarButtons;

inline constexpr char kAnswersAndResultsWindowLayout[] = "TWQuizzingAnswersAndResultsWindow";
inline constexpr qsizetype MAX_FEEDBACK_LENGTH = 1000;
inline constexpr char kAnswersGradedBadgeText[] = "GRADED";
inline constexpr char kNumericTypeText[] = "Numeric";
// The gear's tooltip: what it opens, or why it cannot.
inline constexpr char kQuizSettingsToolTip[] = "Quiz Settings";
inline constexpr char kQuizSettingsWhileRunningToolTip[]
    = "The quiz settings cannot change while the quiz runs.";
inline constexpr char kQuizSettingsAfterEndToolTip[]
    = "The quiz settings cannot change once the quiz has ended.";
inline constexpr char kShortAnswerTypeText[] = "Short Answer";
inline constexpr char kMultipleChoiceTypeText[] = "Multiple Choice";
inline constexpr char kQuestionCellNumberFormat[] = "Question %lu";
// Sizes: the window with the question list shown, the list's pane, and the window without it.
inline constexpr int kAnswersWindowWidth = 750;
inline constexpr int kAnswersWindowHeight = 503;
inline constexpr int kAnswersLeftPaneWidth = 250;
inline constexpr int kAnswersMinimumWidthWithoutList = 490;
// What the graph gives up to the score row while the question is graded.
inline constexpr int kGradedGraphShift = 30;

class TWQuizzingAnswersAndResultsWindowController : public QObject,
                                                    public QuizzingAnswersAndResultsWindow,
                                                    public TWGraphViewDelegate,
                                                    public TWCustomClickableTableViewDelegate,
                                                    public TWHoverTableViewDataSource {
    Q_OBJECT
public:
    // The model is its owner's; settings makes the quiz settings sheet.
    TWQuizzingAnswersAndResultsWindowController(
        TWQuizzingSessionModel *model, QuizSettingsWindowFactory settings, QObject *parent = nullptr);
    ~TWQuizzingAnswersAndResultsWindowController() override;
    static QuizzingAnswersAndResultsWindowFactory factory(QuizSettingsWindowFactory settings);

    // ---- QuizzingAnswersAndResultsWindow ----
    QWidget *window() const override;
    void setWindowWillCloseHandler(std::function<void()> handler) override
    {
        m_closeHandler = std::move(handler);
    }
    // Removes the observers, asks the model to clean up and drops it; safe twice.
    void cleanup() override;

    TWQuizzingSessionModel *model() const { return m_model; }

    // ---- Actions ----
    void closeButton();
    void addQuestionButton();
    void deleteQuestionButton();
    void previousQuestionButton();
    void nextQuestionButton();
    void slidePanelButton();
    void settingsButton();
    void exportButton();
    void studentFeedbackButton();
    void updateUserSettings();

    // ---- Delegates ----
    void graphView(TWGraphView *view, int index) override;
    void controlTextDidEndEditing(QLineEdit *field);
    // The feedback limit: answers whether the editor may make the change itself.
    bool textViewShouldChangeTextInRange(int position, int length, const QString &replacement);
    void textShouldEndEditing();
    qint64 numberOfRowsInTableView(TWHoverTableView *tableView) override;
    QuestionTableCellView *tableViewViewForRow(TWHoverTableView *tableView, qint64 row) override;
    void tableView(TWCustomClickableTableView *tableView, qint64 clickedRow) override;
    // The session's state read again from the service: the window shows it without asking anything, an
    // entry open in a points field of the question still shown left as typed.
    void reloadFromService();

    // ---- Display ----
    void updateGraphData();
    // Fills the points fields with the shown question's points; a field whose entry is still open (the
    // focused one, or one holding a text it refuses) keeps it while that question stays shown.
    void graphShouldUpdate();
    void endEditing();
    // Every way the window shows another question, or fills its points fields again, while it stays, with
    // TWUnsavedTextRegistry.
    void registerMoves();
    bool isSlidePanelHidden() const { return m_isSlidePanelHidden; }
    bool isMovable() const { return m_isMovable; }

    // ---- Views, for the owner's tests and the gallery ----
    TWHoverTableView *tableView() const { return m_tableView; }
    TWGraphView *graphView() const { return m_graphView; }
    TWTextFieldsView *answerScoresView() const { return m_answerScoresView; }
    TWFeedbackTextView *feedbackTextView() const { return m_feedbackTextView; }
    TWColoredView *leftView() const { return m_leftView; }
    TWColoredView *rightView() const { return m_rightView; }
    TWColoredView *warningMessageView() const { return m_warningMessageView; }
    QWidget *warningButtonsAndLabelContainer() const { return m_warningButtonsAndLabelContainer; }
    QWidget *questionTableToolbarContainerView() const { return m_questionTableToolbarContainerView; }
    TWRoundedCustomTextView *gradedBadgeView() const { return m_gradedBadgeView; }
    QuizSettingsWindow *settingsController() const { return m_settingsController.get(); }
    QLabel *feedbackMaxLengthTextfield() const { return m_feedbackMaxLengthTextfield; }
    // "N answers match no choice" under the score row; hidden while every answer is a choice.
    QLabel *unmatchedAnswersLabel() const { return m_unmatchedAnswersLabel; }
    QLabel *noQuestionsLabel() const { return m_noQuestionsLabel; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isEntryOpen(const QLineEdit *field) const;
    void windowDidLoad();
    void buildWindow();
    void createObservers();
    void layoutViews();
    void updateControls();
    void showWhetherTheSessionHasQuestions();
    void updateFeedbackWithString(const QString &feedback);
    // Where the quiz holds the question of that identifier now; nothing once it is deleted.
    std::optional<std::size_t> indexOfQuestion(const std::optional<VantryID> &identifier) const;
    void showFeedbackOfSelectedQuestion();
    void settingsWindowWillClose();
    // Saves the feedback; false while the window must stay for it (a past quiz's unsaved feedback).
    bool windowWillClose();
    void visibilityChanged(bool visible);
    void gradedChanged();
    void sessionEndAlertHiddenChanged(bool hidden);
    void sessionSettingsWindowVisibleChanged(bool visible);
    void listCoversToolbar();

    QPointer<TWQuizzingSessionModel> m_model;
    QuizSettingsWindowFactory m_settingsFactory;
    std::function<void()> m_closeHandler;

    QPointer<TWCustomWindowFrameView> m_view;
    TWColoredView *m_headerView = nullptr;
    TWColoredView *m_topToolbarSeparator = nullptr;
    TWColoredView *m_bottomToolbarView = nullptr;
    TWColoredView *m_bottomToolbarSeparator = nullptr;
    TWColoredView *m_leftView = nullptr;
    TWColoredView *m_rightView = nullptr;
    TWColoredView *m_warningMessageView = nullptr;
    TWToolbarButtons *m_closeButton = nullptr;
    TWToolbarButtons *m_slidePanelButton = nullptr;
    TWToolbarButtons *m_exportButton = nullptr;
    TWToolbarButtons *m_settingsButton = nullptr;
    TWToolbarButtons *m_addQuestionButton = nullptr;
    TWToolbarButtons *m_deleteQuestionButton = nullptr;
    QProgressBar *m_exportProgressIndicator = nullptr;
    QCheckBox *m_studentFeedbackButton = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_timeLabel = nullptr;
    QLabel *m_questionNumberLabel = nullptr;
    TWHoverTableView *m_tableView = nullptr;
    QWidget *m_questionTableToolbarContainerView = nullptr;
    QWidget *m_warningButtonsAndLabelContainer = nullptr;
    QCheckBox *m_warningCheckBox = nullptr;
    TWRoundedCustomTextView *m_gradedBadgeView = nullptr;
    TWGraphView *m_graphView = nullptr;
    TWTextFieldsView *m_answerScoresView = nullptr;
    TWFeedbackTextView *m_feedbackTextView = nullptr;
    QLabel *m_feedbackMaxLengthTextfield = nullptr;
    QLabel *m_unmatchedAnswersLabel = nullptr;
    QLabel *m_noQuestionsLabel = nullptr;
    std::unique_ptr<QuizSettingsWindow> m_settingsController;
    // A closed sheet, kept until its close has returned (or this window goes first).
    std::unique_ptr<QuizSettingsWindow> m_closingSettingsController;

    // The question whose feedback the editor shows: its text is saved to it and to no other.
    std::optional<VantryID> m_feedbackQuestionId;
    // The question whose points the score fields show: what is typed in them is sent for it and no other.
    std::optional<VantryID> m_scoreFieldsQuestionId;
    // By question identifier: the text last sent, which the question takes once the service has it.
    QHash<QString, QString> m_sentFeedback;
    bool m_isSlidePanelHidden = false;
    bool m_isMovable = true;
    bool m_listCoversToolbar = false;
    bool m_lastGraded = false;
    bool m_lastSessionEndAlertHidden = true;
    bool m_isClosing = false;
    bool m_isWaitingForFeedbackToClose = false;
};
