// The reconnect panel: how it closes decides whether the session gave up (Cancel and the title bar's close
// button do, an open socket does not), and it says so once, before it is gone.
#include "live/reconnect/TWReconnectSessionWindowController.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

TEST(ReconnectPanel, HowItClosesDecidesWhetherTheSessionGaveUp)
{
    struct Case {
        const char *name;
        // Each way of closing is a callable, so the loop below runs the same checks on a fresh
        // panel for all three.
        std::function<void(TWReconnectSessionWindowController &)> close;
        bool canceled;
    };
    const Case cases[] = {
        { "the Cancel button",
            [](TWReconnectSessionWindowController &panel) { panel.cancelButton()->click(); }, true },
        { "the title bar's close button",
            [](TWReconnectSessionWindowController &panel) { panel.window()->close(); }, true },
        { "the socket open again",
            [](TWReconnectSessionWindowController &panel) { panel.reconnectSuceeded(); }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TWReconnectSessionWindowController panel;
        // Starts as the opposite of the expected outcome, so a signal that never comes cannot
        // pass: for Cancel it starts false, and only the slot can turn it true.
        bool canceledWhenTold = !c.canceled;
        int told = 0;
        // With no context object the lambda runs directly inside the emit, so it reads canceled()
        // as any listener would at that moment.
        QObject::connect(&panel, &TWReconnectSessionWindowController::panelWillClose, [&] {
            ++told;
            canceledWhenTold = panel.canceled();
        });
        panel.window()->show();
        // A child is visible only when its window is shown; without this, the last check of the
        // loop could pass on a panel that never appeared.
        ASSERT_TRUE(panel.cancelButton()->isVisible());
        c.close(panel);
        // No event loop runs after the close, so the signal has to be emitted within the call
        // itself.
        EXPECT_EQ(told, 1);
        EXPECT_EQ(canceledWhenTold, c.canceled) << "the outcome is settled before the panel says it closes";
        EXPECT_EQ(panel.canceled(), c.canceled);
        EXPECT_FALSE(panel.window()->isVisible());
    }
}

TEST(ReconnectPanel, TheLostConnectionAlertIsOneAndSaysWhatToDo)
{
    const Alert &alert = TWReconnectSessionWindowController::sessionReconnectFailedAlert();
    // Compares addresses, not contents: an equal copy made on each call would fail.
    EXPECT_EQ(&alert, &TWReconnectSessionWindowController::sessionReconnectFailedAlert());
    EXPECT_EQ(alert.messageText, QString::fromLatin1(kLostNetworkConnectionMessage));
    EXPECT_EQ(alert.informativeText, QString::fromLatin1(kLostNetworkConnectionInformative));
    EXPECT_EQ(alert.buttons, QStringList { QStringLiteral("OK") });
}
