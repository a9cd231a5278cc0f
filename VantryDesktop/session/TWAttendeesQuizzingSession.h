#pragma once
// What the attendees table reads of a live quizzing session. The quizzing session model lives in a
// feature this one may not include, so whoever attaches it (the dashboard) hands it over behind this
// interface.

#include "core/JsonValue.h"

#include <QStringList>

#include <cstdint>
#include <memory>

// The keys of a participant dictionary of allParticipantsDictionaries(), the last components of
// "p.userId", "p.name", "p.answerCount", "p.isQuizSubmitted" and "p.isClicker".
inline constexpr char kParticipantUserIdKey[] = "userId";
inline constexpr char kParticipantNameKey[] = "name";
inline constexpr char kParticipantAnswerCountKey[] = "answerCount";
inline constexpr char kParticipantIsQuizSubmittedKey[] = "isQuizSubmitted";
inline constexpr char kParticipantIsClickerKey[] = "isClicker";
// The keys of a quizzing row's progress value.
inline constexpr char kProgressSubmittedKey[] = "submitted";
inline constexpr char kProgressAnswerCountKey[] = "answerCount";
inline constexpr char kProgressNameKey[] = "name";

class TWAttendeesQuizzingSession {
public:
    virtual ~TWAttendeesQuizzingSession() = default;

    virtual bool isQuizActive() const = 0;
    virtual bool isQuizComplete() const = 0;
    // The quiz's number of questions.
    virtual int64_t numberOfQuestions() const = 0;
    // The user ids of the participants joined now.
    virtual QStringList currentParticipantUserIds() const = 0;
    // Every participant so far, one dictionary each (the keys above).
    virtual JsonListPtr allParticipantsDictionaries() const = 0;
    // Ends the session's observers and timers; safe to call twice.
    virtual void cleanup() = 0;
};

using TWAttendeesQuizzingSessionPtr = std::shared_ptr<TWAttendeesQuizzingSession>;
