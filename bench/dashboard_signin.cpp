// The dashboard after sign-in for an account of 200 courses, 40 of them archived: the time from the
// sign-in reply to the dashboard drawn (the window made, the course list reply parsed and shown, the first
// course selected and the window rendered), and the resident memory the idle dashboard adds. The course
// list's round trip on the network is not part of it: the reply's bytes are handed over as they arrive.
//
//   bench_dashboard_signin --benchmark_counters_tabular=true
#include "BenchMemory.h"
#include "BenchWidgetsMain.h"

#include "dashboard/TWDashboardWindowController.h"
#include "frame/TWDependencyResolver.h"

#include "core/VantryJSON.h"

#include <QFile>
#include <QPixmap>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kCourses = 200;
constexpr int kArchived = 40;

// The service's reply: every course with its dates, three meeting times and its settings.
QByteArray courseListReply()
{
    auto courses = JsonList::create();
    for (int i = 0; i < kCourses; ++i) {
        auto course = JsonDict::create({ { QStringLiteral("id"), QStringLiteral("course-%1").arg(i) },
            { QStringLiteral("name"), QStringLiteral("Course number %1 of the account").arg(i) },
            { QStringLiteral("courseId"), QStringLiteral("C-%1").arg(i) },
            { QStringLiteral("term"), QStringLiteral("Fall") },
            { QStringLiteral("institutionName"), QStringLiteral("Kelo State University") },
            { QStringLiteral("startDate"), int64_t(1767225600000) },
            { QStringLiteral("endDate"), int64_t(1782864000000) },
            { QStringLiteral("meetingTimes"),
                JsonList::create(
                    { int64_t(1767258000000), int64_t(1767430800000), int64_t(1767603600000) }) },
            { QStringLiteral("settings"),
                JsonDict::create({ { QStringLiteral("pollingTimerType"), int64_t(1) } }) },
            { QStringLiteral("scoreSettings"),
                JsonDict::create({ { QStringLiteral("pointsResponding"), 0.5 },
                    { QStringLiteral("pointsCorrect"), 1.0 } }) } });
        if (i >= kCourses - kArchived)
            course->insert(QStringLiteral("dateArchived"), int64_t(1700000000000));
        courses->append(course);
    }
    return VantryJSON::toJSONData(JsonDict::create({ { QStringLiteral("courses"), courses } }));
}

void BM_SignInReplyToDrawnDashboard(benchmark::State &state)
{
    const QByteArray reply = courseListReply();
    TWDependencyResolver resolver;
    // The process before its first dashboard; later dashboards reuse what the allocator kept of earlier ones.
    static const double baseline = residentBytes();
    double idle = 0;
    for (auto _ : state) {
        auto controller = std::make_unique<TWDashboardWindowController>(nullptr, resolver);
        controller->coursesDidLoad(VantryJSON::loadFromJSON(std::optional<QByteArray>(reply)).toDictionary());
        controller->window()->show();
        benchmark::DoNotOptimize(controller->window()->grab());
        QCoreApplication::processEvents();
        state.PauseTiming();
        idle = residentBytes();
        controller.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["idle_rss_MiB"] = idle / (1024.0 * 1024.0);
    state.counters["added_MiB"] = (idle - baseline) / (1024.0 * 1024.0);
    state.counters["reply_KiB"] = double(reply.size()) / 1024.0;
}
BENCHMARK(BM_SignInReplyToDrawnDashboard)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
