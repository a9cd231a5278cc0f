// The live session's master toolbar: its two columns and their sizes, the notifications its buttons
// post, twin buttons keeping their states across a switch of columns, and the session's
// notifications enabling, disabling and resetting its buttons.
#include "session/toolbar/TWMasterToolbarView.h"

#include "session/SessionImages.h"
#include "session/TWPollingSessionModel.h"
#include "session/poll/TWPollViewModel.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "widgets/TWToolbarButtons.h"

#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Watches the view from both sides: posts that leave it are collected in posted, and post() sends
// it notifications as the rest of the session would.
class MasterToolbarViewUiTest : public ::testing::Test {
protected:
    MasterToolbarViewUiTest()
    {
        // Keeps the icon's frame under the test's control.
        model.stopNetworkIconTimer();
        // Every post whose sender is the view.
        for (const char *name :
            { kCloseWasPressedNotification, kCollapseWasPressedNotification, kExpandWasPressedNotification,
                kToggleParticipantsWindowWasPressedNotification, kToggleResultsWindowWasPressedNotification,
                kTogglePollingWindowWasPressedNotification, kOpenSettingsWindowWasPressedNotification }) {
            // Filtered on the view as sender, so a press that posted under another sender would be
            // missing from the list.
            NotificationCenter::defaultCenter().addObserver(
                &listener, QString::fromLatin1(name), &view, [this](const Notification &n) {
                    EXPECT_TRUE(n.userInfo.isEmpty());
                    posted.append(n.name);
                });
        }
    }
    // Detaches the view from the notification center and the model before the members go. One test
    // has already called it by then, so it must bear a second call.
    ~MasterToolbarViewUiTest() override { view.clearReferences(); }

    // Without a sender given, the post comes from an object the view was never told about, which
    // is how tests play another session.
    void post(const char *name, const QVariantMap &userInfo = {}, QObject *from = nullptr)
    {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(name), from ? from : &sender, userInfo);
    }

    // Every button of both columns.
    QList<TWToolbarButtons *> buttons() const
    {
        return { view.collapseButton(), view.expandButton(), view.settingsButton(),
            view.settingsButtonCollapsed(), view.exitButton(), view.pollingButton(),
            view.pollingButtonCollapsed(), view.resultsButton(), view.resultsButtonCollapsed(),
            view.participantsButton(), view.participantsButtonCollapsed() };
    }

    // Declared before the view, which holds a pointer to it, and so destroyed after it.
    TWMasterToolbarViewModel model;
    TWMasterToolbarView view { QRect(0, 0, TWMasterToolbarView::getExpandedToolbarWidth(),
                                   TWMasterToolbarView::getExpandedToolbarWidth()),
        &model };
    QObject listener;
    QObject sender;
    QStringList posted;
};

} // namespace

TEST_F(MasterToolbarViewUiTest, ColumnsHaveTheirSizesAndStartExpandedWithResultsAndAttendeesDisabled)
{
    EXPECT_EQ(TWMasterToolbarView::getExpandedToolbarWidth(), 151);
    EXPECT_EQ(view.getExpandedHeight(), 159);
    EXPECT_EQ(view.getCollapsedHeight(), 172);
    EXPECT_EQ(view.expandedToolbarView()->size(), QSize(151, 159));
    EXPECT_EQ(view.collapsedToolbarView()->size(), QSize(30, 172));
    // isHidden reads the column's own flag, which works although the fixture does not show the
    // view itself.
    EXPECT_FALSE(view.expandedToolbarView()->isHidden());
    EXPECT_TRUE(view.collapsedToolbarView()->isHidden());

    // Body frames are given from the band's bottom: the polling button is the topmost.
    EXPECT_EQ(view.pollingButton()->geometry(), QRect(4, 8, 143, 28));
    // Worked from the 99-high band: 8 + 28 leaves 63 below the polling button, 66 + 28 leaves 5
    // below this one.
    EXPECT_EQ(view.participantsButton()->geometry(), QRect(4, 66, 143, 28));
    EXPECT_EQ(view.pollingButton()->parentWidget()->geometry(), QRect(0, 34, 151, 99));
    EXPECT_EQ(view.settingsButtonCollapsed()->geometry(), QRect(2, 4, 25, 25));
    EXPECT_EQ(view.pollingButton()->stringValue(), u"POLLING"_s);

    for (TWToolbarButtons *button : buttons()) {
        // Both twins of results and attendees are listed: a button left enabled in the hidden
        // column would become usable after a switch.
        const bool disabledAtStart = button == view.resultsButton() || button == view.resultsButtonCollapsed()
            || button == view.participantsButton() || button == view.participantsButtonCollapsed();
        EXPECT_EQ(button->isEnabled(), !disabledAtStart);
        EXPECT_EQ(button->state(), 0);
    }
    EXPECT_EQ(view.participantsCounter()->text(), u"0"_s);
    EXPECT_TRUE(view.expandedBlockingOverlay()->isHidden());
    // The collapsed polling button has no disabled picture.
    view.pollingButtonCollapsed()->setEnabled(false);
    EXPECT_TRUE(view.pollingButtonCollapsed()->image().isNull());
}

TEST_F(MasterToolbarViewUiTest, PressesPostTheirNotificationsWithTheViewAsSender)
{
    // Results and attendees start disabled, and a disabled button would take no click, so they are
    // enabled first.
    view.enableParticipants();
    view.resultsButton()->setEnabled(true);
    view.resultsButtonCollapsed()->setEnabled(true);
    // Shown together, which the model's flag never does, so that one loop can press the buttons of
    // both columns.
    view.expandedToolbarView()->show();
    view.collapsedToolbarView()->show();
    const QList<std::pair<TWToolbarButtons *, QString>> presses = {
        { view.exitButton(), u"closeWasPressed"_s },
        { view.collapseButton(), u"collapseWasPressed"_s },
        { view.expandButton(), u"expandWasPressed"_s },
        { view.participantsButton(), u"toggleParticipantsWindowWasPressed"_s },
        { view.participantsButtonCollapsed(), u"toggleParticipantsWindowWasPressed"_s },
        { view.resultsButton(), u"toggleResultsWindowWasPressed"_s },
        { view.resultsButtonCollapsed(), u"toggleResultsWindowWasPressed"_s },
        { view.pollingButton(), u"togglePollingWindowWasPressed"_s },
        { view.pollingButtonCollapsed(), u"togglePollingWindowWasPressed"_s },
        { view.settingsButton(), u"openSettingsWindowWasPressed"_s },
        { view.settingsButtonCollapsed(), u"openSettingsWindowWasPressed"_s },
    };
    for (const auto &[button, name] : presses) {
        SCOPED_TRACE(name.toStdString());
        // Emptied for each press, so the comparison below also catches a button that posts twice.
        posted.clear();
        // The point lies inside even the small 25 by 25 buttons of the collapsed column.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
        EXPECT_EQ(posted, QStringList { name });
        // The button has flipped its state before the controller hears of it.
        EXPECT_EQ(button->state(), 1);
    }
}

TEST_F(MasterToolbarViewUiTest, SwitchingColumnsCopiesTwinStates)
{
    view.enableParticipants();
    view.pollingButton()->setState(1);
    view.updateAttendeesButtonState(1);
    // The visible button's own 0 is what the switch has to copy, not the 1 given in the line
    // before.
    view.participantsButton()->setState(0);
    // Stands for the press that starts a collapse. This button has no twin, so the switch resets
    // it to 0 instead of copying it.
    view.collapseButton()->setState(1);
    // The view follows the model's flag by itself; no controller takes part here.
    model.setToolbarIsCollapsed(true);
    EXPECT_TRUE(view.expandedToolbarView()->isHidden());
    EXPECT_FALSE(view.collapsedToolbarView()->isHidden());
    EXPECT_EQ(view.pollingButtonCollapsed()->state(), 1);
    EXPECT_EQ(view.participantsButtonCollapsed()->state(), 0);
    EXPECT_EQ(view.resultsButtonCollapsed()->state(), 0);
    EXPECT_EQ(view.collapseButton()->state(), 0);
    EXPECT_EQ(view.getVisibleResultsButton(), view.resultsButtonCollapsed());

    // Now the other way: what was changed in the collapsed column wins over the older states of
    // the hidden one, polling going from 1 to 0 and results from 0 to 1.
    view.pollingButtonCollapsed()->setState(0);
    view.resultsButtonCollapsed()->setState(1);
    view.expandButton()->setState(1);
    model.setToolbarIsCollapsed(false);
    EXPECT_FALSE(view.expandedToolbarView()->isHidden());
    EXPECT_TRUE(view.collapsedToolbarView()->isHidden());
    EXPECT_EQ(view.pollingButton()->state(), 0);
    EXPECT_EQ(view.resultsButton()->state(), 1);
    EXPECT_EQ(view.expandButton()->state(), 0);
}

TEST_F(MasterToolbarViewUiTest, SessionNotificationsEnableResultsAndSettingsAndCountAttendees)
{
    // This session's poll window model, session model and attendees window; another session's news
    // (from the fixture's sender) changes nothing.
    QObject poll;
    QObject session;
    QObject attendees;
    // From here on the sender decides whether a post counts.
    view.observeSession(&session, &poll);
    view.observeAttendeesWindow(&attendees);
    for (const char *name : { kOnPollingStartedNotification, kOnPollingStoppedNotification }) {
        SCOPED_TRACE(name);
        // Disabled again in each round, so the stop cannot pass on what the start has enabled.
        view.disableResults();
        post(name);
        EXPECT_FALSE(view.resultsButton()->isEnabled());
        post(name, {}, &poll);
        EXPECT_TRUE(view.resultsButton()->isEnabled());
        EXPECT_TRUE(view.resultsButtonCollapsed()->isEnabled());
    }

    const QString inProgress = QString::fromLatin1(kInProgressChangedKey);
    post(kInProgressChangedEventNotification, { { inProgress, true } });
    EXPECT_TRUE(view.settingsButton()->isEnabled());
    // A question in progress locks the settings in both columns; the same post from a stranger
    // just above did not.
    post(kInProgressChangedEventNotification, { { inProgress, true } }, &poll);
    EXPECT_FALSE(view.settingsButton()->isEnabled());
    EXPECT_FALSE(view.settingsButtonCollapsed()->isEnabled());
    // Without the key the post is ignored. Read as false, it would unlock the settings while a
    // question runs.
    post(kInProgressChangedEventNotification, {}, &poll);
    EXPECT_FALSE(view.settingsButton()->isEnabled());
    post(kInProgressChangedEventNotification, { { inProgress, false } }, &poll);
    EXPECT_TRUE(view.settingsButton()->isEnabled());
    EXPECT_TRUE(view.settingsButtonCollapsed()->isEnabled());

    const QString count = QString::fromLatin1(kAttendeesCountKey);
    post(kPollingSessionAttendeesCountDidUpdateNotification, { { count, 37 } }, &session);
    EXPECT_EQ(view.participantsCounter()->text(), u"37"_s);
    post(kPollingSessionAttendeesCountDidUpdateNotification, { { count, 99 } });
    EXPECT_EQ(view.participantsCounter()->text(), u"37"_s);
    // The count has two accepted senders, the session model and the attendees window, and the
    // latest post wins: 37 from the one, then 12 from the other.
    post(kPollingSessionAttendeesCountDidUpdateNotification, { { count, 12 } }, &attendees);
    EXPECT_EQ(view.participantsCounter()->text(), u"12"_s);
    // The attendees window handed over again keeps the session model's count coming.
    view.observeAttendeesWindow(nullptr);
    // With nullptr handed over, the former attendees window is a stranger like any other, so the
    // counter stays at 12.
    post(kPollingSessionAttendeesCountDidUpdateNotification, { { count, 13 } }, &attendees);
    EXPECT_EQ(view.participantsCounter()->text(), u"12"_s);
    post(kPollingSessionAttendeesCountDidUpdateNotification, { { count, 14 } }, &session);
    EXPECT_EQ(view.participantsCounter()->text(), u"14"_s);

    // After clearReferences nothing reaches the view.
    view.clearReferences();
    // Sent by the poll model that was observed until now; the settings stay enabled because the
    // subscription is gone.
    post(kInProgressChangedEventNotification, { { inProgress, true } }, &poll);
    EXPECT_TRUE(view.settingsButton()->isEnabled());
    // The model's own changes no longer arrive either, so the expanded column stays.
    model.setToolbarIsCollapsed(true);
    EXPECT_FALSE(view.expandedToolbarView()->isHidden());
}

TEST_F(MasterToolbarViewUiTest, AllResultsWindowsClosedResetsOrDisablesResults)
{
    struct Case {
        const char *what;
        QVariantMap userInfo;
        bool enabled;
        qint64 expandedState;
    };
    const QString count = QString::fromLatin1(kQuestionCountKey);
    const QString past = QString::fromLatin1(kIsPastSessionKey);
    // The button is disabled for a past session with a count of 0, and otherwise enabled and reset
    // to 0. A post lacking either key is ignored, which is why the last two rows keep the state 1
    // set before the post.
    const Case cases[] = {
        { "live session", { { count, 0 }, { past, false } }, true, 0 },
        { "past session with questions", { { count, 3 }, { past, true } }, true, 0 },
        { "past session without questions", { { count, 0 }, { past, true } }, false, 0 },
        { "no question count", { { past, true } }, true, 1 },
        { "no past-session flag", { { count, 0 } }, true, 1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with both twins enabled and on; otherwise the case that disables them
        // would carry over into the next.
        for (TWToolbarButtons *button : { view.resultsButton(), view.resultsButtonCollapsed() }) {
            button->setEnabled(true);
            button->setState(1);
        }
        // Taken although the sender is unknown to the view, unlike the session's posts in the test
        // before.
        post(kAllResultsWindowsDidCloseNotification, c.userInfo);
        EXPECT_EQ(view.resultsButton()->isEnabled(), c.enabled);
        EXPECT_EQ(view.resultsButtonCollapsed()->isEnabled(), c.enabled);
        EXPECT_EQ(view.resultsButton()->state(), c.expandedState);
    }
    // A live session resets only the visible button.
    view.resultsButtonCollapsed()->setState(1);
    post(kAllResultsWindowsDidCloseNotification, { { count, 2 }, { past, false } });
    EXPECT_EQ(view.resultsButtonCollapsed()->state(), 1);
}

TEST_F(MasterToolbarViewUiTest, NetworkIconShowsOneOfFourFramesAndOverlaysFollowTheModel)
{
    // The expected picture is made by the same loader at the same size. The comparison goes
    // through QImage because QPixmap has no equality operator.
    const QImage frame1
        = SessionImages::pixmap(kNetworkActivityAnimationImageNames[1], QSize(25, 25)).toImage();
    model.setNetworkIconFrameCounter(1);
    EXPECT_EQ(view.networkIconExpanded()->pixmap().toImage(), frame1);
    EXPECT_EQ(view.networkIconCollapsed()->pixmap().toImage(), frame1);
    // Frames run from 0 to 3, so 4 names no picture; the icon keeps frame 1 instead of reading
    // past the end.
    model.setNetworkIconFrameCounter(4);
    EXPECT_EQ(view.networkIconExpanded()->pixmap().toImage(), frame1);

    // The flag says hidden, so false shows the overlays. Both columns get theirs at once,
    // whichever is in sight, so a switch of columns cannot uncover an unblocked one.
    model.setIsBlockingOverlayHidden(false);
    EXPECT_FALSE(view.expandedBlockingOverlay()->isHidden());
    EXPECT_FALSE(view.collapsedBlockingOverlay()->isHidden());
    model.setIsBlockingOverlayHidden(true);
    EXPECT_TRUE(view.collapsedBlockingOverlay()->isHidden());

    // Reaches the buttons of the hidden column as well, exit, collapse and expand included.
    view.controlsShouldBeEnabled(false);
    for (TWToolbarButtons *button : buttons())
        EXPECT_FALSE(button->isEnabled());
}
