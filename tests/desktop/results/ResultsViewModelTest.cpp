// The results window's model: which question it chooses, which controls it enables, which response
// view it shows and refreshes, how it follows a question start, and its copy for a compare window.
#include "ResultsFixtures.h"

#include "results/window/TWResultsViewModel.h"

#include "notifications/NotificationCenter.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace results_fixtures;

namespace {

// Records the names the view model posts while it lives.
class PostRecorder : public QObject {
public:
    // Only posts whose sender is the given view model are recorded, so a second window in the same
    // test cannot add to the list. Create it before the call whose posts matter, because nothing
    // earlier is kept.
    explicit PostRecorder(const TWResultsViewModel *sender)
    {
        // Names are appended in the order they are posted, with repeats, which lets a test compare
        // the whole list and so check both the order and that nothing else was sent.
        for (const char *name : { kUpdateQuestionImagesCollectionViewSelectionNotification,
                 kUpdateGraphNotification, kSetupGeneralAnswerResponsesNotification,
                 kReloadGeneralAnswerTableNotification, kUpdateTargetResultsNotification })
            NotificationCenter::defaultCenter().addObserver(this, QString::fromLatin1(name), sender,
                [this](const Notification &n) { names.append(n.name); });
    }
    // The observers hold a lambda that captures this recorder, so they are removed here, before
    // the names list is destroyed. A post arriving later would otherwise write to a dead object.
    ~PostRecorder() override { NotificationCenter::defaultCenter().removeObserver(this); }
    QStringList names;
};

// Builds a fake session over the given questions. With past set it also gets a past session that
// has a name and viewable results; without it no past session is assigned and the view model
// treats the session as live.
std::shared_ptr<FakeResultsSession> session(std::initializer_list<KeloQuestionV5Ptr> questions, bool past)
{
    auto s = std::make_shared<FakeResultsSession>();
    s->questions = questions;
    if (past) {
        s->past = PastSessionV3::pastSession();
        s->past->setSessionName(u"Week 3"_s);
        s->past->setResultsViewable(true);
    }
    return s;
}

// As the session model posts its refresh.
void recomputeEveryWindow(FakeResultsSession &session)
{
    // The session's own sender object goes with the post, since a window reacts to its own
    // session's sender and ignores another's.
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification), &session.sender);
}

} // namespace

TEST(ResultsViewModelTest, LiveSessionShowsTheNewestQuestionAndPastSessionTheFirst)
{
    // Both windows get the same three questions, so every difference between them comes from the
    // past flag alone. The named list keeps its elements alive until the end of the test.
    const auto questions = { question(kQuestionTypeMulti, 1), question(kQuestionTypeShort, 2),
        question(kQuestionTypeTarget, 3) };
    TWResultsViewModel live;
    live.setPollingSessionModel(session(questions, false));
    // Attached before the first update so that the posts of that update are caught.
    PostRecorder livePosts(&live);
    live.updateResultsViewModelPropertyBindings();
    // The index counts from zero and the label from one: with three questions the newest is index
    // 2, shown as "Question 3".
    EXPECT_EQ(live.selectedQuestionIndex(), 2);
    EXPECT_EQ(live.selectedQuestionNumberString(), u"Question 3"_s);
    EXPECT_EQ(live.selectedQuestionTypeString(), u"Target"_s);
    EXPECT_EQ(live.titleString(), u"Results"_s);
    EXPECT_TRUE(live.isExportButtonHidden());
    EXPECT_TRUE(live.isSessionSettingsButtonHidden());
    EXPECT_TRUE(live.isSessionResultsShareButtonHidden());
    EXPECT_TRUE(live.isGeneralAnswerScoreFieldsHidden());
    EXPECT_TRUE(live.isNextQuestionSelectable() == false && live.isPreviousQuestionSelectable());
    EXPECT_TRUE(livePosts.names.contains(
        QString::fromLatin1(kUpdateQuestionImagesCollectionViewSelectionNotification)));

    TWResultsViewModel past;
    past.setPollingSessionModel(session(questions, true));
    past.updateResultsViewModelPropertyBindings();
    EXPECT_EQ(past.selectedQuestionIndex(), 0);
    EXPECT_EQ(past.selectedQuestionTypeString(), u"Multiple Choice"_s);
    // Only the session name and the separator are compared; what follows them in the title is left
    // open.
    EXPECT_TRUE(past.titleString().startsWith(u"Week 3 - "_s));
    EXPECT_FALSE(past.isExportButtonHidden());
    EXPECT_FALSE(past.isSessionResultsShareButtonHidden());
    // The session helper marks the results as viewable and sets nothing for screenshots, hence 1
    // for the first button and 0 for the second.
    EXPECT_EQ(past.sessionResultsShareButtonState(), 1);
    EXPECT_EQ(past.sessionScreenshotShareButtonState(), 0);
    EXPECT_TRUE(past.isSelectedQuestionScorable());
    EXPECT_FALSE(past.isMultipleChoiceResponseScoreFieldsHidden());
    EXPECT_TRUE(past.isNextQuestionSelectable());
    EXPECT_FALSE(past.isPreviousQuestionSelectable());
}

TEST(ResultsViewModelTest, OneQuestionAllowsNeitherNavigationNorDeletion)
{
    TWResultsViewModel model;
    // A single question is first and last at once, so neither direction is open. It can still be
    // graded, which shows that deletion is refused because of the count and not because of the
    // question's state.
    model.setPollingSessionModel(session({ question(kQuestionTypeMulti, 1) }, true));
    model.updateResultsViewModelPropertyBindings();
    EXPECT_FALSE(model.isNextQuestionSelectable());
    EXPECT_FALSE(model.isPreviousQuestionSelectable());
    EXPECT_FALSE(model.isSelectedQuestionDeletable());
    EXPECT_TRUE(model.isSelectedQuestionGradable());
}

TEST(ResultsViewModelTest, DeleteAndGradeWaitForRequestsAndForTheQuestionToStop)
{
    // Two questions are needed: with one, deletion would be refused anyway and the checks below
    // would prove nothing about requests or running questions.
    auto s = session({ question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) }, false);
    TWResultsViewModel model;
    model.setPollingSessionModel(s);
    model.updateResultsViewModelPropertyBindings();
    EXPECT_TRUE(model.isSelectedQuestionDeletable());
    EXPECT_TRUE(model.isSelectedQuestionGradable());

    s->activity = 1;
    recomputeEveryWindow(*s);
    EXPECT_FALSE(model.isSelectedQuestionDeletable());
    EXPECT_FALSE(model.isSelectedQuestionGradable());

    // Activity returns to zero before the end date is removed, so the second refusal can only come
    // from the question still running. The last question is the one changed because a live session
    // has it selected.
    s->activity = 0;
    s->questions.back()->setEndDate(std::nullopt);
    recomputeEveryWindow(*s);
    EXPECT_FALSE(model.isSelectedQuestionDeletable());
    EXPECT_FALSE(model.isSelectedQuestionGradable());
}

TEST(ResultsViewModelTest, QuestionTypeChoosesTheResponseViewAndItsRefresh)
{
    // Three answers with one correct, already graded. The end date marks the question as stopped.
    KeloQuestionV5Ptr graded = targetQuestion(3, 1, true);
    graded->setEndDate(VantryDate(5));
    // The order matters. A past session opens on index 0 and the test then steps through 1, 2 and
    // 3, so the long answer is reached straight from the target question and inherits the views
    // that one left visible.
    auto s = session({ question(kQuestionTypeMulti, 1), question(kQuestionTypeNumer, 2), graded,
                         question(kQuestionTypeLong, 4) },
        true);
    TWResultsViewModel model;
    model.setPollingSessionModel(s);
    PostRecorder posts(&model);
    model.updateResultsViewModelPropertyBindings();

    struct Shown {
        bool multiple, general, target, table, overlay;
    };
    // Reads the model afresh at each call and turns the hidden flags into visible ones, so each
    // check sees the state after the latest selection.
    const auto shown = [&] {
        return Shown { !model.isMultipleChoiceResponsesViewHidden(), !model.isGeneralResponsesViewHidden(),
            !model.isTargetResponsesViewHidden(), !model.isTargetResultsTableHidden(),
            !model.isTargetGradedOverlayHidden() };
    };
    EXPECT_TRUE(shown().multiple && !shown().general && !shown().target && !shown().table);
    // Only the last name is compared, because the first update may post others before the graph
    // refresh. The later steps clear the list first and compare it whole.
    EXPECT_EQ(posts.names.last(), QString::fromLatin1(kUpdateGraphNotification));

    posts.names.clear();
    model.setSelectedQuestionIndex(1);
    EXPECT_TRUE(!shown().multiple && shown().general && !shown().target);
    // The setup has to be posted before the reload, and each exactly once.
    EXPECT_EQ(posts.names,
        QStringList({ QString::fromLatin1(kSetupGeneralAnswerResponsesNotification),
            QString::fromLatin1(kReloadGeneralAnswerTableNotification) }));

    posts.names.clear();
    model.setSelectedQuestionIndex(2);
    EXPECT_TRUE(!shown().multiple && !shown().general && shown().target && shown().table && shown().overlay);
    EXPECT_TRUE(model.isSelectedQuestionGraded());
    EXPECT_FALSE(model.isGradedBadgeHidden());
    EXPECT_EQ(posts.names, QStringList({ QString::fromLatin1(kUpdateTargetResultsNotification) }));

    // A long answer has no view of its own: the target views stay and nothing refreshes.
    posts.names.clear();
    model.setSelectedQuestionIndex(3);
    EXPECT_TRUE(shown().target && shown().table);
    EXPECT_EQ(model.selectedQuestionTypeString(), QString());
    EXPECT_TRUE(posts.names.isEmpty());
}

TEST(ResultsViewModelTest, QuestionStartMovesEveryWindowToTheNewestQuestion)
{
    auto s = session({ question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) }, false);
    TWResultsViewModel model;
    model.setPollingSessionModel(s);
    model.updateResultsViewModelPropertyBindings();
    // Moves off the newest question, so that the jump caused by the start is visible in both
    // windows.
    model.setSelectedQuestionIndex(0);
    // The copy is never given the session by the test, so it has to be listening for question
    // starts on its own account by the time it is returned.
    const std::unique_ptr<TWResultsViewModel> compare = model.mutableCopy();
    EXPECT_EQ(compare->selectedQuestionIndex(), 0);

    // The false argument leaves the new question running, which is why neither window may grade it
    // once it is selected.
    s->questions.push_back(question(kQuestionTypeMulti, 3, false));
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnPollingStartedNotification), &s->sender);
    for (const TWResultsViewModel *window : { &model, compare.get() }) {
        EXPECT_EQ(window->selectedQuestionIndex(), 2);
        EXPECT_EQ(window->selectedQuestion(), s->questions.back());
        EXPECT_FALSE(window->isSelectedQuestionGradable());
    }
}

TEST(ResultsViewModelTest, OnlyItsOwnSessionsAndCollectionsNewsReachTheWindow)
{
    // A past session's window beside a live one: the live session's question start and refresh leave
    // the past window where it is; its own session's and its collection's refresh reach it.
    auto past = session({ question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) }, true);
    auto live = session({ question(kQuestionTypeMulti, 1) }, false);
    QObject pastCollection;
    TWResultsViewModel window;
    window.setPollingSessionModel(past);
    window.setCollection(&pastCollection);
    window.updateResultsViewModelPropertyBindings();
    // Attached after the first update, so the list starts empty and any name in it comes from the
    // posts below.
    PostRecorder posts(&window);

    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOnPollingStartedNotification), &live->sender);
    recomputeEveryWindow(*live);
    // The past session has two questions, so wrongly following the live start would show as a move
    // from 0 to 1, the move its own session's start causes in the copy further down.
    EXPECT_EQ(window.selectedQuestionIndex(), 0);
    EXPECT_TRUE(posts.names.isEmpty());

    recomputeEveryWindow(*past);
    EXPECT_FALSE(posts.names.isEmpty());
    // Cleared so that the next check can be met only by the collection's post, not by what the
    // session's refresh left behind.
    posts.names.clear();
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kUpdateResultsViewModelPropertyBindingsNotification), &pastCollection);
    EXPECT_FALSE(posts.names.isEmpty());

    // A compare copy keeps both senders.
    const std::unique_ptr<TWResultsViewModel> compare = window.mutableCopy();
    EXPECT_EQ(compare->collection(), &pastCollection);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOnPollingStartedNotification), &past->sender);
    // Copied at index 0, the copy goes to the newest of the two questions, index 1, when the past
    // session's own sender reports a start.
    EXPECT_EQ(compare->selectedQuestionIndex(), 1);
    window.cleanup();
    compare->cleanup();
}

TEST(ResultsViewModelTest, IndexPastTheEndAfterADeletionShowsTheLastQuestion)
{
    auto s = session(
        { question(kQuestionTypeMulti, 1), question(kQuestionTypeShort, 2), question(kQuestionTypeNumer, 3) },
        true);
    TWResultsViewModel model;
    model.setPollingSessionModel(s);
    model.updateResultsViewModelPropertyBindings();
    model.setSelectedQuestionIndex(2);

    // Removing the first of three leaves two, so the selected index 2 lies past the end and is
    // brought back to 1. That is the same numeric question as before, now one place lower.
    s->questions.erase(s->questions.begin());
    recomputeEveryWindow(*s);
    EXPECT_EQ(model.selectedQuestionIndex(), 1);
    EXPECT_EQ(model.selectedQuestion(), s->questions.back());
    EXPECT_FALSE(model.isNextQuestionSelectable());

    // Emptied: nothing changes.
    s->questions.clear();
    // With no questions there is no last index to fall back on, so the refresh must leave the old
    // index 1 standing instead of computing one from an empty list.
    recomputeEveryWindow(*s);
    EXPECT_EQ(model.selectedQuestionIndex(), 1);
}

TEST(ResultsViewModelTest, CopyForACompareWindowKeepsTheWindowsState)
{
    auto s = session({ question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) }, true);
    TWResultsViewModel model;
    model.setPollingSessionModel(s);
    model.updateResultsViewModelPropertyBindings();
    model.setSelectedQuestionIndex(1);
    model.setIsSlidePanelToggled(true);
    model.setLastQuestionImagesViewWidth(212);
    model.setQuestionImageCollectionViewCellHeight(140);
    model.setIsBlockingOverlayHidden(false);
    model.setTargetResultsUIUpdatedAfterQuestionGraded(true);
    // This flag and the grading mode below are set only to show that they stay behind: they are
    // true in the original and must be false in the copy, unlike the values set above.
    model.setIsSettingUpCompareWindow(true);
    model.setIsTargetGradingModeEnabled(true);

    // The caller owns the copy. No update is called on it, so everything checked below must
    // already be in place when it is returned.
    const std::unique_ptr<TWResultsViewModel> copy = model.mutableCopy();
    // The session is shared, not duplicated: both windows hold the same object and therefore the
    // same questions.
    EXPECT_EQ(copy->pollingSessionModel(), s);
    EXPECT_EQ(copy->selectedQuestion(), s->questions[1]);
    EXPECT_EQ(copy->selectedQuestionIndex(), 1);
    EXPECT_TRUE(copy->isSlidePanelToggled());
    EXPECT_DOUBLE_EQ(copy->lastQuestionImagesViewWidth(), 212);
    EXPECT_DOUBLE_EQ(copy->questionImageCollectionViewCellHeight(), 140);
    EXPECT_FALSE(copy->isBlockingOverlayHidden());
    EXPECT_TRUE(copy->targetResultsUIUpdatedAfterQuestionGraded());
    EXPECT_EQ(copy->titleString(), model.titleString());
    EXPECT_TRUE(copy->isSelectedQuestionScorable());
    EXPECT_FALSE(copy->isSettingUpCompareWindow());
    EXPECT_FALSE(copy->isTargetGradingModeEnabled());
    // Index 1 is the last of two questions, so the copy offers no next one.
    EXPECT_FALSE(copy->isNextQuestionSelectable());
}
