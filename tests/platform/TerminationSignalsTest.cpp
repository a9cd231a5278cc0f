// The signals of a desktop or a terminal as quitting: the first arrives on the main thread, Ctrl-C again
// or SIGTERM again ends the process at once (SIGHUP again does not), one holder at a time, and the old
// handlers come back when the holder goes. One ignored as the process started stays ignored (SIGTERM aside).

#include "DefaultSignals.h"

#include "signals/TerminationSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// The requests that come of the signals sent, once the first has come.
QList<int> received(TerminationSignals &watch, int raised, int thenRaised = 0)
{
    QList<int> numbers;
    QObject::connect(
        &watch, &TerminationSignals::terminationRequested, [&](int number) { numbers << number; });
    // To the process, as another program sends it, not to this thread.
    ::kill(::getpid(), raised);
    if (thenRaised != 0)
        ::kill(::getpid(), thenRaised);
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
    const DefaultSignals asAtATerminal;
    QList<int> numbers;
    for (const TerminationSignals::Signal &each : TerminationSignals::quitSignals()) {
        SCOPED_TRACE(each.name);
        numbers << each.number;
        TerminationSignals watch;
        ASSERT_TRUE(watch.isInstalled());
        EXPECT_EQ(received(watch, each.number), QList<int> { each.number });
    }
    // What a closed terminal, Ctrl-C, Ctrl-\ and a log-out send.
    for (const int sent : { SIGHUP, SIGINT, SIGQUIT, SIGTERM })
        EXPECT_TRUE(numbers.contains(sent)) << sent;
}

// A process started with a signal ignored keeps it ignored: under nohup a closed terminal (SIGHUP), and as a
// background job of a script Ctrl-C and Ctrl-\ at the terminal (SIGINT, SIGQUIT), do not end it. A child
// started with the signal ignored is sent it and then SIGTERM: still running, it takes SIGTERM as its first
// request and ends with it as its status. SIGTERM, which nobody asks a program to ignore, is taken even so.
TEST(TerminationSignals, ASignalIgnoredAtTheStartStaysIgnored)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DefaultSignals asAtATerminal;
    struct Case {
        int ignored;
        int sentAfter;
        int firstRequest;
    };
    for (const Case c : { Case { SIGHUP, SIGTERM, SIGTERM }, Case { SIGINT, SIGTERM, SIGTERM },
             Case { SIGQUIT, SIGTERM, SIGTERM }, Case { SIGTERM, SIGHUP, SIGTERM } }) {
        SCOPED_TRACE(qPrintable(TerminationSignals::nameOf(c.ignored)));
        EXPECT_EXIT(
            {
                struct sigaction ignore { };
                ignore.sa_handler = SIG_IGN;
                sigemptyset(&ignore.sa_mask);
                sigaction(c.ignored, &ignore, nullptr);
                TerminationSignals watch;
                if (!watch.isInstalled())
                    std::_Exit(100);
                struct sigaction now { };
                sigaction(c.ignored, nullptr, &now);
                const bool keptIgnored = now.sa_handler == SIG_IGN;
                if (keptIgnored != (c.ignored != SIGTERM))
                    std::_Exit(101);
                const QList<int> first = received(watch, c.ignored, c.sentAfter);
                std::_Exit(first.isEmpty() ? 102 : first.first());
            },
            ::testing::ExitedWithCode(c.firstRequest), "");
    }
}

// A reader that went is no request to quit: its write fails instead of ending the process.
TEST(TerminationSignals, ABrokenPipeEndsNothing)
{
    struct sigaction pipeBefore { };
    sigaction(SIGPIPE, nullptr, &pipeBefore);
    {
        TerminationSignals watch;
        ASSERT_TRUE(watch.isInstalled());
        struct sigaction now { };
        sigaction(SIGPIPE, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        EXPECT_EQ(::write(ends[1], "x", 1), -1);
        EXPECT_EQ(errno, EPIPE);
        ::close(ends[1]);
        EXPECT_EQ(received(watch, SIGTERM), QList<int> { SIGTERM });
    }
    struct sigaction after { };
    sigaction(SIGPIPE, nullptr, &after);
    EXPECT_EQ(after.sa_handler, pipeBefore.sa_handler);
}

TEST(TerminationSignals, SecondSignalEndsTheProcessAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DefaultSignals asAtATerminal;
    EXPECT_EXIT(
        {
            TerminationSignals watch;
            std::raise(SIGTERM);
            std::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(128 + SIGINT), "");
}

TEST(TerminationSignals, ASecondRequestFromElsewhereLetsTheQuitGoOnAndARepeatEndsIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const DefaultSignals asAtATerminal;
    // A session's end sends SIGTERM and then SIGHUP: the quit under way goes on (it stores the votes).
    EXPECT_EXIT(
        {
            TerminationSignals watch;
            std::raise(SIGTERM);
            std::raise(SIGHUP);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    // SIGHUP again is the same request: nobody types it. A terminal closed under a shell sends it twice (the
    // shell passes it on to its job, then the kernel hangs up the foreground group); a log-out sends SIGTERM
    // and SIGHUP, and a launcher may pass one on as well.
    for (const QList<int> &sent : { QList<int> { SIGHUP, SIGHUP }, QList<int> { SIGTERM, SIGHUP, SIGHUP },
             QList<int> { SIGHUP, SIGTERM, SIGHUP } }) {
        EXPECT_EXIT(
            {
                TerminationSignals watch;
                for (const int number : sent)
                    std::raise(number);
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(7), "");
    }
    // SIGTERM again is someone insisting, after SIGHUP's repeats too.
    EXPECT_EXIT(
        {
            TerminationSignals watch;
            std::raise(SIGHUP);
            std::raise(SIGHUP);
            std::raise(SIGTERM);
            std::raise(SIGTERM);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
    EXPECT_EXIT(
        {
            TerminationSignals watch;
            std::raise(SIGTERM);
            std::raise(SIGHUP);
            std::raise(SIGTERM);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(128 + SIGTERM), "");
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
