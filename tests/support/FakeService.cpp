/*
 * Runs a Python program as a child process that plays the HTTP service and the session socket, and
 * steers it through its standard streams. Each command is one line of JSON written to its stdin
 * and answered by one line on its stdout, so commands and answers stay in step. Tests script
 * replies first, let the client talk to the reported port, then read back what was recorded.
 * start() must succeed before any command; the fixture does this for each test, and a failed
 * command marks the test as failed without ending it.
 */
#include "FakeService.h"
#include "TestsDir.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace {

QString programPath()
{
    return testsPath(QStringLiteral("service/fake_service.py"));
}

// The body travels as Base64 because JSON text cannot hold arbitrary bytes, and times as seconds:
// a delay of 250 ms is sent as 0.25.
QJsonObject replyToJson(const FakeReply &reply)
{
    QJsonObject object;
    object.insert(QStringLiteral("status"), reply.status);
    // Left out when unset, so the program can tell a reply without a content type from one with an
    // empty type.
    if (reply.contentType)
        object.insert(QStringLiteral("contentType"), *reply.contentType);
    object.insert(QStringLiteral("bodyBase64"), QString::fromLatin1(reply.body.toBase64()));
    // A JSON object holds each name once, so a header given twice keeps its last value.
    QJsonObject headers;
    for (const auto &[name, value] : reply.headers)
        headers.insert(name, value);
    object.insert(QStringLiteral("headers"), headers);
    object.insert(QStringLiteral("delay"), double(reply.delay.count()) / 1000.0);
    object.insert(QStringLiteral("drop"), reply.drop);
    object.insert(QStringLiteral("chunks"), reply.chunks);
    object.insert(QStringLiteral("chunkDelay"), double(reply.chunkDelay.count()) / 1000.0);
    return object;
}

// The reverse of the above for a received request. Fields missing from the object become empty
// strings.
RecordedRequest recordFromJson(const QJsonObject &object)
{
    RecordedRequest record;
    record.method = object.value(QStringLiteral("method")).toString();
    record.path = object.value(QStringLiteral("path")).toString();
    record.query = object.value(QStringLiteral("query")).toString();
    // Headers come as an array of pairs and not as an object, so their order and repeated names
    // survive.
    for (const QJsonValue &pair : object.value(QStringLiteral("headers")).toArray()) {
        const QJsonArray nameValue = pair.toArray();
        record.headers.append(
            { nameValue.at(0).toString().toLatin1(), nameValue.at(1).toString().toLatin1() });
    }
    record.body = QByteArray::fromBase64(object.value(QStringLiteral("bodyBase64")).toString().toLatin1());
    record.signature = object.value(QStringLiteral("signature")).toString();
    return record;
}

} // namespace

FakeReply FakeReply::json(int status, const QByteArray &body, const QString &contentType)
{
    FakeReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    return reply;
}

// The same as json() but for the name: the body is not checked or converted in either, and the
// content type is whatever is passed.
FakeReply FakeReply::text(int status, const QByteArray &body, const QString &contentType)
{
    return json(status, body, contentType);
}

// The status keeps its default, and the delay is sent along with the drop.
FakeReply FakeReply::dropped(std::chrono::milliseconds delay)
{
    FakeReply reply;
    reply.drop = true;
    reply.delay = delay;
    return reply;
}

// Returns the first match, ignoring case. An absent header gives std::nullopt, which keeps it
// apart from one that is present but empty.
std::optional<QByteArray> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[n, value] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// Finds the duplicates that header() hides by stopping at the first match.
int RecordedRequest::headerCount(const QByteArray &name) const
{
    int count = 0;
    for (const auto &entry : headers)
        count += entry.first.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
    return count;
}

FakeService::~FakeService()
{
    stop();
}

// May be called again on a running service: the old process is ended first, so there is one child
// at a time. On failure the object is left as if it had never been started.
bool FakeService::start(QString *error)
{
    stop();
    m_process = std::make_unique<SpawnedProcess>();
    // Its diagnostics go to the test's output (stderr is shared); stdout is the control channel.
    if (!m_process->start(QStringLiteral("/usr/bin/python3"), { programPath() }, error)) {
        m_process.reset();
        return false;
    }
    // Its first line, or the end of its output when it could not start: a busy machine may take long to start
    // a Python program, and no time decides whether it did.
    const QJsonObject hello = readLine(QDeadlineTimer::Forever);
    // When the program ended without a line, or the line holds no port, the lookup gives 0. No
    // service can be reached on port 0, so it serves as the sign of failure.
    m_port = quint16(hello.value(QStringLiteral("port")).toInt());
    if (m_port == 0) {
        if (error)
            *error = QStringLiteral("the fake service did not report its port");
        // The child may still be running although it sent no usable port, so it is ended here and
        // not just forgotten.
        stop();
        return false;
    }
    return true;
}

// Does nothing when there is no process, so the fixture and the destructor can both call it.
void FakeService::stop()
{
    if (!m_process)
        return;
    if (m_process->isRunning()) {
        // Closing stdin ends it; a hung program is killed.
        m_process->closeInput();
        // Up to five seconds to end by itself, then up to five more after the kill, so a hung
        // program holds the test up for about ten seconds at most.
        if (!m_process->waitForExit(5000)) {
            m_process->kill();
            m_process->waitForExit(5000);
        }
    }
    m_process.reset();
    // Back to 0, so the port of an ended process is not taken for a current one.
    m_port = 0;
}

// False both before a start and after the child has ended by itself while its object still exists.
bool FakeService::isRunning() const
{
    return m_process && m_process->isRunning();
}

// Ends in a slash, so a path is appended without one. The port is known only after start(), so an
// address taken earlier holds port 0.
QString FakeService::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(m_port);
}

// Failures are returned in the shape of an answer, with "ok" false and an "error" text, so
// command() has one check for the program's own errors and for a lost connection.
QJsonObject FakeService::readLine(QDeadlineTimer deadline)
{
    if (!m_process)
        return { { QStringLiteral("ok"), false },
            { QStringLiteral("error"), QStringLiteral("not running") } };
    const std::optional<QByteArray> line = m_process->readLine(deadline);
    if (!line)
        return { { QStringLiteral("ok"), false }, { QStringLiteral("error"), QStringLiteral("no answer") } };
    // A line that is not a JSON object gives an empty object. Its missing "ok" reads as false, so
    // command() treats it as a failure too.
    return QJsonDocument::fromJson(*line).object();
}

// Writes one command and waits for its answer, so the program has dealt with it before the test
// goes on. A failure is recorded and the answer still returned; callers then read empty lists and
// zeros from it.
QJsonObject FakeService::command(const QJsonObject &command)
{
    if (!isRunning()) {
        ADD_FAILURE() << "the fake service is not running";
        return {};
    }
    // Compact output contains no line break, so the one added here marks the end of the command.
    m_process->write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
    // Waits without a limit, as at the start: a slow machine should not fail a test. The end of
    // the program's output also ends the wait.
    const QJsonObject answer = readLine(QDeadlineTimer::Forever);
    if (!answer.value(QStringLiteral("ok")).toBool())
        ADD_FAILURE() << "fake service command failed: "
                      << answer.value(QStringLiteral("error")).toString().toStdString();
    return answer;
}

// Sets the replies for one method and path, sent in the order of the list.
void FakeService::script(const QString &method, const QString &path, const QList<FakeReply> &replies)
{
    QJsonArray list;
    for (const FakeReply &reply : replies)
        list.append(replyToJson(reply));
    // Paths go out with a leading slash whether or not the caller wrote one, so "vantry/v1/user"
    // and "/vantry/v1/user" mean the same.
    command({ { QStringLiteral("cmd"), QStringLiteral("script") }, { QStringLiteral("method"), method },
        { QStringLiteral("path"), path.startsWith(u'/') ? path : u'/' + path },
        { QStringLiteral("replies"), list } });
}

void FakeService::addUser(const QString &userId, const QString &secretKey)
{
    command({ { QStringLiteral("cmd"), QStringLiteral("user") }, { QStringLiteral("userid"), userId },
        { QStringLiteral("seckey"), secretKey } });
}

QList<RecordedRequest> FakeService::requests()
{
    QList<RecordedRequest> records;
    const QJsonObject answer = command({ { QStringLiteral("cmd"), QStringLiteral("requests") } });
    for (const QJsonValue &value : answer.value(QStringLiteral("requests")).toArray())
        records.append(recordFromJson(value.toObject()));
    return records;
}

// Fetches the whole record and filters it here. A method of "*" matches all methods, the path gets
// its leading slash as in script(), and the query is kept apart, so it plays no part in the match.
QList<RecordedRequest> FakeService::requests(const QString &method, const QString &path)
{
    const QString wanted = path.startsWith(u'/') ? path : u'/' + path;
    QList<RecordedRequest> matching;
    for (const RecordedRequest &record : requests()) {
        if ((method == QLatin1String("*") || record.method == method) && record.path == wanted)
            matching.append(record);
    }
    return matching;
}

// Takes the last match in the order the program lists them. Without a match the test is marked as
// failed and an empty record returned, so the caller's next checks run on blank fields and do not
// crash.
RecordedRequest FakeService::lastRequest(const QString &method, const QString &path)
{
    const QList<RecordedRequest> matching = requests(method, path);
    if (matching.isEmpty()) {
        ADD_FAILURE() << "the fake service received no " << method.toStdString() << " " << path.toStdString();
        return {};
    }
    return matching.last();
}

void FakeService::clearRequests()
{
    command({ { QStringLiteral("cmd"), QStringLiteral("clear") } });
}

// This waits for its answer and so does thaw(), so the program has to keep answering commands
// while it is frozen.
void FakeService::freeze()
{
    command({ { QStringLiteral("cmd"), QStringLiteral("freeze") } });
}

void FakeService::thaw()
{
    command({ { QStringLiteral("cmd"), QStringLiteral("thaw") } });
}

void FakeService::reset()
{
    command({ { QStringLiteral("cmd"), QStringLiteral("reset") } });
}

// ---- Session socket ----

namespace {

// Without a body this gives a JSON null. The callers below test for a body first and leave the
// field out.
QJsonValue bodyToJson(const std::optional<QByteArray> &body)
{
    return body ? QJsonValue(QString::fromLatin1(body->toBase64())) : QJsonValue();
}

// An event is either raw bytes, sent as they are, or a message described by method and resource.
// When raw is set the other fields are ignored, except for "text", which goes with both.
QJsonObject socketEventToJson(const FakeSocketEvent &event)
{
    QJsonObject object;
    if (event.raw) {
        object.insert(QStringLiteral("raw"), QString::fromLatin1(event.raw->toBase64()));
    } else {
        object.insert(QStringLiteral("method"), event.method);
        object.insert(QStringLiteral("resource"), QJsonArray::fromStringList(event.resource));
        // A body that is present but empty is still written, as an empty string, so it differs
        // from no body at all.
        if (event.body)
            object.insert(QStringLiteral("bodyBase64"), bodyToJson(event.body));
        if (event.requestId)
            object.insert(QStringLiteral("requestId"), *event.requestId);
    }
    object.insert(QStringLiteral("text"), event.text);
    return object;
}

// Turns one scripted answer into JSON, along with the events to be pushed with it.
QJsonObject socketReplyToJson(const FakeSocketReply &reply)
{
    QJsonObject object;
    object.insert(QStringLiteral("status"), reply.status);
    if (reply.body)
        object.insert(QStringLiteral("bodyBase64"), bodyToJson(reply.body));
    object.insert(QStringLiteral("delay"), double(reply.delay.count()) / 1000.0);
    object.insert(QStringLiteral("noReply"), reply.noReply);
    object.insert(QStringLiteral("drop"), reply.drop);
    // Zero or less means no close, and the field is then left out.
    if (reply.closeCode > 0)
        object.insert(QStringLiteral("close"), reply.closeCode);
    QJsonArray push;
    for (const FakeSocketEvent &event : reply.push)
        push.append(socketEventToJson(event));
    object.insert(QStringLiteral("push"), push);
    return object;
}

// Reads the same list of pairs as recordFromJson(), so repeated names are kept here as well.
QList<QPair<QByteArray, QByteArray>> headersFromJson(const QJsonValue &value)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    for (const QJsonValue &pair : value.toArray()) {
        const QJsonArray nameValue = pair.toArray();
        headers.append({ nameValue.at(0).toString().toLatin1(), nameValue.at(1).toString().toLatin1() });
    }
    return headers;
}

} // namespace

// Follows the rules of RecordedRequest::header(): first match, any case, std::nullopt when absent.
std::optional<QByteArray> RecordedSocketOpen::header(const QByteArray &name) const
{
    for (const auto &[n, value] : headers) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

// The resource is an array of segments in the message's own header. If it is missing or not an
// array, the list is empty.
QStringList RecordedSocketMessage::resource() const
{
    QStringList segments;
    for (const QJsonValue &segment : header.value(QStringLiteral("resource")).toArray())
        segments.append(segment.toString());
    return segments;
}

void FakeService::scriptSocketOpen(const QList<FakeSocketOpen> &opens)
{
    QJsonArray replies;
    for (const FakeSocketOpen &open : opens) {
        QJsonObject object;
        object.insert(QStringLiteral("hang"), open.hang);
        // A status of 0 stands for "none given" and is left out.
        if (open.status > 0)
            object.insert(QStringLiteral("status"), open.status);
        object.insert(QStringLiteral("delay"), double(open.delay.count()) / 1000.0);
        replies.append(object);
    }
    command(
        { { QStringLiteral("cmd"), QStringLiteral("socketOpen") }, { QStringLiteral("replies"), replies } });
}

// The resource is one string here, unlike the list of segments in an event, and it is passed on as
// written: no leading slash is added as for HTTP paths.
void FakeService::scriptSocket(
    const QString &method, const QString &resource, const QList<FakeSocketReply> &replies)
{
    QJsonArray list;
    for (const FakeSocketReply &reply : replies)
        list.append(socketReplyToJson(reply));
    command({ { QStringLiteral("cmd"), QStringLiteral("socketScript") }, { QStringLiteral("method"), method },
        { QStringLiteral("resource"), resource }, { QStringLiteral("replies"), list } });
}

// Returns the number of connections the program reports, so a test can check that its events had
// someone to go to. A failed command gives 0.
int FakeService::pushSocketEvents(const QList<FakeSocketEvent> &events, bool oneWrite)
{
    QJsonArray list;
    for (const FakeSocketEvent &event : events)
        list.append(socketEventToJson(event));
    const QJsonObject answer = command({ { QStringLiteral("cmd"), QStringLiteral("socketPush") },
        { QStringLiteral("events"), list }, { QStringLiteral("oneWrite"), oneWrite } });
    return answer.value(QStringLiteral("connections")).toInt();
}

int FakeService::dropSocketConnections()
{
    return command({ { QStringLiteral("cmd"), QStringLiteral("socketDrop") } })
        .value(QStringLiteral("connections"))
        .toInt();
}

int FakeService::closeSocketConnections(int code)
{
    return command(
        { { QStringLiteral("cmd"), QStringLiteral("socketClose") }, { QStringLiteral("code"), code } })
        .value(QStringLiteral("connections"))
        .toInt();
}

// Reads openings, messages and pings in one command, so the three lists come from the same answer.
RecordedSocket FakeService::socketRecords()
{
    const QJsonObject answer = command({ { QStringLiteral("cmd"), QStringLiteral("socket") } });
    RecordedSocket records;
    for (const QJsonValue &value : answer.value(QStringLiteral("opens")).toArray()) {
        const QJsonObject object = value.toObject();
        RecordedSocketOpen open;
        open.path = object.value(QStringLiteral("path")).toString();
        open.query = object.value(QStringLiteral("query")).toString();
        open.headers = headersFromJson(object.value(QStringLiteral("headers")));
        open.signature = object.value(QStringLiteral("signature")).toString();
        open.accepted = object.value(QStringLiteral("accepted")).toBool();
        open.reason = object.value(QStringLiteral("reason")).toString();
        // A missing connection number becomes -1, which keeps it apart from a connection numbered
        // 0.
        open.connection = object.value(QStringLiteral("connection")).toInt(-1);
        records.opens.append(open);
    }
    for (const QJsonValue &value : answer.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject object = value.toObject();
        RecordedSocketMessage message;
        message.connection = object.value(QStringLiteral("connection")).toInt(-1);
        message.header = object.value(QStringLiteral("header")).toObject();
        // The body is set only when the field is there, so a message without a body can be told
        // from one with an empty body.
        if (object.contains(QStringLiteral("bodyBase64")))
            message.body
                = QByteArray::fromBase64(object.value(QStringLiteral("bodyBase64")).toString().toLatin1());
        message.error = object.value(QStringLiteral("error")).toString();
        message.raw = QByteArray::fromBase64(object.value(QStringLiteral("rawBase64")).toString().toLatin1());
        records.messages.append(message);
    }
    for (const QJsonValue &value : answer.value(QStringLiteral("pings")).toArray())
        records.pings.append(value.toObject().value(QStringLiteral("connection")).toInt(-1));
    records.openConnections = answer.value(QStringLiteral("open")).toInt();
    return records;
}

void FakeService::clearSocketRecords()
{
    command({ { QStringLiteral("cmd"), QStringLiteral("socketClear") } });
}

// ---- Fixture ----

void FakeServiceTest::SetUp()
{
    QString error;
    // A fatal failure in SetUp() makes GoogleTest skip the test's body, so no test runs against a
    // service that did not start.
    ASSERT_TRUE(m_service.start(&error)) << error.toStdString();
}

// Each test gets its own process, so scripts and records do not carry over to the next one.
void FakeServiceTest::TearDown()
{
    m_service.stop();
}

// Runs the event loop until the condition holds or the time is up, so replies and timers of this
// thread are handled meanwhile. The condition is evaluated many times, also after it first held,
// so it should be cheap and change nothing.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    // Returns without running any events when the condition holds already.
    if (done())
        return true;
    const QDeadlineTimer deadline(timeout);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    // The condition is checked every 5 ms and before the deadline, so one that comes true in the
    // last interval still ends the wait normally.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    // Asked once more instead of reporting the timeout, so the result is the state at the moment
    // of returning.
    return done();
}
