// Our client framework against what a C++/Qt program would use instead, on the same input in one
// process: the WebSocket client against QWebSocket, the session socket's pushed events against
// QWebSocket + QJsonDocument, and the JSON bridge against raw Jansson and QJsonDocument.
//
// Each case runs both sides in alternating order for a number of rounds; a round's ratio is the
// peer's time over ours (above 1: we are faster), and the table shows the median of those ratios.
// Run by hand: build/<dir>/bench/bench_compare_qt [rounds [filter]] (default 15 rounds, every
// case; a filter runs the cases whose name holds it, such as "JSON", "receive" or "64 KiB").
// bench/compare_before_after.py runs two builds of it in alternating order to measure a change.
#include "BenchBurstServer.h"
#include "core/VantryJSON.h"
#include "dispatch/ProcessEnd.h"
#include "realtime/FacilitatorSessionSocket.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "websocket/KWWebSocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QUuid>
#include <QWebSocket>

#include <jansson.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the event loop on the calling thread until the condition holds, checking it after each
// batch of events. The loop sleeps while nothing arrives, so a condition changed by another thread
// must come with a posted event, as BenchBurstServer does at its target. There is no timeout.
void waitUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Wall time, so it includes waiting for the server threads and not only the work of the calling
// thread.
double secondsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

// MARK: The comparison table

struct Side {
    std::function<void()> setUp; // once, untimed
    std::function<void()> round; // timed
    std::function<void()> tearDown;
};

struct Row {
    std::string name;
    std::string peer;
    // The middle value of peer time divided by our time.
    double median = 0;
    double ourRate = 0; // units per second, our side, median round
    std::string unit;
};

std::vector<Row> g_rows;

// Runs both sides for `rounds` rounds, in alternating order, and records the median ratio.
void compare(const std::string &name, const std::string &peerName, int rounds, double unitsPerRound,
    const std::string &unit, Side ours, Side peer)
{
    // The setup and teardown steps may be empty, as in the JSON cases, and calling an empty
    // std::function throws. The round itself is called without a check and must be set.
    if (ours.setUp)
        ours.setUp();
    if (peer.setUp)
        peer.setUp();
    // One warm-up round each.
    ours.round();
    peer.round();
    std::vector<double> ratios;
    std::vector<double> ourTimes;
    for (int r = 0; r < rounds; ++r) {
        double ourTime;
        double peerTime;
        // Even rounds start with our side and odd rounds with the peer, so that going first or a
        // slow drift of the machine's speed does not favour the same side each time.
        if (r % 2 == 0) {
            ourTime = secondsOf(ours.round);
            peerTime = secondsOf(peer.round);
        } else {
            peerTime = secondsOf(peer.round);
            ourTime = secondsOf(ours.round);
        }
        // If the peer takes 30 ms and we take 20 ms, the ratio is 1.50.
        ratios.push_back(peerTime / ourTime);
        ourTimes.push_back(ourTime);
    }
    if (ours.tearDown)
        ours.tearDown();
    if (peer.tearDown)
        peer.tearDown();
    // Ratios and times are sorted separately, so the median ratio and the median time may come
    // from different rounds. With 15 rounds the element at index 7 is taken; with an even number
    // such as 4 it is index 2, the upper of the two middle ones. At least one round is needed, or
    // the vectors would be empty.
    std::sort(ratios.begin(), ratios.end());
    std::sort(ourTimes.begin(), ourTimes.end());
    Row row { name, peerName, ratios[ratios.size() / 2], unitsPerRound / ourTimes[ourTimes.size() / 2],
        unit };
    std::printf("%-44s %-28s %6.2fx  (%.0f %s)\n", row.name.c_str(), row.peer.c_str(), row.median,
        row.ourRate, row.unit.c_str());
    // Shows each row as soon as it is measured, even when the output goes to a pipe or a file,
    // where stdout is buffered in blocks.
    std::fflush(stdout);
    g_rows.push_back(row);
}

// MARK: WebSocket receive

class CountingDelegate : public KWWebSocketDelegate {
public:
    explicit CountingDelegate(bool text)
        : m_text(text)
    {
    }
    // Names the callbacks this delegate wants: the opening, and either the text or the data
    // callback, depending on the kind of message the case sends.
    KWDelegateMethods implementedDelegateMethods() const override
    {
        return KWDelegateMethodDidOpen
            | (m_text ? KWDelegateMethodDidReceiveMessageWithString
                      : KWDelegateMethodDidReceiveMessageWithData);
    }
    void webSocketDidOpen(KWWebSocket *) override { m_open = true; }
    void webSocketDidReceiveMessageWithString(KWWebSocket *, const QString &text) override
    {
        // Counts UTF-16 units, which equals the number of bytes for the ASCII payload used here.
        m_bytes += uint64_t(text.size());
        ++m_count;
    }
    void webSocketDidReceiveMessageWithData(KWWebSocket *, const QByteArray &data) override
    {
        m_bytes += uint64_t(data.size());
        ++m_count;
    }
    bool m_text;
    bool m_open = false;
    uint64_t m_count = 0;
    uint64_t m_bytes = 0;
};

// Sets the delegate before opening, so that the open callback, which ends the wait, has a
// receiver. The flag m_open is not reset, so a delegate serves for one connection only.
void openOurs(
    std::shared_ptr<KWWebSocket> &socket, CountingDelegate &delegate, const BenchBurstServer &server)
{
    socket = std::make_shared<KWWebSocket>(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.port())));
    socket->setDelegate(&delegate);
    socket->open();
    waitUntil([&] { return delegate.m_open; });
}

void closeOurs(KWWebSocket &socket)
{
    // Detached first, so that nothing that happens during or after the close calls into the
    // delegate, which is a local of the caller.
    socket.setDelegate(nullptr);
    socket.close();
}

// QWebSocket connects asynchronously, so the event loop has to run until the handshake is done.
// The server listens from its construction on, so it must exist before this call.
void openPeer(QWebSocket &peer, const BenchBurstServer &server)
{
    peer.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.port())));
    waitUntil([&] { return peer.state() == QAbstractSocket::ConnectedState; });
}

void compareReceive(const std::string &name, bool text, size_t size, int messagesPerRound, int rounds)
{
    // The whole burst is built before any timing, so framing on the server side costs nothing in a
    // round. With 300-byte texts each frame has a 4-byte header, and 20,000 of them make 6,080,000
    // bytes; a 64 KiB payload no longer fits the 16-bit length and gets a 10-byte header.
    std::string burst;
    const std::string payload(size, 'k');
    for (int i = 0; i < messagesPerRound; ++i)
        burst += benchServerFrame(text ? 0x1 : 0x2, payload);

    // A server accepts a single client, so each side has its own. Both are declared before the
    // sockets and are therefore destroyed after them.
    BenchBurstServer ourServer(burst, {});
    BenchBurstServer peerServer(burst, {});
    CountingDelegate delegate(text);
    std::shared_ptr<KWWebSocket> socket;
    QWebSocket peer;
    uint64_t peerCount = 0;
    // Only one of the two signals fires in a given case; connecting both lets the same code serve
    // text and binary.
    QObject::connect(&peer, &QWebSocket::textMessageReceived, [&](const QString &) { ++peerCount; });
    QObject::connect(&peer, &QWebSocket::binaryMessageReceived, [&](const QByteArray &) { ++peerCount; });

    compare(name, "QWebSocket", rounds, double(messagesPerRound), "messages/s",
        Side { [&] { openOurs(socket, delegate, ourServer); },
            [&] {
                // The count runs on across rounds, so the target is relative to it: after a
                // warm-up of 20,000 messages the first timed round waits for 40,000. The callbacks
                // run on this thread inside waitUntil, so a plain integer is enough.
                const uint64_t target = delegate.m_count + uint64_t(messagesPerRound);
                ourServer.pushBurst();
                waitUntil([&] { return delegate.m_count >= target; });
            },
            [&] { closeOurs(*socket); } },
        Side { [&] { openPeer(peer, peerServer); },
            [&] {
                const uint64_t target = peerCount + uint64_t(messagesPerRound);
                peerServer.pushBurst();
                waitUntil([&] { return peerCount >= target; });
            },
            [&] { peer.abort(); } });
}

// MARK: WebSocket send

void compareSend(const std::string &name, size_t size, int messagesPerRound, int rounds)
{
    // The burst is empty because these servers only read; their reader threads count the messages
    // that arrive.
    BenchBurstServer ourServer({}, {});
    BenchBurstServer peerServer({}, {});
    CountingDelegate delegate(false);
    std::shared_ptr<KWWebSocket> socket;
    QWebSocket peer;
    const QByteArray payload(qsizetype(size), 'k');
    // Running totals, because the server's own count is not reset between rounds: with 400
    // messages per round the targets are 400, 800, 1,200 and so on.
    uint64_t ourSent = 0;
    uint64_t peerSent = 0;

    compare(name, "QWebSocket", rounds, double(messagesPerRound), "messages/s",
        Side { [&] { openOurs(socket, delegate, ourServer); },
            [&] {
                ourSent += uint64_t(messagesPerRound);
                // Has to be set before the first send. The server posts its wake-up event only
                // when its count is exactly equal to the target, so a target set after that
                // message was counted would produce no event and leave the wait asleep.
                ourServer.setTarget(ourSent);
                for (int i = 0; i < messagesPerRound; ++i)
                    socket->sendData(payload);
                // The round ends when the server has read the last message in full, not when the
                // sends have been queued, so the timing covers masking and the actual writing to
                // the connection.
                waitUntil([&] { return ourServer.received() >= ourSent; });
            },
            [&] { closeOurs(*socket); } },
        Side { [&] { openPeer(peer, peerServer); },
            [&] {
                peerSent += uint64_t(messagesPerRound);
                peerServer.setTarget(peerSent);
                for (int i = 0; i < messagesPerRound; ++i)
                    peer.sendBinaryMessage(payload);
                waitUntil([&] { return peerServer.received() >= peerSent; });
            },
            [&] { peer.abort(); } });
}

// MARK: Session socket pushed events

// What a Qt program would keep of an answer event.
struct QtAnswerUpdate {
    QUuid questionId;
    qint64 count = 0;
    QJsonObject buckets;
    QJsonArray userAnswers;
};

// The header's part in a message: the JSON object up to its matching brace.
qsizetype qtHeaderLength(const QByteArray &message)
{
    // For {"a":{"b":1}} the depth goes 1, 2, 1, 0, and the result is 13, the length of the whole
    // object; whatever follows the last brace is left to the caller.
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const char c = message.at(i);
        // Braces inside a string do not count. A backslash skips the byte after it, so an escaped
        // quote does not end the string.
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}' && --depth == 0) {
            return i + 1;
        }
    }
    // No complete object was found; the caller drops such a message.
    return 0;
}

// Our session socket acting as its own delegate, so that the events it hands out are counted in
// the same object. In header-only mode it counts responses one step earlier, before any record is
// made from them.
class RecordsSocket : public FacilitatorSessionSocket, public FacilitatorSessionSocketDelegate {
public:
    RecordsSocket(const QString &url, const std::shared_ptr<CredentialsService> &credentials,
        const VantrySocketIntervals &intervals, bool headerOnly)
        : FacilitatorSessionSocket(url, url, credentials, VantryID::randomVantryID(), intervals)
        , m_headerOnly(headerOnly)
    {
        setDelegate(this);
    }
    // The delegate base is destroyed before the socket base, so the pointer is cleared while both
    // still exist; otherwise the socket's destructor would run with a delegate that is gone.
    ~RecordsSocket() override { setDelegate(nullptr); }
    // Adds the size of the list, as one call may deliver several updates from a batch.
    void answerEvent(const QList<KeloAnswerUpdatePtr> &answers) override { m_events += answers.size(); }
    int64_t m_events = 0;

protected:
    // Both modes raise m_events, which the rounds wait on: header-only counts here and goes no
    // further, while the full mode leaves dispatching to the base class and counts in answerEvent.
    void notifiyDelegateForResource(
        const QString &resource, const QList<VantryResponsePtr> &responses) override
    {
        if (m_headerOnly)
            m_events += responses.size();
        else
            FacilitatorSessionSocket::notifiyDelegateForResource(resource, responses);
    }
    // Counting headers reads no body.
    bool readsPushedBodies() const override { return !m_headerOnly; }

private:
    bool m_headerOnly;
};

void compareSessionSocket(const std::string &name, bool headerOnly, int eventsPerBurst, int rounds)
{
    // The events carry the counts 0 to eventsPerBurst - 1, so their bodies are not all identical.
    std::string burst;
    for (int i = 0; i < eventsPerBurst; ++i)
        burst += benchServerFrame(0x1, benchAnswerEventMessage(i));
    // This server names a subprotocol in its handshake answer. The plain QWebSocket is opened with
    // just a URL and asks for none, so its server names none.
    BenchBurstServer ourServer(burst, "com.talwerk.vantry");
    BenchBurstServer peerServer(burst, {});

    // Keeps the credentials file in a directory that is removed at the end of the case. It is
    // declared before the storage service, so the directory outlives it.
    QTemporaryDir dir;
    auto storage = std::make_shared<CredentialStorageService>(
        dir.filePath(QStringLiteral("credentials")), QStringLiteral("http://127.0.0.1/"));
    // Random ids will do, since the benchmark server reads nothing from the request but the
    // WebSocket key.
    auto credentials
        = std::make_shared<CredentialsService>(VantryCredentials::vantryCredentialsWithUserID(
                                                   VantryID::randomVantryID(), VantryID::randomVantryID()),
            storage);
    VantrySocketIntervals intervals;
    // The tick bounds how soon a batch is handed on, not how many events fit in it.
    intervals.pushConsumer = 0.001;
    const QString url
        = QStringLiteral("http://127.0.0.1:%1/vantry/v1/session/reopen/x").arg(ourServer.port());
    RecordsSocket socket(url, credentials, intervals, headerOnly);

    QWebSocket peer;
    int64_t peerEvents = 0;
    std::vector<QtAnswerUpdate> kept;
    QObject::connect(&peer, &QWebSocket::textMessageReceived, [&](const QString &text) {
        // QWebSocket delivers text as a QString while QJsonDocument parses UTF-8, so converting
        // back is part of the cost on the Qt side.
        const QByteArray message = text.toUtf8();
        const qsizetype length = qtHeaderLength(message);
        if (length == 0)
            return;
        const QJsonObject header = QJsonDocument::fromJson(message.left(length)).object();
        if (header.value(QLatin1String("method")).toString() != QLatin1String("PUSH"))
            return;
        const QJsonArray resource = header.value(QLatin1String("resource")).toArray();
        if (resource.isEmpty() || resource.first().toString() != QLatin1String("answer"))
            return;
        (void)header.value(QLatin1String("datems")).toInteger();
        (void)header.value(QLatin1String("request-id")).toString();
        (void)header.value(QLatin1String("status")).toInteger();
        // Leaves before the body is parsed, to match our socket, which reads no bodies in this
        // mode.
        if (headerOnly) {
            ++peerEvents;
            return;
        }
        // The 2 skips the pair of newlines between header and body.
        const QJsonObject body = QJsonDocument::fromJson(message.mid(length + 2)).object();
        QtAnswerUpdate update;
        update.questionId = QUuid(body.value(QLatin1String("questionId")).toString());
        update.count = body.value(QLatin1String("count")).toInteger();
        update.buckets = body.value(QLatin1String("questionAnswerBuckets")).toObject();
        update.userAnswers = body.value(QLatin1String("userAnswers")).toArray();
        // Storing the record makes the Qt side pay for keeping the data, not just for parsing it.
        // Clearing once the size passes 4,096 bounds the memory over many rounds.
        kept.push_back(std::move(update));
        if (kept.size() > 4096)
            kept.clear();
        ++peerEvents;
    });

    compare(name, "QWebSocket + QJsonDocument", rounds, double(eventsPerBurst), "events/s",
        Side { [&] {
                  socket.connect();
                  waitUntil([&] {
                      return socket.state() == VantrySocketState::Open
                          || socket.state() == VantrySocketState::Error;
                  });
              },
            [&] {
                // Taken from the current count, since the warm-up and earlier rounds have already
                // added to it.
                const int64_t target = socket.m_events + eventsPerBurst;
                ourServer.pushBurst();
                waitUntil([&] { return socket.m_events >= target; });
            },
            [&] { socket.disconnect(); } },
        Side { [&] { openPeer(peer, peerServer); },
            [&] {
                const int64_t target = peerEvents + eventsPerBurst;
                peerServer.pushBurst();
                waitUntil([&] { return peerEvents >= target; });
            },
            [&] { peer.abort(); } });
}

// MARK: JSON bridge

JsonValue course(int i)
{
    // A record with a mix of strings, integers, doubles, booleans, lists and nested objects.
    // Course 7, for instance, is archived (7 % 7 is 0) and has 127 students. The ids are random,
    // so the text differs from run to run.
    return JsonDict::create({
        { "id", VantryID::randomVantryID() },
        { "name", QStringLiteral("Introduction to Physics %1").arg(i) },
        { "courseCode", QStringLiteral("PHY-%1").arg(i) },
        { "dateAdded", int64_t(1765177544123) + i },
        { "archived", i % 7 == 0 },
        { "studentCount", 120 + i % 50 },
        { "settings",
            JsonDict::create({ { "baseFrequency", "AB" }, { "pollingTimerSecs", 30 },
                { "scoreSettings", JsonDict::create({ { "participation", 1.0 }, { "correct", 2.5 } }) } }) },
        { "instructors", JsonList::create({ VantryID::randomVantryID(), VantryID::randomVantryID() }) },
    });
}

QByteArray courseList(int count)
{
    auto list = JsonList::create();
    for (int i = 0; i < count; ++i)
        list->append(course(i));
    return VantryJSON::toJSONData(list);
}

// Repeats work until about `seconds` have passed in the first call, then that many times after.
struct Repeated {
    int times = 0;
    std::function<void()> work;
    // Doubles the number of repetitions until one batch lasts long enough to time well. If a
    // single run takes 3 ms and 20 ms are asked for, the batches take 3, 6, 12 and 24 ms, and
    // times ends at 8.
    void calibrate(double seconds)
    {
        times = 1;
        while (secondsOf([&] { run(); }) < seconds)
            times *= 2;
    }
    void run() const
    {
        for (int i = 0; i < times; ++i)
            work();
    }
};

void compareJson(const std::string &label, const QByteArray &text, int rounds)
{
    const std::string size = " (" + std::to_string(text.size()) + " B)";
    // Parse: ours against raw Jansson (parse and free).
    Repeated ourParse { 0, [&] {
                           // The tree is released at the end of the lambda, so freeing it is timed
                           // too, as json_decref is for Jansson. A failed parse aborts, because
                           // returning early would look like a very fast one.
                           JsonValue tree = VantryJSON::loadFromJSON(text);
                           if (tree.isNothing())
                               std::abort();
                       } };
    Repeated janssonParse { 0, [&] {
                               json_error_t error;
                               json_t *root = json_loadb(text.constData(), size_t(text.size()), 0, &error);
                               if (!root)
                                   std::abort();
                               json_decref(root);
                           } };
    // What a Qt program parses with: the session socket's rows compare our whole path with it.
    Repeated qtParse { 0, [&] {
                          const QJsonDocument document = QJsonDocument::fromJson(text);
                          if (document.isNull())
                              std::abort();
                      } };
    ourParse.calibrate(0.02);
    // All three repeat the same number of times, calibrated on our side, so the ratio of two round
    // times is also the ratio per parse.
    janssonParse.times = qtParse.times = ourParse.times;
    compare("JSON parse " + label + size, "raw Jansson", rounds, double(ourParse.times), "parses/s",
        Side { {}, [&] { ourParse.run(); }, {} }, Side { {}, [&] { janssonParse.run(); }, {} });
    compare("JSON parse " + label + size, "QJsonDocument", rounds, double(ourParse.times), "parses/s",
        Side { {}, [&] { ourParse.run(); }, {} }, Side { {}, [&] { qtParse.run(); }, {} });

    // Write: ours against Jansson and QJsonDocument, each from its own tree of the same text.
    const JsonValue tree = VantryJSON::loadFromJSON(text);
    json_error_t error;
    // This reference is owned here and released after the last comparison; the write lambda
    // captures the pointer by reference, so the tree has to stay alive until then. All three trees
    // are built outside the timed rounds.
    json_t *janssonTree = json_loadb(text.constData(), size_t(text.size()), 0, &error);
    const QJsonDocument document = QJsonDocument::fromJson(text);
    Repeated ourWrite { 0, [&] {
                           const QByteArray out = VantryJSON::toJSONData(tree);
                           if (out.isEmpty())
                               std::abort();
                       } };
    Repeated janssonWrite { 0, [&] {
                               // Compact output, like the other two writers, so that all sides do
                               // comparable work. The string is allocated by Jansson and has to be
                               // freed by the caller, which is timed as well.
                               char *out = json_dumps(janssonTree, JSON_COMPACT | JSON_PRESERVE_ORDER);
                               if (!out)
                                   std::abort();
                               free(out);
                           } };
    Repeated qtWrite { 0, [&] {
                          const QByteArray out = document.toJson(QJsonDocument::Compact);
                          if (out.isEmpty())
                              std::abort();
                      } };
    ourWrite.calibrate(0.02);
    janssonWrite.times = qtWrite.times = ourWrite.times;
    compare("JSON write " + label + size, "Jansson", rounds, double(ourWrite.times), "writes/s",
        Side { {}, [&] { ourWrite.run(); }, {} }, Side { {}, [&] { janssonWrite.run(); }, {} });
    compare("JSON write " + label + size, "QJsonDocument", rounds, double(ourWrite.times), "writes/s",
        Side { {}, [&] { ourWrite.run(); }, {} }, Side { {}, [&] { qtWrite.run(); }, {} });
    json_decref(janssonTree);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // By default, writing to a connection the client has closed would end the process. With the
    // signal ignored the write fails instead, writeAll returns false and the serving loop returns.
    std::signal(SIGPIPE, SIG_IGN); // a server writes until its client is gone
    QLoggingCategory::setFilterRules(QStringLiteral("vantry.*.info=false"));
    // At least 3 rounds are run: an argument of 1, or one that is not a number and so reads as 0,
    // becomes 3.
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    std::printf("%-44s %-28s %7s  %s\n", "case (median of per-round ratios)", "against", "ratio",
        "ours, median round");
    const std::string filter = argc > 2 ? argv[2] : "";
    // A case-sensitive substring match, so "JSON" selects the JSON cases and "json" selects
    // nothing.
    const auto wanted = [&](const char *name) { return std::string(name).find(filter) != std::string::npos; };
    if (wanted("WebSocket receive, 300 B text"))
        compareReceive("WebSocket receive, 300 B text", true, 300, 20000, rounds);
    if (wanted("WebSocket receive, 64 KiB binary"))
        compareReceive("WebSocket receive, 64 KiB binary", false, 64 * 1024, 400, rounds);
    if (wanted("WebSocket receive, 1 MiB binary"))
        compareReceive("WebSocket receive, 1 MiB binary", false, 1024 * 1024, 40, rounds);
    if (wanted("WebSocket send, 64 KiB binary (masked)"))
        compareSend("WebSocket send, 64 KiB binary (masked)", 64 * 1024, 400, rounds);
    // Both rows are chosen together by this shorter name; the filter is matched against it and not
    // against the two row names. The JSON cases below work the same way.
    if (wanted("Session socket")) {
        compareSessionSocket("Session socket, answer events into records", false, 2000, rounds);
        compareSessionSocket("Session socket, answer events, header only", true, 2000, rounds);
    }
    if (wanted("JSON")) {
        const std::string event = benchAnswerEventMessage(12);
        // Only the part after the blank line is JSON of its own, so the header is cut off. This
        // gives a small input to set against the long course list.
        compareJson("body", QByteArray::fromStdString(event.substr(event.find("\n\n") + 2)), rounds);
        compareJson("document", courseList(3800), rounds);
    }
    // Runs when the servers and sockets, all locals of the comparison functions, are already gone,
    // while the application object still exists.
    ProcessEnd::run();
    return 0;
}
