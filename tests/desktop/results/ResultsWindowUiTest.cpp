// The results window and its target view: where dots, regions and the veil go on a picture, the veil
// staying put when painted again, grading offered only once the question has ended, the question
// strip opening, sliding and sizing its thumbnails, the divider's limits, the target panes' layout,
// the GRADED badge, and the dimming while the session's end request runs.
#include "ResultsFixtures.h"

#include "results/grading/TWTargetGradingViewModel.h"
#include "results/target/TWTargetGradedOverlayView.h"
#include "results/target/TWTargetGradedRegionView.h"
#include "results/target/TWTargetResultsTableViewController.h"
#include "results/target/TWTargetResultsViewController.h"
#include "results/window/TWResultsWindowController.h"

#include "records/GeometryV1.h"
#include "records/PointV1.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWImageView.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWToolbarButtons.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "widgets/TWIndexTextField.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

using namespace results_fixtures;

namespace {

// The offset (10, 20) and the unequal sides are there to tell mistakes apart: a layout that
// forgets the frame's origin, or scales y by the height instead of the longer side, gives other
// numbers than the tests expect.
const QRectF kPictureFrame(10, 20, 400, 300);

// Builds one correct location from a shape name and its points. The points are fractions of the
// picture's longer side, for x and y alike, so on a 400 by 300 picture y = 0.25 lies 100 down, not
// 75.
TargetGradeLocationV1Ptr region(const QString &className, const std::vector<std::pair<float, float>> &points)
{
    GeometryV1Ptr geometry = GeometryV1::geometry();
    geometry->setClassName(className);
    std::vector<PointV1Ptr> coordinates;
    for (const auto &[x, y] : points)
        coordinates.push_back(PointV1::pointWithX(x, y));
    geometry->setCoordinates(coordinates);
    TargetGradeLocationV1Ptr location = TargetGradeLocationV1::targetGradeLocation();
    location->setGeometry(geometry);
    return location;
}

// The corners of an upright rectangle in order round its edge. Eighths and quarters are exact in
// binary floating point, so the rectangles worked out from them can be compared without a
// tolerance.
const std::vector<std::pair<float, float>> kRegionPoints
    = { { 0.125f, 0.125f }, { 0.375f, 0.125f }, { 0.375f, 0.25f }, { 0.125f, 0.25f } };

// One answer at (0.5, 0.25), graded or not, and correct or not.
TargetDataV1Ptr oneAnswer(bool graded, bool correct)
{
    // The graded flag sits on the answer and the correct flag on its point, so a test can set one
    // without the other. No correct locations are set: a test that wants a region adds them
    // itself.
    TargetDataV1Ptr data = TargetDataV1::targetData();
    TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
    point->setX(0.5f);
    point->setY(0.25f);
    point->setAnswerCorrect(correct);
    TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
    answer->setAnswerGraded(graded);
    answer->setAnswerLocations({ point });
    data->setGradedAnswers({ answer });
    return data;
}

// The point (0.5, 0.25) scales by the longer side, 400, and shifts by the frame's origin: 0.5 *
// 400 + 10 = 210 and 0.25 * 400 + 20 = 120. A 15 by 15 dot centred there has its corner at (202.5,
// 112.5).
TEST(TargetResultsLayout, placesDotsByGradeOnThePicturesFrame)
{
    struct Case {
        bool graded;
        bool correct;
        TWTargetAnswerDot::Type type;
    };
    // The first case is marked correct but not graded: the missing grade must win, or an answer
    // would show its result before it has one.
    for (const Case &c :
        { Case { false, true, TWTargetAnswerDot::NotGraded }, Case { true, true, TWTargetAnswerDot::Correct },
            Case { true, false, TWTargetAnswerDot::Incorrect } }) {
        const auto layout
            = TWTargetResultsViewController::layoutFor(oneAnswer(c.graded, c.correct), kPictureFrame);
        // Asserted, not expected, since the next lines index the first dot and would read past an
        // empty list.
        ASSERT_EQ(layout.dots.size(), 1);
        EXPECT_EQ(layout.dots[0].first, QRectF(202.5, 112.5, 15, 15));
        EXPECT_EQ(layout.dots[0].second, c.type);
    }
}

// By the same scaling the corners run from 0.125 * 400 + 10 = 60 and 0.125 * 400 + 20 = 70, over
// 0.25 * 400 = 100 across and 0.125 * 400 = 50 down.
TEST(TargetResultsLayout, mapsAFourPointPolygonToARegionAndLeavesItClear)
{
    TargetDataV1Ptr data = oneAnswer(true, true);
    data->setCorrectLocations({ region(QString::fromLatin1(kPolygonClassName), kRegionPoints) });
    const auto layout = TWTargetResultsViewController::layoutFor(data, kPictureFrame);
    ASSERT_EQ(layout.regions.size(), 1);
    EXPECT_EQ(layout.regions[0], QRectF(60, 70, 100, 50));
    // The veil covers the picture's frame; the region's part is measured from its corner.
    EXPECT_EQ(layout.excludedRect, QRectF(50, 50, 100, 50));
}

TEST(TargetResultsLayout, drawsNoRegionForAnUnusableGeometry)
{
    // Two ways to be unusable, one at a time: the right shape name with a fifth point, and four
    // good points under another shape name. Either must leave both the region and the veil's clear
    // part empty while the answer's dot is still placed.
    auto fivePoints = kRegionPoints;
    fivePoints.push_back({ 0.2f, 0.2f });
    for (const TargetGradeLocationV1Ptr &location :
        { region(QString::fromLatin1(kPolygonClassName), fivePoints),
            region(u"KELO_Circle"_qs, kRegionPoints) }) {
        TargetDataV1Ptr data = oneAnswer(true, false);
        data->setCorrectLocations({ location });
        const auto layout = TWTargetResultsViewController::layoutFor(data, kPictureFrame);
        EXPECT_TRUE(layout.regions.isEmpty());
        EXPECT_TRUE(layout.excludedRect.isEmpty());
        EXPECT_EQ(layout.dots.size(), 1);
    }
}

// Painting must read the clear rectangle without using it up or shifting it. The second pass
// catches a paint that alters the stored rectangle, which would look right once and wrong at the
// next repaint.
TEST(TargetGradedOverlay, keepsItsClearRectangleWhenPaintedAgain)
{
    TWTargetGradedOverlayView overlay;
    overlay.resize(200, 150);
    overlay.setExcludedRect(QRectF(50, 40, 60, 30));
    for (int paint = 0; paint < 2; ++paint) {
        // A fresh transparent picture for each pass, so that alpha left by the first cannot pass
        // for the second's. Rendering without the window background flag keeps the widget's own
        // background out of the alpha values read below.
        QImage picture(overlay.size(), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        overlay.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(overlay.excludedRect(), QRectF(50, 40, 60, 30)) << "paint " << paint;
        // The pixel (80, 55) lies inside the clear part, which spans x from 50 to 110 and y from
        // 40 to 70; (10, 10) lies outside it and must be veiled.
        EXPECT_EQ(qAlpha(picture.pixel(80, 55)), 0) << "inside, paint " << paint;
        EXPECT_GT(qAlpha(picture.pixel(10, 10)), 100) << "outside, paint " << paint;
    }
}

TEST(TargetGradedRegion, runsItsDashesFromSevenToZeroWithoutEnd)
{
    // The animation is expected to be running as soon as the view is built, without the view being
    // shown. A loop count of -1 is Qt's value for repeating until stopped.
    TWTargetGradedRegionView view(QRectF(0, 0, 40, 30));
    QVariantAnimation *marquee = view.marqueeAnimation();
    EXPECT_EQ(marquee->startValue().toDouble(), 7.0);
    EXPECT_EQ(marquee->endValue().toDouble(), 0.0);
    EXPECT_EQ(marquee->duration(), 750);
    EXPECT_EQ(marquee->loopCount(), -1);
    EXPECT_EQ(marquee->state(), QAbstractAnimation::Running);
}

// A session whose results adapters carry a picture, and whose end request the test switches.
class PictureSession : public FakeResultsSession {
public:
    bool endRequest = false;
    QImage picture { 400, 300, QImage::Format_ARGB32_Premultiplied };

    // A QImage made from a size holds uninitialised pixels, so it is filled before anything draws
    // or scales it.
    PictureSession() { picture.fill(Qt::white); }
    std::vector<ResultsAdapterPtr> sortedResultsAdapters() const override
    {
        // The adapters are made anew from the current questions at each call, so a test that
        // changes the list needs no other step here. Scaling to 64 by 36 ignores the picture's 4:3
        // proportions, which is QImage's default.
        std::vector<ResultsAdapterPtr> adapters;
        for (const KeloQuestionV5Ptr &q : questions)
            adapters.push_back(std::make_shared<ResultsAdapter>(q, picture, picture.scaled(64, 36)));
        return adapters;
    }
    bool isEndSessionRequestInProgress() const override { return endRequest; }
};

class ResultsWindowUiTest : public ::testing::Test {
protected:
    // Shows a window on the given questions and waits until it is exposed before updating its
    // state, so that sizes are measured on a window that is really on screen. A failed assertion
    // here leaves this helper, not the test that called it.
    void open(std::vector<KeloQuestionV5Ptr> questions)
    {
        m_session->questions = std::move(questions);
        m_controller = std::make_unique<TWResultsWindowController>(m_session, true);
        m_controller->window()->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_controller->window()));
        m_controller->updateState();
    }
    void TearDown() override
    {
        // The controller is missing if a test failed before opening one. A test that opens a
        // second window must clean up the first itself, since this sees the one held last.
        if (m_controller)
            m_controller->cleanup();
    }
    QWidget *window() const { return m_controller->window(); }
    int paneWidth() const { return m_controller->questionImagesView()->width(); }

    // Declared before the controller, so it is destroyed after it; the tests also keep changing
    // the session through this pointer while the window is open.
    std::shared_ptr<PictureSession> m_session = std::make_shared<PictureSession>();
    std::unique_ptr<TWResultsWindowController> m_controller;
};

TEST_F(ResultsWindowUiTest, offersGradingOnlyOnceTheQuestionHasEnded)
{
    // The question starts without an end, so hovering must offer nothing. The same window is then
    // told of the end, which checks that the offer appears without the window being opened again.
    KeloQuestionV5Ptr running = question(kQuestionTypeTarget, 1, false);
    running->setTargetData(oneAnswer(false, false));
    open({ running });
    TWTargetResultsViewController *target = m_controller->targetResultsViewController();
    EXPECT_FALSE(target->hasTrackingArea());
    // The hover events are sent straight to the image view, so the test does not depend on where
    // the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(target->imageView(), &enter);
    // Here isHidden asks about the widget's own state, so the check does not turn on whether its
    // parents are visible.
    EXPECT_TRUE(target->gradeResponsesView()->isHidden());

    running->setEndDate(VantryDate(2000.0));
    // The question object is changed in place; this call makes the controller look at it again and
    // set up the hover area.
    m_controller->model()->updateResultsViewModelPropertyBindings();
    ASSERT_TRUE(target->hasTrackingArea());
    QApplication::sendEvent(target->imageView(), &enter);
    EXPECT_FALSE(target->gradeResponsesView()->isHidden());
    EXPECT_TRUE(target->backgroundView()->isHidden());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(target->imageView(), &leave);
    EXPECT_TRUE(target->gradeResponsesView()->isHidden());
    EXPECT_FALSE(target->backgroundView()->isHidden());

    // The Leave above hid the view that is to be clicked, so the pointer has to enter once more.
    QApplication::sendEvent(target->imageView(), &enter);
    Listener grading(kIsTargetGradingModeEnabledNotification);
    QObject *sender = nullptr;
    // The listener's posts are read for their values; this second observer catches who sent them.
    // The sender matters because the windows collection pairs a grading window with the results
    // window that posted the request.
    NotificationCenter::defaultCenter().addObserver(&grading,
        QString::fromLatin1(kIsTargetGradingModeEnabledNotification), nullptr,
        [&sender](const Notification &n) { sender = n.object; });
    QTest::mouseClick(target->gradedResponsesClickableView(), Qt::LeftButton);
    ASSERT_EQ(grading.posts.size(), 1);
    EXPECT_EQ(sender, m_controller.get());
    EXPECT_TRUE(grading.posts[0].value(QString::fromLatin1(kIsEnabledKey)).toBool());
    EXPECT_EQ(
        grading.posts[0].value(QString::fromLatin1(kGradedQuestionKey)).value<KeloQuestionV5Ptr>(), running);
}

// Grading the picture turns the target table's one row into two under its points field: the entry open there
// is asked about before the grading window is asked for, and Keep Editing keeps it and asks for none.
TEST_F(ResultsWindowUiTest, gradingThePictureAsksAboutARefusedPointsEntryFirst)
{
    // Stands in for the real alert, whose modal loop would wait for an answer that nobody gives.
    // The scope puts it in place for this test alone.
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    m_session->past = PastSessionV3::pastSession();
    KeloQuestionV5Ptr target = question(kQuestionTypeTarget, 1);
    target->setTargetData(oneAnswer(false, false));
    open({ target });
    TWTargetResultsViewController *view = m_controller->targetResultsViewController();
    ASSERT_TRUE(view->hasTrackingArea());
    TWIndexTextField *field = m_controller->targetResultsTableViewController()->pointsField(0);
    ASSERT_NE(field, nullptr);
    window()->activateWindow();
    field->setFocus();
    // Selecting the text first makes the typing replace it, so the field holds exactly -3, a value
    // it refuses.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("-3"));
    Listener grading(kIsTargetGradingModeEnabledNotification);
    QEvent enter(QEvent::Enter);
    // Answer 0 is Keep Editing and 1 is Discard. The order matters: keeping the entry in the first
    // round leaves it open, so the second click has something to ask about again.
    for (const int answer : { 0, 1 }) {
        alerts.answerWith(answer);
        QApplication::sendEvent(view->imageView(), &enter);
        QTest::mouseClick(view->gradedResponsesClickableView(), Qt::LeftButton);
        if (answer == 0) {
            EXPECT_EQ(alerts.alerts().size(), 1);
            EXPECT_TRUE(grading.posts.isEmpty());
            EXPECT_EQ(field->text(), QStringLiteral("-3"));
        }
    }
    // Both counts run over the two rounds: one question each, but a single grading request, from
    // the round that discarded the entry.
    EXPECT_EQ(alerts.alerts().size(), 2);
    EXPECT_EQ(grading.posts.size(), 1) << "Discard lets the grading go on";
}

TEST_F(ResultsWindowUiTest, laysDotsOnThePictureAndRebuildsThemOnResize)
{
    KeloQuestionV5Ptr target = question(kQuestionTypeTarget, 1);
    TargetDataV1Ptr data = oneAnswer(true, true);
    data->setCorrectLocations({ region(QString::fromLatin1(kPolygonClassName), kRegionPoints) });
    target->setTargetData(data);
    open({ target });
    TWTargetResultsViewController *view = m_controller->targetResultsViewController();
    ASSERT_EQ(view->answerDots().size(), 1);
    ASSERT_EQ(view->correctRegionViews().size(), 1);
    // Works from the picture's frame at the moment of the call, so the same lambda gives the new
    // place after the resize.
    const auto expectedDot = [view] {
        const QRectF f = view->imageView()->imageFrame();
        const double s = std::max(f.width(), f.height());
        return QPointF(0.5 * s + f.x(), 0.25 * s + f.y());
    };
    // Widget geometry is in whole pixels while the expected centre may be fractional; 1.5 allows
    // for the rounding in x and y together.
    EXPECT_LE((QRectF(view->answerDots()[0]->geometry()).center() - expectedDot()).manhattanLength(), 1.5);
    window()->resize(window()->width() + 200, window()->height() + 100);
    QApplication::processEvents();
    ASSERT_EQ(view->answerDots().size(), 1);
    EXPECT_LE((QRectF(view->answerDots()[0]->geometry()).center() - expectedDot()).manhattanLength(), 1.5);
}

TEST_F(ResultsWindowUiTest, keepsTheDotsOnThePictureAsAnswersArriveAndAreGraded)
{
    KeloQuestionV5Ptr target = question(kQuestionTypeTarget, 1, false);
    target->setTargetData(oneAnswer(false, false));
    open({ target });
    TWTargetResultsViewController *view = m_controller->targetResultsViewController();
    ASSERT_EQ(view->answerDots().size(), 1);
    // The pointer is kept to check identity later: an update must reuse this very dot, not put an
    // equal one in its place.
    TWTargetAnswerDot *first = view->answerDots()[0];
    const QRect firstFrame = first->geometry();

    // A push brings a second answer: the first dot stays as it is, one is added where the answer lies.
    TargetDataV1Ptr two = oneAnswer(false, false);
    // A changed copy of the list has to be set back on the data. The new answer gets no grade, and
    // its point (0.25, 0.5) mirrors the first, so swapped axes would put it on the wrong spot.
    std::vector<TargetGradedAnswerV1Ptr> answers = two->gradedAnswers();
    TargetGradedAnswerV1Ptr second = TargetGradedAnswerV1::gradedAnswer();
    TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
    point->setX(0.25f);
    point->setY(0.5f);
    second->setAnswerLocations({ point });
    answers.push_back(second);
    two->setGradedAnswers(answers);
    target->setTargetData(two);
    m_controller->model()->updateResultsViewModelPropertyBindings();
    ASSERT_EQ(view->answerDots().size(), 2);
    EXPECT_EQ(view->answerDots()[0], first);
    EXPECT_EQ(first->geometry(), firstFrame);
    const QRectF frame = view->imageView()->imageFrame();
    const double side = std::max(frame.width(), frame.height());
    EXPECT_LE((QRectF(view->answerDots()[1]->geometry()).center()
                  - QPointF(0.25 * side + frame.x(), 0.5 * side + frame.y()))
                  .manhattanLength(),
        1.5);

    // Graded, the same dots take their colours; fewer answers leave fewer dots.
    target->setTargetData(oneAnswer(true, true));
    m_controller->model()->updateResultsViewModelPropertyBindings();
    ASSERT_EQ(view->answerDots().size(), 1);
    EXPECT_EQ(view->answerDots()[0], first);
    // The colour changes on the existing dot: same object, same place, new type. The second
    // answer's dot is gone because the new data holds one answer.
    EXPECT_EQ(first->type(), TWTargetAnswerDot::Correct);
    EXPECT_EQ(first->geometry(), firstFrame);
}

// The strip's width sets the thumbnails' size: the height is 9/16 of it, 316 * 9 / 16 = 177.75,
// and the cell is 15 narrower, 301. Opening widens the window and its minimum by the strip's 316,
// so the results beside it lose no room.
TEST_F(ResultsWindowUiTest, opensTheStripAt316AndSizesItsThumbnails)
{
    open({ question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) });
    const int shutWidth = window()->width();
    EXPECT_EQ(window()->minimumSize(), QSize(480, 480));

    m_controller->toggleResultsSlidePanel();
    EXPECT_TRUE(m_controller->model()->isSlidePanelToggled());
    EXPECT_EQ(window()->width(), shutWidth + 316);
    EXPECT_EQ(paneWidth(), 316);
    // The thumbnails' cells; the first cell then fits their height to its picture.
    EXPECT_EQ(m_controller->model()->questionImageCollectionViewCellHeight(), 177.75);
    EXPECT_EQ(m_controller->questionImagesCollectionView()->cellSize().width(), 301);
    EXPECT_EQ(window()->minimumSize(), QSize(480 + 316, 480));

    QSplitter *split = m_controller->splitView();
    // Dragging the divider is stood in for by setting the sizes. The strip gains 32, which adds 32
    // * 9 / 16 = 18 to the height and gives a cell width of 348 - 15 = 333.
    split->setSizes({ 348, split->width() - 348 });
    QApplication::processEvents();
    ASSERT_EQ(paneWidth(), 348);
    EXPECT_EQ(m_controller->model()->questionImageCollectionViewCellHeight(), 177.75 + 18);
    EXPECT_EQ(m_controller->questionImagesCollectionView()->cellSize().width(), 333);

    m_controller->toggleResultsSlidePanel();
    EXPECT_FALSE(m_controller->model()->isSlidePanelToggled());
    EXPECT_EQ(window()->minimumSize(), QSize(480, 480));
    // With the strip shut the divider is held at 0 wherever it is asked to go, so a drag cannot
    // pull the strip open behind the model's back.
    EXPECT_EQ(m_controller->constrainDividerPosition(300), 0);
    m_controller->toggleResultsSlidePanel();
    // The strip comes back at the width it was dragged to, not at the 316 it first opened with.
    EXPECT_EQ(paneWidth(), 348);

    // Keys no control takes move along the strip.
    m_controller->model()->setSelectedQuestionIndex(0);
    m_controller->updateState();
    QTest::keyClick(window(), Qt::Key_Down);
    EXPECT_EQ(m_controller->model()->selectedQuestionIndex(), 1);
    // Sliding the divider keeps the strip's selection.
    split->setSizes({ 330, split->width() - 330 });
    QApplication::processEvents();
    EXPECT_EQ(m_controller->questionImagesCollectionView()->selection(), TWCollectionView::IndexSet { 1 });
}

TEST_F(ResultsWindowUiTest, scrollsTheStripToTheSelectedQuestion)
{
    std::vector<KeloQuestionV5Ptr> questions;
    // Numbers run from 1 to 12 while the selection counts from 0, so index 11 below is the last
    // question.
    for (uint64_t number = 1; number <= 12; ++number)
        questions.push_back(question(kQuestionTypeMulti, number));
    open(questions);
    TWCollectionView *strip = m_controller->questionImagesCollectionView();
    // The strip scrolls by moving inside its parent, so its negated position is the top left of
    // what can be seen, in the strip's own coordinates. The whole cell must lie within it; a cell
    // cut at the edge counts as not shown. Pending events run first, since scrolling may wait for
    // a layout.
    const auto shown = [strip](quint64 index) {
        QApplication::processEvents();
        const QRect visible(-strip->pos(), strip->parentWidget()->size());
        return visible.contains(strip->rectForCellAtIndex(index).toRect());
    };
    // Chosen while the strip is shut, then opened: it shows the choice.
    m_controller->model()->setSelectedQuestionIndex(11);
    m_controller->updateState();
    QApplication::processEvents();
    m_controller->toggleResultsSlidePanel();
    EXPECT_TRUE(shown(11));
    // Chosen elsewhere (the previous and next buttons, the remote) while it is open.
    m_controller->model()->setSelectedQuestionIndex(0);
    m_controller->updateState();
    EXPECT_TRUE(shown(0));
    m_controller->model()->setSelectedQuestionIndex(7);
    m_controller->updateState();
    EXPECT_TRUE(shown(7));
    // A wider strip has taller thumbnails: the choice stays in sight.
    QSplitter *split = m_controller->splitView();
    split->setSizes({ 400, split->width() - 400 });
    EXPECT_TRUE(shown(7));
}

// Both maximums fit one rule: leave 480 for the results, but stop at 500. At 900 wide that gives
// 900 - 480 = 420; at 1100 it would give 620, so the cap of 500 applies.
TEST_F(ResultsWindowUiTest, keepsTheDividerWithinItsLimits)
{
    open({ question(kQuestionTypeMulti, 1) });
    m_controller->toggleResultsSlidePanel();
    struct Case {
        int windowWidth;
        int maximum;
    };
    for (const Case &c : { Case { 900, 420 }, Case { 1100, 500 } }) {
        window()->resize(c.windowWidth, 600);
        QApplication::processEvents();
        // If the resize did not take, the limits would be measured for another width and the
        // failures below would mislead.
        ASSERT_EQ(window()->width(), c.windowWidth);
        EXPECT_EQ(m_controller->minimumDividerPosition(), 120);
        EXPECT_EQ(m_controller->maximumDividerPosition(), c.maximum);
        // One request below the range, one above it and one inside: the first two go to the
        // nearest limit, the last is left as it is.
        EXPECT_EQ(m_controller->constrainDividerPosition(40), 120);
        EXPECT_EQ(m_controller->constrainDividerPosition(2000), c.maximum);
        EXPECT_EQ(m_controller->constrainDividerPosition(200), 200);
    }
}

// Giving the question a correct location raises the table's container from 49 to 70, and the pane
// above gives up those 21.
TEST_F(ResultsWindowUiTest, movesTheTargetPaneOnceWhenGraded)
{
    KeloQuestionV5Ptr target = targetQuestion(4, 2, false);
    target->setEndDate(VantryDate(1500.0));
    open({ target });
    QWidget *pane = m_controller->targetResponseResultsView();
    EXPECT_EQ(m_controller->targetResultsTableContainerHeight(), 49);
    const int ungradedHeight = pane->height();

    target->targetData()->setCorrectLocations(
        { region(QString::fromLatin1(kPolygonClassName), kRegionPoints) });
    // Updated twice on purpose. The shift must be made once for the change, not once for each
    // update, or the pane would end 42 shorter instead of 21.
    m_controller->model()->updateResultsViewModelPropertyBindings();
    m_controller->model()->updateResultsViewModelPropertyBindings();
    EXPECT_EQ(m_controller->targetResultsTableContainerHeight(), 70);
    EXPECT_EQ(pane->height(), ungradedHeight - 21);

    // A compare window copies its source's layout and keeps it while it is set up.
    auto copy = m_controller->model()->mutableCopy();
    // Set before the controller is built from the copy, so the compare window is in its setting-up
    // state from the start.
    copy->setIsSettingUpCompareWindow(true);
    TWResultsWindowController compare(std::move(copy), true);
    compare.window();
    compare.copyTargetLayoutFrom(m_controller.get());
    // The question loses its correct location after the layout was copied. Measured afresh the
    // container would go back to 49, so 70 shows that the copied layout is kept.
    target->targetData()->setCorrectLocations({});
    compare.updateTargetResultsUI();
    EXPECT_EQ(compare.targetResultsTableContainerHeight(), 70);
    // This controller is local to the test, and the fixture's TearDown cleans up just its own.
    compare.cleanup();
}

TEST_F(ResultsWindowUiTest, showsTheGradedBadgeForAGradedQuestion)
{
    open({ targetQuestion(3, 1, true), targetQuestion(3, 0, false) });
    // The index is changed on the model without a call to updateState: the badge has to follow the
    // selection by itself.
    m_controller->model()->setSelectedQuestionIndex(0);
    EXPECT_FALSE(m_controller->gradedBadgeView()->isHidden());
    EXPECT_EQ(m_controller->gradedBadgeView()->color(), QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1.0f));
    m_controller->model()->setSelectedQuestionIndex(1);
    EXPECT_TRUE(m_controller->gradedBadgeView()->isHidden());
}

TEST_F(ResultsWindowUiTest, dimsTheWindowWhileTheEndRequestRuns)
{
    open({ question(kQuestionTypeMulti, 1) });
    EXPECT_EQ(m_controller->blockingOverlayAlpha(), 0.0);
    EXPECT_TRUE(m_controller->blockingOverlay()->isHidden());
    // The session's owner posts at the start of the end request; another session's post is not heard.
    QObject owner;
    QObject otherSession;
    // Names the owner whose posts this window is to hear, besides those of the session's own
    // sender used further down.
    m_controller->setCollection(nullptr, &owner);
    // Set before the foreign post, so that the window would dim if it listened to that sender;
    // with the flag still off, the unchanged alpha would prove nothing.
    m_session->endRequest = true;
    NotificationCenter::defaultCenter().post(u"updateBlockingOverlayAlpha"_qs, &otherSession);
    EXPECT_EQ(m_controller->blockingOverlayAlpha(), 0.0);
    NotificationCenter::defaultCenter().post(u"updateBlockingOverlayAlpha"_qs, &owner);
    EXPECT_EQ(m_controller->blockingOverlayAlpha(), 0.7);
    EXPECT_FALSE(m_controller->blockingOverlay()->isHidden());
    EXPECT_EQ(m_controller->blockingOverlay()->size(), window()->size());
    m_session->endRequest = false;
    // The flag is lowered first, because a post carries no value: it makes the window read the
    // session's state again.
    NotificationCenter::defaultCenter().post(u"updateBlockingOverlayAlpha"_qs, &m_session->sender);
    EXPECT_EQ(m_controller->blockingOverlayAlpha(), 0.0);
    EXPECT_TRUE(m_controller->blockingOverlay()->isHidden());
}

} // namespace

// A past poll without questions: its window is titled with the session's name, says it has no questions,
// and offers nothing to edit, here or on the service (no question toolbar, no scoring settings, no
// sharing switches). A live one is no such session: it waits for its first question.
TEST_F(ResultsWindowUiTest, saysAPastSessionHasNoQuestionsAndOffersNothingToEdit)
{
    m_session->past = PastSessionV3::pastSession();
    m_session->past->setSessionName(QStringLiteral("Week 3"));
    open({});
    ASSERT_NE(m_controller->noQuestionsLabel(), nullptr);
    EXPECT_TRUE(m_controller->noQuestionsLabel()->isVisible());
    EXPECT_EQ(m_controller->noQuestionsLabel()->text(), QStringLiteral("This session has no questions."));
    EXPECT_TRUE(m_controller->titleLabel()->text().startsWith(QStringLiteral("Week 3 - ")))
        << qPrintable(m_controller->titleLabel()->text());
    EXPECT_FALSE(window()->windowTitle().isEmpty());
    // Checked with isVisible, which is also false when a parent is hidden, so a button may be gone
    // by itself or with its toolbar. The object name in the message tells which one failed.
    for (QWidget *offered : std::initializer_list<QWidget *> { m_controller->previousButton(),
             m_controller->nextButton(), m_controller->deleteButton(), m_controller->sessionSettingsButton(),
             m_controller->screenshotShareButton(), m_controller->resultsShareButton() })
        EXPECT_FALSE(offered->isVisible()) << qPrintable(offered->objectName());
    EXPECT_FALSE(m_controller->targetResponseResultsView()->isVisible());

    // The first window is cleaned up and released before the session turns live, so it does not
    // see the change, and TearDown then handles the second one.
    m_controller->cleanup();
    m_controller.reset();
    m_session->past = nullptr;
    open({});
    EXPECT_FALSE(m_controller->noQuestionsLabel()->isVisible());
}
