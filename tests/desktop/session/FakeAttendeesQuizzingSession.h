/*
 * Each getter returns a public field as it stands, so a test sets up a state by assigning fields
 * or calling add, and nothing here announces the change to a reader.
 */
#pragma once
// A live quizzing session as the attendees table reads it, with the quiz state and participants a
// test sets.

#include "live/TWAttendeesQuizzingSession.h"

class FakeAttendeesQuizzingSession : public TWAttendeesQuizzingSession {
public:
    bool isQuizActive() const override { return active; }
    bool isQuizComplete() const override { return complete; }
    int64_t numberOfQuestions() const override { return questions; }
    QStringList currentParticipantUserIds() const override { return current; }
    // Hands out the list pointer itself, so a row added later also shows in a list the caller
    // already holds.
    JsonListPtr allParticipantsDictionaries() const override { return participants; }
    void cleanup() override { ++cleanups; }

    // Leaves current untouched, so a participant who should also be listed there needs the id
    // appended separately; adding the same userId twice makes two rows.
    void add(const QString &userId, const QString &name, int64_t answers, bool submitted = false,
        bool clicker = false)
    {
        participants->append(JsonDict::create({ { QStringLiteral("userId"), userId },
            { QStringLiteral("name"), name }, { QStringLiteral("answerCount"), answers },
            { QStringLiteral("isQuizSubmitted"), submitted }, { QStringLiteral("isClicker"), clicker } }));
    }

    bool active = false;
    bool complete = false;
    int64_t questions = 10;
    QStringList current;
    JsonListPtr participants = JsonList::create();
    int cleanups = 0;
};
