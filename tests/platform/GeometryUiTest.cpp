// Bottom-left frames converted to Qt's top-left ones, in a parent and on the desktop, and
// the springs-and-struts resize of views laid out in code.

#include "geometry/Autoresizing.h"
#include "geometry/FlippedGeometry.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Checks the flip between bottom-left and top-left frames and the resizing that is expressed in
// those frames. A flip computes the parent's height minus y minus the frame's height, which is its
// own inverse, so one function converts both ways. Autoresizing is checked first as plain
// arithmetic on rectangles, then on real widgets, where a mask set on a child makes it follow the
// resizes of its parent.
TEST(FlippedGeometry, FrameInAParentLandsAtParentHeightMinusYMinusHeight)
{
    // A frame at y = 10 in a 100-high parent: Qt y = 90 - h.
    EXPECT_EQ(FlippedGeometry::flipped(QRect(5, 10, 30, 20), 100), QRect(5, 70, 30, 20));
    EXPECT_EQ(FlippedGeometry::flipped(100, 5, 10, 30, 0), QRect(5, 90, 30, 0));
    EXPECT_EQ(FlippedGeometry::flipped(FlippedGeometry::flipped(QRect(5, 10, 30, 20), 100), 100),
        QRect(5, 10, 30, 20))
        << "the conversion goes back the same way";
    // Fractions are kept, not rounded: 100 - 0.5 - 2.5 = 97.
    EXPECT_EQ(FlippedGeometry::flipped(QRectF(0, 0.5, 10, 2.5), 100.0), QRectF(0, 97, 10, 2.5));
    // The last argument is the screen's height: 1080 - 200 - 50 = 830.
    EXPECT_EQ(FlippedGeometry::flippedOnScreen(QRectF(100, 200, 300, 50), 1080), QRectF(100, 830, 300, 50));
}

TEST(FlippedGeometry, WidgetsArePlacedAndReadInBottomLeftFrames)
{
    QWidget parent;
    parent.resize(200, 100);
    auto *child = new QWidget(&parent);
    FlippedGeometry::setFrame(child, QRect(10, 10, 50, 20));
    EXPECT_EQ(child->geometry(), QRect(10, 70, 50, 20));
    EXPECT_EQ(FlippedGeometry::frame(child), QRect(10, 10, 50, 20));
}

TEST(Autoresizing, ResizeTable)
{
    // The parent grows by 100 across and by 50 in height. On each axis the flexible parts share
    // that growth, and the fixed parts keep their size.
    const QSizeF from(200, 100);
    const QSizeF to(300, 150);
    const QRectF frame(20, 10, 100, 40); // right margin 80, top margin 50
    struct Case {
        int mask;
        QRectF expected;
    };
    // As y counts from the bottom, a flexible bottom margin lifts the frame, 10 + 50 = 60, while a
    // flexible top margin leaves y at 10. With height and bottom margin both flexible, sizes 40
    // and 10 split the 50 as 40 and 10, giving height 80 and y 20.
    const Case cases[] = {
        { NotSizable, QRectF(20, 10, 100, 40) },
        { FlexibleWidth, QRectF(20, 10, 200, 40) },
        { FlexibleLeftMargin, QRectF(120, 10, 100, 40) },
        { FlexibleRightMargin | FlexibleBottomMargin, QRectF(20, 60, 100, 40) }, // 12
        { FlexibleWidth | FlexibleTopMargin, QRectF(20, 10, 200, 40) }, // 34
        { FlexibleLeftMargin | FlexibleBottomMargin, QRectF(120, 60, 100, 40) }, // 9
        // Shared in proportion: margins 20 and 80 take 20% and 80% of 100.
        { FlexibleLeftMargin | FlexibleRightMargin, QRectF(40, 10, 100, 40) },
        { FlexibleHeight | FlexibleBottomMargin, QRectF(20, 20, 100, 80) },
        { FlexibleWidth | FlexibleHeight, QRectF(20, 10, 200, 90) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(Autoresizing::resized(frame, c.mask, from, to), c.expected) << "mask " << c.mask;

    // The margin and the width are both 0, so there is no proportion to share by; the growth of
    // 100 is halved into x 50 and width 50.
    EXPECT_EQ(Autoresizing::resized(
                  QRectF(0, 0, 0, 10), FlexibleLeftMargin | FlexibleWidth, QSizeF(0, 10), QSizeF(100, 10)),
        QRectF(50, 0, 50, 10))
        << "all flexible parts empty: shared equally";
    // The parent loses 150 but the width has only 100 to give, so it stops at 0 and x stays at 20.
    EXPECT_EQ(Autoresizing::resized(frame, FlexibleWidth, from, QSizeF(50, 100)), QRectF(20, 10, 0, 40))
        << "never a negative width";
}

TEST(Autoresizing, ChildFollowsItsParentInBottomLeftTerms)
{
    // A visible child widget takes its resizes at once.
    QWidget window;
    window.resize(400, 400);
    window.show();
    QWidget &parent = *new QWidget(&window);
    parent.resize(200, 100);
    parent.show();
    auto *pinned = new QWidget(&parent);
    auto *stretched = new QWidget(&parent);
    FlippedGeometry::setFrame(pinned, QRect(10, 10, 50, 20));
    FlippedGeometry::setFrame(stretched, QRect(10, 40, 100, 20));
    Autoresizing::setAutoresizingMask(pinned, NotSizable);
    Autoresizing::setAutoresizingMask(stretched, FlexibleWidth | FlexibleBottomMargin);
    EXPECT_EQ(Autoresizing::autoresizingMask(stretched), FlexibleWidth | FlexibleBottomMargin);

    // The stretched child gains 100 in width and its y goes from 40 to 140. In Qt's terms its top
    // stays put: 100 - 40 - 20 and 200 - 140 - 20 are both 40.
    parent.resize(300, 200);
    EXPECT_EQ(FlippedGeometry::frame(pinned), QRect(10, 10, 50, 20)) << "keeps its bottom-left distance";
    EXPECT_EQ(pinned->geometry(), QRect(10, 170, 50, 20));
    EXPECT_EQ(FlippedGeometry::frame(stretched), QRect(10, 140, 200, 20)) << "keeps its top distance";

    // Many small steps there and back come home exactly.
    for (int width = 301; width <= 333; ++width)
        parent.resize(width, 200);
    // Rounding must not add up over the steps: back at a width of 300, the child must be exactly
    // 200 wide again.
    for (int width = 332; width >= 300; --width)
        parent.resize(width, 200);
    EXPECT_EQ(FlippedGeometry::frame(stretched), QRect(10, 140, 200, 20));

    // Moved by other code: followed from its new place.
    FlippedGeometry::setFrame(stretched, QRect(0, 0, 10, 10));
    // Both sides grow by 10, counted from the frame just set: width 10 becomes 20 and y 0 becomes
    // 10.
    parent.resize(310, 210);
    EXPECT_EQ(FlippedGeometry::frame(stretched), QRect(0, 10, 20, 10));
}

TEST(Autoresizing, ChildMadeBeforeItsParentOrMovedFollowsTheParentItHasNow)
{
    // Shown, so the parents' resizes reach the child at once.
    QWidget first;
    first.resize(200, 100);
    first.show();
    QWidget second;
    second.resize(300, 150);
    second.show();
    auto *child = new QWidget;
    child->setGeometry(0, 0, 200, 100);
    // The mask is set while the child has no parent, so it has to take effect with whichever
    // parent comes later. The child is as large as the first parent, which leaves no margins, so
    // it should go on filling it.
    Autoresizing::setAutoresizingMask(child, FlexibleWidth | FlexibleHeight);

    child->setParent(&first);
    first.resize(250, 120);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 250, 120));

    child->setParent(&second);
    child->setGeometry(0, 0, 300, 150);
    // Were the first parent still followed, shrinking it from 250 by 120 to 100 by 50 would shrink
    // the child too.
    first.resize(100, 50);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 300, 150)) << "the old parent no longer moves it";
    second.resize(320, 160);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 320, 160));
}

} // namespace
