// A live class of 2,000 students answering one question: the service pushes their answers in
// batches of 50, and the polling session model takes each batch as the toolbar hands it on (the
// counts, then the responded marks). Reports batches per second; a second benchmark measures one
// refresh of the results adapters of a session of 20 questions.
#include "session/TWPollingSessionModel.h"

#include "records/KeloCourse.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int kStudents = 2000;
constexpr int kBatch = 50;

QString studentId(int i)
{
    return QStringLiteral("%1-2222-4333-8444-555555555555").arg(i, 8, 16, QLatin1Char('0'));
}

// The model with the class joined and the question (and earlier ones) started.
std::unique_ptr<TWPollingSessionModel> liveModel(const VantryID &questionId, int questions)
{
    auto model
        = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, KeloCourse::course(), QString(), nullptr);
    for (int i = 0; i < kStudents; ++i)
        model->addAttendeeWithFirstName(QStringLiteral("Student"), QString::number(i), studentId(i));
    QuestionList list;
    for (int i = 0; i < questions; ++i) {
        KeloQuestionV5Ptr q = KeloQuestionV5::question();
        q->setIdentifier(i + 1 == questions ? questionId : VantryID::randomVantryID());
        q->setQuestionNumber(uint64_t(i + 1));
        list.push_back(q);
    }
    model->setSortedQuestions(list);
    return model;
}

// The pushes of the whole class: each batch carries the counts so far and its 50 students.
std::vector<std::pair<KeloAnswerUpdatePtr, QStringList>> pushes(const VantryID &questionId)
{
    std::vector<std::pair<KeloAnswerUpdatePtr, QStringList>> result;
    int counts[5] = {};
    for (int first = 0; first < kStudents; first += kBatch) {
        KeloAnswerUpdatePtr update = KeloAnswerUpdate::answerUpdate();
        update->setQuestionId(questionId);
        QStringList ids;
        JsonListPtr userAnswers = JsonList::create();
        for (int i = first; i < first + kBatch; ++i) {
            ++counts[i % 5];
            ids.append(studentId(i).toUpper());
            userAnswers->append(JsonDict::create({ { QStringLiteral("userId"), ids.back() } }));
        }
        JsonDictPtr buckets = JsonDict::create();
        for (int c = 0; c < 5; ++c)
            buckets->insert(QString::number(c),
                JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), QString(QChar(u'a' + c)) },
                    { QString::fromLatin1(kBucketCountValueKey), counts[c] } }));
        update->setQuestionAnswerBuckets(buckets);
        update->setUserAnswers(userAnswers);
        update->setCount(first + kBatch);
        result.emplace_back(update, ids);
    }
    return result;
}

void BM_ClassAnswersOneQuestion(benchmark::State &state)
{
    const VantryID questionId = VantryID::randomVantryID();
    const auto batches = pushes(questionId);
    int64_t updates = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = liveModel(questionId, 1);
        state.ResumeTiming();
        for (const auto &[update, ids] : batches) {
            model->updateResponseData({ update });
            model->didReceiveResponsesFromUsersWithIds(ids);
        }
        updates += int64_t(batches.size());
        state.PauseTiming();
        model->cleanup();
        model.reset();
        state.ResumeTiming();
    }
    state.counters["updates/s"] = benchmark::Counter(double(updates), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ClassAnswersOneQuestion)->Unit(benchmark::kMillisecond);

void BM_RefreshResultsAdapters(benchmark::State &state)
{
    auto model = liveModel(VantryID::randomVantryID(), int(state.range(0)));
    for (auto _ : state) {
        model->updateResultsAdapters();
        benchmark::DoNotOptimize(model->sortedResultsAdapters().data());
    }
    model->cleanup();
}
BENCHMARK(BM_RefreshResultsAdapters)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The adapters look up cached pictures: a private, empty cache folder keeps the user's out of it.
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
