#pragma once
// What the attendees table reads of a live quizzing session. The quizzing session model lives in a
// feature this one may not include, so whoever attaches it (the dashboard) hands it over behind this
// interface.

#include "core/JsonValue.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// The keys of a participant dictionary of allParticipantsDictionaries(), the last components of
// "p.userId", "p.name", "p.answerCount", "p.isQuizSubmitted", "p.progressInfo" and "p.isClicker".
inline constexpr char kParticipantUserIdKey[] = "userId";
inline constexpr char kParticipantNameKey[] = "name";
inline constexpr char kParticipantAnswerCountKey[] = "answerCount";
inline constexpr char kParticipantIsQuizSubmittedKey[] = "isQuizSubmitted";
inline constexpr char kParticipantProgressInfoKey[] = "progressInfo";
inline constexpr char kParticipantIsClickerKey[] = "isClicker";
// The keys of a quizzing row's progress value.
inline constexpr char kProgressSubmittedKey[] = "submitted";
inline constexpr char kProgressAnswerCountKey[] = "answerCount";
inline constexpr char kProgressNameKey[] = "name";

// The properties of observable() that the attendees window follows.
inline constexpr char kQuizzingIsQuizActiveKey[] = "isQuizActive";
inline constexpr char kQuizzingIsQuizCompleteKey[] = "isQuizComplete";
inline constexpr char kQuizzingAllParticipantsCountKey[] = "allParticipantsCount";
inline constexpr char kQuizzingEffectiveTotalQuestionsKey[] = "effectiveTotalQuestions";
inline constexpr char kQuizzingEffectiveAnsweredQuestionsKey[] = "effectiveAnsweredQuestions";
inline constexpr char kQuizzingIsSessionSettingsWindowVisibleKey[] = "isSessionSettingsWindowVisible";

class TWAttendeesQuizzingSession {
public:
    virtual ~TWAttendeesQuizzingSession() = default;

    virtual bool isQuizActive() const = 0;
    virtual bool isQuizComplete() const = 0;
    // The quiz's number of questions.
    virtual int64_t numberOfQuestions() const = 0;
    // The user ids of the participants joined now.
    virtual QStringList currentParticipantUserIds() const = 0;
    // Whether the user (its id in any case) is joined now; the table asks it for each row it draws.
    virtual bool isCurrentParticipant(const QString &userId) const
    {
        return currentParticipantUserIds().contains(userId, Qt::CaseInsensitive);
    }
    // Every participant so far, one dictionary each (the keys above).
    virtual JsonListPtr allParticipantsDictionaries() const = 0;
    // Ends the session's observers and timers; safe to call twice.
    virtual void cleanup() = 0;

    // What the attendees window reads besides the table. A session that tells none of it reads as no
    // course, no progress and nothing that changes.
    // The identifier text of the session's course.
    virtual QString courseIdentifier() const { return QString(); }
    // The class progress: questions answered by all participants against the questions all could answer.
    virtual int64_t effectiveTotalQuestions() const { return 0; }
    virtual int64_t effectiveAnsweredQuestions() const { return 0; }
    // The object whose properties of the names below announce their changes (Q_PROPERTY with NOTIFY);
    // null when nothing changes.
    virtual QObject *observable() const { return nullptr; }
};

using TWAttendeesQuizzingSessionPtr = std::shared_ptr<TWAttendeesQuizzingSession>;
