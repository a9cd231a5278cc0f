/*
 * Keeps an edited copy of a quiz's settings, checks it and passes it on to be saved. The
 * constructor copies the values out of the session model's quiz, and the setters change only that
 * copy and signal it, so the quiz's own count stays available for comparison. Saving writes the
 * copy into the model's update request and raises the in-progress flag. That flag is lowered here
 * if no request went out, and otherwise by whoever hears that the save has ended.
 */
#include "quizzing/settings/TWQuizzingSessionSettingsViewModel.h"

#include "quizzing/QuizzingLog.h"
#include "quizzing/model/TWQuizzingSessionModel.h"

#include "records/KeloQuizUpdateRequestV1.h"
#include "records/KeloQuizV1.h"

namespace {

// Spaces and tabs at both ends; line ends count as text.
bool isBlank(const QString &text)
{
    // An empty text has no character to fail the test, so it counts as blank too.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

} // namespace

TWQuizzingSessionSettingsViewModel::TWQuizzingSessionSettingsViewModel(
    TWQuizzingSessionModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    // Without a model or quiz the fields keep their defaults: an empty name, 0 questions and 0
    // points.
    if (model && model->quiz()) {
        const KeloQuizV1Ptr quiz = model->quiz();
        m_quizName = quiz->name();
        m_numberOfQuestions = quiz->numberOfQuestions();
        m_pointsPerQuestion = quiz->pointsPerQuestion().toDouble();
        m_defaultQuestionType = quiz->defaultQuestionType();
    }
    // A missing model counts as not saved, which leaves the count editable.
    const bool saved = model && model->isSavedSession();
    m_isNumberOfQuestionsFieldHidden = saved;
    m_isMultipleChoiceButtonEnabled = !saved;
}

void TWQuizzingSessionSettingsViewModel::setQuizName(const QString &name)
{
    m_quizName = name;
    emit quizNameChanged();
}

void TWQuizzingSessionSettingsViewModel::setNumberOfQuestions(qint64 count)
{
    m_numberOfQuestions = count;
    emit numberOfQuestionsChanged();
}

void TWQuizzingSessionSettingsViewModel::setPointsPerQuestion(double points)
{
    m_pointsPerQuestion = points;
    emit pointsPerQuestionChanged();
}

void TWQuizzingSessionSettingsViewModel::setDefaultQuestionType(qint64 type)
{
    m_defaultQuestionType = type;
    emit defaultQuestionTypeChanged();
}

// Both members are set before the signal, because its listeners read the control states and the
// progress state together.
void TWQuizzingSessionSettingsViewModel::setIsQuizUpdateRequestInProgress(bool inProgress)
{
    m_isQuizUpdateRequestInProgress = inProgress;
    m_areControlsEnabled = !inProgress;
    emit isQuizUpdateRequestInProgressChanged(inProgress);
}

// The message text itself stays; the hidden flags are what take it off the sheet.
void TWQuizzingSessionSettingsViewModel::resetErrorStates()
{
    m_hasNoError = true;
    m_isErrorHidden = true;
    m_isQuizNameErrorHidden = true;
    m_isNumberOfQuestionsErrorHidden = true;
    m_isPointsPerQuestionErrorHidden = true;
    emit errorStatesChanged();
}

// The caller passes the flag of the field at fault by reference, so one method serves all three
// checks. Everything is set before the signal, since a listener reads the whole error state at
// once.
void TWQuizzingSessionSettingsViewModel::fail(const char *message, bool &fieldErrorHidden)
{
    m_errorMessage = QString::fromLatin1(message);
    m_hasNoError = false;
    m_isErrorHidden = false;
    fieldErrorHidden = false;
    emit errorStatesChanged();
}

bool TWQuizzingSessionSettingsViewModel::validate()
{
    // Old marks go first, or a field corrected since the last try would stay marked beside the new
    // failure.
    resetErrorStates();
    if (isBlank(m_quizName)) {
        fail(kQuizSettingsQuizNameRequiredMessage, m_isQuizNameErrorHidden);
        return false;
    }
    if (m_numberOfQuestions == 0) {
        fail(kQuizSettingsNumberOfQuestionsRequiredMessage, m_isNumberOfQuestionsErrorHidden);
        return false;
    }
    // Exactly 1.0 passes and 0.5 fails.
    if (m_pointsPerQuestion < 1.0) {
        fail(kQuizSettingsPointsPerQuestionRangeMessage, m_isPointsPerQuestionErrorHidden);
        return false;
    }
    return true;
}

void TWQuizzingSessionSettingsViewModel::updateQuizSettings()
{
    if (!m_model)
        return;
    const KeloQuizUpdateRequestV1Ptr request = m_model->quizUpdateRequest();
    request->setSessionName(m_quizName);
    request->setNumberOfQuestions(m_numberOfQuestions);
    request->setPointsPerQuestion(JsonValue(m_pointsPerQuestion));
    request->setDefaultQuestionType(m_defaultQuestionType);
    // Raised before the send, so that an end reported from within the call is not overwritten and
    // the controls left off.
    setIsQuizUpdateRequestInProgress(true);
    // The count tells whether anything went out: 3 before and 3 after means nothing was sent, 4
    // after means an end is to be awaited.
    const qint64 requestsBefore = m_model->networkRequestCount();
    m_model->updateQuizSettings();
    // A model that could send nothing (signed out) tells no end either: the sheet must not wait for one.
    if (m_model && m_model->networkRequestCount() == requestsBefore) {
        qCWarning(lcKeloQuizzing, "The quiz settings could not be sent.");
        setIsQuizUpdateRequestInProgress(false);
    }
}

bool TWQuizzingSessionSettingsViewModel::isAnyQuestionGraded() const
{
    return m_model && m_model->isAnyQuestionGraded();
}

bool TWQuizzingSessionSettingsViewModel::isAnyQuestionHaveFeedback() const
{
    return m_model && m_model->isAnyQuestionHaveFeedback();
}

// Reads the quiz, not the edited copy: after 12 is changed to 8 this still gives 12. Without a
// quiz it gives 0, and no count of zero or more is below that.
qint64 TWQuizzingSessionSettingsViewModel::numberOfQuizQuestions() const
{
    return m_model && m_model->quiz() ? m_model->quiz()->numberOfQuestions() : 0;
}
