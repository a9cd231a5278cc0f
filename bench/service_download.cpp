// An export download of 200 MiB from the fake service on loopback, with and without a
// Content-Length: the time it takes and, above all, the memory it needs. A thread samples the
// resident set every millisecond while the download runs and until its completion (which holds
// the whole file) has run; the growth over the resident set before the download should be about
// the file's size, not a multiple of it.
//
// Run one case per process for the process-wide peak as well, e.g.
//   /usr/bin/time -v bench_service_download --benchmark_filter=Download/0
#include "BenchMemory.h"
#include "dispatch/ProcessEnd.h"
#include "service/KeloProgressDownloadService.h"
#include "service/RestRequestService.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr qint64 kFileSize = 200LL * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;

// The fake service of the tests, started and scripted over its stdin and stdout.
class Fake {
public:
    bool start()
    {
        const QString script = QFileInfo(QStringLiteral(__FILE__))
                                   .dir()
                                   .filePath(QStringLiteral("../tests/service/fake_service.py"));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"), { script });
        if (!m_process.waitForStarted(15000))
            return false;
        m_port = readLine().value(QStringLiteral("port")).toInt();
        return m_port > 0;
    }
    ~Fake()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
    }
    // A generated file of `size` bytes (byte i is i % 251) at the path.
    bool scriptFile(const QString &path, qint64 size, bool chunked)
    {
        const QJsonObject reply { { QStringLiteral("status"), 200 },
            { QStringLiteral("contentType"), QStringLiteral("application/octet-stream") },
            { QStringLiteral("generate"), double(size) }, { QStringLiteral("chunked"), chunked } };
        const QJsonObject command { { QStringLiteral("cmd"), QStringLiteral("script") },
            { QStringLiteral("method"), QStringLiteral("GET") }, { QStringLiteral("path"), u'/' + path },
            { QStringLiteral("replies"), QJsonArray { reply } } };
        m_process.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        return readLine().value(QStringLiteral("ok")).toBool();
    }

private:
    QJsonObject readLine()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(15000)) { }
        return QJsonDocument::fromJson(m_process.readLine()).object();
    }

    QProcess m_process;
    int m_port = 0;
};

// The highest resident set seen while it runs.
class PeakSampler {
public:
    PeakSampler()
        : m_thread([this] {
            while (!m_stop.load()) {
                m_peak = std::max(m_peak.load(), residentBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        })
    {
    }
    double stop()
    {
        m_stop = true;
        m_thread.join();
        return std::max(m_peak.load(), residentBytes());
    }

private:
    std::atomic<bool> m_stop { false };
    std::atomic<double> m_peak { 0 };
    std::thread m_thread;
};

bool holdsGeneratedBytes(const QByteArray &data)
{
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (uchar(data[i]) != uchar(i % 251))
            return false;
    }
    return true;
}

void BM_Download(benchmark::State &state)
{
    const bool chunked = state.range(0) != 0;
    Fake fake;
    if (!fake.start() || !fake.scriptFile(QStringLiteral("files/big.bin"), kFileSize, chunked)) {
        state.SkipWithError("the fake service did not start");
        return;
    }
    auto rest
        = std::make_shared<RestRequestService>(fake.url(QString()), fake.url(QString()), fake.url(QString()));
    const double before = residentBytes();
    double peak = 0;
    qint64 received = 0;
    bool intact = false;
    int reports = 0;

    for (auto _ : state) {
        KeloProgressDownloadService downloads(rest);
        PeakSampler sampler;
        bool done = false;
        downloads.asyncRequestWithProgress(
            rest->createRequestFullPath(fake.url(QStringLiteral("files/big.bin")), QStringLiteral("GET"),
                std::nullopt, std::nullopt, kExportDownloadTimeout),
            [&](KeloProgressDownloadService *, const VantryError &) { ++reports; },
            [&](const RestResult &result, const VantryError &error) {
                peak = sampler.stop();
                received = result.data().size();
                state.PauseTiming();
                intact = !error && holdsGeneratedBytes(result.data());
                state.ResumeTiming();
                done = true;
            });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    if (!intact || received != kFileSize)
        state.SkipWithError("the download did not arrive whole");

    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    state.SetBytesProcessed(int64_t(state.iterations()) * kFileSize);
    state.counters["file_MiB"] = double(kFileSize) / kMiB;
    state.counters["rss_before_MiB"] = before / kMiB;
    state.counters["rss_peak_MiB"] = peak / kMiB;
    state.counters["growth_per_file_byte"] = (peak - before) / double(kFileSize);
    state.counters["maxrss_process_MiB"] = double(usage.ru_maxrss) * 1024.0 / kMiB;
    state.counters["progress_reports"] = reports;
}
// 0: with a Content-Length (no buffer made up front: it is above 100,000,000 bytes);
// 1: chunked transfer encoding, no length at all.
BENCHMARK(BM_Download)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ProcessEnd::run();
    return 0;
}
