/*
 * Collects the new settings of a quiz before they are sent. A caller takes a request from the
 * factory, fills it through the setters and hands it to the update call, which writes the values
 * under the keys below. No field records whether it was set, so an untouched one looks the same as
 * one set to its default.
 */
#pragma once
// Changed settings of a quiz, for the quiz-update call.

#include "core/JsonValue.h"

#include <cstdint>
#include <memory>

// Keys the update call writes the request under.
inline constexpr char kQuizUpdateSessionName[] = "quizUpdate.sessionName";
inline constexpr char kQuizUpdateNumberOfQuestions[] = "quizUpdate.numberOfQuestions";
inline constexpr char kQuizUpdatePointsPerQuestion[] = "quizUpdate.pointsPerQuestion";
inline constexpr char kQuizUpdateDefaultQuestionType[] = "quizUpdate.defaultQuestionType";

class KeloQuizUpdateRequestV1;
using KeloQuizUpdateRequestV1Ptr = std::shared_ptr<KeloQuizUpdateRequestV1>;

class KeloQuizUpdateRequestV1 {
public:
    static KeloQuizUpdateRequestV1Ptr quizUpdateRequest();

    const QString &sessionName() const { return m_sessionName; }
    void setSessionName(const QString &sessionName) { m_sessionName = sessionName; }
    int64_t numberOfQuestions() const { return m_numberOfQuestions; }
    void setNumberOfQuestions(int64_t numberOfQuestions) { m_numberOfQuestions = numberOfQuestions; }
    // A number node; callers set it before the request is sent.
    const JsonValue &pointsPerQuestion() const { return m_pointsPerQuestion; }
    void setPointsPerQuestion(const JsonValue &pointsPerQuestion) { m_pointsPerQuestion = pointsPerQuestion; }
    int64_t defaultQuestionType() const { return m_defaultQuestionType; }
    void setDefaultQuestionType(int64_t defaultQuestionType) { m_defaultQuestionType = defaultQuestionType; }

private:
    QString m_sessionName = QStringLiteral("");
    int64_t m_numberOfQuestions = 0;
    // An integer node, not an absent one; a setter call may replace it with a real.
    JsonValue m_pointsPerQuestion = 0;
    // Starts at 0, unlike KeloQuizV1, whose default is multiple choice (1).
    int64_t m_defaultQuestionType = 0;
};
