#pragma once
// The description of a quiz to create.

#include "core/JsonValue.h"
#include "records/KeloQuestionFields.h"

#include <cstdint>
#include <memory>
#include <optional>

inline constexpr char kQuizName[] = "quiz.name";
inline constexpr char kQuizCourseId[] = "quiz.courseId";
inline constexpr char kQuizStartDate[] = "quiz.startDate";
inline constexpr char kQuizEndDate[] = "quiz.endDate";
inline constexpr char kQuizNumberOfQuestions[] = "quiz.numberOfQuestions";
inline constexpr char kQuizPointsPerQuestion[] = "quiz.pointsPerQuestion";
inline constexpr char kQuizDefaultQuestionType[] = "quiz.defaultQuestionType";
inline constexpr char kQuizUtcOffset[] = "quiz.utcOffset";

class KeloQuizV1;
using KeloQuizV1Ptr = std::shared_ptr<KeloQuizV1>;

class KeloQuizV1 {
public:
    // One point per question, multiple choice.
    static KeloQuizV1Ptr quiz();
    // The dates are read only when present; every other key is untested, so a dictionary without
    // "pointsPerQuestion" or "defaultQuestionType" gives no points and question type 0.
    static KeloQuizV1Ptr quizFromDictionary(const JsonValue &dictionary);

    const QString &name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    const std::optional<VantryID> &courseId() const { return m_courseId; }
    void setCourseId(const std::optional<VantryID> &courseId) { m_courseId = courseId; }
    const std::optional<VantryDate> &startDate() const { return m_startDate; }
    void setStartDate(const std::optional<VantryDate> &startDate) { m_startDate = startDate; }
    const std::optional<VantryDate> &endDate() const { return m_endDate; }
    void setEndDate(const std::optional<VantryDate> &endDate) { m_endDate = endDate; }
    int64_t numberOfQuestions() const { return m_numberOfQuestions; }
    void setNumberOfQuestions(int64_t numberOfQuestions) { m_numberOfQuestions = numberOfQuestions; }
    // A number node, kept as the kind it was given.
    const JsonValue &pointsPerQuestion() const { return m_pointsPerQuestion; }
    void setPointsPerQuestion(const JsonValue &pointsPerQuestion) { m_pointsPerQuestion = pointsPerQuestion; }
    // A question type: 1 is multiple choice.
    int64_t defaultQuestionType() const { return m_defaultQuestionType; }
    void setDefaultQuestionType(int64_t defaultQuestionType) { m_defaultQuestionType = defaultQuestionType; }
    const QString &utcOffset() const { return m_utcOffset; }
    void setUtcOffset(const QString &utcOffset) { m_utcOffset = utcOffset; }

private:
    QString m_name;
    std::optional<VantryID> m_courseId;
    std::optional<VantryDate> m_startDate;
    std::optional<VantryDate> m_endDate;
    int64_t m_numberOfQuestions = 0;
    JsonValue m_pointsPerQuestion = 1;
    int64_t m_defaultQuestionType = kDefaultQuestionTypeMultipleChoice;
    QString m_utcOffset;
};
