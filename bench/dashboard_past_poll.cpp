// A past poll of 50 questions answered by a class of 1,000 opened from the dashboard's history, against the
// tests' fake service on loopback: the time from the open to the first results window drawn (the session's
// score settings and question history loaded and parsed, the results windows collection made and its first
// window shown and rendered), and the resident memory the open session adds to the dashboard.
//
//   bench_dashboard_past_poll --benchmark_counters_tabular=true
#include "BenchMemory.h"
#include "BenchWidgetsMain.h"
#include "SignedInResolver.h"

#include "dashboard/TWDashboardPastSessions.h"
#include "dashboard/TWDashboardWindowController.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "widgets/TWProgressIndicatorView.h"

#include "core/VantryJSON.h"

#include <QElapsedTimer>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kQuestions = 50;
// The bucket counts of each question add up to this number. The first four buckets take a fifth of
// it, less up to 30, so a much smaller class could push counts below zero.
constexpr int kClass = 1000;
const QString kUser = QStringLiteral("0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A");
const QString kKey = QStringLiteral("7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
const QString kCourse = QStringLiteral("C0A1B2C3-0000-4000-8000-000000000001");
// Used both as the sessionId of every question in the reply and as the identifier of the session
// opened, so that the two match.
const QString kSession = QStringLiteral("5E551011-0000-4000-8000-000000000001");

// Every question multiple choice, the class's 1,000 answers spread over five letters.
QByteArray questionHistoryReply()
{
    auto questions = JsonList::create();
    for (int q = 0; q < kQuestions; ++q) {
        auto buckets = JsonDict::create();
        int left = kClass;
        for (int letter = 0; letter < 5; ++letter) {
            // The first four letters get 170 to 229 answers, varied by question and letter, and
            // the fifth takes what is left, so the sum is exactly kClass. For question 0 the
            // counts are 170, 183, 196 and 209, which leaves 242 for E.
            const int count = letter == 4 ? left : (kClass / 5) + (q * 7 + letter * 13) % 60 - 30;
            left -= count;
            const QString label(QChar(u'A' + letter));
            buckets->insert(label,
                JsonDict::create({ { QStringLiteral("bucketLabel"), label },
                    { QStringLiteral("countValue"), int64_t(count) } }));
        }
        questions->append(JsonDict::create(
            { { QStringLiteral("id"),
                  QStringLiteral("C0000000-0000-4000-8000-%1").arg(q, 12, 10, QLatin1Char('0')) },
                { QStringLiteral("sessionId"), kSession },
                { QStringLiteral("questionNumber"), int64_t(q + 1) },
                { QStringLiteral("questionType"), int64_t(1) },
                { QStringLiteral("correctAnswerData"), JsonList::create({ QStringLiteral("B") }) },
                { QStringLiteral("questionAnswerBuckets"), buckets } }));
    }
    return VantryJSON::toJSONData(JsonDict::create({ { QStringLiteral("questions"), questions } }));
}

// Runs the calling thread's event loop in short slices until the condition holds or ten seconds
// pass. The condition is tested before the first slice, so one that already holds returns at once,
// and tested again at the end, so one met in the last slice still counts.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer wait;
    wait.start();
    while (!condition() && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return condition();
}

// Null while there is no collection, while it is empty, or while its first window is missing or
// hidden. It can therefore be polled from the moment of the open, and a non-null result has a
// window that can be used directly.
TWResultsWindowController *firstShownResultsWindow(TWDashboardPastSessions *past)
{
    TWResultsWindowsCollectionController *collection = past->resultsCollectionController();
    if (collection == nullptr || collection->getResultsWindows().isEmpty())
        return nullptr;
    TWResultsWindowController *first = collection->getResultsWindows().first();
    return first->window() != nullptr && first->window()->isVisible() ? first : nullptr;
}

void BM_OpenPastPollToFirstResultsWindowDrawn(benchmark::State &state)
{
    FakeService service;
    QString error;
    if (!service.start(&error)) {
        state.SkipWithError(qPrintable(error));
        return;
    }
    SignedInResolver signedIn;
    signedIn.signIn(service, kUser, kKey);
    const QByteArray history = questionHistoryReply();
    service.script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/scoring/settings/session"),
        FakeReply::json(200, R"({"pointsResponding":0.5,"pointsCorrectResponse":1.0})"));
    service.script(
        QStringLiteral("GET"), QStringLiteral("/vantry/v4/question"), FakeReply::json(200, history));
    service.script(QStringLiteral("GET"), QStringLiteral("/vantry/v3/course/session/history"),
        FakeReply::json(200, R"({"sessions":[]})"));

    // Declared after the service and the resolver, so it is destroyed before them. One dashboard
    // serves all passes of the loop; only the session is new in each.
    auto controller = std::make_unique<TWDashboardWindowController>(nullptr, signedIn.resolver());
    controller->model()->setActiveCourses({ JsonDict::create(
        { { QStringLiteral("id"), kCourse }, { QStringLiteral("name"), QStringLiteral("Physics") } }) });
    controller->model()->setIsActiveCourseSelected(true);
    controller->model()->setSelectedCourseIndex(0);
    controller->window()->show();
    QCoreApplication::processEvents();
    TWDashboardPastSessions *past = controller->pastSessions();

    // The first open pays for what the allocator keeps for later ones: both are reported.
    double firstAdded = -1;
    // Overwritten in every pass, so the last open is what gets reported, while firstAdded keeps
    // the first.
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto session = PastSessionV3::pastSession();
        session->setIdentifier(VantryID::identifierFromString(kSession));
        session->setType(2);
        session->setSessionName(QStringLiteral("Week 3 poll"));
        // Work still queued is finished before the baseline is read, so that it counts towards
        // neither the time nor the memory of this open.
        QCoreApplication::processEvents();
        const double before = residentBytes();
        state.ResumeTiming();

        past->displayPollingSessionHistoryForSession(session);
        if (!waitFor([past] { return firstShownResultsWindow(past) != nullptr; })) {
            state.SkipWithError("the first results window did not show");
            break;
        }
        // The grab renders the window synchronously, which puts the drawing inside the timed part.
        // Its pixmap is a temporary, gone before the memory is read below.
        benchmark::DoNotOptimize(firstShownResultsWindow(past)->window()->grab());

        state.PauseTiming();
        // Read while the results windows are still open, since the figure is what an open session
        // holds.
        added = residentBytes() - before;
        if (firstAdded < 0)
            firstAdded = added;
        past->resultsCollectionController()->getResultsWindows().first()->close();
        // The next pass must start with no collection and the dashboard showing; otherwise its
        // baseline would include this session.
        if (!waitFor([&] {
                return past->resultsCollectionController() == nullptr && controller->window()->isVisible();
            })) {
            state.SkipWithError("the dashboard did not come back");
            break;
        }
        // The history's reload and the collection's deferred release.
        waitFor([&] { return controller->overlayView()->isHidden(); });
        QCoreApplication::processEvents();
        // The timer has to be running when a pass ends, because the next pass begins by pausing
        // it.
        state.ResumeTiming();
    }
    state.counters["first_added_MiB"] = firstAdded / (1024.0 * 1024.0);
    state.counters["added_MiB"] = added / (1024.0 * 1024.0);
    state.counters["history_KiB"] = double(history.size()) / 1024.0;
}
// With no fixed iteration count the library chooses one and may call the function several times,
// each call with its own service, dashboard and first open.
BENCHMARK(BM_OpenPastPollToFirstResultsWindowDrawn)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv);
}
