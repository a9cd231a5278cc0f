// The JSON bridge on a large service reply: course-like objects parsed into the value tree and
// written back, and the parse set against raw Jansson on the same text in one run.
#include "core/VantryJSON.h"

#include <benchmark/benchmark.h>
#include <jansson.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <vector>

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

// Each iteration times one parse through the bridge (into the tree, which is then dropped) and one raw
// json_loadb (and json_decref) of the same text, in alternating order; `ratio` is the median of the
// per-iteration rate ratios, bridge over Jansson (1.0: as fast as Jansson alone).
void BM_ParseAgainstJansson(benchmark::State &state)
{
    const QByteArray text = courseList(int(state.range(0)));
    const auto bridge = [&] {
        JsonValue tree = VantryJSON::loadFromJSON(text);
        if (!tree.isList())
            std::abort();
    };
    const auto jansson = [&] {
        json_error_t error;
        json_t *root = json_loadb(text.constData(), std::size_t(text.size()), 0, &error);
        if (!root)
            std::abort();
        json_decref(root);
    };
    const auto nanoseconds = [](const auto &work) {
        QElapsedTimer timer;
        timer.start();
        work();
        return double(timer.nsecsElapsed());
    };
    std::vector<double> ratios;
    double bridgeTotal = 0;
    double janssonTotal = 0;
    bool bridgeFirst = true;
    for (auto _ : state) {
        double bridgeTime;
        double janssonTime;
        if (bridgeFirst) {
            bridgeTime = nanoseconds(bridge);
            janssonTime = nanoseconds(jansson);
        } else {
            janssonTime = nanoseconds(jansson);
            bridgeTime = nanoseconds(bridge);
        }
        bridgeFirst = !bridgeFirst;
        ratios.push_back(janssonTime / bridgeTime);
        bridgeTotal += bridgeTime;
        janssonTotal += janssonTime;
    }
    std::sort(ratios.begin(), ratios.end());
    const double n = double(ratios.size());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["bridge_ms"] = bridgeTotal / n / 1e6;
    state.counters["jansson_ms"] = janssonTotal / n / 1e6;
    state.counters["bytes"] = double(text.size());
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
BENCHMARK(BM_ParseAgainstJansson)->Arg(3800)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
