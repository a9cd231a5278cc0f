// SIGTERM and SIGINT as quitting: the first arrives on the main thread, a second ends the process
// at once, one holder at a time, and the old handlers come back when the holder goes.

#include "signals/TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

QList<int> received(TerminationSignals &watch, int raised)
{
    QList<int> numbers;
    QObject::connect(
        &watch, &TerminationSignals::terminationRequested, [&](int number) { numbers << number; });
    std::raise(raised);
    QElapsedTimer waited;
    waited.start();
    while (numbers.isEmpty() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return numbers;
}

volatile sig_atomic_t g_previousHandlerRan = 0;

} // namespace

TEST(TerminationSignals, FirstSignalArrivesOnTheMainThreadAsARequest)
{
    for (const int signalNumber : { SIGTERM, SIGINT }) {
        TerminationSignals watch;
        ASSERT_TRUE(watch.isInstalled());
        EXPECT_EQ(received(watch, signalNumber), QList<int> { signalNumber });
    }
}

TEST(TerminationSignals, SecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TerminationSignals watch;
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(TerminationSignals, OneHolderAtATimeAndTheOldHandlersComeBack)
{
    struct sigaction previous { };
    previous.sa_handler = [](int) { g_previousHandlerRan = 1; };
    sigemptyset(&previous.sa_mask);
    struct sigaction saved { };
    sigaction(SIGTERM, &previous, &saved);
    {
        TerminationSignals first;
        TerminationSignals second;
        EXPECT_TRUE(first.isInstalled());
        EXPECT_FALSE(second.isInstalled());
    }
    // Once the holder is gone, another may take them.
    {
        TerminationSignals again;
        EXPECT_TRUE(again.isInstalled());
    }
    g_previousHandlerRan = 0;
    std::raise(SIGTERM);
    EXPECT_EQ(g_previousHandlerRan, 1);
    sigaction(SIGTERM, &saved, nullptr);
}
