// Answer pushes of a live session reaching its results windows: a window refreshes its response view
// only for a push of the question it shows, and every window still shows what a window opened afresh
// on its question shows.
#include "session/TWPollingSessionModel.h"
#include "session/TWPollingSessionResultsSource.h"

#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/window/TWResultsWindowController.h"

#include "notifications/NotificationCenter.h"
#include "records/KeloCourse.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// What a view model posts to have its response view refreshed.
const char *const kRefreshes[] = { kUpdateGraphNotification, kSetupGeneralAnswerResponsesNotification,
    kReloadGeneralAnswerTableNotification, kUpdateTargetResultsNotification };

// A live session of five questions, the fourth a short-answer one. None has stopped, so that pushes
// for any of them count.
class LiveResultsPushUiTest : public ::testing::Test {
protected:
    LiveResultsPushUiTest()
    {
        QuestionList questions;
        for (int i = 0; i < 5; ++i) {
            KeloQuestionV5Ptr q = KeloQuestionV5::question();
            q->setIdentifier(VantryID::randomVantryID());
            q->setQuestionNumber(uint64_t(i + 1));
            q->setQuestionType(i == 3 ? kQuestionTypeShort : kQuestionTypeMulti);
            questions.push_back(q);
        }
        m_model.setSortedQuestions(questions);
    }
    ~LiveResultsPushUiTest() override
    {
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        for (const auto &window : m_windows)
            window->cleanup();
        m_model.cleanup();
    }

    // A results window moved to the question at the index, its graph's animation run to the end.
    TWResultsWindowController *open(qint64 index)
    {
        TWResultsWindowController *window
            = m_windows.emplace_back(std::make_unique<TWResultsWindowController>(m_source, true)).get();
        window->model()->setPollingSessionModel(m_source);
        window->updateState();
        window->model()->setSelectedQuestionIndex(index);
        graph(window)->flushAnimation();
        for (const char *name : kRefreshes)
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name),
                window->model(), [this, window](const Notification &) { ++m_refreshes[window]; });
        return window;
    }
    static TWGraphView *graph(TWResultsWindowController *window)
    {
        return window->multipleChoiceResultsViewController()->graphView();
    }
    static QList<qint64> counts(TWResultsWindowController *window)
    {
        QList<qint64> result;
        if (const JsonListPtr data = graph(window)->data())
            for (const JsonValue &count : *data)
                result.append(count.toInt64());
        return result;
    }
    // The service's counts of the question's answers "a", "b", ...
    void push(std::size_t index, std::initializer_list<int> counts)
    {
        KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
        update->setQuestionId(m_model.sortedQuestions().at(index)->identifier());
        JsonDictPtr buckets = JsonDict::create();
        for (int count : counts) {
            const QString label(QChar(char16_t(u'a' + buckets->size())));
            buckets->insert(label,
                JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), label },
                    { QString::fromLatin1(kBucketCountValueKey), count } }));
        }
        update->setQuestionAnswerBuckets(buckets);
        m_model.updateResponseData({ update });
    }

    TWPollingSessionModel m_model { nullptr, nullptr, KeloCourse::course(), QString(), nullptr };
    TWResultsSessionSourcePtr m_source = TWPollingSessionResultsSource::sourceFor(&m_model);
    std::vector<std::unique_ptr<TWResultsWindowController>> m_windows;
    QObject m_listener;
    std::map<TWResultsWindowController *, int> m_refreshes;
};

} // namespace

TEST_F(LiveResultsPushUiTest, APushRefreshesOnlyTheWindowsOfItsQuestionAndEveryWindowStaysRight)
{
    TWResultsWindowController *third = open(2);
    TWResultsWindowController *fourth = open(3);
    TWResultsWindowController *fifth = open(4);
    const JsonListPtr fifthCounts = graph(fifth)->data();
    const ResultsAdapterPtr fifthAdapter = m_model.sortedResultsAdapters().at(4);
    m_refreshes.clear();

    push(2, { 3, 1, 0, 0, 2 });
    EXPECT_EQ(counts(third), (QList<qint64> { 3, 1, 0, 0, 2 }));
    EXPECT_TRUE(graph(third)->isAnimating());
    EXPECT_EQ(m_refreshes[third], 1);
    EXPECT_EQ(m_refreshes[fourth], 0);
    EXPECT_EQ(m_refreshes[fifth], 0);
    EXPECT_EQ(graph(fifth)->data(), fifthCounts) << "the fifth's graph is not handed its counts again";
    EXPECT_FALSE(graph(fifth)->isAnimating());
    EXPECT_EQ(m_model.sortedResultsAdapters().at(4), fifthAdapter);

    push(4, { 0, 0, 5, 0, 0 });
    push(2, { 4, 1, 0, 0, 2 });
    EXPECT_EQ(counts(fifth), (QList<qint64> { 0, 0, 5, 0, 0 }));
    EXPECT_EQ(m_refreshes[fifth], 1);
    EXPECT_EQ(m_refreshes[fourth], 0);

    // Each window shows what a window opened now on its question shows.
    for (TWResultsWindowController *window : { third, fifth }) {
        const TWResultsViewModel *fresh = open(window->model()->selectedQuestionIndex())->model();
        const TWResultsViewModel *shown = window->model();
        EXPECT_EQ(counts(window), counts(m_windows.back().get()));
        EXPECT_EQ(shown->selectedQuestionNumberString(), fresh->selectedQuestionNumberString());
        EXPECT_EQ(shown->isGradedBadgeHidden(), fresh->isGradedBadgeHidden());
        EXPECT_EQ(shown->isSelectedQuestionGradable(), fresh->isSelectedQuestionGradable());
        EXPECT_EQ(shown->isNextQuestionSelectable(), fresh->isNextQuestionSelectable());
    }
    // The fifth's window moved to the third question shows its newest counts.
    fifth->model()->setSelectedQuestionIndex(2);
    EXPECT_EQ(counts(fifth), (QList<qint64> { 4, 1, 0, 0, 2 }));
}
