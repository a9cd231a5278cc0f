// The target-grading window driven by the mouse: drawing a region on the canvas, a click removing it,
// moving the region and resizing it by a handle up to the picture's edge; what it draws of a region it
// cannot use; the handles of an ungraded question; and leaving grading by Cancel or by closing.
#include "TargetRegionSamples.h"

#include "results/grading/CornerAdorner.h"
#include "results/grading/CorrectRegionRectView.h"
#include "results/grading/ImageFrameView.h"
#include "results/grading/RootView.h"
#include "results/grading/TWTargetGradingWindowController.h"
#include "results/target/TWTargetAnswerDot.h"
#include "results/target/TWTargetGradedRegionView.h"

#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"
#include "widgets/TWImageView.h"
#include "widgets/TWToolbarButtons.h"

#include "notifications/NotificationCenter.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <utility>

namespace {

// Runs the real controller and window. Tests send mouse events to the canvas, the region view or a
// handle, then read the result both from the model and from the widgets. Each test calls open()
// itself, because some need a region to be there before the window is shown.
class TargetGradingWindowUiTest : public ::testing::Test {
protected:
    // A square picture, letterboxed left and right in the window's picture view, with two answers:
    // one at (0.3, 0.3) and one at (0.9, 0.9).
    void open(const std::vector<TargetGradeLocationV1Ptr> &locations = {})
    {
        KeloQuestionV5Ptr question = KeloQuestionV5::question();
        question->setQuestionType(kQuestionTypeTarget);
        question->setQuestionNumber(3);
        TargetDataV1Ptr data = TargetDataV1::targetData();
        std::vector<TargetGradedAnswerV1Ptr> answers;
        // Each answer uses one value for both coordinates, which works because the square picture
        // makes y run from 0 to 1 like x.
        for (float at : { 0.3f, 0.9f }) {
            TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
            point->setX(at);
            point->setY(at);
            TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
            answer->setAnswerLocations({ point });
            answers.push_back(answer);
        }
        data->setGradedAnswers(answers);
        // Must be set before the model receives the question, since the model edits its own copy
        // of the data from then on.
        data->setCorrectLocations(locations);
        question->setTargetData(data);
        TWTargetGradingViewModel *model = m_controller.model();
        model->setCurrentQuestionForTargetGrading(question);
        model->setParentController(&m_resultsWindow);
        model->setPollingSessionModel(nullptr);
        QImage picture(400, 400, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        m_controller.setPicture(picture);
        m_controller.showWindow();
        // The geometry helpers read the picture's frame from the live view, so the window has to
        // be on screen before a test computes any mouse position.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller.window()));
        // No sender is given here, so notifications from any object are collected and the test can
        // check the sender itself.
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kIsTargetGradingModeEnabledNotification), nullptr,
            [this](const Notification &n) { m_posted.append(n); });
    }

    void TearDown() override
    {
        // Taken off before cleanup(), so nothing posted while the window is torn down can reach
        // m_posted.
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        m_controller.cleanup();
    }

    // The picture's rectangle inside the image view, in that view's coordinates; its x is the
    // width of the letterbox padding.
    QRectF frame() const { return m_controller.imageView()->imageFrame(); }
    // Pixels per normalised unit. One factor serves both axes, because y is measured in picture
    // widths too.
    double s() const { return frame().width(); }
    // A point of the picture, in normalised units, in the canvas's coordinates.
    QPoint onCanvas(double x, double y) const { return QPointF(x * s(), y * s()).toPoint(); }

    // Positions are in the widget's own coordinates. The move halfway gives the handler an
    // intermediate position, and the release happens exactly where the last move ended.
    void drag(QWidget *widget, const QPoint &from, const QPoint &to)
    {
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, (from + to) / 2);
        QTest::mouseMove(widget, to);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
    }

    // The canvas has its origin at the picture's top-left corner, so no letterbox offset is added
    // here.
    void draw(double x0, double y0, double x1, double y1)
    {
        drag(m_controller.imageFrameView(), onCanvas(x0, y0), onCanvas(x1, y1));
    }

    Corners corners() const
    {
        Corners out;
        if (const auto points = TWTargetGradingViewModel::polygonCorners(m_controller.model()->targetData()))
            for (const PointV1Ptr &p : *points)
                out.emplace_back(p->x(), p->y());
        return out;
    }

    // The tolerance covers rounding to whole pixels: half a pixel on a picture 200 pixels wide is
    // already 0.0025.
    void expectCorners(const Corners &expected, float tolerance = 0.006f) const
    {
        const Corners actual = corners();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(actual[i].first, expected[i].first, tolerance) << "point " << i;
            EXPECT_NEAR(actual[i].second, expected[i].second, tolerance) << "point " << i;
        }
    }

    // One hidden handle is enough for false, so a false result does not show that all of them are
    // hidden. isHidden() looks at the widget's own state and does not depend on whether its parent
    // is visible.
    bool handlesShown() const
    {
        for (CornerAdorner *a : m_controller.cornerAdorners())
            if (a->isHidden())
                return false;
        return true;
    }

    // Types come in the order of the controller's dots, which the tests expect to follow the
    // answers: (0.3, 0.3) first, then (0.9, 0.9).
    std::vector<TWTargetAnswerDot::Type> dotTypes() const
    {
        std::vector<TWTargetAnswerDot::Type> out;
        for (TWTargetAnswerDot *dot : m_controller.answerDots())
            out.push_back(dot->type());
        return out;
    }

    QObject m_resultsWindow;
    QObject m_listener;
    QList<Notification> m_posted;
    TWTargetGradingWindowController m_controller;
};

} // namespace

TEST_F(TargetGradingWindowUiTest, DrawingOnThePictureMakesTheRegionAndAClickRemovesIt)
{
    open();
    EXPECT_EQ(m_controller.window()->windowTitle(), QStringLiteral("Question 3 - Grade Responses"));
    EXPECT_FALSE(handlesShown()) << "an ungraded question shows no handles";
    EXPECT_EQ(dotTypes(), (std::vector { TWTargetAnswerDot::NotGraded, TWTargetAnswerDot::NotGraded }));
    // The padding has to be real, or a mix-up between canvas and image view coordinates would go
    // unnoticed.
    ASSERT_GT(frame().x(), 50) << "the square picture is letterboxed";

    draw(0.1, 0.2, 0.6, 0.7);
    expectCorners({ { 0.1f, 0.2f }, { 0.6f, 0.2f }, { 0.6f, 0.7f }, { 0.1f, 0.7f } });
    EXPECT_TRUE(handlesShown());
    // The region covers 0.1 to 0.6 across and 0.2 to 0.7 down, so it holds (0.3, 0.3) but not
    // (0.9, 0.9).
    EXPECT_EQ(dotTypes(), (std::vector { TWTargetAnswerDot::Correct, TWTargetAnswerDot::Incorrect }));
    ASSERT_EQ(m_controller.correctRegionViews().size(), 1);
    const QRectF region = m_controller.correctRegionRect();
    EXPECT_NEAR(region.x(), 0.1 * s() + frame().x(), 1.5);
    // Unlike the canvas, this rectangle includes the picture's offset in its view, and its y is 10
    // less than the picture position alone would give.
    EXPECT_NEAR(region.y(), 0.2 * s() + frame().y() - 10, 1.5);
    EXPECT_NEAR(region.width(), 0.5 * s(), 1.5);
    EXPECT_FALSE(m_controller.correctRegionRectView()->isHidden());
    // The upper-left handle sits centred on the region's upper-left corner.
    const QPoint topLeft = m_controller.imageView()->mapTo(
        m_controller.rootView(), onCanvas(0.1, 0.2) + frame().topLeft().toPoint());
    // Index 3 is the upper-left handle. Both positions are in the root view's coordinates, and the
    // 3 pixels allow for rounding in the mapping.
    EXPECT_LE((m_controller.cornerAdorners()[3]->geometry().center() - topLeft).manhattanLength(), 3);

    // Press and release at one point make a drag of zero size, which the model treats as no
    // region. The point lies outside the old region, so the click clears it from anywhere on the
    // picture.
    QTest::mouseClick(m_controller.imageFrameView(), Qt::LeftButton, {}, onCanvas(0.8, 0.1));
    EXPECT_TRUE(m_controller.model()->targetData()->correctLocations().empty());
    EXPECT_FALSE(handlesShown());
    EXPECT_TRUE(m_controller.correctRegionRectView()->isHidden());
    EXPECT_TRUE(m_controller.correctRegionViews().isEmpty());
    // The dots return to the ungraded look even though the model keeps the earlier verdicts.
    EXPECT_EQ(dotTypes(), (std::vector { TWTargetAnswerDot::NotGraded, TWTargetAnswerDot::NotGraded }));
}

TEST_F(TargetGradingWindowUiTest, WithMarqueeSelectionOffAClickOnThePictureDoesNothing)
{
    open();
    // Marquee selection is on when the window opens, so a single click on the button turns it off.
    QTest::mouseClick(m_controller.rectangularMarqueeButtonView(), Qt::LeftButton);
    EXPECT_FALSE(m_controller.model()->isMarqueeSelectionEnabled());
    EXPECT_EQ(m_controller.rectangularMarqueeButtonView()->state(), 0);
    draw(0.1, 0.2, 0.6, 0.7);
    EXPECT_TRUE(corners().empty());
    // The ignored press must not leave the canvas in a drag that a later mouse move would
    // continue.
    EXPECT_FALSE(m_controller.imageFrameView()->isDragging());
}

TEST_F(TargetGradingWindowUiTest, DraggingTheRegionMovesItAndAHandleStopsOnThePicturesEdge)
{
    open({ location(QStringLiteral("KELO_Polygon"),
        { { 0.1f, 0.2f }, { 0.6f, 0.2f }, { 0.6f, 0.7f }, { 0.1f, 0.7f } }) });
    EXPECT_TRUE(handlesShown()) << "a graded question shows its handles";

    CorrectRegionRectView *rectView = m_controller.correctRegionRectView();
    const QPoint middle = rectView->rect().center();
    drag(rectView, middle, middle + QPoint(40, 20));
    // Converts pixels to picture units: on a picture 400 pixels wide, 40 pixels are 0.1 and 20 are
    // 0.05. The right side starts at 0.6, so the move stays clear of the edge as long as the
    // picture is wider than 100 pixels.
    const float dx = float(40 / s());
    const float dy = float(20 / s());
    expectCorners({ { 0.1f + dx, 0.2f + dy }, { 0.6f + dx, 0.2f + dy }, { 0.6f + dx, 0.7f + dy },
        { 0.1f + dx, 0.7f + dy } });

    // The upper-left handle, dragged far into the letterbox: its centre stops on the left edge.
    CornerAdorner *upperLeft = m_controller.cornerAdorners()[3];
    // The target is 10 pixels from the image view's left edge, inside the padding, and is mapped
    // into the handle's own coordinates because drag() expects those.
    const QPoint left
        = upperLeft->mapFromGlobal(m_controller.imageView()->mapToGlobal(QPoint(10, upperLeft->y() + 5)));
    drag(upperLeft, QPoint(5, 5), left);
    const Corners after = corners();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_NEAR(after[0].first, 0.0f, 0.006f);
    // Points 0 and 3 form the left side and must move together; point 1 stands for the right side,
    // which still has the offset from the first drag.
    EXPECT_NEAR(after[3].first, 0.0f, 0.006f);
    EXPECT_NEAR(after[1].first, 0.6f + dx, 0.006f) << "the right side stays";
}

TEST_F(TargetGradingWindowUiTest, ARegionThatIsNotAFourPointPolygonDrawsNothing)
{
    open();
    for (const TargetGradeLocationV1Ptr &unusable :
        { location(QStringLiteral("KELO_Circle"),
              { { 0.1f, 0.1f }, { 0.5f, 0.1f }, { 0.5f, 0.5f }, { 0.1f, 0.5f } }),
            location(QStringLiteral("KELO_Polygon"), { { 0.1f, 0.1f }, { 0.5f, 0.1f }, { 0.5f, 0.5f } }) }) {
        // Written straight into the model's data, since drawing with the mouse can only make
        // four-point polygons. The window does not follow such a change by itself here, hence the
        // explicit update.
        m_controller.model()->targetData()->setCorrectLocations({ unusable });
        m_controller.updateTargetResults();
        // The list of locations is not empty in either case, so the window has to judge the shape
        // and not just whether a location exists.
        EXPECT_TRUE(m_controller.correctRegionRect().isEmpty());
        EXPECT_TRUE(m_controller.correctRegionViews().isEmpty());
        EXPECT_TRUE(m_controller.correctRegionRectView()->isHidden());
    }
}

TEST_F(TargetGradingWindowUiTest, CancelAndClosingLeaveGradingButAnotherWindowClosingDoesNot)
{
    open();
    // An unrelated top-level window closes first, which shows that the controller reacts to its
    // own window and not to any close in the application.
    QWidget other;
    other.show();
    other.close();
    EXPECT_TRUE(m_posted.isEmpty());

    QTest::mouseClick(m_controller.cancelButton(), Qt::LeftButton);
    ASSERT_EQ(m_posted.size(), 1);
    // The notification is posted on behalf of the parent controller given to the model, which lets
    // the results window pick out its own.
    EXPECT_EQ(m_posted.front().object, &m_resultsWindow);
    EXPECT_FALSE(m_posted.front().userInfo.value(QString::fromLatin1(kIsEnabledKey)).toBool());
    EXPECT_EQ(
        m_posted.front().userInfo.value(QString::fromLatin1(kGradedQuestionKey)).value<KeloQuestionV5Ptr>(),
        m_controller.model()->currentQuestionForTargetGrading());

    m_controller.window()->close();
    // Closing after Cancel posts a second time, so a receiver must cope with being told twice that
    // grading has ended.
    EXPECT_EQ(m_posted.size(), 2);
}
