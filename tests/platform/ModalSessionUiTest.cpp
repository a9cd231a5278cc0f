// The blocking modal run: the code it returns, abort and stop, nested runs that end from
// the inside out, a double abort from one close path, and a window deleted while it runs.

#include "modal/ModalSession.h"

#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tests that run a window first queue what will end the run on a zero-length timer, because
// runModalForWindow blocks and only the events handled during the run can fire that timer. The
// code it returns then tells which ending took effect. The session is reached through static
// functions, so its state is shared between tests; the depth checks show that a finished run
// leaves nothing behind.
TEST(ModalSession, ReturnsTheCodeItWasEndedWith)
{
    QWidget window;
    QTimer::singleShot(0, [] { ModalSession::stopModalWithCode(7); });
    EXPECT_EQ(ModalSession::runModalForWindow(&window), 7);
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window.isVisible());

    // The window is still visible and modal from the run before, so this also shows that it can be
    // run again without being hidden first.
    QTimer::singleShot(0, [] { ModalSession::abortModal(); });
    EXPECT_EQ(ModalSession::runModalForWindow(&window), kModalResponseAbort);
    QTimer::singleShot(0, [] { ModalSession::stopModal(); });
    EXPECT_EQ(ModalSession::runModalForWindow(&window), kModalResponseStop);
    EXPECT_EQ(ModalSession::runDepth(), 0);
}

TEST(ModalSession, NestedRunsEndInnermostFirstAndADoubleAbortEndsOnlyOne)
{
    QWidget outer;
    QWidget inner;
    int innerCode = 0;
    QWidget *seenInside = nullptr;
    QTimer::singleShot(0, [&] {
        // Queued before the inner run starts, so it fires within that run, at depth 2.
        QTimer::singleShot(0, [&] {
            seenInside = ModalSession::modalWindow();
            EXPECT_EQ(ModalSession::runDepth(), 2);
            // The window's close path and its cancel button both abort.
            ModalSession::abortModal();
            ModalSession::abortModal();
        });
        innerCode = ModalSession::runModalForWindow(&inner);
        EXPECT_EQ(ModalSession::modalWindow(), &outer);
        // Queued only after the inner run has returned, so code 2 goes to the outer run.
        QTimer::singleShot(0, [] { ModalSession::stopModalWithCode(2); });
    });
    EXPECT_EQ(ModalSession::runModalForWindow(&outer), 2) << "the outer run survived the double abort";
    EXPECT_EQ(innerCode, kModalResponseAbort);
    EXPECT_EQ(seenInside, &inner);
    EXPECT_EQ(ModalSession::modalWindow(), nullptr);
}

TEST(ModalSession, AWindowDeletedWhileItRunsEndsItsRun)
{
    auto *window = new QWidget;
    QTimer::singleShot(0, [window] { delete window; });
    EXPECT_EQ(ModalSession::runModalForWindow(window), kModalResponseAbort);
    EXPECT_EQ(ModalSession::runDepth(), 0);
}

TEST(ModalSession, EndingWithNoRunAndNullWindowsDoNothing)
{
    ModalSession::abortModal();
    ModalSession::stopModal();
    // No timer is waiting to end a run here, so a null window has to return at once.
    EXPECT_EQ(ModalSession::runModalForWindow(nullptr), kModalResponseAbort);
    QWidget window;
    ModalSession::showApplicationModal(&window);
    EXPECT_TRUE(window.isVisible()) << "shown and returned at once";
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
}

} // namespace
