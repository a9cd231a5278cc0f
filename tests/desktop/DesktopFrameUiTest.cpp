// The application's lifetime and its first window.
#include "frame/DesktopApplication.h"
#include "frame/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

// QCoreApplication::quit() makes exec() return 0, so a code other than 0 tells a loop that was
// stopped by the test from one that quit.
constexpr int kStillRunning = 7;

// Runs the application's main loop, as the program does, in which action happens; it ends with 0
// if the application quit, or with kStillRunning once things have settled without quitting.
int runAfter(const std::function<void()> &action)
{
    QTimer start;
    start.setSingleShot(true);
    // The action hangs on a zero timer because it must happen inside exec(): a quit asked for
    // before the loop starts has no effect.
    QObject::connect(&start, &QTimer::timeout, action);
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&settled, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    start.start(0);
    // The 300 ms are the time the application gets to quit. If it does, exec() returns first and
    // both timers die with this function, so the late exit cannot reach another test's loop.
    settled.start(300);
    return QApplication::exec();
}

QAction *quitAction(MainWindow *window)
{
    return window->findChild<QAction *>(QStringLiteral("actionQuit"));
}

} // namespace

TEST(DesktopApplication, OpensTheMainWindowThatSaysThereIsNothingToShow)
{
    DesktopApplication desktop;
    desktop.start();
    ASSERT_NE(desktop.mainWindow(), nullptr);
    EXPECT_TRUE(desktop.mainWindow()->isVisible());
    EXPECT_EQ(desktop.mainWindow()->placeholderText(), QStringLiteral("Nothing to show yet."));
    ASSERT_NE(quitAction(desktop.mainWindow()), nullptr);
    EXPECT_EQ(quitAction(desktop.mainWindow())->shortcut(), QKeySequence(QKeySequence::Quit));
}

TEST(DesktopApplication, KeepsRunningWhenItsLastWindowCloses)
{
    DesktopApplication desktop;
    // Qt's default is true, and start() has not been called, so the setting must already be off by
    // this point.
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    QWidget other;
    other.show();
    EXPECT_EQ(runAfter([&] { other.close(); }), kStillRunning);
}

TEST(DesktopApplication, QuitsThroughItsQuitAction)
{
    DesktopApplication desktop;
    desktop.start();
    QAction *quit = quitAction(desktop.mainWindow());
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(runAfter([quit] { quit->trigger(); }), 0);
}

TEST(DesktopApplication, ClosingTheMainWindowQuits)
{
    DesktopApplication desktop;
    desktop.start();
    MainWindow *window = desktop.mainWindow();
    // Qt's own rule for the last window is off, as the test above checks, so the 0 has to come
    // from the application reacting to this window's close.
    EXPECT_EQ(runAfter([window] { window->close(); }), 0);
}
