// Results windows over a live polling session model: the session reaches them through its results
// source, they open on the newest question and follow each question the poll window starts.
#include "session/TWPollingSessionModel.h"
#include "session/TWPollingSessionResultsSource.h"

#include "results/window/TWResultsViewModel.h"

#include "notifications/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The end date rises with the number, 1001.0 for question 1 and 1002.0 for question 2, so ordering
// by date and by number agree.
KeloQuestionV5Ptr stoppedQuestion(uint64_t number, uint16_t type = kQuestionTypeMulti)
{
    KeloQuestionV5Ptr q = KeloQuestionV5::question();
    q->setQuestionType(type);
    q->setQuestionNumber(number);
    q->setEndDate(VantryDate(1000.0 + double(number)));
    return q;
}

// As the poll window announces a question it has just started.
void startQuestion(QObject *pollWindow, const KeloQuestionV5Ptr &question)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingStartedNotification), pollWindow,
        { { QString::fromLatin1(kQuestionKey), QVariant::fromValue(question) } });
}

} // namespace

TEST(PollingSessionResultsSourceTest, ResultsOfALiveSessionShowTheNewestQuestionAndFollowEachStart)
{
    // A null first argument makes the session a live one; the test below passes a past session
    // there and isPastSession() turns true.
    TWPollingSessionModel session(nullptr, nullptr, KeloCourse::course(), u"remote"_s, nullptr);
    session.setSortedQuestions({ stoppedQuestion(1), stoppedQuestion(2, kQuestionTypeTarget) });

    const TWResultsSessionSourcePtr source = TWPollingSessionResultsSource::sourceFor(&session);
    EXPECT_FALSE(source->isPastSession());
    EXPECT_EQ(source->networkActivityCount(), 0);
    EXPECT_EQ(source->scoreSettings(), session.scoreSettings());
    EXPECT_EQ(source->sortedResultsAdapters().size(), 2u);

    TWResultsViewModel window;
    window.setPollingSessionModel(source);
    window.updateResultsViewModelPropertyBindings();
    EXPECT_EQ(window.selectedQuestionIndex(), 1);
    EXPECT_EQ(window.selectedQuestion(), session.sortedQuestions().back());
    EXPECT_EQ(window.selectedQuestionTypeString(), u"Target"_s);

    // A compare window looking back at the first question moves too.
    std::unique_ptr<TWResultsViewModel> compare = window.mutableCopy();
    // Index 0 puts the copy off the newest question, so reaching index 2 below proves it was moved
    // and did not just stay at the end.
    compare->setSelectedQuestionIndex(0);

    QObject pollWindow;
    session.observeQuestionStarts(&pollWindow);
    const KeloQuestionV5Ptr third = stoppedQuestion(3, kQuestionTypeShort);
    startQuestion(&pollWindow, third);
    // No event loop runs after the post, so the third question has to be in the list by the time
    // the post returns.
    ASSERT_EQ(session.sortedQuestions().size(), 3u);
    for (TWResultsViewModel *model : { &window, compare.get() }) {
        EXPECT_EQ(model->selectedQuestionIndex(), 2);
        EXPECT_EQ(model->selectedQuestion(), third);
        EXPECT_EQ(model->selectedQuestionNumberString(), u"Question 3"_s);
    }
    window.cleanup();
    compare->cleanup();
}

TEST(PollingSessionResultsSourceTest, ASessionThatIsGoneReadsAsEmptyAndLeavesTheWindowAsItIs)
{
    // Held by pointer so that the test can destroy the session while the source and the window
    // live on.
    auto session = std::make_unique<TWPollingSessionModel>(
        PastSessionV3::pastSession(), nullptr, KeloCourse::course(), u"remote"_s, nullptr);
    session->setSortedQuestions({ stoppedQuestion(1), stoppedQuestion(2) });
    const TWResultsSessionSourcePtr source = TWPollingSessionResultsSource::sourceFor(session.get());
    EXPECT_TRUE(source->isPastSession());

    TWResultsViewModel window;
    window.setPollingSessionModel(source);
    window.updateResultsViewModelPropertyBindings();
    // A past session opens on its first question, where the live one above, also with two, opens
    // on its last.
    EXPECT_EQ(window.selectedQuestionIndex(), 0);

    session.reset();
    EXPECT_TRUE(source->sortedQuestions().empty());
    // This was true before the reset: with the session gone the source falls back to false, but
    // still gives non-null score settings.
    EXPECT_FALSE(source->isPastSession());
    EXPECT_NE(source->scoreSettings(), nullptr);
    // Rebinding now meets an empty list, where a last index would be 0 - 1 = -1, and has to keep
    // the selection at 0.
    window.updateResultsViewModelPropertyBindings();
    EXPECT_EQ(window.selectedQuestionIndex(), 0);
    window.cleanup();
}
