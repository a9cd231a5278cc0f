#pragma once
// The class's answers on a target question that the results pictures of the gallery show: five
// dots inside the sample region, four outside it.

#include "records/PointV1.h"
#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"

#include <utility>
#include <vector>

// The region the five inner dots fall in, as x from..to and y from..to in picture fractions.
inline constexpr float kSampleRegionLeft = 0.29f;
inline constexpr float kSampleRegionRight = 0.49f;
inline constexpr float kSampleRegionTop = 0.23f;
inline constexpr float kSampleRegionBottom = 0.43f;

// The region's four corners, clockwise from the top left.
inline std::vector<PointV1Ptr> sampleRegionCorners()
{
    return { PointV1::pointWithX(kSampleRegionLeft, kSampleRegionTop),
        PointV1::pointWithX(kSampleRegionRight, kSampleRegionTop),
        PointV1::pointWithX(kSampleRegionRight, kSampleRegionBottom),
        PointV1::pointWithX(kSampleRegionLeft, kSampleRegionBottom) };
}

// Graded answers carry their mark (inside the region is correct); ungraded ones carry none.
inline std::vector<TargetGradedAnswerV1Ptr> sampleTargetAnswers(bool graded)
{
    std::vector<TargetGradedAnswerV1Ptr> answers;
    for (const auto &[x, y] : std::vector<std::pair<float, float>> { { 0.38f, 0.32f }, { 0.40f, 0.30f },
             { 0.35f, 0.36f }, { 0.42f, 0.34f }, { 0.33f, 0.28f }, { 0.66f, 0.27f }, { 0.70f, 0.46f },
             { 0.25f, 0.47f }, { 0.53f, 0.2f } }) {
        TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
        point->setX(x);
        point->setY(y);
        TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
        if (graded) {
            point->setAnswerCorrect(x > kSampleRegionLeft && x < kSampleRegionRight && y > kSampleRegionTop
                && y < kSampleRegionBottom);
            answer->setAnswerGraded(true);
        }
        answer->setAnswerLocations({ point });
        answers.push_back(answer);
    }
    return answers;
}
