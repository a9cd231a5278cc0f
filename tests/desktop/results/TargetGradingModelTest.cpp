// The target-grading model's geometry and grading: drawing, moving and resizing the correct region
// in canvas points, the answer points graded against it, and the busy count.
#include "TargetRegionSamples.h"

#include "results/grading/TWTargetGradingViewModel.h"

#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// The correct flag can be preset so that a test can tell a verdict written by grading from one
// that was merely left alone.
TargetGradedAnswerPointV1Ptr answerPoint(double x, double y, bool correct = false)
{
    TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
    point->setX(x);
    point->setY(y);
    point->setAnswerCorrect(correct);
    return point;
}

// Returns an empty list when the data has no usable region, so callers can compare sizes without
// checking for a missing polygon first.
Corners corners(const TargetDataV1Ptr &data)
{
    Corners out;
    if (const auto points = TWTargetGradingViewModel::polygonCorners(data))
        for (const PointV1Ptr &p : *points)
            out.emplace_back(p->x(), p->y());
    return out;
}

// The size assertion returns from this helper before the loop could index past the shorter list;
// the calling test itself carries on.
void expectCorners(const TargetDataV1Ptr &data, const Corners &expected)
{
    const Corners actual = corners(data);
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-6) << "point " << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-6) << "point " << i;
    }
}

// A 200 x 100 picture: x spans 0 to 1, y 0 to 0.5.
constexpr double kXN = 1.0;
// Both axes are measured in picture widths, so the height is 100/200 = 0.5. A canvas y of 60,
// counted from the bottom, becomes (1 - 60/100) * 0.5 = 0.2.
constexpr double kYN = 0.5;
const QSizeF kPicture(200, 100);

// Drives the model directly, with no window or service. Each test starts without a region and with
// four answers placed around the borders of the one most tests draw, from (10, 10) to (110, 60).
class TargetGradingModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KeloQuestionV5Ptr question = KeloQuestionV5::question();
        question->setQuestionNumber(7);
        TargetDataV1Ptr data = TargetDataV1::targetData();
        // Inside, on the left-top border, on the right-bottom border, just right of it.
        for (const auto &[x, y] : Corners { { 0.3, 0.3 }, { 0.05, 0.2 }, { 0.55, 0.45 }, { 0.56, 0.3 } }) {
            // Every answer starts out marked correct. Grading must therefore actively turn the
            // fourth to false, and a test can see whether removing the region resets the verdicts
            // or leaves them.
            TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
            answer->setAnswerLocations({ answerPoint(x, y, true) });
            m_answers.push_back(answer);
        }
        data->setGradedAnswers(m_answers);
        question->setTargetData(data);
        // The working copy is taken from the question at this point, so the answers have to be
        // attached before it.
        m_model.setCurrentQuestionForTargetGrading(question);
        m_model.setPollingSessionModel(nullptr);
    }

    // Lists the verdicts in the order SetUp added the answers. It reads the first location of
    // each, which relies on every answer having at least one.
    std::vector<bool> correctness() const
    {
        std::vector<bool> out;
        for (const TargetGradedAnswerV1Ptr &a : m_model.targetData()->gradedAnswers())
            out.push_back(a->answerLocations().front()->answerCorrect());
        return out;
    }

    std::vector<TargetGradedAnswerV1Ptr> m_answers;
    TWTargetGradingViewModel m_model;
};

} // namespace

TEST_F(TargetGradingModelTest, OpeningTakesTheTitleAndAWorkingCopy)
{
    EXPECT_EQ(m_model.windowTitle(), QStringLiteral("Question 7 - Grade Responses"));
    // Different objects, so edits to the model's data do not reach the question.
    EXPECT_NE(m_model.targetData(), m_model.currentQuestionForTargetGrading()->targetData());
    EXPECT_TRUE(m_model.isTargetGradedOverlayHidden()) << "no region yet";
    EXPECT_TRUE(m_model.isProgressIndicatorHidden());
    EXPECT_TRUE(m_model.isBlockingOverlayHidden());

    m_model.updateCorrectLocations(kPicture, { 10, 10 }, { 110, 60 }, kXN, kYN);
    EXPECT_TRUE(m_model.currentQuestionForTargetGrading()->targetData()->correctLocations().empty())
        << "the question keeps its data until the save";
}

TEST_F(TargetGradingModelTest, DrawingMapsCanvasPointsToTheFourCornersAndGradesInclusively)
{
    const QRectF drawn = m_model.updateCorrectLocations(kPicture, { 10, 10 }, { 110, 60 }, kXN, kYN);
    // The returned rectangle stays in canvas points with y counted from the bottom; only the
    // stored corners are normalised and flipped.
    EXPECT_EQ(drawn, QRectF(10, 10, 100, 50));
    expectCorners(m_model.targetData(), { { 0.05, 0.2 }, { 0.55, 0.2 }, { 0.55, 0.45 }, { 0.05, 0.45 } });
    EXPECT_EQ(m_model.targetData()->correctLocations().front()->geometry()->className(), u"KELO_Polygon");
    EXPECT_FALSE(m_model.isTargetGradedOverlayHidden());
    for (const TargetGradedAnswerV1Ptr &a : m_model.targetData()->gradedAnswers())
        EXPECT_TRUE(a->answerGraded());
    // The second answer lies exactly on corner 0 and the third exactly on corner 2, so both depend
    // on inclusive comparisons. The fourth, at x = 0.56, misses the right border at 0.55 by 0.01.
    EXPECT_EQ(correctness(), (std::vector<bool> { true, true, true, false })) << "borders are inside";

    // Dragged the other way round, the same region.
    m_model.updateCorrectLocations(kPicture, { 110, 60 }, { 10, 10 }, kXN, kYN);
    expectCorners(m_model.targetData(), { { 0.05, 0.2 }, { 0.55, 0.2 }, { 0.55, 0.45 }, { 0.05, 0.45 } });
}

TEST_F(TargetGradingModelTest, DrawingClampsTheMovingEndButNotTheStart)
{
    const QRectF drawn = m_model.updateCorrectLocations(kPicture, { -20, 50 }, { 260, -30 }, kXN, kYN);
    // The moving end (260, -30) is pulled back to (200, 0), while the start keeps x = -20. That
    // gives a width of 200 + 20 = 220 and a height of 50 - 0 = 50.
    EXPECT_EQ(drawn, QRectF(-20, 0, 220, 50));
    // The unclamped start shows up as -20/200 = -0.1, so stored corners can lie outside the
    // picture.
    expectCorners(m_model.targetData(), { { -0.1, 0.25 }, { 1.0, 0.25 }, { 1.0, 0.5 }, { -0.1, 0.5 } });
}

TEST_F(TargetGradingModelTest, AClickOrAZeroAreaDragIsNoRegion)
{
    for (const auto &[from, to] : std::vector<std::pair<QPointF, QPointF>> {
             { { 40, 40 }, { 40, 40 } }, { { 10, 10 }, { 10, 60 } }, { { 10, 30 }, { 150, 30 } } }) {
        // A valid region is drawn again in each round, because the round before removed it and the
        // removal would otherwise prove nothing.
        m_model.updateCorrectLocations(kPicture, { 10, 10 }, { 110, 60 }, kXN, kYN);
        // isNull() needs both width and height to be zero. The vertical drag is 50 points high, so
        // the model has to return an empty rectangle of its own rather than the one spanned by the
        // drag.
        EXPECT_TRUE(m_model.updateCorrectLocations(kPicture, from, to, kXN, kYN).isNull());
        EXPECT_TRUE(m_model.targetData()->correctLocations().empty());
        EXPECT_TRUE(m_model.isTargetGradedOverlayHidden());
        for (const TargetGradedAnswerV1Ptr &a : m_model.targetData()->gradedAnswers())
            EXPECT_FALSE(a->answerGraded());
        // The verdicts from the last grading survive, so answerCorrect() means something only
        // while answerGraded() is true.
        EXPECT_EQ(correctness(), (std::vector<bool> { true, true, true, false })) << "kept, only ungraded";
    }
}

TEST_F(TargetGradingModelTest, OnlyAFourPointPolygonIsARegion)
{
    TargetDataV1Ptr data = TargetDataV1::targetData();
    const Corners four { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
    // Four valid corners under another class name: the point count alone is not enough. The last
    // case uses the same corners as a polygon and is accepted.
    data->setCorrectLocations({ location(QStringLiteral("KELO_Circle"), four) });
    EXPECT_FALSE(TWTargetGradingViewModel::polygonCorners(data));
    data->setCorrectLocations({ location(QStringLiteral("KELO_Polygon"), { { 0, 0 }, { 1, 0 }, { 1, 1 } }) });
    EXPECT_FALSE(TWTargetGradingViewModel::polygonCorners(data));
    data->setCorrectLocations({ location(QStringLiteral("KELO_Polygon"), four) });
    EXPECT_TRUE(TWTargetGradingViewModel::polygonCorners(data));
}

TEST_F(TargetGradingModelTest, MovingKeepsTheRegionInsideTheLetterboxedPicture)
{
    // A 200 x 100 picture centred in a 300 x 100 parent: 50 points of padding left and right.
    TargetDataV1Ptr start = TargetDataV1::targetData();
    start->setCorrectLocations({ location(
        QStringLiteral("KELO_Polygon"), { { 0.25, 0.2 }, { 0.5, 0.2 }, { 0.5, 0.35 }, { 0.25, 0.35 } }) });
    // The rectangle is in the parent's points, padding included: x = 50 + 0.25 * 200 = 100, width
    // 0.25 * 200 = 50, height 0.15 * 200 = 30. The limits are worked out on this rectangle and the
    // resulting shift is applied to the points of start.
    const QRectF startRect(100, 20, 50, 30);
    const QSizeF parent(300, 100);

    // Within bounds the region follows the mouse: 20 right, 10 up.
    m_model.moveCorrectLocations(kPicture, parent, start, startRect, { 0, 0 }, { 20, 10 }, kXN, kYN);
    // Both shifts are divided by the picture's width: 20/200 = 0.1 on x and 10/200 = 0.05 on y.
    // Moving the mouse up lowers the stored y.
    expectCorners(m_model.targetData(), { { 0.35, 0.15 }, { 0.6, 0.15 }, { 0.6, 0.3 }, { 0.35, 0.3 } });

    // Far right and far up: the right edge stops at the padding plus the picture's width (dx = 100)
    // and the top on the picture's top edge, 10 points of offset included (dy = -30).
    m_model.moveCorrectLocations(kPicture, parent, start, startRect, { 0, 0 }, { 400, 300 }, kXN, kYN);
    // On x the right edge goes from 150 to 250, a shift of 100/200 = 0.5. On y the rectangle's top
    // goes from 20 to -10, a shift of -30/200 = -0.15, so 0.2 becomes 0.05. Each call starts from
    // start again, so moves do not add up.
    expectCorners(m_model.targetData(), { { 0.75, 0.05 }, { 1.0, 0.05 }, { 1.0, 0.2 }, { 0.75, 0.2 } });

    // Far left: the left edge stops at the padding (dx = -50).
    m_model.moveCorrectLocations(kPicture, parent, start, startRect, { 0, 0 }, { -400, 0 }, kXN, kYN);
    EXPECT_NEAR(corners(m_model.targetData())[0].first, 0.0, 1e-6);
    // The original region is not touched.
    EXPECT_DOUBLE_EQ(corners(start)[0].first, 0.25);
}

TEST_F(TargetGradingModelTest, ResizingMovesTheHandlesCornerAndSwapsWhenItCrosses)
{
    TargetDataV1Ptr start = TargetDataV1::targetData();
    start->setCorrectLocations({ location(
        QStringLiteral("KELO_Polygon"), { { 0.25, 0.1 }, { 0.5, 0.1 }, { 0.5, 0.3 }, { 0.25, 0.3 } }) });
    // The region's size in points, matching its corners: 0.25 * 200 = 50 wide and 0.2 * 200 = 40
    // high. It decides when a drag has crossed the opposite side.
    const QSizeF region(50, 40);
    const QPointF inside(5, 5);

    // The window's handle 4 is flipped and stands for point 0, the top-left corner: 20 right.
    m_model.resizeCorrectLocations(
        kPicture, start, 4, region, true, { 50, 90 }, { 70, 90 }, inside, kXN, kYN);
    // 20/200 = 0.1 is added to the left side, so points 0 and 3 move together; the right side
    // stays where it was.
    expectCorners(m_model.targetData(), { { 0.35, 0.1 }, { 0.5, 0.1 }, { 0.5, 0.3 }, { 0.35, 0.3 } });

    // 80 right, past the right edge (50 wide): the left and right points swap.
    m_model.resizeCorrectLocations(
        kPicture, start, 4, region, true, { 50, 90 }, { 130, 90 }, inside, kXN, kYN);
    // The dragged side lands at 0.25 + 80/200 = 0.65, beyond the fixed side at 0.5. The fixed side
    // becomes the left one, which keeps the corner order that other code relies on when it indexes
    // the points.
    expectCorners(m_model.targetData(), { { 0.5, 0.1 }, { 0.65, 0.1 }, { 0.65, 0.3 }, { 0.5, 0.3 } });

    // 80 right and 60 down, past the bottom (40 high) too: point 0 is still the top-left.
    m_model.resizeCorrectLocations(
        kPicture, start, 4, region, true, { 50, 90 }, { 130, 30 }, inside, kXN, kYN);
    // The dragged top lands at 0.1 + 60/200 = 0.4, below the fixed bottom at 0.3, so top and
    // bottom swap as well.
    expectCorners(m_model.targetData(), { { 0.5, 0.3 }, { 0.65, 0.3 }, { 0.65, 0.4 }, { 0.5, 0.4 } });

    // Beyond the picture's left edge the handle's centre stops on it.
    m_model.resizeCorrectLocations(
        kPicture, start, 4, region, true, { 50, 90 }, { -30, 90 }, inside, kXN, kYN);
    // Unlimited, the 80 points to the left would give 0.25 - 0.4 = -0.15.
    EXPECT_NEAR(corners(m_model.targetData())[0].first, 0.0, 1e-6);
}

TEST_F(TargetGradingModelTest, RequestCountNeverGoesBelowZeroAndDrivesTheBusyState)
{
    m_model.setNetworkRequestCount(1);
    EXPECT_FALSE(m_model.isProgressIndicatorHidden());
    EXPECT_FALSE(m_model.isBlockingOverlayHidden());
    // A negative count is stored as zero. Otherwise the next request would raise it to a value
    // that still reads as idle.
    m_model.setNetworkRequestCount(-3);
    EXPECT_EQ(m_model.networkRequestCount(), 0);
    EXPECT_TRUE(m_model.isProgressIndicatorHidden());
    EXPECT_TRUE(m_model.isBlockingOverlayHidden());
}

TEST_F(TargetGradingModelTest, MarqueeButtonFollowsTheModel)
{
    m_model.setIsMarqueeSelectionEnabled(true);
    // The button state is an int, 1 for on and 0 for off, derived from the model's bool.
    EXPECT_EQ(m_model.marqueeSelectionToggleButtonState(), 1);
    m_model.setIsMarqueeSelectionEnabled(false);
    EXPECT_EQ(m_model.marqueeSelectionToggleButtonState(), 0);
}
