// The application's lifetime: it outlives its windows and ends only through its own path, which
// SIGTERM and SIGINT take too.
#include "startup/DesktopApplication.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

constexpr int kStillRunning = 7;

// Runs the application's main loop, as the program does, in which action happens; it ends with 0
// if the application quit, or with kStillRunning once things have settled without quitting.
int runAfter(const std::function<void()> &action)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, action);
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&settled, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    start.start(0);
    settled.start(300);
    return QApplication::exec();
}

} // namespace

TEST(DesktopApplication, KeepsRunningWhenItsLastWindowCloses)
{
    DesktopApplication desktop;
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    QWidget other;
    other.show();
    EXPECT_EQ(runAfter([&] { other.close(); }), kStillRunning);
}

TEST(DesktopApplication, QuitEndsTheMainLoop)
{
    DesktopApplication desktop;
    EXPECT_EQ(runAfter([&] { desktop.quit(); }), 0);
}

TEST(DesktopApplication, TerminateEndsWithItsCode)
{
    DesktopApplication desktop;
    EXPECT_EQ(runAfter([&] { desktop.terminate(3); }), 3);
}

TEST(DesktopApplication, TerminationSignalQuitsWithoutAsking)
{
    for (const int signalNumber : { SIGTERM, SIGINT }) {
        DesktopApplication desktop;
        EXPECT_EQ(runAfter([&] { std::raise(signalNumber); }), 0);
    }
}
