// The JSON bridge on a large service reply: 10,000 course-like objects parsed into the value
// tree and written back.
#include "core/VantryJSON.h"

#include <benchmark/benchmark.h>

namespace {

QByteArray courseList(int count)
{
    auto list = JsonList::create();
    for (int i = 0; i < count; ++i) {
        list->append(JsonDict::create({
            { "id", VantryID::randomVantryID() },
            { "name", QStringLiteral("Introduction to Physics %1").arg(i) },
            { "courseCode", QStringLiteral("PHY-%1").arg(i) },
            { "dateAdded", int64_t(1765177544123) + i },
            { "archived", i % 7 == 0 },
            { "studentCount", 120 + i % 50 },
            { "settings",
                JsonDict::create({ { "baseFrequency", "AB" }, { "pollingTimerSecs", 30 },
                    { "scoreSettings",
                        JsonDict::create({ { "participation", 1.0 }, { "correct", 2.5 } }) } }) },
            { "instructors", JsonList::create({ VantryID::randomVantryID(), VantryID::randomVantryID() }) },
        }));
    }
    return VantryJSON::toJSONData(list);
}

void BM_Parse(benchmark::State &state)
{
    const QByteArray text = courseList(int(state.range(0)));
    for (auto _ : state) {
        JsonValue tree = VantryJSON::loadFromJSON(text);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

void BM_Write(benchmark::State &state)
{
    const QByteArray text = courseList(int(state.range(0)));
    const JsonValue tree = VantryJSON::loadFromJSON(text);
    for (auto _ : state) {
        QByteArray out = VantryJSON::toJSONData(tree);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}

} // namespace

BENCHMARK(BM_Parse)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
