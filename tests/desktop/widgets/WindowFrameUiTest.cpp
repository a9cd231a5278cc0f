// The borderless panels' frame view: the drag and resize maths, and drags on a panel offscreen (whose one
// screen is the whole usable area, so a panel's top edge stops at the screen's top).
#include "widgets/TWCustomWindowFrameView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(WindowFrame, CornerResizeFollowsThePointerWithinTheLimitsKeepingTheTopEdge)
{
    const QRectF start(100, 200, 300, 200); // top edge at 400
    const QSizeF minimum(200, 150);
    const QSizeF maximum(500, 300);
    struct Case {
        QPointF delta;
        QRectF expected;
    };
    const Case cases[] = {
        { { 50, -40 }, { 100, 160, 350, 240 } },
        { { 400, -400 }, { 100, 100, 500, 300 } }, // past the maximum
        { { -250, 150 }, { 100, 250, 200, 150 } }, // below the minimum
        { { 0, 0 }, start },
    };
    for (const Case &c : cases) {
        const QRectF frame = TWCustomWindowFrameView::resizedFrame(start, c.delta, minimum, maximum);
        EXPECT_EQ(frame, c.expected) << c.delta.x() << "," << c.delta.y();
        EXPECT_EQ(frame.y() + frame.height(), 400);
        EXPECT_EQ(frame.x(), 100);
    }
}

TEST(WindowFrame, AMoveStopsTheTopEdgeAtTheTopmostUsableEdgeOnly)
{
    const TWScreen::TopmostBounds bounds { 0, 1055 }; // usable up to y 1055
    const QRectF start(100, 700, 210, 50);
    EXPECT_EQ(TWCustomWindowFrameView::movedFrame(start, { 30, 500 }, bounds), QRectF(130, 1005, 210, 50));
    // Below the bottom edge and past the sides it follows freely.
    EXPECT_EQ(
        TWCustomWindowFrameView::movedFrame(start, { -500, -900 }, bounds), QRectF(-400, -200, 210, 50));
    EXPECT_EQ(TWCustomWindowFrameView::movedFrame(start, { 0, 0 }, bounds), start);
    // Two screens: the highest usable top counts.
    EXPECT_EQ(TWScreen::keptBelowTopmostBounds(QRectF(0, 2050, 100, 100), { 1080, 1000 }),
        QRectF(0, 1980, 100, 100));
}

// A borderless panel whose content is the frame view, shown at a Qt frame.
struct Panel {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    TWCustomWindowFrameView *view = nullptr;

    explicit Panel(bool resizable)
    {
        window->setGeometry(200, 200, 300, 200);
        window->setMinimumSize(200, 150);
        window->setMaximumSize(400, 260);
        view = new TWCustomWindowFrameView(QRect(0, 0, 300, 200), window.get());
        view->setBIsResizable(resizable);
        window->show();
    }

    void send(QEvent::Type type, const QPoint &local, const QPoint &global)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, held, {});
        QApplication::sendEvent(view, &event);
    }
    // Presses at a point of the view and drags the pointer by the given steps.
    void drag(const QPoint &at, const QList<QPoint> &moves)
    {
        const QPoint global = view->mapToGlobal(at);
        send(QEvent::MouseButtonPress, at, global);
        for (const QPoint &move : moves)
            send(QEvent::MouseMove, at + move, global + move);
        send(QEvent::MouseButtonRelease, at, global + (moves.isEmpty() ? QPoint() : moves.last()));
    }
};

TEST(WindowFrame, TheCornerShowsTheResizeCursorAndResizesOnlyAResizablePanel)
{
    Panel fixed(false);
    EXPECT_EQ(fixed.view->resizeRect(), QRect(284, 184, 16, 16));
    EXPECT_EQ(fixed.view->cursorRect(), fixed.view->resizeRect());
    EXPECT_FALSE(fixed.view->resizeCursor().pixmap().isNull());
    fixed.drag(QPoint(292, 192), { QPoint(40, 30) });
    EXPECT_EQ(fixed.window->geometry(), QRect(200, 200, 300, 200));

    Panel resizable(true);
    resizable.drag(QPoint(292, 192), { QPoint(40, 30), QPoint(500, 500) });
    EXPECT_EQ(resizable.window->geometry(), QRect(200, 200, 400, 260));
    resizable.drag(QPoint(392, 252), { QPoint(-900, -900) });
    EXPECT_EQ(resizable.window->geometry(), QRect(200, 200, 200, 150));
}

TEST(WindowFrame, ADragElsewhereMovesThePanelAndStopsAtTheTopOfTheScreen)
{
    Panel panel(false);
    const QRect usable = QApplication::primaryScreen()->availableGeometry();
    // A click changes nothing.
    panel.drag(QPoint(50, 50), {});
    EXPECT_EQ(panel.window->geometry(), QRect(200, 200, 300, 200));
    panel.drag(QPoint(50, 50), { QPoint(30, 40), QPoint(-20, -1000) });
    EXPECT_EQ(panel.window->geometry(), QRect(180, usable.top(), 300, 200));
    // Returning to the start restores the start frame.
    panel.drag(QPoint(50, 50), { QPoint(60, 70), QPoint(0, 0) });
    EXPECT_EQ(panel.window->geometry(), QRect(180, usable.top(), 300, 200));
}

} // namespace
