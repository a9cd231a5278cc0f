#pragma once
// The body that carries the instructor's grading of one question to the service: the correct
// answers, whether "other" answers count as correct, and the score of each answer.

#include "core/JsonValue.h"
#include "core/VantryJSON.h"
#include "records/AnswerScoring.h"

#include <memory>
#include <vector>

class QuestionGradeUpdateRequest;
using QuestionGradeUpdateRequestPtr = std::shared_ptr<QuestionGradeUpdateRequest>;

class QuestionGradeUpdateRequest : public ConvertableToDictionary {
public:
    // The correct answers are kept lower-cased in a new list (none given: none kept); each
    // entry of the score dictionary becomes one AnswerScoring, its key keeping its case.
    QuestionGradeUpdateRequest(
        const JsonListPtr &correctAnswerData, bool correctAnswerOther, const JsonDictPtr &scoreDictionary);

    // "correctAnswerData" only when there is a list; "correctAnswerOther" as a boolean;
    // "answerScoring" always, as a list of the scorings' dictionaries.
    JsonDictPtr toDictionary() const override;

    JsonListPtr correctAnswerData() const { return m_correctAnswerData; }
    bool correctAnswerOther() const { return m_correctAnswerOther; }
    const std::vector<AnswerScoringPtr> &answerScoring() const { return m_answerScoring; }

private:
    JsonListPtr m_correctAnswerData;
    bool m_correctAnswerOther = false;
    std::vector<AnswerScoringPtr> m_answerScoring;
};
