// Where windows open (offscreen, on its one screen of fixed size), and the application's alerts: the
// alert window titled with the application's name, its answers, and the seams tests and unattended runs
// keep.
#include "TelemetryTestSupport.h"

#include "widgets/TWAlertPresenter.h"
#include "widgets/TWWindowPlacement.h"

#include "doubles/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The application-wide placement for one test.
struct ScopedDefaultPlacement {
    ScopedDefaultPlacement() { TWWindowPlacement::installDefaultPlacement(); }
    ~ScopedDefaultPlacement() { TWWindowPlacement::uninstallDefaultPlacement(); }
};

std::unique_ptr<QWidget> shownActiveWindow(const QRect &geometry)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setGeometry(geometry);
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    return window;
}

QRect usableArea()
{
    return QApplication::primaryScreen()->availableGeometry();
}

TEST(WindowPlacement, AWindowOpenedFromAnotherOpensCentredOnItOnItsScreen)
{
    ASSERT_GE(usableArea().width(), 700);
    ASSERT_GE(usableArea().height(), 500);
    ScopedDefaultPlacement placement;
    const auto opener = shownActiveWindow(QRect(usableArea().topLeft() + QPoint(100, 80), QSize(400, 300)));

    QWidget opened(nullptr, Qt::Window);
    opened.resize(200, 100);
    opened.show();
    EXPECT_EQ(opened.geometry(), QRect(opener->geometry().topLeft() + QPoint(100, 100), QSize(200, 100)));

    // Shown again after the user moved it: where the user left it.
    opened.hide();
    opened.move(usableArea().topLeft() + QPoint(30, 40));
    opened.show();
    EXPECT_EQ(opened.pos(), usableArea().topLeft() + QPoint(30, 40));

    // A window whose code placed it keeps that place.
    QWidget placed(nullptr, Qt::Window);
    placed.setGeometry(QRect(usableArea().topLeft() + QPoint(5, 6), QSize(150, 90)));
    placed.show();
    EXPECT_EQ(placed.geometry().topLeft(), usableArea().topLeft() + QPoint(5, 6));

    // Near the screen's edge it stays on the screen.
    opener->setGeometry(QRect(usableArea().bottomRight() - QPoint(299, 199), QSize(300, 200)));
    QWidget nearEdge(nullptr, Qt::Window);
    nearEdge.resize(400, 250);
    nearEdge.show();
    EXPECT_TRUE(usableArea().contains(nearEdge.geometry())) << nearEdge.geometry().x();
    EXPECT_EQ(nearEdge.geometry().bottomRight(), usableArea().bottomRight());
}

TEST(WindowPlacement, APartedWindowCentresOnItsParentAndTheFirstWindowOnTheScreen)
{
    ScopedDefaultPlacement placement;
    // Nothing open: the middle of the screen, never its top-left corner.
    QWidget first(nullptr, Qt::Window);
    first.resize(300, 200);
    ASSERT_EQ(TWWindowPlacement::openerOf(&first), nullptr);
    first.show();
    EXPECT_EQ(first.geometry(),
        QRect(usableArea().x() + (usableArea().width() - 300) / 2,
            usableArea().y() + (usableArea().height() - 200) / 2, 300, 200));
    first.hide();

    // A window with a parent opens on its parent, whichever window is active.
    QWidget parent(nullptr, Qt::Window);
    parent.setGeometry(QRect(usableArea().topLeft() + QPoint(40, 50), QSize(360, 240)));
    parent.show();
    const auto active = shownActiveWindow(QRect(usableArea().topLeft() + QPoint(420, 300), QSize(200, 150)));
    QWidget child(&parent, Qt::Dialog);
    child.resize(160, 80);
    child.show();
    EXPECT_EQ(child.geometry().center(), parent.geometry().center());

    // Menus and other pop-ups are left to place themselves.
    QWidget popup(nullptr, Qt::Popup);
    popup.resize(100, 60);
    popup.show();
    EXPECT_FALSE(popup.testAttribute(Qt::WA_Moved));
    popup.hide();
}

TEST(WindowPlacement, AWindowKeptClearMovesToTheNearestFreePlaceOrCoversTheLeast)
{
    const QRect screen(0, 0, 1600, 1000);
    const QRect results(440, 220, 720, 560); // the screen's middle
    constexpr int gap = TWWindowPlacement::kGap;
    struct Case {
        const char *what;
        QRect frame;
        QList<QRect> obstacles;
        QRect expected;
    };
    const Case cases[] = {
        { "already clear", QRect(20, 20, 151, 160), { results }, QRect(20, 20, 151, 160) },
        { "kept on the screen", QRect(1500, -10, 151, 160), {}, QRect(1449, 0, 151, 160) },
        { "over the right half: to the right", QRect(800, 420, 151, 160), { results },
            QRect(1160 + gap, 420, 151, 160) },
        { "over the left half: to the left", QRect(500, 420, 151, 160), { results },
            QRect(440 - gap - 151, 420, 151, 160) },
        { "both sides taken: below", QRect(800, 420, 151, 160),
            { results, QRect(1170, 300, 300, 400), QRect(100, 300, 330, 400) },
            QRect(800, 780 + gap, 151, 160) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TWWindowPlacement::frameClearOf(c.frame, c.obstacles, screen), c.expected) << c.what;

    // No free place on a small screen: the place that covers the least, on the screen.
    const QRect small(0, 0, 800, 600);
    const QRect big(40, 20, 720, 560);
    const QRect least = TWWindowPlacement::frameClearOf(QRect(324, 220, 151, 160), { big }, small);
    EXPECT_TRUE(small.contains(least));
    // A corner: the gap and the 40 points beside the big window, and the 20 above it, stay free.
    const QRect covered = least.intersected(big.adjusted(-gap, -gap, gap, gap));
    EXPECT_EQ(covered.size(), QSize(151 - 40 + gap, 160 - 20 + gap));
}

// What Qt reads as a window's frame while the window manager still builds it (a 1x1 frame window under load,
// seen as the toolbar covering the poll window it had placed itself beside) is no frame: the window's own
// place stands in.
TEST(WindowPlacement, AFrameThatDoesNotHoldItsWindowIsNotTakenForOne)
{
    const QRect panel(725, 421, 151, 159);
    struct Case {
        const char *what;
        QRect frame;
        QRect expected;
    };
    const Case cases[] = {
        { "framed by the window manager", QRect(720, 395, 161, 190), QRect(720, 395, 161, 190) },
        { "frameless", panel, panel },
        { "a frame window not yet sized", QRect(725, 421, 1, 1), panel },
        { "no frame known", QRect(), panel },
        { "a frame elsewhere", QRect(0, 0, 200, 200), panel },
    };
    for (const Case &c : cases)
        EXPECT_EQ(TWWindowPlacement::frameHolding(c.frame, panel), c.expected) << c.what;
}

// Each alert's window, once it is up: checked, then answered.
class AlertPresenterTest : public ::testing::Test {
protected:
    int run(const Alert &alert, const std::function<void(QDialog *)> &answer)
    {
        m_presenter.setShownHandler([this, answer](QDialog *window) {
            m_shown = window->isVisible();
            m_title = window->windowTitle();
            m_modal = window->isModal();
            answer(window);
        });
        return m_presenter.runModal(alert);
    }

    static QPushButton *button(QDialog *window, const QString &name)
    {
        return window->findChild<QPushButton *>(name);
    }

    TWAlertPresenter m_presenter;
    bool m_shown = false;
    bool m_modal = false;
    QString m_title;
};

TEST_F(AlertPresenterTest, TheAlertWindowCarriesTheApplicationsNameAndAnswersWithTheButtonChosen)
{
    Alert alert;
    alert.messageText = u"Delete Session"_s;
    alert.informativeText = u"<b>Physics</b> will be deleted."_s;
    alert.buttons = { u"Delete"_s, u"Cancel"_s };
    QString message;
    QString alternate;
    EXPECT_EQ(run(alert,
                  [&](QDialog *window) {
                      message = window->findChild<QLabel *>(u"messageLabel"_s)->text();
                      alternate = button(window, u"alternateButton"_s)->text();
                      button(window, u"alternateButton"_s)->click();
                  }),
        1);
    EXPECT_TRUE(m_shown && m_modal);
    EXPECT_EQ(m_title, u"KELO"_s);
    EXPECT_EQ(TWAlertPresenter::windowTitle(), u"KELO"_s);
    EXPECT_EQ(message, alert.informativeText);
    EXPECT_EQ(alternate, u"Cancel"_s);

    // Return: the first button.
    EXPECT_EQ(run(alert, [](QDialog *window) { QTest::keyClick(window, Qt::Key_Return); }), 0);
    // Escape: Cancel.
    alert.buttons = { u"Cancel"_s, u"Delete"_s };
    EXPECT_EQ(run(alert, [](QDialog *window) { QTest::keyClick(window, Qt::Key_Escape); }), 0);
    // Closed without Cancel: the answer the alert names as changing nothing, else the first.
    alert.buttons = { u"End"_s, u"Don't End"_s };
    alert.cancelButton = 1;
    EXPECT_EQ(run(alert, [](QDialog *window) { window->close(); }), 1);
    EXPECT_EQ(run(alert, [](QDialog *window) { QTest::keyClick(window, Qt::Key_Escape); }), 1);
    alert.buttons = { u"Don't End"_s, u"End"_s };
    alert.cancelButton = -1;
    EXPECT_EQ(run(alert, [](QDialog *window) { window->close(); }), 0);
}

TEST_F(AlertPresenterTest, OneButtonAloneAndThreeInAMessageBoxTitledAlike)
{
    Alert error;
    error.messageText = u"Could not connect."_s;
    bool alternateShown = true;
    bool messageShown = true;
    QString only;
    EXPECT_EQ(run(error,
                  [&](QDialog *window) {
                      alternateShown = button(window, u"alternateButton"_s)->isVisible();
                      messageShown = window->findChild<QLabel *>(u"messageLabel"_s)->isVisible();
                      only = button(window, u"defaultButton"_s)->text();
                      button(window, u"defaultButton"_s)->click();
                  }),
        0);
    EXPECT_FALSE(alternateShown);
    EXPECT_FALSE(messageShown) << "no empty line under the title";
    EXPECT_EQ(only, u"OK"_s);
    EXPECT_EQ(m_title, u"KELO"_s);

    Alert three;
    three.messageText = u"Save changes?"_s;
    three.buttons = { u"Save"_s, u"Cancel"_s, u"Discard"_s };
    bool isMessageBox = false;
    EXPECT_EQ(run(three,
                  [&](QDialog *window) {
                      auto *box = qobject_cast<QMessageBox *>(window);
                      isMessageBox = box != nullptr;
                      for (QAbstractButton *b : box->buttons())
                          if (b->text() == u"Discard"_s)
                              b->click();
                  }),
        2);
    EXPECT_TRUE(isMessageBox);
    EXPECT_EQ(m_title, u"KELO"_s);
    EXPECT_EQ(run(three, [](QDialog *window) { QTest::keyClick(window, Qt::Key_Escape); }), 1);
}

TEST(AlertPresenterSeams, TheApplicationsPresenterIsTheRealOneUnlessReplacedOrAnsweringUnattended)
{
    TWAlertPresenter application;
    AlertPresenter::setApplicationPresenter(&application);
    {
        ScopedEnvironment attended("KELO_ALERTS_AUTO_ANSWER", QByteArray());
        qunsetenv("KELO_ALERTS_AUTO_ANSWER");
        EXPECT_EQ(&AlertPresenter::current(), &application);
        ScriptedAlertPresenter scripted;
        ScopedCurrent<AlertPresenter> inPlace(&scripted);
        EXPECT_EQ(&AlertPresenter::current(), &scripted) << "tests keep their double";
    }
    {
        ScopedEnvironment unattended("KELO_ALERTS_AUTO_ANSWER", "1");
        AlertPresenter &real = AlertPresenter::current();
        EXPECT_NE(&real, &application);
        Alert alert;
        alert.buttons = { u"Quit"_s, u"Don't Quit"_s };
        EXPECT_EQ(real.runModal(alert), 0) << "answered with the first button, no window";
    }
    AlertPresenter::setApplicationPresenter(nullptr);
}

} // namespace

// A raise or a placement against a window just shown waits for the window system to put it on the screen.
TEST(WindowPlacementExposure, TheActionRunsOnceWhenTheWindowIsOnTheScreenAndNotAfterItsContextGoes)
{
    QWidget window(nullptr, Qt::Window);
    window.setGeometry(100, 100, 200, 150);
    window.show();
    ASSERT_FALSE(window.windowHandle()->isExposed()) << "the exposure comes later, as on X11";
    QObject context;
    QObject otherChild(&context); // the context's other children are left alone
    int first = 0;
    int runs = 0;
    TWWindowPlacement::whenExposed(&window, &context, [&first] { ++first; });
    TWWindowPlacement::whenExposed(&window, &context, [&runs] { ++runs; });
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(first, 0) << "the later call replaced the action";
    EXPECT_EQ(runs, 1);

    window.hide();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(runs, 1) << "once, not at every showing";

    window.hide();
    auto gone = std::make_unique<QObject>();
    TWWindowPlacement::whenExposed(&window, gone.get(), [&runs] { ++runs; });
    gone.reset();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(runs, 1) << "the context is gone";
}
