// The dashboard of 200 active courses left idle for a minute, its timers on a simulated clock and its
// requests going to the fake service on loopback: how many attendance requests the round robin sends, how
// many are ever out at once, and the main thread's processor time for the minute as a share of one core.
// The selected course runs an attendance session of 40 students, so its participants load once too; its row
// indicator animates all minute.
//
// Goal: no more than one request in flight, and under 1% of one core.
//
//   bench_dashboard_attendance --benchmark_counters_tabular=true
#include "BenchWidgetsMain.h"

#include "SignedInResolver.h"

#include "dashboard/TWDashboardAttendanceCheck.h"
#include "dashboard/TWDashboardWindowController.h"
#include "session/attendees/AttendeesWindow.h"

#include "core/VantryJSON.h"
#include "doubles/SimulatedTimers.h"
#include "notifications/NotificationCenter.h"

#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>

namespace {

constexpr int kCourses = 200;
constexpr int kStudents = 40;
constexpr double kMinute = 60.0;
// The fast phase's period: the clock moves on in these steps, and replies are taken in between.
constexpr double kStep = TWDashboardAttendanceCheck::kFastInterval;
const QString kUser = QStringLiteral("0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A");
const QString kKey = QStringLiteral("7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");

QString courseId(int i)
{
    return QStringLiteral("C0A1B2C3-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
}
const QString kAttendanceId = QStringLiteral("A77E0DA0-0000-4000-8000-000000000000");

QByteArray courseListReply()
{
    auto courses = JsonList::create();
    for (int i = 0; i < kCourses; ++i)
        courses->append(JsonDict::create({ { QStringLiteral("id"), courseId(i) },
            { QStringLiteral("name"), QStringLiteral("Course number %1 of the account").arg(i) },
            { QStringLiteral("courseId"), QStringLiteral("C-%1").arg(i) } }));
    return VantryJSON::toJSONData(JsonDict::create({ { QStringLiteral("courses"), courses } }));
}

void scriptService(FakeService &service)
{
    for (int i = 0; i < kCourses; ++i) {
        const QByteArray body = i == 0
            ? QStringLiteral("{\"courseId\":\"%1\",\"attendanceId\":\"%2\",\"active\":true}")
                  .arg(courseId(i), kAttendanceId)
                  .toUtf8()
            : QStringLiteral("{\"courseId\":\"%1\",\"active\":false}").arg(courseId(i)).toUtf8();
        service.script(QStringLiteral("GET"),
            QStringLiteral("/vantry/v1/course/attendance/status/") + courseId(i), FakeReply::json(200, body));
    }
    auto participants = JsonList::create();
    for (int i = 0; i < kStudents; ++i)
        participants->append(
            JsonDict::create({ { QStringLiteral("userId"), VantryID::randomVantryID().description() },
                { QStringLiteral("firstName"), QStringLiteral("Student") },
                { QStringLiteral("lastName"), QString::number(i) },
                { QStringLiteral("attendanceStatus"), QStringLiteral("PRESENT") } }));
    service.script(QStringLiteral("GET"),
        QStringLiteral("/vantry/v1/course/attendance/info/") + kAttendanceId,
        FakeReply::json(200,
            VantryJSON::toJSONData(JsonDict::create({ { QStringLiteral("id"), kAttendanceId },
                { QStringLiteral("active"), true }, { QStringLiteral("participants"), participants } }))));
}

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Counts the requests the dashboard's model sends and the answers it takes in: a tick that moves the round
// robin on sends a status request unless participants are loading.
struct RequestCounter {
    explicit RequestCounter(TWDashboardModel *model)
    {
        QObject::connect(model, &TWDashboardModel::lastCourseIdCheckedForAttendanceChanged, &context,
            [this, model] { sent += ticking && !model->isLoadingAttendanceInfo() ? 1 : 0; });
        QObject::connect(model, &TWDashboardModel::isLoadingAttendanceInfoChanged, &context, [this, model] {
            if (model->isLoadingAttendanceInfo())
                ++sent;
            else
                ++answered;
        });
        NotificationCenter::defaultCenter().addObserver(&context,
            QString::fromLatin1(kDidCheckAttendanceSessionStatusNotification), model,
            [this](const Notification &) { ++answered; });
    }
    int inFlight() const { return sent - answered; }
    QObject context;
    bool ticking = false;
    int sent = 0;
    int answered = 0;
};

void BM_IdleDashboardAttendanceMinute(benchmark::State &state)
{
    FakeService service;
    QString error;
    if (!service.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    SignedInResolver signedIn;
    signedIn.signIn(service, kUser, kKey);
    scriptService(service);
    const QByteArray reply = courseListReply();
    double cpu = 0;
    int requests = 0;
    int maxInFlight = 0;
    int served = 0;
    for (auto _ : state) {
        SimulatedTimers timers;
        auto controller = std::make_unique<TWDashboardWindowController>(nullptr, signedIn.resolver());
        controller->window()->show();
        QCoreApplication::processEvents();
        service.clearRequests();
        RequestCounter counter(controller->model());
        // The list's arrival is the sign-in's cost (bench_dashboard_signin); the minute starts after it.
        controller->coursesDidLoad(VantryJSON::loadFromJSON(std::optional<QByteArray>(reply)).toDictionary());
        QCoreApplication::processEvents();
        const double start = threadSeconds();
        const int steps = int(std::lround(kMinute / kStep));
        for (int step = 1; step <= steps; ++step) {
            counter.ticking = true;
            timers.advance(kStep);
            counter.ticking = false;
            maxInFlight = std::max(maxInFlight, counter.inFlight());
            // Replies are taken in before the clock moves on, as ten seconds would allow; what the widgets
            // were asked to draw is drawn once a simulated second.
            QElapsedTimer wait;
            wait.start();
            while (counter.inFlight() > 0 && wait.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            if (step % 100 == 0)
                QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        const double used = threadSeconds() - start;
        state.SetIterationTime(used);
        cpu += used;
        requests += counter.sent;
        served += int(service.requests().size());
        controller.reset();
        QCoreApplication::processEvents();
    }
    const double minutes = double(state.iterations());
    state.counters["requests_per_minute"] = requests / minutes;
    state.counters["served_per_minute"] = served / minutes;
    state.counters["max_in_flight"] = maxInFlight;
    state.counters["core_percent"] = 100.0 * cpu / (minutes * kMinute);
}
BENCHMARK(BM_IdleDashboardAttendanceMinute)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
