#pragma once
// What the quiz settings sheet shows and checks: the quiz's name, number of questions, points per question
// and default question type as edited, the inline error and the field it marks, and which controls are on
// while a save runs. It saves through the session model, which tells the end of the save.

#include <QObject>
#include <QPointer>
#include <QString>

class TWQuizzingSessionModel;

inline constexpr char kQuizSettingsQuizNameRequiredMessage[] = "Quiz name is required.";
inline constexpr char kQuizSettingsNumberOfQuestionsRequiredMessage[] = "Number of questions is required.";
inline constexpr char kQuizSettingsPointsPerQuestionRangeMessage[]
    = "Points per question must be between 1 and 999.";

class TWQuizzingSessionSettingsViewModel : public QObject {
    Q_OBJECT
    // The fields bind to these three; each tells its own change, so that a field committing its text does
    // not make the others show the model's value over what was typed in them.
    Q_PROPERTY(QString quizName READ quizName WRITE setQuizName NOTIFY quizNameChanged)
    Q_PROPERTY(qint64 numberOfQuestions READ numberOfQuestions WRITE setNumberOfQuestions NOTIFY
            numberOfQuestionsChanged)
    Q_PROPERTY(double pointsPerQuestion READ pointsPerQuestion WRITE setPointsPerQuestion NOTIFY
            pointsPerQuestionChanged)

public:
    // The values of the session model's quiz; a saved (past) session shows its number of questions as a
    // label and keeps its default question type.
    explicit TWQuizzingSessionSettingsViewModel(TWQuizzingSessionModel *model, QObject *parent = nullptr);

    TWQuizzingSessionModel *model() const { return m_model; }

    QString quizName() const { return m_quizName; }
    void setQuizName(const QString &name);
    qint64 numberOfQuestions() const { return m_numberOfQuestions; }
    void setNumberOfQuestions(qint64 count);
    double pointsPerQuestion() const { return m_pointsPerQuestion; }
    void setPointsPerQuestion(double points);
    qint64 defaultQuestionType() const { return m_defaultQuestionType; }
    void setDefaultQuestionType(qint64 type);

    QString errorMessage() const { return m_errorMessage; }
    bool hasNoError() const { return m_hasNoError; }
    bool isErrorHidden() const { return m_isErrorHidden; }
    bool isQuizNameErrorHidden() const { return m_isQuizNameErrorHidden; }
    bool isNumberOfQuestionsErrorHidden() const { return m_isNumberOfQuestionsErrorHidden; }
    bool isPointsPerQuestionErrorHidden() const { return m_isPointsPerQuestionErrorHidden; }

    bool isQuizUpdateRequestInProgress() const { return m_isQuizUpdateRequestInProgress; }
    // On: the fields and both buttons off, the progress indicator shown; off reverses it.
    void setIsQuizUpdateRequestInProgress(bool inProgress);
    bool isQuizNameFieldEnabled() const { return m_areControlsEnabled; }
    bool isNumberOfQuestionsFieldEnabled() const { return m_areControlsEnabled; }
    bool isPointsPerQuestionFieldEnabled() const { return m_areControlsEnabled; }
    bool isCancelButtonEnabled() const { return m_areControlsEnabled; }
    bool isSaveButtonEnabled() const { return m_areControlsEnabled; }
    bool isProgressIndicatorHidden() const { return !m_isQuizUpdateRequestInProgress; }

    bool isMultipleChoiceButtonEnabled() const { return m_isMultipleChoiceButtonEnabled; }
    bool isShortAnswerButtonEnabled() const { return false; }
    bool isNumericButtonEnabled() const { return false; }
    bool isNumberOfQuestionsFieldHidden() const { return m_isNumberOfQuestionsFieldHidden; }
    bool isNumberOfQuestionsLabelHidden() const { return !m_isNumberOfQuestionsFieldHidden; }

    // Clears the error and every mark.
    void resetErrorStates();
    // Clears the errors, then checks name, number and points in that order; the first failure shows.
    bool validate();
    // Hands the values to the session model's update request and sends it.
    void updateQuizSettings();

    bool isAnyQuestionGraded() const;
    bool isAnyQuestionHaveFeedback() const;
    // The quiz's number of questions before this edit.
    qint64 numberOfQuizQuestions() const;

signals:
    void quizNameChanged();
    void numberOfQuestionsChanged();
    void pointsPerQuestionChanged();
    void defaultQuestionTypeChanged();
    void errorStatesChanged();
    void isQuizUpdateRequestInProgressChanged(bool inProgress);

private:
    void fail(const char *message, bool &fieldErrorHidden);

    QPointer<TWQuizzingSessionModel> m_model;
    QString m_quizName;
    qint64 m_numberOfQuestions = 0;
    double m_pointsPerQuestion = 0;
    qint64 m_defaultQuestionType = 0;
    QString m_errorMessage;
    bool m_hasNoError = true;
    bool m_isErrorHidden = true;
    bool m_isQuizNameErrorHidden = true;
    bool m_isNumberOfQuestionsErrorHidden = true;
    bool m_isPointsPerQuestionErrorHidden = true;
    bool m_isQuizUpdateRequestInProgress = false;
    bool m_areControlsEnabled = true;
    bool m_isMultipleChoiceButtonEnabled = true;
    bool m_isNumberOfQuestionsFieldHidden = false;
};
