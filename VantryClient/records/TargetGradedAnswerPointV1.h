/*
 * Holds one placed point as an index, two coordinates and a correctness flag. The flag is stored
 * on its own, so moving the point with setX() or setY() does not update it, and whoever grades the
 * point has to set it again.
 */
#pragma once
// One point that a participant placed on a target question's picture, and whether it hit a
// correct region.

#include "core/JsonValue.h"

#include <cstdint>
#include <memory>

class TargetGradedAnswerPointV1;
using TargetGradedAnswerPointV1Ptr = std::shared_ptr<TargetGradedAnswerPointV1>;

class TargetGradedAnswerPointV1 {
public:
    // A blank point has index 0, lies at (0, 0) and is marked incorrect.
    static TargetGradedAnswerPointV1Ptr targetGradedAnswerPoint();
    static TargetGradedAnswerPointV1Ptr answerPointFromDictionary(const JsonValue &dictionary);

    TargetGradedAnswerPointV1Ptr copy() const;

    int64_t index() const { return m_index; }
    void setIndex(int64_t index) { m_index = index; }
    double x() const { return m_x; }
    void setX(double x) { m_x = x; }
    double y() const { return m_y; }
    void setY(double y) { m_y = y; }
    bool answerCorrect() const { return m_answerCorrect; }
    void setAnswerCorrect(bool answerCorrect) { m_answerCorrect = answerCorrect; }

private:
    int64_t m_index = 0;
    double m_x = 0;
    double m_y = 0;
    bool m_answerCorrect = false;
};
