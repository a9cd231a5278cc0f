// The take-up, at the first sign-in after a kill, of a live session whose station wrote down 100,000 votes
// (a 30 MB journal of the real gateway's format, read by the real gateway library): from the call to the
// session's batches handed to the gateway, and the longest the main thread's event loop went without turning
// meanwhile (a window's freeze). Two journals: the common kill, nearly every batch answered (a few batches
// and the last votes to send), and a kill after an outage, not one batch answered (every vote to send).
//
// BM_TakeUpEarlier replays the steps of the take-up before it was moved off the main thread (the journal
// read twice through API_journalBatches, its batches parsed, written as a .keptvotes file, and that file
// read and parsed again to send them), on the main thread; BM_TakeUp is KeptStationVotes::resume as it
// stands. Both sides in one run, their repetitions interleaved:
//
//   bench_kept_votes_takeup --benchmark_repetitions=6 --benchmark_enable_random_interleaving=true
//       --benchmark_counters_tabular=true
#include "BenchMain.h"
#include "core/PrivateFiles.h"
#include "gateway/KeloGatewayPort.h"
#include "live/station/KeptStationVotes.h"

#include "KeloGateway.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

constexpr int kVotes = 100000;
// 300 clickers a question; the vote thread's passes of 50.
constexpr int kClass = 300;
constexpr int kPass = 50;
const QString kUser = QStringLiteral("0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A");
const QString kSession = QStringLiteral("5E551011-0000-4000-8000-000000000001");
const QString kServer = QStringLiteral("127.0.0.1:9");

void appendEscaped(std::string &out, const std::string &text)
{
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
}

std::string jsonText(const std::string &text)
{
    std::string out = "\"";
    appendEscaped(out, text);
    return out + '"';
}

// A student's vote as the gateway writes it into a batch.
std::string eventOf(int vote)
{
    char remote[9];
    std::snprintf(remote, sizeof remote, "%08X", 0x1A2B0000u + unsigned(vote % kClass));
    return std::string("{\"eventType\":\"7\",\"eventTimestamp\":\"") + std::to_string(1700000000 + vote)
        + "\",\"eventDataMessages\":[{\"label\":\"student_vote_string.remote_id\",\"value\":\"" + remote
        + "\"},{\"label\":\"student_vote_string.vote_string\",\"value\":\"" + char('A' + vote % 5) + "\"}]}";
}

std::string questionOf(int vote)
{
    return "C0000000-0000-4000-8000-" + std::to_string(100000000000 + (vote - 1) / kClass);
}

// The journal of a session of kVotes votes: each vote's record, a batch record for each pass of kPass votes,
// and the service's answer to each batch (all but the last few, or none).
QByteArray journal(bool answered)
{
    const std::string session = kSession.toStdString();
    const std::string server = kServer.toStdString();
    std::string out;
    out.reserve(size_t(kVotes) * 700);
    int batches = 0;
    std::vector<std::string> pass;
    for (int vote = 1; vote <= kVotes; ++vote) {
        const std::string event = eventOf(vote);
        out += "\n{\"vote\":" + std::to_string(vote) + ",\"of\":\"h1\",\"sessionId\":" + jsonText(session)
            + ",\"server\":" + jsonText(server) + ",\"sessionOther\":\"C\",\"sessionType\":2,\"questionId\":"
            + jsonText(questionOf(vote)) + ",\"questionType\":1,\"event\":" + jsonText(event) + "}\n";
        pass.push_back(event);
        // The last votes taken are in no batch yet.
        const bool passEnds = vote % kPass == 0 || (vote < kVotes - 120 && vote % kClass == 0);
        if (!passEnds || vote > kVotes - 120)
            continue;
        std::string body = "{\"sessionId\": " + jsonText(session)
            + ", \"sessionOther\": \"C\", \"sessionType\": \"2\", \"authToken\": \"Q7mTx3RpLk9WcZe\", "
              "\"questionId\": "
            + jsonText(questionOf(vote)) + ", \"questionTypeId\": \"1\", \"gatewayEvents\": [";
        for (size_t i = 0; i < pass.size(); ++i)
            body += (i > 0 ? "," : "") + pass[i];
        body += "]}";
        const std::string id = "h1-" + std::to_string(++batches);
        out += "\n{\"batch\":" + jsonText(id) + ",\"sessionId\":" + jsonText(session)
            + ",\"server\":" + jsonText(server) + ",\"questionId\":" + jsonText(questionOf(vote))
            + ",\"votes\":" + std::to_string(pass.size()) + ",\"body\":" + jsonText(body)
            + ",\"of\":\"h1\",\"from\":" + std::to_string(vote - int(pass.size()) + 1)
            + ",\"to\":" + std::to_string(vote) + "}\n";
        // The posts of the last passes had no answer when the program was killed.
        if (answered && vote < kVotes - 400)
            out += "\n{\"answered\":" + jsonText(id) + "}\n";
        pass.clear();
    }
    return QByteArray::fromStdString(out);
}

// The real gateway reads the journal; the batches handed to it are counted rather than posted.
class CountingGatewayPort : public KeloGatewayPort {
public:
    bool sendKeptBatch(
        const QString &, const QString &, const QString &, const QByteArray &, int votes) override
    {
        m_votes += votes;
        return true;
    }
    // Never through: the session is not ended meanwhile.
    int keptVotes(const QString &) override { return 1; }
    int sentVotes() const { return m_votes; }
    void clear() { m_votes = 0; }

private:
    int m_votes = 0;
};

// The folder of a start after the kill: the live session's record and its journal.
class Start {
public:
    Start(const QByteArray &journalBytes, CountingGatewayPort &port)
    {
        m_folder = m_dir.filePath(QStringLiteral("kept"));
        KeptStationVotes earlier(m_folder);
        earlier.opened(
            { kUser, kSession, QString(), kServer, QJsonArray(), QStringLiteral("Biology 101") }, true);
        QFile file(QDir(m_folder).filePath(kSession + QStringLiteral(".votejournal")));
        if (!file.open(QIODevice::WriteOnly) || file.write(journalBytes) != journalBytes.size())
            qFatal("The journal could not be written");
        port.setVoteJournal(m_folder);
        port.clear();
    }
    QString folder() const { return m_folder; }

private:
    QTemporaryDir m_dir;
    QString m_folder;
};

// The longest the main thread's event loop went without turning while work ran.
class MainThreadGaps {
public:
    MainThreadGaps()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { turned(); });
    }
    void start()
    {
        m_longest = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    void turned()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double stop()
    {
        turned();
        m_timer.stop();
        return double(m_longest) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

const QByteArray &journalOf(bool answered)
{
    static const QByteArray common = journal(true);
    static const QByteArray outage = journal(false);
    return answered ? common : outage;
}

void run(benchmark::State &state, const std::function<void(KeptStationVotes &, const QString &)> &takeUp)
{
    const bool answered = state.range(0) == 0;
    const QByteArray &bytes = journalOf(answered);
    CountingGatewayPort port;
    GatewayPort::setCurrent(&port);
    MainThreadGaps gaps;
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = std::make_unique<Start>(bytes, port);
        KeptStationVotes kept(start->folder());
        state.ResumeTiming();
        gaps.start();
        takeUp(kept, start->folder());
        longest = std::max(longest, gaps.stop());
        state.PauseTiming();
        if (port.sentVotes() == 0)
            state.SkipWithError("nothing was taken up");
        start.reset();
        state.ResumeTiming();
    }
    GatewayPort::setCurrent(nullptr);
    state.counters["votes_sent"] = port.sentVotes();
    state.counters["journal_MB"] = double(bytes.size()) / 1e6;
    state.counters["main_longest_ms"] = longest;
}

// The steps of the take-up before: on the main thread, the journal read twice (its length, then its text,
// under the journal's lock), parsed, written as a .keptvotes record, then that record read and parsed again
// to hand its batches to the gateway.
void BM_TakeUpEarlier(benchmark::State &state)
{
    run(state, [](KeptStationVotes &kept, const QString &) {
        QEventLoop loop;
        // Run from the event loop, as a sign-in's handler runs: the loop's turns before and after are
        // counted.
        QTimer::singleShot(0, &loop, [&] {
            const QByteArray session = kSession.toUtf8();
            const int length = API_journalBatches(session.constData(), nullptr, 0);
            QByteArray text(length + 1, '\0');
            text.resize(API_journalBatches(session.constData(), text.data(), length + 1));
            KeptStationVotes::Record record { kUser, kSession, QString(), kServer,
                QJsonDocument::fromJson(text).array(), QStringLiteral("Biology 101"), true };
            if (!PrivateFiles::write(kept.pathOf(kSession), KeptStationVotes::toBytes(record)))
                qFatal("The record could not be written");
            QFile::remove(kept.livePathOf(kSession));
            const std::optional<KeptStationVotes::Record> read
                = KeptStationVotes::fromFile(kept.pathOf(kSession));
            for (const QJsonValue &value : read->batches) {
                const QJsonObject batch = value.toObject();
                GatewayPort::current().sendKeptBatch(kSession,
                    batch.value(QStringLiteral("server")).toString(),
                    batch.value(QStringLiteral("batchId")).toString(),
                    batch.value(QStringLiteral("body")).toString().toUtf8(),
                    batch.value(QStringLiteral("votes")).toInt());
            }
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        });
        loop.exec();
    });
}
BENCHMARK(BM_TakeUpEarlier)->Arg(0)->Arg(1)->ArgName("outage")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TakeUp(benchmark::State &state)
{
    run(state, [](KeptStationVotes &kept, const QString &) {
        QEventLoop loop;
        QObject::connect(&kept, &KeptStationVotes::takenUp, &loop, &QEventLoop::quit);
        kept.resume([](const QString &, const QString &, const std::function<void(const VantryError &)> &) {},
            kUser, kServer);
        loop.exec();
    });
}
BENCHMARK(BM_TakeUp)->Arg(0)->Arg(1)->ArgName("outage")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks<QCoreApplication>(argc, argv);
}
