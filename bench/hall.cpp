// The 1,500-seat hall end to end (bench/hall.py: the real program under Xvfb, the local service and the
// simulated station; 1,000 clickers and 500 devices answer a question within 10 s, then a second one) as a
// Google Benchmark case, so that its figures come out as counters of one report:
//
//   bench_hall --benchmark_format=json [--benchmark_repetitions=N]
//
// p99_ms and p50_ms: from a vote stored to its count shown (p99_q1_ms, p99_q2_ms: of each question);
// main_busy: the main thread's busy share (0 to 1); rss_MiB and peak_rss_MiB: the program's memory; cast,
// shown and stored: the votes of both questions. The case's time is the whole run's. KELO_HALL_PROGRAM runs
// another build of the program.
#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace {

void BM_Hall(benchmark::State &state)
{
    const QByteArray program = qEnvironmentVariableIsEmpty("KELO_HALL_PROGRAM")
        ? QByteArray(KELO_DESKTOP_PROGRAM)
        : qgetenv("KELO_HALL_PROGRAM");
    QJsonObject figures;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QProcess hall;
        hall.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        hall.start(QStringLiteral("/usr/bin/python3"),
            { QStringLiteral(KELO_HALL_SCRIPT), QString::fromLocal8Bit(program) });
        // The run takes about a minute; a hung one is ended after ten.
        if (!hall.waitForFinished(10 * 60 * 1000) || hall.exitCode() != 0) {
            hall.kill();
            hall.waitForFinished();
            state.SkipWithError("the hall run failed (its output is above)");
            return;
        }
        const QList<QByteArray> lines = hall.readAllStandardOutput().trimmed().split('\n');
        figures = QJsonDocument::fromJson(lines.last()).object();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    for (const char *name : { "p50_ms", "p99_ms", "p99_q1_ms", "p99_q2_ms", "main_busy", "service_busy",
             "rss_MiB", "peak_rss_MiB", "cast", "shown", "stored" })
        state.counters[name] = figures.value(QLatin1String(name)).toDouble();
}
BENCHMARK(BM_Hall)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
