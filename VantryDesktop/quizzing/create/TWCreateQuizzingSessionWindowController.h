#pragma once
// The form a quizzing session starts from: the quiz's name (proposed from the course's earlier quizzes and
// today's date), its number of questions and points per question. Start Session checks the form, warns when
// clicker students could not take a quiz that long, blocks the form and tells the dashboard, which creates
// the session and closes the form once it has started, or unblocks it when that failed. Cancel tells the
// dashboard and closes the form.

#include "quizzing/QuizzingWindows.h"
#include "quizzing/create/TWCreateQuizzingSessionViewModel.h"

#include "alerts/AlertPresenter.h"

#include "quizzing/QuizClickerLimit.h"

#include "widgets/TWTextFieldWithError.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;
class TWProgressIndicatorView;

inline constexpr char kCreateQuizzingSessionWindowTitle[] = "Start Quizzing Session";
inline constexpr char kEditQuizButton[] = "Edit Quiz";
inline constexpr char kStartSessionButton[] = "Start Session";
// The key paths the fields are bound to, which their error marks go by.
inline constexpr char kCreateQuizNameKeyPath[] = "self.model.quizName";
inline constexpr char kCreateNumberOfQuestionsKeyPath[] = "self.model.numberOfQuestionsString";
inline constexpr char kCreatePointsPerQuestionKeyPath[] = "self.model.pointsPerQuestion";

class TWCreateQuizzingSessionWindowController : public QObject, public CreateQuizzingSessionWindow {
    Q_OBJECT
    // The fields bind through it; the model is made once, so the signal never fires.
    Q_PROPERTY(TWCreateQuizzingSessionViewModel *model READ model NOTIFY modelChanged)

public:
    TWCreateQuizzingSessionWindowController();
    ~TWCreateQuizzingSessionWindowController() override;

    static CreateQuizzingSessionWindowFactory factory();

    TWCreateQuizzingSessionViewModel *model() const { return m_model; }

    // ---- CreateQuizzingSessionWindow ----
    QObject *object() override { return this; }
    QWidget *window() const override { return m_window; }
    void updateQuizCount(int64_t count) override;
    void updatePointsPerQuestion(double points) override;
    KeloQuizV1Ptr getQuizFromModel() const override;
    void blockUI(bool blocked) override;
    bool isUIBlocked() const override { return m_isUIBlocked; }
    void cleanup() override;

    // ---- Actions ----
    void startSession();
    void cancel();
    // Any edit hides the error and every mark.
    void controlTextDidChange();
    void controlsShouldBeEnabled(bool enabled);

    // The warning a quiz longer than clicker students can take brings up: "Edit Quiz" first.
    static Alert quizLengthAlert(qint64 numberOfQuestions);

    TWTextFieldWithError *quizNameField() const { return m_quizNameField; }
    TWTextFieldWithError *numberOfQuestionsField() const { return m_numberOfQuestionsField; }
    TWTextFieldWithError *pointsPerQuestionField() const { return m_pointsPerQuestionField; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *startSessionButton() const { return m_startSessionButton; }
    TWProgressIndicatorView *progressIndicator() const { return m_progressIndicator; }

signals:
    void modelChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    void endEditing();
    void showErrorStates();
    // The clicker question, when it applies; false when the instructor chose to edit the quiz.
    bool confirmQuizLength();

    QPointer<TWCreateQuizzingSessionViewModel> m_model;
    QPointer<QWidget> m_window;
    // Guarded: the window, and its fields with it, may go before this controller does.
    QPointer<TWTextFieldWithError> m_quizNameField;
    QPointer<TWTextFieldWithError> m_numberOfQuestionsField;
    QPointer<TWTextFieldWithError> m_pointsPerQuestionField;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_startSessionButton = nullptr;
    TWProgressIndicatorView *m_progressIndicator = nullptr;
    bool m_isUIBlocked = false;
};
