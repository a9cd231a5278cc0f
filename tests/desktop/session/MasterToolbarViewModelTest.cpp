// The toolbar's model: the icon frames, the overlay flag's notification and the question started last.
#include "session/TWPollingSessionModel.h"
#include "session/toolbar/TWMasterToolbarViewModel.h"

#include "notifications/NotificationCenter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Collects the overlay notification from whatever sender, as the nullptr filter allows. The
// listener is in place before a test builds its model, so a post from the constructor would be
// caught too.
class MasterToolbarViewModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kBlockingOverlayHiddenDidChangeNotification), nullptr,
            [this](const Notification &n) { m_posted.append(n); });
    }
    // The notification center is shared by the whole process, so the listener has to be taken out
    // before it is destroyed.
    void TearDown() override { NotificationCenter::defaultCenter().removeObserver(&m_listener); }

    QObject m_listener;
    QList<Notification> m_posted;
};

} // namespace

TEST_F(MasterToolbarViewModelTest, NewModelHasHiddenOverlaysPostsNothingAndAnimates)
{
    TWMasterToolbarViewModel model;
    EXPECT_TRUE(model.isBlockingOverlayHidden());
    EXPECT_TRUE(m_posted.isEmpty());
    EXPECT_EQ(MASTER_TOOLBAR_NETWORK_ICON_FRAME_COUNTER, u"networkIconFrameCounter"_s);
    EXPECT_EQ(MASTER_TOOLBAR_TOOLBAR_IS_COLLAPSED, u"toolbarIsCollapsed"_s);
    ASSERT_NE(model.networkIconTimer(), nullptr);
    EXPECT_TRUE(model.networkIconTimer()->isActive());
    // With four frames, 250 ms each make one full turn of the icon per second.
    EXPECT_EQ(model.networkIconTimer()->interval(), 250);
}

TEST_F(MasterToolbarViewModelTest, IconCounterWrapsAfterFourTicks)
{
    TWMasterToolbarViewModel model;
    // Leaves the calls below as the only ticks.
    model.stopNetworkIconTimer();
    QSignalSpy changes(&model, &TWMasterToolbarViewModel::networkIconFrameCounterChanged);
    QList<int> frames;
    for (int i = 0; i < 5; ++i) {
        model.animateNetworkIcon();
        frames.append(model.networkIconFrameCounter());
    }
    // The counter starts at 0 and counts modulo four: 1, 2, 3, then 3 + 1 wraps to 0, and the
    // fifth tick gives 1 again. The wrap signals like any other step, hence five changes.
    EXPECT_EQ(frames, (QList<int> { 1, 2, 3, 0, 1 }));
    EXPECT_EQ(changes.count(), 5);
}

TEST_F(MasterToolbarViewModelTest, OverlayFlagPostsEvenWhenUnchanged)
{
    TWMasterToolbarViewModel model;
    // A new model already has the flag at true, so this first post comes from a call that changes
    // nothing.
    model.setIsBlockingOverlayHidden(true);
    model.setIsBlockingOverlayHidden(false);
    // ASSERT, since the lines below index the list.
    ASSERT_EQ(m_posted.size(), 2);
    EXPECT_TRUE(m_posted[0].userInfo.value(u"isBlockingOverlayHidden"_s).toBool());
    EXPECT_FALSE(m_posted[1].userInfo.value(u"isBlockingOverlayHidden"_s).toBool());
    EXPECT_EQ(m_posted[1].object, &model);
}

TEST_F(MasterToolbarViewModelTest, QuestionStartedLastInItsOwnPollWindowIsKept)
{
    TWMasterToolbarViewModel model;
    QObject poll;
    // Ties the model to this one sender; the posts further down differ mainly in who sends them.
    model.observePollModel(&poll);
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    question->setIdentifier(VantryID::randomVantryID());
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.post(QString::fromLatin1(kOnPollingStartedNotification), &poll,
        { { u"question"_s, QVariant::fromValue(question) } });
    EXPECT_EQ(model.questionId(), question->identifier());

    // The session model passes the start on without a question, and another session's poll window
    // starts its own: the question stays.
    TWPollingSessionModel session(nullptr, nullptr, KeloCourse::course(), QString(), nullptr);
    session.observeQuestionStarts(&poll);
    center.post(QString::fromLatin1(kOnPollingStartedNotification), &session);
    EXPECT_EQ(model.questionId(), question->identifier());
    QObject otherPoll;
    KeloQuestionV5Ptr other = KeloQuestionV5::question();
    other->setIdentifier(VantryID::randomVantryID());
    center.post(QString::fromLatin1(kOnPollingStartedNotification), &otherPoll,
        { { u"question"_s, QVariant::fromValue(other) } });
    EXPECT_EQ(model.questionId(), question->identifier());

    // From the observed poll window a start without a question clears the id, though the same
    // empty post from the session model was passed over above.
    center.post(QString::fromLatin1(kOnPollingStartedNotification), &poll);
    EXPECT_FALSE(model.questionId().has_value());
}
