#pragma once
// The target data of one question: its correct regions and the participants' graded answers.

#include "core/JsonValue.h"
#include "records/TargetGradeLocationV1.h"
#include "records/TargetGradedAnswerV1.h"

#include <memory>
#include <vector>

class TargetDataV1;
using TargetDataV1Ptr = std::shared_ptr<TargetDataV1>;

class TargetDataV1 {
public:
    static TargetDataV1Ptr targetData();
    // Reads the whole tree: regions with their geometries and points, graded answers with theirs.
    static TargetDataV1Ptr targetDataWithDictionary(const JsonValue &dictionary);

    // A deep copy: both lists rebuilt with a copy of every item, so grading the copy never
    // touches the original.
    TargetDataV1Ptr copy() const;

    const std::vector<TargetGradeLocationV1Ptr> &correctLocations() const { return m_correctLocations; }
    void setCorrectLocations(const std::vector<TargetGradeLocationV1Ptr> &correctLocations)
    {
        m_correctLocations = correctLocations;
    }
    const std::vector<TargetGradedAnswerV1Ptr> &gradedAnswers() const { return m_gradedAnswers; }
    void setGradedAnswers(const std::vector<TargetGradedAnswerV1Ptr> &gradedAnswers)
    {
        m_gradedAnswers = gradedAnswers;
    }

private:
    std::vector<TargetGradeLocationV1Ptr> m_correctLocations;
    std::vector<TargetGradedAnswerV1Ptr> m_gradedAnswers;
};
