#pragma once
// What the create-quizzing-session form shows and checks: the quiz's name, number of questions (as typed)
// and points per question, the course's count of earlier quizzes that numbers the proposed name, and the
// form's error: its message and which field it marks.

#include "records/KeloQuestionFields.h"

#include <QObject>
#include <QString>

inline constexpr char kQuizNameRequiredMessage[] = "Quiz name is required.";
inline constexpr char kNumberOfQuestionsRequiredMessage[] = "Number of questions is required.";
inline constexpr char kPointsPerQuestionRangeMessage[] = "Points per question must be between 1 and 999.";
// The proposed name: the quiz's number and today's date.
inline constexpr char kProposedQuizNameFormat[] = "Quiz %ld - %@";
inline constexpr char kProposedQuizDateFormat[] = "M/dd/yyyy";

class TWCreateQuizzingSessionViewModel : public QObject {
    Q_OBJECT
    // The fields bind to these three.
    Q_PROPERTY(QString quizName READ quizName WRITE setQuizName NOTIFY quizNameChanged)
    Q_PROPERTY(QString numberOfQuestionsString READ numberOfQuestionsString WRITE setNumberOfQuestionsString
            NOTIFY numberOfQuestionsStringChanged)
    Q_PROPERTY(double pointsPerQuestion READ pointsPerQuestion WRITE setPointsPerQuestion NOTIFY
            pointsPerQuestionChanged)

public:
    explicit TWCreateQuizzingSessionViewModel(QObject *parent = nullptr);
    static TWCreateQuizzingSessionViewModel *model(QObject *parent = nullptr);

    qint64 quizCount() const { return m_quizCount; }
    // Proposes the name numbered after the earlier quizzes, dated today.
    void setQuizCount(qint64 count);
    QString quizName() const { return m_quizName; }
    void setQuizName(const QString &name);
    QString numberOfQuestionsString() const { return m_numberOfQuestionsString; }
    void setNumberOfQuestionsString(const QString &text);
    // The integer the typed number stands for; empty or not a number is 0.
    qint64 numberOfQuestions() const;
    double pointsPerQuestion() const { return m_pointsPerQuestion; }
    void setPointsPerQuestion(double points);
    qint64 defaultQuestionType() const { return m_defaultQuestionType; }
    void setDefaultQuestionType(qint64 type) { m_defaultQuestionType = type; }

    QString errorMessage() const { return m_errorMessage; }
    bool hasNoError() const { return m_hasNoError; }
    bool isErrorHidden() const { return m_isErrorHidden; }
    bool isQuizNameErrorHidden() const { return m_isQuizNameErrorHidden; }
    bool isNumberOfQuestionsStringHidden() const { return m_isNumberOfQuestionsStringHidden; }
    bool isPointsPerQuestionHidden() const { return m_isPointsPerQuestionHidden; }

    // No error: every mark and the error box hidden (the message stays).
    void resetErrorStates();
    // Resets the errors, then checks name, number and points in that order; the first failure is shown.
    bool validate();

    // "Quiz <count + 1> - <today in the local zone>": M/dd/yyyy in American English, else the language's own
    // short date.
    static QString proposedQuizName(qint64 quizCount);

signals:
    void quizNameChanged();
    void numberOfQuestionsStringChanged();
    void pointsPerQuestionChanged();
    void errorStatesChanged();

private:
    void fail(const char *message, bool &fieldErrorHidden);

    qint64 m_quizCount = 0;
    QString m_quizName;
    QString m_numberOfQuestionsString;
    double m_pointsPerQuestion = 1.0;
    qint64 m_defaultQuestionType = kDefaultQuestionTypeMultipleChoice;
    QString m_errorMessage;
    bool m_hasNoError = false;
    bool m_isErrorHidden = true;
    bool m_isQuizNameErrorHidden = true;
    bool m_isNumberOfQuestionsStringHidden = true;
    bool m_isPointsPerQuestionHidden = true;
};
