// The toolbar's picture button under mouse events: toggling and firing, the click handler, double clicks,
// releases outside, hover and the looks of its states.
#include "widgets/TWToolbarButtons.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks TWToolbarButtons by sending it mouse, key, enter and leave events and reading back its
// state, its picture and the number of times its action ran. Each picture made here is told from
// the others by its identity, not its pixels. Fixture gives the button a different one for each
// look, so a test can name the look being shown. A completed press switches the state between 0
// and 1, fires the action and picks the picture for the new state; the tests vary what may
// interrupt or forbid that path.
QPixmap solid(Qt::GlobalColor color)
{
    QPixmap pixmap(10, 10);
    pixmap.fill(color);
    return pixmap;
}

// A 40 x 30 button on a shown window, one distinct picture per look, counting its actions.
struct Fixture {
    // Must come before `button`, which is built with it as parent and deleted by it.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The receiver the action is tied to; once it is gone the action no longer runs.
    QObject target;
    TWToolbarButtons *button = new TWToolbarButtons(QRect(10, 10, 40, 30), window.get());
    int fired = 0;

    explicit Fixture(bool multiClick = false)
    {
        window->resize(100, 60);
        button->setPrimary(solid(Qt::red));
        button->setSecondary(solid(Qt::green));
        button->setHover(solid(Qt::blue));
        button->setIntermediate(solid(Qt::yellow));
        button->setDisabled(solid(Qt::gray));
        button->setIsMultiClick(multiClick);
        // The action captures `this`, so a Fixture has to stay where it was made and must not be
        // copied.
        button->setAction([this](TWToolbarButtons *) { ++fired; }, &target);
        window->show();
    }

    // Copies of a QPixmap share their cache key, while pixmaps filled separately have different
    // ones, so equal keys mean the very picture that was set.
    bool shows(const QPixmap &picture) const { return button->image().cacheKey() == picture.cacheKey(); }
    // (20, 15) is the middle of the 40 x 30 button.
    void click() { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 15)); }
    // As the window system delivers one: a click, then a double-click press and its release.
    void doubleClick()
    {
        click();
        QTest::mouseDClick(button, Qt::LeftButton, {}, QPoint(20, 15));
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 15));
    }
    // The button sits at (10, 10), so (5, 5) inside it is (15, 15) in the window.
    void enter()
    {
        QEnterEvent event(QPointF(5, 5), QPointF(15, 15), QPointF(15, 15));
        QApplication::sendEvent(button, &event);
    }
    // `buttons` tells a drag from a hover. No button is named as changed, since a move neither
    // presses nor releases one.
    void move(const QPoint &point, Qt::MouseButtons buttons)
    {
        QMouseEvent event(QEvent::MouseMove, point, button->mapToGlobal(point), Qt::NoButton, buttons, {});
        QApplication::sendEvent(button, &event);
    }
};

TEST(ToolbarButtons, StartsEmptyAndShowsThePrimaryPictureAtOnceOnly)
{
    TWToolbarButtons button(QRect(0, 0, 20, 20));
    EXPECT_TRUE(button.image().isNull());
    EXPECT_EQ(button.state(), 0);
    EXPECT_FALSE(button.titleFont().has_value());
    EXPECT_EQ(button.initialPoint(), QPointF());
    EXPECT_FALSE(button.actionOccurred());
    const QPixmap selected = solid(Qt::green);
    button.setSecondary(selected);
    // The secondary picture belongs to state 1, so setting it in state 0 shows nothing yet.
    EXPECT_TRUE(button.image().isNull());
    const QPixmap normal = solid(Qt::red);
    button.setPrimary(normal);
    EXPECT_EQ(button.image().cacheKey(), normal.cacheKey());
}

// Each click is one change of state and one firing, in both directions. The press at (20, 15) in
// the button is remembered as (30, 25), because the button's own corner is at (10, 10) in the
// window.
TEST(ToolbarButtons, AClickTogglesTheStateAndFiresTheLookFollowing)
{
    Fixture f;
    f.click();
    EXPECT_EQ(f.button->state(), 1);
    EXPECT_EQ(f.fired, 1);
    EXPECT_TRUE(f.button->actionOccurred());
    EXPECT_TRUE(f.shows(f.button->secondary()));
    EXPECT_EQ(f.button->textColor(), QColor(Qt::white));
    f.click();
    EXPECT_EQ(f.button->state(), 0);
    EXPECT_EQ(f.fired, 2);
    EXPECT_TRUE(f.shows(f.button->primary()));
    EXPECT_EQ(f.button->textColor(), QColor(Qt::black));
    // Window coordinates of the last press.
    EXPECT_EQ(f.button->initialPoint(), QPointF(30, 25));
}

// The keyboard's way: Tab reaches the button, Space and Return press it as a click does (one press per key,
// a held key repeating nothing), and the ring shows only for a focus that came from the keys.
TEST(ToolbarButtons, TabReachesItAndSpaceAndReturnPressItWithAFocusRing)
{
    Fixture f;
    // Something else has to hold the focus first, so that Tab has a place to come from. The button
    // is earlier in the focus chain, so Tab wraps round to it.
    auto *before = new QWidget(f.window.get());
    before->setFocusPolicy(Qt::StrongFocus);
    before->setGeometry(60, 10, 20, 20);
    before->show();
    f.window->activateWindow();
    // Without an active window no widget gets the focus, and the checks below would fail for that
    // reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
    before->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(f.button->hasFocus()) << "Tab reaches the button";
    EXPECT_TRUE(f.button->showsFocusRing());

    // `fired` is the running total, not the step: Space, Return and the keypad's Enter bring it to
    // 3, and Space with Control or a letter leaves it there.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int fired;
    } keys[]
        = { { Qt::Key_Space, {}, 1 }, { Qt::Key_Return, {}, 2 }, { Qt::Key_Enter, Qt::KeypadModifier, 3 },
              { Qt::Key_Space, Qt::ControlModifier, 3 }, { Qt::Key_A, {}, 3 } };
    for (const auto &press : keys) {
        QTest::keyClick(f.button, press.key, press.modifiers);
        EXPECT_EQ(f.fired, press.fired) << "key " << press.key;
    }
    EXPECT_EQ(f.button->state(), 1) << "three presses toggled it three times";
    // The last argument marks the event as an automatic repeat, as sent while a key is held down.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(f.button, &repeat);
    EXPECT_EQ(f.fired, 3) << "a held key presses once";

    f.button->setEnabled(false);
    EXPECT_FALSE(f.button->hasFocus()) << "a disabled button gives up the focus";
    f.button->setEnabled(true);
    // The focus was given up above, so it is this click that brings it back, now with the mouse as
    // the reason.
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(f.button->hasFocus());
    EXPECT_FALSE(f.button->showsFocusRing()) << "a click gives the focus without the ring";
}

TEST(ToolbarButtons, AClickHandlerReturningYesSwallowsTheClickEvenWhenDisabled)
{
    for (const bool enabled : { true, false }) {
        Fixture f;
        f.button->setEnabled(enabled);
        int seen = 0;
        // The handler is asked before the button looks at whether it is enabled, so it hears the
        // click in both rounds. Returning true ends the matter: no toggle, no action.
        f.button->setToolbarButtonClickHandler([&seen] {
            ++seen;
            return true;
        });
        f.click();
        EXPECT_EQ(seen, 1) << enabled;
        EXPECT_EQ(f.button->state(), 0) << enabled;
        EXPECT_EQ(f.fired, 0) << enabled;
        EXPECT_FALSE(f.button->actionOccurred()) << enabled;
    }
    // Returning NO lets the click through; clearing the handler does too.
    Fixture f;
    f.button->setToolbarButtonClickHandler([] { return false; });
    f.click();
    EXPECT_EQ(f.fired, 1);
    f.button->setToolbarButtonClickHandler({});
    f.click();
    EXPECT_EQ(f.fired, 2);
}

TEST(ToolbarButtons, ADoubleClickTogglesTwiceOnlyOnAMultiClickButton)
{
    Fixture ordinary;
    ordinary.doubleClick();
    // The ordinary button takes the first click and ignores the second press, ending in 1. The
    // multi-click button below takes both, so two toggles bring it back to 0.
    EXPECT_EQ(ordinary.fired, 1);
    EXPECT_EQ(ordinary.button->state(), 1);

    Fixture multi(true);
    multi.doubleClick();
    EXPECT_EQ(multi.fired, 2);
    EXPECT_EQ(multi.button->state(), 0);
}

TEST(ToolbarButtons, ReleasingOutsideRestoresTheLookWithoutFiring)
{
    Fixture f;
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(20, 15));
    EXPECT_TRUE(f.shows(f.button->intermediate()));
    // x = 60 is beyond the width of 40. The state only changes on release, so there is nothing to
    // undo but the picture.
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(60, 15));
    EXPECT_EQ(f.button->state(), 0);
    EXPECT_EQ(f.fired, 0);
    EXPECT_FALSE(f.button->actionOccurred());
    EXPECT_TRUE(f.shows(f.button->primary()));
}

TEST(ToolbarButtons, LeavingWithTheMouseButtonDownKeepsThePressedPicture)
{
    Fixture f;
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(20, 15));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(f.button, &leave);
    EXPECT_TRUE(f.shows(f.button->intermediate()));
    // The release lands inside and completes the click although the pointer had left: the state is
    // now 1. That is why the next enter shows the secondary picture and not the hover one.
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(20, 15));
    // Leaving without a button held restores the look of the state.
    f.enter();
    EXPECT_TRUE(f.shows(f.button->secondary()));
    // Back to state 0, where a hover picture is allowed, so that the leave has something to
    // restore.
    f.button->setState(0);
    f.enter();
    EXPECT_TRUE(f.shows(f.button->hover()));
    QApplication::sendEvent(f.button, &leave);
    EXPECT_TRUE(f.shows(f.button->primary()));
}

TEST(ToolbarButtons, NoHoverPictureInStateOneUnlessMultiClick)
{
    for (const bool multiClick : { false, true }) {
        Fixture f(multiClick);
        f.button->setState(1);
        f.enter();
        EXPECT_EQ(f.shows(f.button->hover()), multiClick) << multiClick;
        // Set again between the two checks, so that the move is judged from state 1 and not from
        // what the enter left behind.
        f.button->setState(1);
        f.move(QPoint(5, 5), Qt::NoButton);
        EXPECT_EQ(f.shows(f.button->hover()), multiClick) << multiClick;
    }
    // A disabled button shows no hover.
    Fixture f;
    f.button->setEnabled(false);
    f.enter();
    EXPECT_TRUE(f.shows(f.button->disabled()));
}

TEST(ToolbarButtons, DisabledShowsItsPictureAndTakesNoClick)
{
    Fixture f;
    f.button->setEnabled(false);
    EXPECT_TRUE(f.shows(f.button->disabled()));
    EXPECT_EQ(f.button->textColor(), QColor(Qt::gray));
    f.click();
    EXPECT_EQ(f.button->state(), 0);
    EXPECT_EQ(f.fired, 0);
    // Without a disabled picture nothing shows.
    f.button->setDisabled(QPixmap());
    f.button->setState(0);
    EXPECT_TRUE(f.button->image().isNull());
    // Enabling is enough to bring the primary picture back; the state needs no setting.
    f.button->setEnabled(true);
    EXPECT_TRUE(f.shows(f.button->primary()));
}

TEST(ToolbarButtons, WithoutATargetAChangeStillCountsAsFired)
{
    Fixture f;
    // Neither action nor target: the state still toggles and the change counts as an action, but
    // nothing is called.
    f.button->setAction({}, nullptr);
    f.click();
    EXPECT_EQ(f.button->state(), 1);
    EXPECT_TRUE(f.button->actionOccurred());
    EXPECT_EQ(f.fired, 0);
    // A target that is gone is no target.
    auto target = std::make_unique<QObject>();
    f.button->setAction([&f](TWToolbarButtons *) { ++f.fired; }, target.get());
    // The target dies while the action is still set. The next click has to notice that and skip
    // the call, so `fired` stays at 0 while the state goes from 1 to 0.
    target.reset();
    f.click();
    EXPECT_EQ(f.button->state(), 0);
    EXPECT_EQ(f.fired, 0);
}

TEST(ToolbarButtons, ADragFiresOnceWhereThePointerIsAndTheReleaseDoesNotFireAgain)
{
    Fixture f;
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(20, 15));
    // Outside: nothing fires, the look is restored, later drags are still tested.
    f.move(QPoint(70, 15), Qt::LeftButton);
    // x = 70 is outside, which also clears the remembered press point. The press itself is not
    // over: the move to x = 25 comes back inside with the button held and fires at once.
    EXPECT_EQ(f.fired, 0);
    EXPECT_EQ(f.button->initialPoint(), QPointF());
    f.move(QPoint(25, 15), Qt::LeftButton);
    EXPECT_EQ(f.fired, 1);
    EXPECT_EQ(f.button->state(), 1);
    // The drag has fired already, so neither this move nor the release inside may toggle again; a
    // second firing would put the state back to 0.
    f.move(QPoint(26, 15), Qt::LeftButton);
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(26, 15));
    EXPECT_EQ(f.fired, 1);
    EXPECT_EQ(f.button->state(), 1);
}

} // namespace
