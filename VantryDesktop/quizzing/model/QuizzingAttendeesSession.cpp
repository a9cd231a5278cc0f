/*
 * Passes every read straight on to the session model through a guarded pointer that Qt clears when
 * the model is destroyed. Nothing is cached, so an answer is the model's state at that moment.
 */
#include "quizzing/model/QuizzingAttendeesSession.h"

#include "quizzing/model/TWQuizzingSessionModel.h"

QuizzingAttendeesSession::QuizzingAttendeesSession(TWQuizzingSessionModel *model)
    : m_model(model)
{
}

bool QuizzingAttendeesSession::isQuizActive() const
{
    return m_model && m_model->isQuizActive();
}

bool QuizzingAttendeesSession::isQuizComplete() const
{
    return m_model && m_model->isQuizComplete();
}

int64_t QuizzingAttendeesSession::numberOfQuestions() const
{
    return m_model ? m_model->quiz()->numberOfQuestions() : 0;
}

QStringList QuizzingAttendeesSession::currentParticipantUserIds() const
{
    QStringList ids;
    if (m_model)
        for (const TWQuizzingSessionAttendeeAdapterPtr &participant : m_model->currentParticipants())
            ids.append(participant->userId());
    return ids;
}

bool QuizzingAttendeesSession::isCurrentParticipant(const QString &userId) const
{
    return m_model && m_model->isCurrentParticipant(userId);
}

JsonListPtr QuizzingAttendeesSession::allParticipantsDictionaries() const
{
    // Without a model the caller gets a new empty list rather than null, so it can walk the result
    // without a test.
    return m_model ? m_model->allParticipantsDictionaries() : JsonList::create();
}

void QuizzingAttendeesSession::cleanup()
{
    // Cleans up the model itself, not just this view: its timers and its notification observer
    // stop for everyone who uses the model.
    if (m_model)
        m_model->cleanup();
}

QString QuizzingAttendeesSession::courseIdentifier() const
{
    // The course is tested as well, since the model may be without one.
    return m_model && m_model->course() ? m_model->course()->identifier() : QString();
}

int64_t QuizzingAttendeesSession::effectiveTotalQuestions() const
{
    return m_model ? m_model->effectiveTotalQuestions() : 0;
}

int64_t QuizzingAttendeesSession::effectiveAnsweredQuestions() const
{
    return m_model ? m_model->effectiveAnsweredQuestions() : 0;
}

QObject *QuizzingAttendeesSession::observable() const
{
    return m_model;
}
