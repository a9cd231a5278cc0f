#pragma once
// The attendees window's view of a live quizzing session model. The window outlives no session, but
// it may hold this view a moment after the model is gone: then it reads an empty, idle session.

#include "live/TWAttendeesQuizzingSession.h"

#include <QPointer>

class TWQuizzingSessionModel;

class QuizzingAttendeesSession : public TWAttendeesQuizzingSession {
public:
    explicit QuizzingAttendeesSession(TWQuizzingSessionModel *model);

    bool isQuizActive() const override;
    bool isQuizComplete() const override;
    int64_t numberOfQuestions() const override;
    QStringList currentParticipantUserIds() const override;
    bool isCurrentParticipant(const QString &userId) const override;
    JsonListPtr allParticipantsDictionaries() const override;
    void cleanup() override;
    QString courseIdentifier() const override;
    int64_t effectiveTotalQuestions() const override;
    int64_t effectiveAnsweredQuestions() const override;
    QObject *observable() const override;

private:
    QPointer<TWQuizzingSessionModel> m_model;
};
