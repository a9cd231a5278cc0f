#pragma once
// The quiz settings sheet of a running or past quizzing session: the quiz's name, its number of questions (a
// label for a past session), the points per question and the default question type. Save checks the form,
// asks first when fewer questions would erase grades or feedback or when clicker students could not take
// that many, and saves through the session model; the sheet closes when the save went through and stays
// open with what was typed when it failed (the session model has said why). The answers-and-results window
// makes it and runs it application-modal.

#include "quizzing/QuizSettingsWindow.h"
#include "quizzing/settings/TWQuizzingSessionSettingsViewModel.h"

#include "alerts/AlertPresenter.h"

#include "quizzing/QuizClickerLimit.h"

#include "widgets/TWTextFieldWithError.h"

#include <QObject>
#include <QPointer>

class QLabel;
class QPushButton;
class TWProgressIndicatorView;

inline constexpr char kQuizSettingsWindowTitle[] = "Session Settings";
inline constexpr char kDecreaseQuestionsMessage[] = "Decreasing the number of questions will erase any "
                                                    "correct answers, feedback, and points for the deleted "
                                                    "questions. Continue?";
inline constexpr char kQuizSettingsCancelButton[] = "Cancel";
inline constexpr char kQuizSettingsSaveButton[] = "Save";
inline constexpr char kQuizSettingsNoButton[] = "No";
inline constexpr char kQuizSettingsYesButton[] = "Yes";
// The key paths the fields are bound to, which their error marks go by.
inline constexpr char kQuizSettingsQuizNameKeyPath[] = "self.viewModel.quizName";
inline constexpr char kQuizSettingsNumberOfQuestionsKeyPath[] = "self.viewModel.numberOfQuestions";
inline constexpr char kQuizSettingsPointsPerQuestionKeyPath[] = "self.viewModel.pointsPerQuestion";

class TWQuizzingSessionSettingsWindowController : public QObject, public QuizSettingsWindow {
    Q_OBJECT
    // The fields bind through it; the view model is made once, so the signal never fires.
    Q_PROPERTY(TWQuizzingSessionSettingsViewModel *viewModel READ viewModel NOTIFY viewModelChanged)

public:
    explicit TWQuizzingSessionSettingsWindowController(TWQuizzingSessionModel *model);
    ~TWQuizzingSessionSettingsWindowController() override;

    // What the answers-and-results window makes its sheet with.
    static QuizSettingsWindowFactory factory();

    TWQuizzingSessionSettingsViewModel *viewModel() const { return m_viewModel; }

    // ---- QuizSettingsWindow ----
    QWidget *window() const override { return m_window; }
    void setWindowWillCloseHandler(std::function<void()> handler) override
    {
        m_windowWillCloseHandler = std::move(handler);
    }

    // ---- Actions ----
    void saveButton();
    void cancelButton();
    // Any edit clears the error.
    void controlTextDidChange();
    // Commits the field being edited.
    void endEditing();

    // The two questions Save may ask.
    static Alert decreaseQuestionsAlert();
    static Alert clickerLimitAlert(qint64 numberOfQuestions);

    TWTextFieldWithError *quizNameField() const { return m_quizNameField; }
    TWTextFieldWithError *numberOfQuestionsField() const { return m_numberOfQuestionsField; }
    QLabel *numberOfQuestionsLabel() const { return m_numberOfQuestionsLabel; }
    TWTextFieldWithError *pointsPerQuestionField() const { return m_pointsPerQuestionField; }
    QPushButton *multipleChoiceButton() const { return m_multipleChoiceButton; }
    QPushButton *shortAnswerButton() const { return m_shortAnswerButton; }
    QPushButton *numericButton() const { return m_numericButton; }
    QLabel *errorLabel() const { return m_errorLabel; }
    QPushButton *cancelButtonControl() const { return m_cancelButton; }
    QPushButton *saveButtonControl() const { return m_saveButton; }
    TWProgressIndicatorView *progressIndicator() const { return m_progressIndicator; }

signals:
    void viewModelChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowDidLoad();
    QWidget *box(const QString &title, QWidget *content);
    void showErrorStates();
    void showRequestState();
    void showValues();
    void quizSettingsUpdateRequestDidEnd(bool isError);
    void windowWillClose();

    QPointer<TWQuizzingSessionSettingsViewModel> m_viewModel;
    QPointer<TWQuizzingSessionModel> m_model;
    QPointer<QWidget> m_window;
    QWidget *m_quizDetailsBoxView = nullptr;
    QWidget *m_questionDetailsBoxView = nullptr;
    // Guarded: the window, and its fields with it, may go before this controller does.
    QPointer<TWTextFieldWithError> m_quizNameField;
    QPointer<TWTextFieldWithError> m_numberOfQuestionsField;
    QLabel *m_numberOfQuestionsLabel = nullptr;
    QPointer<TWTextFieldWithError> m_pointsPerQuestionField;
    QPushButton *m_multipleChoiceButton = nullptr;
    QPushButton *m_shortAnswerButton = nullptr;
    QPushButton *m_numericButton = nullptr;
    QLabel *m_errorLabel = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    TWProgressIndicatorView *m_progressIndicator = nullptr;
    std::function<void()> m_windowWillCloseHandler;
    bool m_isClosed = false;
};
