// Reading a session's questions: a session-info reply of 200 questions with 5 answer buckets each,
// read into KeloQuestionV5 records (labels, answers and scoring keys lower-cased, zero buckets
// added). Reported as questions per second.
#include "core/VantryJSON.h"
#include "records/KeloQuestionListV5.h"
#include "records/KeloSessionInfoV2.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 200;
constexpr int kBuckets = 5;

QByteArray sessionReply()
{
    const QString sessionId = VantryID::randomVantryID().description();
    auto questions = JsonList::create();
    for (int i = 0; i < kQuestions; ++i) {
        auto buckets = JsonDict::create();
        auto scoring = JsonList::create();
        for (int b = 0; b < kBuckets; ++b) {
            const QString label = QString(QChar(u'A' + b));
            buckets->insert(VantryID::randomVantryID().description(),
                JsonDict::create({ { "bucketLabel", label }, { "countValue", 3 * b + i % 7 } }));
            scoring->append(
                JsonDict::create({ { "answerKey", label }, { "answerScore", b == 1 ? 1.0 : 0.0 } }));
        }
        questions->append(JsonDict::create({
            { "id", VantryID::randomVantryID() },
            { "sessionId", sessionId },
            { "dateAdded", int64_t(1765177544123) + i * 60000 },
            { "endDate", int64_t(1765177574123) + i * 60000 },
            // One correct answer with a bucket, one that nobody chose.
            { "correctAnswerData", JsonList::create({ "B", "Other" }) },
            { "questionAnswerBuckets", buckets },
            { "correctAnswerOther", false },
            { "answerScoring", scoring },
            { "questionNumber", i + 1 },
            { "questionType", 1 },
            { "answerLengthLimit", 16 },
            { "imageURL", QStringLiteral("https://images.example.com/q/%1.jpg").arg(i) },
            { "hasThumbnails", true },
            { "resultsViewable", true },
            { "maxPointsPossible", 1.0 },
            { "instructorFeedback", "" },
        }));
    }
    return VantryJSON::toJSONData(JsonDict::create({
        { "session", JsonDict::create({ { "id", sessionId }, { "type", 2 }, { "sessionName", "Week 7" } }) },
        { "questions", questions },
        { "participants", JsonList::create() },
    }));
}

// The records only: each iteration reads a fresh copy of the parsed reply, because the reader
// lower-cases the received labels and answers in place. Copying the reply and freeing the previous
// records happen outside the timed part.
void BM_QuestionListFromArray(benchmark::State &state)
{
    const JsonValue questions = VantryJSON::loadFromJSON(sessionReply()).toDictionary()->value("questions");
    JsonValue fresh;
    KeloQuestionListV5Ptr list;
    for (auto _ : state) {
        state.PauseTiming();
        list.reset();
        fresh = questions.deepCopy();
        state.ResumeTiming();
        list = KeloQuestionListV5::questionListFromArray(fresh);
        benchmark::DoNotOptimize(list);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuestions);
}

// What the session-info call costs end to end: JSON text to value tree to records.
void BM_ParseAndReadSessionInfo(benchmark::State &state)
{
    const QByteArray text = sessionReply();
    for (auto _ : state) {
        KeloSessionInfoV2Ptr info
            = KeloSessionInfoV2::sessionInfoFromDictionary(VantryJSON::loadFromJSON(text));
        benchmark::DoNotOptimize(info);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kQuestions);
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(BM_QuestionListFromArray)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseAndReadSessionInfo)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
