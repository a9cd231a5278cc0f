#pragma once
// One student of a quizzing session as a row of the attendees table; the quizzing session and the
// attendees table fill in every field.

#include "core/JsonValue.h"

#include <QString>

#include <cstdint>
#include <memory>

class TWQuizzingSessionAttendeeAdapter;
using TWQuizzingSessionAttendeeAdapterPtr = std::shared_ptr<TWQuizzingSessionAttendeeAdapter>;

class TWQuizzingSessionAttendeeAdapter {
public:
    // Every field empty or zero; the progress an empty dictionary.
    static TWQuizzingSessionAttendeeAdapterPtr quizzingSessionAttendeeAdapter()
    {
        return std::make_shared<TWQuizzingSessionAttendeeAdapter>();
    }

    // Compared in lower case by its users.
    QString userId() const { return m_userId; }
    void setUserId(const QString &userId) { m_userId = userId; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &firstName) { m_firstName = firstName; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &lastName) { m_lastName = lastName; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    int64_t answerCount() const { return m_answerCount; }
    void setAnswerCount(int64_t answerCount) { m_answerCount = answerCount; }
    bool isQuizSubmitted() const { return m_isQuizSubmitted; }
    void setIsQuizSubmitted(bool isQuizSubmitted) { m_isQuizSubmitted = isQuizSubmitted; }
    // The progress column's value: "submitted", "answerCount" and "name".
    JsonDictPtr progressInfo() const { return m_progressInfo; }
    void setProgressInfo(const JsonDictPtr &progressInfo) { m_progressInfo = progressInfo; }
    bool isClicker() const { return m_isClicker; }
    void setIsClicker(bool isClicker) { m_isClicker = isClicker; }

private:
    QString m_userId;
    QString m_firstName;
    QString m_lastName;
    QString m_name;
    int64_t m_answerCount = 0;
    bool m_isQuizSubmitted = false;
    JsonDictPtr m_progressInfo = JsonDict::create();
    bool m_isClicker = false;
};
