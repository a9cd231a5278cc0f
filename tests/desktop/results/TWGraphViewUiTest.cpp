// The answer graph and its bar-chart renderer, painted into images: geometry found by scanning pixels, the
// eased grow animation on a fixed clock, colours of graded charts, hit testing, hover and clicks.
#include "ScopedClock.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWGraphViewBarChartRenderer.h"
#include "results/graph/TWGraphViewDelegate.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// The chart at 400 x 290: the chart area's top is at Qt row 60, the base line at row 260, a full bar is
// 200 high; two bars are 115 wide at x 80 and 205.
constexpr int kWidth = 400;
constexpr int kHeight = 290;
constexpr int kBaseRow = 260;
// Columns inside the bars where the horizontal grid lines have a gap in their dashes.
constexpr int kBar0Column = 137;
constexpr int kBar1Column = 262;

const QColor kWhite(255, 255, 255);
const QColor kBlue(22, 139, 203);
const QColor kGreen(105, 170, 18);
const QColor kRed(204, 17, 0);
const QColor kHoverGrey(217, 217, 217);
const QColor kGridGrey(184, 184, 184);

bool near(QColor actual, QColor expected)
{
    return std::abs(actual.red() - expected.red()) <= 3 && std::abs(actual.green() - expected.green()) <= 3
        && std::abs(actual.blue() - expected.blue()) <= 3;
}

bool isDark(QColor color)
{
    return color.lightness() < 100;
}

JsonListPtr counts(std::initializer_list<int> values)
{
    auto list = JsonList::create();
    for (int value : values)
        list->append(value);
    return list;
}

class Clicks : public TWGraphViewDelegate {
public:
    void graphView(TWGraphView *, int index) override { indexes.push_back(index); }
    std::vector<int> indexes;
};

class GraphViewTest : public ::testing::Test {
protected:
    GraphViewTest()
    {
        view.resize(kWidth, kHeight);
        auto made = TWGraphViewBarChartRenderer::barChartRenderer();
        renderer = made.get();
        view.setRenderer(std::move(made));
        view.setLabels({ "A", "B", "C", "D", "E" });
        view.setDelegate(&clicks);
    }
    ~GraphViewTest() override { view.setDelegate(nullptr); }

    // Paints the view over a backdrop of the given colour, as a pane behind it would show.
    QImage paint(QColor backdrop = Qt::white)
    {
        QImage image(view.size(), QImage::Format_ARGB32);
        image.fill(backdrop);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    QImage paintFinal(const JsonListPtr &data)
    {
        view.setData(data);
        view.flushAnimation();
        return paint();
    }
    // The height of the bar drawn in column: the run of coloured pixels that stands on the base line.
    static int barHeight(const QImage &image, int column)
    {
        int row = kBaseRow - 1;
        while (row >= 0 && image.pixelColor(column, row) != kWhite)
            --row;
        return kBaseRow - 1 - row;
    }
    static bool anyPixel(const QImage &image, QRect area, const std::function<bool(QColor)> &test)
    {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (test(image.pixelColor(x, y)))
                    return true;
        return false;
    }
    void advance(double seconds)
    {
        clock.advance(seconds);
        view.timerTick();
    }

    ScopedClock clock { VantryDate(1'700'000'000) };
    TWGraphView view;
    TWGraphViewBarChartRenderer *renderer = nullptr;
    Clicks clicks;
};

TEST_F(GraphViewTest, TwoBarsStandWhereTheLayoutPutsThem)
{
    EXPECT_FLOAT_EQ(TWGraphViewBarChartRenderer::barWidth(kWidth, 2), 115.0f);
    EXPECT_FLOAT_EQ(TWGraphViewBarChartRenderer::barLeft(0, 115), 80.0f);
    EXPECT_FLOAT_EQ(TWGraphViewBarChartRenderer::barLeft(1, 115), 205.0f);

    const QImage image = paintFinal(counts({ 3, 1 }));
    // 3 of 4 and 1 of 4 of the full bar of 200.
    EXPECT_EQ(barHeight(image, kBar0Column), 150);
    EXPECT_EQ(barHeight(image, kBar1Column), 50);
    EXPECT_TRUE(near(image.pixelColor(kBar0Column, 150), kBlue));
    EXPECT_TRUE(near(image.pixelColor(kBar1Column, 150), kWhite));
    // Bar 0 fills columns 80 to 194, bar 1 starts at 205.
    EXPECT_TRUE(near(image.pixelColor(81, 200), kBlue));
    EXPECT_TRUE(near(image.pixelColor(193, 200), kBlue));
    EXPECT_TRUE(near(image.pixelColor(79, 200), kWhite));
    EXPECT_TRUE(near(image.pixelColor(200, 200), kWhite));
    EXPECT_TRUE(near(image.pixelColor(206, 240), kBlue));
    // The base line from 63 to W - 63.
    EXPECT_TRUE(isDark(image.pixelColor(63, kBaseRow)));
    EXPECT_TRUE(isDark(image.pixelColor(337, kBaseRow)));
    EXPECT_TRUE(near(image.pixelColor(62, kBaseRow), kWhite));
    EXPECT_TRUE(near(image.pixelColor(338, kBaseRow), kWhite));
    // The top grid line: dashes of 3 on, 2 off from x = 63; inner lines at rows 210, 160, 110.
    // (63, 60) is also the left side's first dash.
    for (int x = 64; x < 73; ++x)
        EXPECT_TRUE(near(image.pixelColor(x, 60), (x - 63) % 5 < 3 ? kGridGrey : kWhite)) << x;
    for (int row : { 210, 160 })
        EXPECT_TRUE(near(image.pixelColor(333, row), kGridGrey)) << row;
    // The grid lies over the bars.
    EXPECT_FALSE(near(image.pixelColor(133, 210), kBlue));
    // "100%" hangs from the top line, "50%" from the middle one; option labels in the bottom row.
    const auto dark = [](QColor c) { return c.lightness() < 200; };
    EXPECT_TRUE(anyPixel(image, QRect(0, 60, 54, 20), dark));
    EXPECT_TRUE(anyPixel(image, QRect(0, 160, 54, 20), dark));
    EXPECT_TRUE(anyPixel(image, QRect(80, 270, 115, 20), dark));
    EXPECT_TRUE(anyPixel(image, QRect(205, 270, 115, 20), dark));

    // One answer of one: the full bar reaches the chart area's top.
    EXPECT_EQ(barHeight(paintFinal(counts({ 1, 0 })), kBar0Column), 200);
    // The total of the largest counts does not wrap around: half each.
    const QImage largest = paintFinal(counts({ INT32_MAX, INT32_MAX }));
    EXPECT_EQ(barHeight(largest, kBar0Column), 100);
    EXPECT_EQ(barHeight(largest, kBar1Column), 100);
}

TEST_F(GraphViewTest, TheGridFollowsTheViewsSize)
{
    paintFinal(counts({ 3, 1 }));
    // 600 x 390: the right side at x = 537, the inner lines at rows 285, 210 and 135.
    view.resize(600, 390);
    const QImage image = paint();
    for (int row : { 285, 210, 135 })
        EXPECT_TRUE(near(image.pixelColor(533, row), kGridGrey)) << row;
    EXPECT_TRUE(near(image.pixelColor(537, 61), kGridGrey));
    EXPECT_TRUE(near(image.pixelColor(337, 100), kWhite)) << "no right side where the old size had it";
}

TEST_F(GraphViewTest, BarsGrowWithEaseOutOverTheInterval)
{
    view.setData(counts({ 3, 1 }));
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(barHeight(paint(), kBar0Column), 0);

    advance(0.4);
    EXPECT_NEAR(view.perc(), 0.5, 1e-6);
    // e = 2p - p^2 = 0.75 of the way: 150 * 0.75.
    EXPECT_NEAR(barHeight(paint(), kBar0Column), 112.5, 1);
    EXPECT_FLOAT_EQ(renderer->lastPercs()[0], 0.75f * 0.75f);

    advance(0.4);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.perc(), 1.0);
    EXPECT_EQ(barHeight(paint(), kBar0Column), 150);

    // A clock that goes backwards holds the progress at 0 instead of shrinking the bars below it.
    view.setData(counts({ 3, 1 }));
    advance(-5);
    EXPECT_EQ(view.perc(), 0.0);
    EXPECT_TRUE(view.isAnimating());
}

TEST_F(GraphViewTest, TheListAlreadyHeldChangesNothingAnEqualNewOneRestarts)
{
    const JsonListPtr data = counts({ 3, 1 });
    paintFinal(data);
    EXPECT_FALSE(view.isAnimating());

    view.setData(data);
    EXPECT_EQ(view.perc(), 1.0);
    EXPECT_FALSE(view.isAnimating());

    view.setData(counts({ 3, 1 }));
    EXPECT_EQ(view.perc(), 0.0);
    EXPECT_TRUE(view.isAnimating());
    // Restarted from the heights on screen, which are already the targets.
    EXPECT_EQ(barHeight(paint(), kBar0Column), 150);
}

TEST_F(GraphViewTest, AnUpdateMidwayStartsFromTheHeightsDrawnThen)
{
    view.setData(counts({ 3, 1 }));
    advance(0.4);
    const QImage midway = paint();
    const int bar0 = barHeight(midway, kBar0Column);
    const int bar1 = barHeight(midway, kBar1Column);

    view.setData(counts({ 1, 3 }));
    QImage image = paint();
    EXPECT_EQ(barHeight(image, kBar0Column), bar0);
    EXPECT_EQ(barHeight(image, kBar1Column), bar1);

    // Halfway in time, three quarters of the way from there to the new targets.
    advance(0.4);
    image = paint();
    EXPECT_NEAR(barHeight(image, kBar0Column), 112.5 + (50 - 112.5) * 0.75, 1);
    EXPECT_NEAR(barHeight(image, kBar1Column), 37.5 + (150 - 37.5) * 0.75, 1);

    view.flushAnimation();
    image = paint();
    EXPECT_EQ(barHeight(image, kBar0Column), 50);
    EXPECT_EQ(barHeight(image, kBar1Column), 150);
}

TEST_F(GraphViewTest, BarsThatWentAwayComeBackFromTheirKeptHeights)
{
    // Five bars 40 wide at x = 80 + 50 i; a fifth of the answers each.
    const int columns[] = { 97, 147, 197, 247, 297 };
    paintFinal(counts({ 1, 1, 1, 1, 1 }));
    const QImage three = paintFinal(counts({ 2, 1, 1 }));
    EXPECT_EQ(barHeight(three, columns[0]), 100);
    EXPECT_FLOAT_EQ(renderer->lastPercs()[3], 0.2f);
    EXPECT_FLOAT_EQ(renderer->lastPercs()[4], 0.2f);

    view.setData(counts({ 0, 0, 0, 1, 1 }));
    QImage image = paint();
    EXPECT_EQ(barHeight(image, columns[0]), 100);
    EXPECT_EQ(barHeight(image, columns[1]), 50);
    EXPECT_NEAR(barHeight(image, columns[3]), 40, 1);
    EXPECT_NEAR(barHeight(image, columns[4]), 40, 1);

    view.flushAnimation();
    image = paint();
    EXPECT_EQ(barHeight(image, columns[0]), 0);
    EXPECT_EQ(barHeight(image, columns[3]), 100);
}

TEST_F(GraphViewTest, CorrectOptionsAreGreenTheOthersRed)
{
    QImage image = paintFinal(counts({ 3, 1 }));
    EXPECT_FALSE(view.hasCorrect());
    EXPECT_TRUE(near(image.pixelColor(kBar0Column, 150), kBlue));
    EXPECT_TRUE(near(image.pixelColor(kBar1Column, 235), kBlue));

    view.setCorrect(true, 0);
    view.flushAnimation();
    image = paint();
    EXPECT_TRUE(near(image.pixelColor(kBar0Column, 150), kGreen));
    EXPECT_TRUE(near(image.pixelColor(kBar1Column, 235), kRed));
    // The green pill under bar 0 (a quarter in from each side, 2 to 22 above the bottom) carries a white
    // label; bar 1 has no pill and a dark label.
    int green = 0;
    int white = 0;
    for (int y = 270; y < 286; ++y)
        for (int x = 113; x < 162; ++x) {
            green += near(image.pixelColor(x, y), kGreen);
            white += near(image.pixelColor(x, y), kWhite);
        }
    EXPECT_GT(green, 49 * 16 / 2);
    EXPECT_GT(white, 0);
    EXPECT_FALSE(anyPixel(image, QRect(205, 268, 115, 22), [](QColor c) { return near(c, kGreen); }));
    EXPECT_TRUE(anyPixel(image, QRect(205, 270, 115, 20), isDark));

    // Options i and i + 32 share one mark.
    view.setCorrect(true, 33);
    EXPECT_TRUE(view.correctForIndex(1));
    view.setCorrect(false, 32);
    EXPECT_FALSE(view.correctForIndex(0));
    view.setCorrect(false, 1);
    EXPECT_FALSE(view.hasCorrect());
}

TEST_F(GraphViewTest, TheHoveredBarStandsInAWiderGreyBand)
{
    view.setHoverIndex(1);
    const QImage image = paintFinal(counts({ 3, 1 }));
    // Five points wider on each side than bar 1 (205 to 319), from the base line to the chart's top.
    EXPECT_TRUE(near(image.pixelColor(202, 150), kHoverGrey));
    EXPECT_TRUE(near(image.pixelColor(323, 150), kHoverGrey));
    EXPECT_TRUE(near(image.pixelColor(198, 150), kWhite));
    EXPECT_TRUE(near(image.pixelColor(326, 150), kWhite));
    EXPECT_TRUE(near(image.pixelColor(kBar1Column, 150), kHoverGrey));
}

TEST_F(GraphViewTest, ChartsWithoutBarsOrWithTinyOnes)
{
    // No data: grid, base line and percentages only.
    QImage image = paint();
    EXPECT_TRUE(isDark(image.pixelColor(200, kBaseRow)));
    EXPECT_FALSE(anyPixel(
        image, QRect(64, 61, 272, 198), [](QColor c) { return !near(c, kWhite) && !near(c, kGridGrey); }));
    EXPECT_FALSE(anyPixel(image, QRect(0, 261, kWidth, 29), [](QColor c) { return !near(c, kWhite); }));

    // Bars that stood shrink to nothing; four zero counts draw no bar but their "0" just above the base.
    paintFinal(counts({ 3, 1 }));
    view.setLabels({ "A", "B", "C", "D" });
    view.setData(counts({ 0, 0, 0, 0 }));
    advance(0.4);
    EXPECT_NEAR(barHeight(paint(), 97), 150 * 0.25, 1);
    image = paintFinal(counts({ 0, 0, 0, 0 }));
    EXPECT_FALSE(anyPixel(image, image.rect(), [](QColor c) { return near(c, kBlue); }));
    // Bars 47.5 wide at x = 80 + 57.5 i; the count in (x, 39, barW, 20) and the label in the bottom row.
    for (int i = 0; i < 4; ++i) {
        const int left = 80 + int(57.5 * i);
        EXPECT_TRUE(anyPixel(image, QRect(left, kHeight - 59, 47, 20), isDark)) << i;
        EXPECT_TRUE(anyPixel(image, QRect(left, kHeight - 20, 47, 20), isDark)) << i;
    }

    // One answer in 200 is a bar 1 point high: not drawn, while its count is.
    view.setLabels({ "A", "B" });
    image = paintFinal(counts({ 1, 199 }));
    EXPECT_EQ(barHeight(image, kBar0Column), 0);
    EXPECT_TRUE(anyPixel(image, QRect(80, kHeight - 60, 115, 20), isDark));

    // Fewer labels than counts cannot happen; the chart still draws what it has.
    view.setLabels({ "A" });
    image = paintFinal(counts({ 3, 1 }));
    EXPECT_EQ(barHeight(image, kBar1Column), 50);
}

TEST_F(GraphViewTest, BackgroundIsWhiteOrWhatTheHostSets)
{
    EXPECT_TRUE(near(paint(Qt::darkGray).pixelColor(5, 5), kWhite));
    renderer->graphView(&view, QColor(Qt::transparent));
    EXPECT_TRUE(near(paint(Qt::darkGray).pixelColor(5, 5), QColor(Qt::darkGray)));
    renderer->graphView(&view, std::optional<QColor>());
    EXPECT_TRUE(near(paint(Qt::darkGray).pixelColor(5, 5), kWhite));
}

TEST_F(GraphViewTest, HitTestFindsBarsBetweenTheBottomAndTheChartTop)
{
    view.setData(counts({ 3, 1 }));
    struct Case {
        QPointF point; // bottom-left coordinates
        int hover; // from a hover of -1
    };
    const Case cases[] = {
        { { 100, 100 }, 0 },
        { { 300, 100 }, 1 },
        { { 100, 0 }, 0 }, // the label row counts
        { { 100, 230 }, 0 }, // T = 230 counts
        { { 100, 231 }, -1 },
        { { 100, -1 }, -1 },
        { { 200, 100 }, -1 }, // the gap
        { { 80, 100 }, -1 }, // edges do not count
        { { 195, 100 }, -1 },
        { { 70, 100 }, -1 },
        { { 330, 100 }, -1 },
    };
    for (const Case &c : cases) {
        view.setHoverIndex(-1);
        renderer->graphView(&view, c.point);
        EXPECT_EQ(view.hoverIndex(), c.hover) << c.point.x() << "," << c.point.y();
    }
    // Off every bar, the hover is left as it is.
    view.setHoverIndex(1);
    renderer->graphView(&view, QPointF(200, 100));
    EXPECT_EQ(view.hoverIndex(), 1);
}

class GraphViewMouseTest : public GraphViewTest {
protected:
    GraphViewMouseTest()
    {
        // Five bars 40 wide at x = 80 + 50 i: bar 2 spans 180 to 220, bar 3 230 to 270.
        view.setData(counts({ 1, 2, 3, 4, 5 }));
        view.flushAnimation();
        view.setAllowSelection(true);
    }
    void send(QEvent::Type type, QPointF at)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &event);
    }
    void click(QPointF press, QPointF release)
    {
        send(QEvent::MouseButtonPress, press);
        send(QEvent::MouseButtonRelease, release);
    }
    void leave()
    {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(&view, &event);
    }
    bool handCursor() const
    {
        return view.testAttribute(Qt::WA_SetCursor) && view.cursor().shape() == Qt::PointingHandCursor;
    }
};

TEST_F(GraphViewMouseTest, AClickIsAPressAndAReleaseOnTheSameBar)
{
    click({ 200, 200 }, { 250, 200 });
    EXPECT_TRUE(clicks.indexes.empty());
    click({ 200, 200 }, { 225, 200 }); // released in the gap
    EXPECT_TRUE(clicks.indexes.empty());

    click({ 200, 200 }, { 210, 200 });
    EXPECT_EQ(clicks.indexes, std::vector<int> { 2 });

    click({ 225, 200 }, { 225, 200 }); // the gap is no bar
    click({ 200, 20 }, { 200, 20 }); // above the chart area
    EXPECT_EQ(clicks.indexes, std::vector<int> { 2 });
}

TEST_F(GraphViewMouseTest, HoveringShowsTheHandAndLeavingClearsIt)
{
    send(QEvent::MouseMove, { 200, 200 });
    EXPECT_EQ(view.hoverIndex(), 2);
    EXPECT_TRUE(handCursor());
    send(QEvent::MouseMove, { 225, 200 });
    EXPECT_EQ(view.hoverIndex(), -1);
    EXPECT_FALSE(handCursor());

    QEnterEvent enter(QPointF(250, 200), QPointF(250, 200), view.mapToGlobal(QPointF(250, 200)));
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_EQ(view.hoverIndex(), 3);
    leave();
    EXPECT_EQ(view.hoverIndex(), -1);

    // Switching selection off while a bar is hovered drops the hover at once.
    send(QEvent::MouseMove, { 200, 200 });
    view.setAllowSelection(false);
    EXPECT_EQ(view.hoverIndex(), -1);
    EXPECT_FALSE(handCursor());
}

TEST_F(GraphViewMouseTest, WithoutSelectionNoHoverCursorOrClick)
{
    view.setAllowSelection(false);
    send(QEvent::MouseMove, { 200, 200 });
    EXPECT_EQ(view.hoverIndex(), -1);
    EXPECT_FALSE(handCursor());
    click({ 200, 200 }, { 200, 200 });
    EXPECT_TRUE(clicks.indexes.empty());

    // A highlight set from elsewhere (the remote) still goes when the pointer leaves.
    view.setHoverIndex(4);
    leave();
    EXPECT_EQ(view.hoverIndex(), -1);
}

} // namespace
