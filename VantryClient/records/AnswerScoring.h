#pragma once
// One answer text with the score it earns.

#include "core/JsonValue.h"
#include "core/VantryJSON.h"

#include <QString>

#include <memory>
#include <vector>

class AnswerScoring;
using AnswerScoringPtr = std::shared_ptr<AnswerScoring>;
// A question's scoring list is one changeable object shared by everyone who holds it.
using AnswerScoringListPtr = std::shared_ptr<std::vector<AnswerScoringPtr>>;

class AnswerScoring : public ConvertableToDictionary {
public:
    AnswerScoring() = default;
    // The score is kept as given (an integer or a real number).
    AnswerScoring(const QString &answerKey, const JsonValue &answerScore);

    // {"answerKey", "answerScore"}; a missing member is left out.
    JsonDictPtr toDictionary() const override;

    QString answerKey() const { return m_answerKey; }
    void setAnswerKey(const QString &answerKey) { m_answerKey = answerKey; }
    JsonValue answerScore() const { return m_answerScore; }
    void setAnswerScore(const JsonValue &answerScore) { m_answerScore = answerScore; }

private:
    QString m_answerKey;
    JsonValue m_answerScore;
};
