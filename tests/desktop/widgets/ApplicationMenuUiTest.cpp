// The application menu on every main window: the login window and the dashboard carry it, Ctrl+Q
// reaches Quit, and the user closing the dashboard is quitting, while the program closing it is not.
#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/ApplicationMenu.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ApplicationMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ApplicationMenu::setActions({ [this] { ++abouts; }, {}, {}, [this] { ++quits; } });
    }
    void TearDown() override { ApplicationMenu::setActions({}); }

    static QAction *item(QWidget *window, const char *name)
    {
        auto *menu = window->findChild<QMenu *>(QStringLiteral("applicationMenu"));
        return menu != nullptr ? menu->findChild<QAction *>(QString::fromLatin1(name)) : nullptr;
    }

    int abouts = 0;
    int quits = 0;
};

TEST_F(ApplicationMenuTest, DashboardCarriesTheMenuAndCtrlQQuits)
{
    TWDependencyResolver resolver;
    TWDashboardWindowController controller(nullptr, resolver);
    QWidget *window = controller.window();
    ASSERT_NE(window->findChild<QMenuBar *>(QStringLiteral("dashboardMenuBar")), nullptr);
    QAction *about = item(window, "aboutMenuItem");
    QAction *quit = item(window, "quitMenuItem");
    ASSERT_NE(about, nullptr);
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

    about->trigger();
    EXPECT_EQ(abouts, 1);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
}

// The menu's keys work from every window of the program that has the focus, also one without the menu (the
// attendees window, a results window), once per press; a modal window in front answers its own keys.
TEST_F(ApplicationMenuTest, CtrlQReachesQuitFromAWindowWithoutTheMenuOncePerPress)
{
    QWidget window;
    auto *field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 1);
    QTest::keyClick(field, Qt::Key_Q);
    EXPECT_EQ(quits, 1) << "Q alone types";
    EXPECT_EQ(field->text(), u"q"_s);

    // A window with the menu takes the press by its own item: still once.
    TWDependencyResolver resolver;
    TWDashboardWindowController controller(nullptr, resolver);
    controller.window()->show();
    controller.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    QTest::keyClick(controller.window(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2);

    QDialog modal;
    modal.setModal(true);
    modal.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&modal));
    QTest::keyClick(&modal, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits, 2) << "not past a modal window";
}

TEST_F(ApplicationMenuTest, TheUserClosingTheDashboardQuitsAndTheProgramClosingItDoesNot)
{
    TWDependencyResolver resolver;
    TWDashboardWindowController controller(nullptr, resolver);
    QWidget *window = controller.window();
    window->show();
    window->close();
    EXPECT_EQ(quits, 0) << "the program closes the dashboard on sign-out";

    window->show();
    controller.windowCloseRequestedByUser();
    EXPECT_EQ(quits, 1);
}

} // namespace
