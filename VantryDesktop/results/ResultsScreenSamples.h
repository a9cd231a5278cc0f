#pragma once
// The class's answers on a target question that the results pictures of the gallery show: five
// dots inside the sample region, four outside it.

#include "records/PointV1.h"
#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"

#include <utility>
#include <vector>

// The region the five inner dots fall in, as x from..to and y from..to in picture fractions.
inline constexpr double kSampleRegionLeft = 0.29;
inline constexpr double kSampleRegionRight = 0.49;
inline constexpr double kSampleRegionTop = 0.23;
inline constexpr double kSampleRegionBottom = 0.43;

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
    for (const auto &[x, y] :
        std::vector<std::pair<double, double>> { { 0.38, 0.32 }, { 0.40, 0.30 }, { 0.35, 0.36 },
            { 0.42, 0.34 }, { 0.33, 0.28 }, { 0.66, 0.27 }, { 0.70, 0.46 }, { 0.25, 0.47 }, { 0.53, 0.2 } }) {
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
