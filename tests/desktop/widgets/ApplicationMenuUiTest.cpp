// The application menu on every main window: the login window and the dashboard carry it, Ctrl+Q
// reaches Quit, and the user closing the dashboard is quitting, while the program closing it is not.
#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/ApplicationMenu.h"

#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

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
