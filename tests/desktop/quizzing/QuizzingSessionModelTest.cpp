// The quizzing session model without a service: set-up from the session information, the answer
// adapters, selection and control states, the clock, the feedback counter and the scoring rules
// of marking an answer correct.
#include "QuizzingFixtures.h"
#include "ScopedClock.h"

#include "quizzing/model/TWQuizzingSessionModel.h"

#include "frame/TWDependencyResolver.h"

#include "notifications/NotificationCenter.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const VantryID kSession = *VantryID::identifierFromString(u"10000000-0000-4000-8000-000000000001"_s);

// Builds a model from a session id and a course, without a quiz or questions. Tests that need
// questions must call setSessionInfo first, which also brings the quiz's name and points.
std::unique_ptr<TWQuizzingSessionModel> pastModel()
{
    // Being static, the resolver outlives the models handed to the callers; a plain local would be
    // gone as soon as this function returned.
    static TWDependencyResolver resolver; // signed out: nothing is sent
    return std::make_unique<TWQuizzingSessionModel>(kSession, KeloCourse::course(), resolver);
}

// Builds the nested form in which answer counts arrive: { "a", 3 } becomes an entry under "a" that
// holds the label "a" again and the count 3.
JsonDictPtr buckets(const QList<QPair<QString, int>> &counts)
{
    const JsonDictPtr dict = JsonDict::create();
    for (const auto &[label, count] : counts) {
        const JsonDictPtr bucket = JsonDict::create();
        bucket->insert(QString::fromLatin1(kBucketLabelKey), label);
        bucket->insert(QString::fromLatin1(kBucketCountValueKey), count);
        dict->insert(label, bucket);
    }
    return dict;
}

} // namespace

TEST(QuizzingSessionModelTest, MultipleChoiceAnswersGetEveryChoiceAndShareTheQuestionsCorrectList)
{
    auto model = pastModel();
    KeloSessionInfoV2Ptr info = quizSessionInfo(2);
    const KeloQuestionV5Ptr first = info->questionList()->questions()[0];
    // Only a and c have counts, so the model has to supply b, d and e itself.
    first->setQuestionAnswerBuckets(buckets({ { u"a"_s, 3 }, { u"c"_s, 1 } }));
    // A question the service sent without a correct-answer list.
    const KeloQuestionV5Ptr second = info->questionList()->questions()[1];
    second->setCorrectAnswerData(nullptr);
    QObject listener;
    int updates = 0;
    // The model is given as the sender, which limits the count to its own notifications. The
    // callback writes to a local variable, so the observer is removed before the test goes on.
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kQuizzingUpdateStateNotification), model.get(),
        [&](const Notification &) { ++updates; });

    model->setSessionInfo(info);
    NotificationCenter::defaultCenter().removeObserver(&listener);

    EXPECT_EQ(updates, 1);
    const QuestionAnswerAdapterPtr adapter = model->adapterForQuestion(first);
    ASSERT_TRUE(adapter);
    // The order matters: the choices that came with the question keep their places, and the
    // missing ones of a to e follow.
    EXPECT_EQ(adapter->answers()->keys(), QStringList({ u"a"_s, u"c"_s, u"b"_s, u"d"_s, u"e"_s }));
    EXPECT_EQ(adapter->answers()->value(u"a"_s).toDouble(), 3.0);
    for (const QString &missing : { u"b"_s, u"d"_s, u"e"_s })
        EXPECT_EQ(adapter->answers()->value(missing).toDouble(), 0.0) << missing.toStdString();
    // Scores get an entry for each of the five choices too, not only for the two that had answers.
    EXPECT_EQ(adapter->scores()->size(), 5);

    // One list, two holders: a change through either is seen through the other.
    EXPECT_EQ(adapter->correctAnswers(), first->correctAnswerData());
    adapter->correctAnswers()->append(u"b"_s);
    EXPECT_EQ(texts(first->correctAnswerData()), QStringList { u"b"_s });
    first->correctAnswerData()->append(u"d"_s);
    EXPECT_EQ(texts(adapter->correctAnswers()), QStringList({ u"b"_s, u"d"_s }));

    const QuestionAnswerAdapterPtr other = model->adapterForQuestion(second);
    ASSERT_TRUE(other->correctAnswers());
    // The question arrived with a null list, so the model must create one and put it on both the
    // question and the adapter. Otherwise marking an answer on one side would be lost on the
    // other.
    EXPECT_EQ(other->correctAnswers(), second->correctAnswerData()) << "the empty list is shared too";

    // No index has been set, so loading the session information is enough to select the first
    // question.
    EXPECT_EQ(model->selectedQuestion(), first);
    EXPECT_EQ(model->totalQuestions(), 2);
    EXPECT_EQ(model->quiz()->name(), u"Quiz 3"_s);
    EXPECT_EQ(model->quiz()->pointsPerQuestion().toDouble(), 2.0);
    EXPECT_EQ(model->answerAndResultsWindowTitle(), u"Quiz 3"_s);
    EXPECT_FALSE(model->isExportButtonHidden());
}

TEST(QuizzingSessionModelTest, SessionInfoWithoutQuestionsKeepsTheEarlierAnswers)
{
    auto model = pastModel();
    model->setSessionInfo(quizSessionInfo(3));
    // The second load empties the question list and the total, but the three adapters from the
    // first load must survive it.
    model->setSessionInfo(quizSessionInfo(0));
    EXPECT_TRUE(model->sortedQuestions().empty());
    EXPECT_EQ(model->totalQuestions(), 0);
    EXPECT_EQ(model->answers().size(), 3);
}

TEST(QuizzingSessionModelTest, CurrentQuestionIndexIsClampedAndSelectsWithinTheList)
{
    // The stored index and the selected question are limited separately. The index is held within
    // 0 to 199 whatever the number of questions, while the selection stops at the last question.
    // With 5 questions, 250 is stored as 199 and selects question 5; -3 is stored as 0 and selects
    // question 1.
    struct Case {
        qint64 index;
        qint64 stored;
        int selectedNumber;
        bool previous;
        bool next;
    };
    const int count = 5;
    for (const Case &c : { Case { -3, 0, 1, false, true }, Case { 0, 0, 1, false, true },
             Case { count - 1, count - 1, count, true, false }, Case { 250, 199, count, true, false } }) {
        // A fresh model for each case keeps an index from the case before from influencing the
        // result.
        auto model = pastModel();
        model->setSessionInfo(quizSessionInfo(count));
        model->setCurrentQuestionIndex(c.index);
        SCOPED_TRACE(c.index);
        EXPECT_EQ(model->currentQuestionIndex(), c.stored);
        ASSERT_TRUE(model->selectedQuestion());
        EXPECT_EQ(int(model->selectedQuestion()->questionNumber()), c.selectedNumber);
        EXPECT_EQ(model->questionNumberLabel(), u"Question %1"_s.arg(c.selectedNumber));
        // The buttons follow the selected question: previous is off at the first and next is off
        // at the last, even when the stored index lies far beyond the list.
        EXPECT_EQ(model->isPreviousQuestionButtonEnabled(), c.previous);
        EXPECT_EQ(model->isNextQuestionButtonEnabled(), c.next);
    }
}

TEST(QuizzingSessionModelTest, AddAndDeleteFollowTheQuestionCountTheQuizAndRequestsInFlight)
{
    struct Case {
        int questions;
        bool active;
        bool complete;
        bool add;
        bool remove;
    };
    // One question cannot be deleted and 200 is the most that can be added up to, in line with the
    // highest index of 199. With 5 questions both buttons work, unless the quiz is running or
    // complete, which turns both off.
    for (const Case &c : { Case { 1, false, false, true, false }, Case { 200, false, false, false, true },
             Case { 5, false, false, true, true }, Case { 5, true, false, false, false },
             Case { 5, false, true, false, false } }) {
        SCOPED_TRACE(
            testing::Message() << c.questions << " active " << c.active << " complete " << c.complete);
        auto model = pastModel();
        model->setSessionInfo(quizSessionInfo(c.questions));
        model->setIsQuizActive(c.active);
        model->setIsQuizComplete(c.complete);
        model->setCurrentQuestionIndex(0);
        EXPECT_EQ(model->isAddQuestionButtonEnabled(), c.add);
        EXPECT_EQ(model->isDeleteQuestionButtonEnabled(), c.remove);
    }
}

TEST(QuizzingSessionModelTest, QuizClockRoundsToWholeSecondsAndStopsAt5959)
{
    // The clock is fixed before the quiz starts, so the elapsed time is exactly what is added to
    // this base below.
    ScopedClock clock(VantryDate(1'000'000));
    auto model = pastModel();
    EXPECT_EQ(model->time(), u"0:00"_s);
    model->setIsQuizActive(true);
    EXPECT_TRUE(model->isQuizTimerRunning());
    EXPECT_EQ(model->time(), u"0:00"_s) << "the first tick comes at once";
    // Rounding goes to the nearest second: 599.4 becomes 599, or 9:59, and 599.6 becomes 600, or
    // 10:00. 5000 seconds would be 83:20 and is held at 59:59. Minutes have no leading zero,
    // seconds do.
    for (const auto &[elapsed, shown] :
        { std::pair { 0.0, u"0:00"_s }, std::pair { 599.4, u"9:59"_s }, std::pair { 599.6, u"10:00"_s },
            std::pair { 3599.0, u"59:59"_s }, std::pair { 5000.0, u"59:59"_s } }) {
        clock.set(VantryDate(1'000'000 + elapsed));
        // The update is called directly, so the result does not depend on the timer firing during
        // the test.
        model->updateTime();
        EXPECT_EQ(model->time(), shown) << elapsed;
    }
    model->setIsQuizActive(false);
    EXPECT_FALSE(model->isQuizTimerRunning());
    EXPECT_EQ(model->time(), u"59:59"_s) << "the shown time stays";
    // The quiz was stopped without being marked complete, so the start button is offered again.
    EXPECT_TRUE(model->isStartQuizButtonHidden() == false && model->isEndQuizButtonHidden());
}

TEST(QuizzingSessionModelTest, FeedbackCounterShowsFromOneHundredLeft)
{
    struct Case {
        int length;
        bool hidden;
        QString text;
    };
    auto model = pastModel();
    // The counter works from a limit of 1000: 899 leaves 101 and stays hidden, 900 leaves 100 and
    // appears, and 999 leaves 1 with the singular wording. 1200 is over the limit and shows 0, not
    // -200, while the text count still reports 1200.
    for (const Case &c : { Case { 899, true, {} }, Case { 900, false, u"100 characters left"_s },
             Case { 999, false, u"1 character left"_s }, Case { 1200, false, u"0 characters left"_s } }) {
        model->setFeedbackString(QString(c.length, u'x'));
        EXPECT_EQ(model->feedbackTextCount(), c.length);
        EXPECT_EQ(model->isFeedbackCounterTextfieldHidden(), c.hidden) << c.length;
        // While the counter is hidden its text is left unchecked, so the empty expected text of
        // the first case promises nothing.
        if (!c.hidden) {
            EXPECT_EQ(model->feedbackCounterString(), c.text);
        }
    }
}

TEST(QuizzingSessionModelTest, MarkingCorrectGivesOrTakesThePointsPerQuestionOnlyWhenTheScoreIsTheDefault)
{
    // No service: the local change is made and nothing is sent.
    struct Case {
        const char *name;
        bool correctBefore;
        // An empty optional means that no score entry is inserted at all, which is a different
        // start from a stored score of 0.
        std::optional<float> scoreBefore;
        bool correctAfter;
        float scoreAfter;
    };
    // The points per question are 2. Marking turns a missing or zero score into 2 but leaves 5
    // alone. Unmarking turns 2 back into 0 but leaves 1.5 alone, since a score that differs from
    // the default counts as edited.
    for (const Case &c : { Case { "mark without a score", false, std::nullopt, true, 2.0f },
             Case { "mark with a zero score", false, 0.0f, true, 2.0f },
             Case { "mark keeps a non-zero score", false, 5.0f, true, 5.0f },
             Case { "unmark the default score", true, 2.0f, false, 0.0f },
             Case { "unmark keeps an edited score", true, 1.5f, false, 1.5f } }) {
        SCOPED_TRACE(c.name);
        auto model = pastModel();
        KeloSessionInfoV2Ptr info = quizSessionInfo(1, 2.0f);
        // The type is set before the model takes the information, because the adapters are built
        // from the questions at that point.
        info->questionList()->questions()[0]->setQuestionType(kQuestionTypeShort);
        model->setSessionInfo(info);
        const QuestionAnswerAdapterPtr adapter = model->adapterForQuestion(model->selectedQuestion());
        // The adapter and the question share one list, so this append marks the answer as correct
        // on the question as well.
        if (c.correctBefore)
            adapter->correctAnswers()->append(u"paris"_s);
        if (c.scoreBefore)
            adapter->scores()->insert(u"paris"_s, *c.scoreBefore);

        // The same call marks or unmarks, depending on whether the answer is already in the
        // correct list.
        model->updateQuestionGradesWithAnswer(u"paris"_s);

        EXPECT_EQ(texts(model->selectedQuestion()->correctAnswerData()),
            c.correctAfter ? QStringList { u"paris"_s } : QStringList {});
        EXPECT_DOUBLE_EQ(adapter->scores()->value(u"paris"_s).toDouble(), c.scoreAfter);
    }
}

TEST(QuizzingSessionModelTest, GradingOutsideTheQuestionListChangesNothing)
{
    auto model = pastModel();
    model->setSessionInfo(quizSessionInfo(2));
    // 150 is within the permitted range and is stored unchanged, but there are only 2 questions.
    // Grading must go by the index and do nothing; going by the selection would mark "a" on
    // question 2.
    model->setCurrentQuestionIndex(150); // selects the last question, but the index lies beyond
    model->updateQuestionGradesWithAnswer(u"a"_s);
    for (const KeloQuestionV5Ptr &q : model->sortedQuestions())
        EXPECT_TRUE(texts(q->correctAnswerData()).isEmpty());
}

TEST(QuizzingSessionModelTest, AnswerUpdateReplacesTheCountsOfItsQuestionAndTellsOnce)
{
    auto model = pastModel();
    model->setSessionInfo(quizSessionInfo(2));
    const KeloQuestionV5Ptr second = model->sortedQuestions()[1];
    KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
    update->setQuestionId(second->identifier());
    update->setQuestionAnswerBuckets(buckets({ { u"b"_s, 4 } }));
    // Adapters are looked up by the text of the question's id. This one is fetched before the
    // update, so the checks below also require the model to change it in place and not swap in a
    // new one.
    const QuestionAnswerAdapterPtr adapter = model->answers().value(second->identifier()->description());
    ASSERT_TRUE(adapter);
    QObject listener;
    int received = 0;
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kQuizzingDidReceiveResponseNotification), model.get(),
        [&](const Notification &) { ++received; });
    model->updateQuestionAnswerBuckets({ update });
    // An empty batch must not post a notification, so the total below stays at 1 after two calls.
    model->updateQuestionAnswerBuckets({});
    NotificationCenter::defaultCenter().removeObserver(&listener);
    EXPECT_EQ(adapter->answers()->value(u"b"_s).toDouble(), 4.0);
    // The update named only b, yet the adapter must still hold all five choices.
    EXPECT_EQ(adapter->answers()->size(), 5);
    EXPECT_EQ(received, 1);
}

TEST(QuizzingSessionModelTest, ALiveSessionHidesTheResultsWarningWhenTheUserAskedNotToSeeItAgain)
{
    static TWDependencyResolver resolver;
    // Both values are tried, so a model that ignored the setting and returned a constant would
    // fail one of the two rounds.
    for (const bool hidden : { false, true }) {
        const KeloAllUserSettingsV1Ptr settings = KeloAllUserSettingsV1::allUserSettingsFromDictionary(
            JsonValue(JsonDict::create({ { u"resultsWarningMessageHidden"_s, hidden } })));
        const TWQuizzingSessionModel live(KeloQuizV1::quiz(), KeloCourse::course(), JsonDict::create(),
            settings, kSession, nullptr, resolver);
        EXPECT_EQ(live.isWarningMessageHidden(), hidden);
    }
}
