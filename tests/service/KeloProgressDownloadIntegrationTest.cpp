// Export downloads with byte progress over real HTTP on loopback against the fake service: the
// signed requests, the progress reports, and the bytes handed back, byte for byte.

#include "CompletionRecorder.h"
#include "FakeService.h"

#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/KeloProgressDownloadService.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <limits>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Downloads export files through a progress-reporting service and compares what arrives with what
// the fake service was told to send. The fixture registers random credentials with the fake, so
// signatures can be checked, and builds the request service that the download service runs on.
// Each test scripts a file, starts a download with a recorder for progress and completion, waits,
// and passes the recorder to a shared check. The byte counters belong to the service, not to one
// download, so a newer download takes them over. The constant is the total expected when the reply
// gives no length.
constexpr uint64_t kUnknownLength = std::numeric_limits<uint64_t>::max();

// What the fake's "generate" sends: byte i is i % 251.
QByteArray generatedBytes(qsizetype size)
{
    // Left uninitialised because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    // Byte 250 is 250 and byte 251 starts again at 0. Losing or repeating a 1024-byte block shifts
    // what follows by 1024 % 251 = 20, so the comparison notices it. The rule must stay the same
    // as the fake's own.
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

// A reply the fixture's helpers cannot script: a generated body, or no Content-Length.
struct FileReply {
    // The tests fill this struct by position, so the order of the fields is part of its use:
    // status, type, body, generate, chunked, chunks, delay.
    int status = 200;
    QString contentType = u"application/octet-stream"_s;
    // An empty array is a real, empty body and differs from no value, which asks the fake to
    // generate the bytes.
    std::optional<QByteArray> body; // no value: `generate` bytes made by the fake
    qsizetype generate = 0;
    bool chunked = false; // chunked transfer encoding, no Content-Length
    int chunks = 1;
    std::chrono::milliseconds chunkDelay { 0 };
};

void scriptFile(FakeService &fake, const QString &path, const FileReply &file)
{
    // The delay goes to the fake in seconds: 10 ms is sent as 0.01.
    QJsonObject reply { { u"status"_s, file.status }, { u"contentType"_s, file.contentType },
        { u"chunked"_s, file.chunked }, { u"chunks"_s, file.chunks },
        { u"chunkDelay"_s, double(file.chunkDelay.count()) / 1000.0 } };
    // Sent as base64 because a JSON string cannot carry arbitrary bytes. Only one of the two keys
    // is sent, so a given body always wins over `generate`.
    if (file.body)
        reply.insert(u"bodyBase64"_s, QString::fromLatin1(file.body->toBase64()));
    else
        reply.insert(u"generate"_s, double(file.generate));
    const QJsonObject answer = fake.command({ { u"cmd"_s, u"script"_s }, { u"method"_s, u"GET"_s },
        { u"path"_s, path }, { u"replies"_s, QJsonArray { reply } } });
    // A fatal assertion leaves only this helper. The test is marked as failed, but the caller goes
    // on.
    ASSERT_TRUE(answer.value(u"ok"_s).toBool()) << answer.value(u"error"_s).toString().toStdString();
}

// Every progress call of one download, and the completion after them.
class DownloadRecorder {
public:
    // A snapshot taken during one progress call. The service pointer is kept for comparison only.
    struct Step {
        KeloProgressDownloadService *service = nullptr;
        uint64_t processed = 0;
        uint64_t total = 0;
        bool onMainThread = false;
        bool error = false;
    };
    std::vector<Step> steps;
    CompletionRecorder<RestResult> completion;
    // Progress calls that came after the completion.
    int lateSteps = 0;

    // The handler captures this recorder's address, so the recorder must stay in place and outlive
    // the download's callbacks.
    KeloProgressDownloadService::ProgressHandler progress()
    {
        return [this](KeloProgressDownloadService *service, const VantryError &error) {
            // The counters are read inside the callback because they live in the service and move
            // on with the next chunk.
            steps.push_back({ service, service->bytesProcessed(), service->totalBytes(),
                QThread::currentThread() == QCoreApplication::instance()->thread(), bool(error) });
            // A completion that has already run at this point means the progress came too late.
            lateSteps += completion.calls() > 0 ? 1 : 0;
        };
    }
};

class KeloProgressDownloadTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        const auto credentials = VantryCredentials::vantryCredentialsWithUserID(
            VantryID::randomVantryID(), VantryID::randomVantryID());
        // The fake has to know the same pair of ids that signs the requests, or it could not
        // report a signature as "valid".
        service().addUser(credentials->userID().description(), credentials->secKey().description());
        // The credentials file is placed in the temporary directory, which is removed along with
        // the fixture.
        const auto storage = std::make_shared<CredentialStorageService>(
            m_dir.filePath(u"keloAccount.credentials.test"_s), service().baseUrl());
        m_rest = std::make_shared<RestRequestService>(service().baseUrl(), service().url(u"search/"_s),
            service().url(u"lti/"_s), std::make_shared<CredentialsService>(credentials, storage));
        // Shares the request service with the fixture, so fileRequest() and the downloads work
        // with the same credentials.
        m_downloads = std::make_shared<KeloProgressDownloadService>(m_rest);
    }

    MutableURLRequest fileRequest(const QString &relativePath)
    {
        return m_rest->createRequestFullPath(
            service().url(relativePath), u"GET"_s, std::nullopt, std::nullopt, kExportDownloadTimeout);
    }
    // Downloads an address of the fake with progress and waits for the completion.
    std::unique_ptr<DownloadRecorder> fetch(const QString &relativePath)
    {
        // Created on the heap so that its address, captured by the handlers, stays the same when
        // it is returned.
        auto download = std::make_unique<DownloadRecorder>();
        m_downloads->asyncRequestWithProgress(
            fileRequest(relativePath), download->progress(), download->completion.handler());
        download->completion.started();
        // EXPECT and not ASSERT, because GoogleTest's fatal assertions need a function that
        // returns void.
        EXPECT_TRUE(download->completion.waitForOne());
        return download;
    }

    // Checks what every finished download shows: progress on the main thread from this service,
    // never going back, up to all the bytes, all before the completion; and the bytes themselves.
    void expectDelivered(const DownloadRecorder &download, const QByteArray &expected, uint64_t total)
    {
        ASSERT_TRUE(download.completion.error.isNull())
            << download.completion.error.localizedDescription().toStdString();
        ASSERT_TRUE(download.completion.result.isData());
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of megabytes
        // of content.
        EXPECT_TRUE(download.completion.result.data() == expected)
            << "received " << download.completion.result.data().size() << " bytes, expected "
            << expected.size();
        EXPECT_EQ(download.lateSteps, 0);
        uint64_t previous = 0;
        for (const DownloadRecorder::Step &step : download.steps) {
            EXPECT_EQ(step.service, m_downloads.get());
            EXPECT_TRUE(step.onMainThread);
            EXPECT_FALSE(step.error);
            EXPECT_EQ(step.total, total);
            // Equal values are allowed; only a step backwards fails.
            EXPECT_GE(step.processed, previous);
            previous = step.processed;
        }
        // An empty file has no chunk to report, so no progress call is demanded for it.
        if (!expected.isEmpty()) {
            ASSERT_FALSE(download.steps.empty());
            // Every report counts the chunk it reports, so none reads 0 and the last reads all.
            EXPECT_GT(download.steps.front().processed, 0u);
            EXPECT_EQ(download.steps.back().processed, uint64_t(expected.size()));
        }
        // The counters keep their last values after the completion, until the next download
        // starts.
        EXPECT_EQ(m_downloads->bytesProcessed(), uint64_t(expected.size()));
        EXPECT_EQ(m_downloads->totalBytes(), total);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<RestRequestService> m_rest;
    std::shared_ptr<KeloProgressDownloadService> m_downloads;
};

TEST_F(KeloProgressDownloadTest, GradebookExportIsASignedGetWithTheFormatAndTheOffsetAtTheSessionDate)
{
    struct Case {
        // POSIX TZ strings count hours west of Greenwich, so their sign is the reverse of the
        // usual one: "IST-5:30" is ahead of UTC and gives 5:30, "NST3:30" is behind and gives
        // -3:30. Neither names a summer time, so the offset is the same on any date.
        const char *tz;
        const char *offset;
    };
    // Comes to 14 + 307200 + 5 = 307219 bytes, with a distinct start and end so that a cut at
    // either side shows.
    const QByteArray csv = "Student,Score\n" + QByteArray(300 * 1024, 'x') + "\nend\n";
    service().script(u"GET"_s, u"/vantry/v1/session/gradebook/5A1C*"_s,
        FakeReply::text(200, csv, u"text/csv"_s).inChunks(12, 5ms));
    const QByteArray oldTz = qgetenv("TZ");
    for (const Case &c : { Case { "IST-5:30", "5:30" }, Case { "NST3:30", "-3:30" } }) {
        SCOPED_TRACE(c.tz);
        qputenv("TZ", c.tz);
        // Makes the C library read the changed TZ; it has to run before the export works out its
        // offset.
        tzset();
        service().clearRequests();
        DownloadRecorder download;
        m_downloads->exportGradebookWithSessionId(u"5A1C0E2F-0000-4000-8000-00000000AB12"_s,
            VantryDate(1782907200), u"csv"_s, download.progress(), download.completion.handler());
        download.completion.started();
        // Read before waiting. On the second pass the same service still held the first file's
        // size, so this shows that starting a download sets both counters back to 0.
        EXPECT_EQ(m_downloads->bytesProcessed(), 0u);
        EXPECT_EQ(m_downloads->totalBytes(), 0u);
        ASSERT_TRUE(download.completion.waitForOne());
        expectDelivered(download, csv, uint64_t(csv.size()));

        const QList<RecordedRequest> sent = service().requests();
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].method, u"GET"_s);
        EXPECT_EQ(sent[0].path, u"/vantry/v1/session/gradebook/5A1C0E2F-0000-4000-8000-00000000AB12"_s);
        EXPECT_EQ(sent[0].query, u"format=csv&utcOffset="_s + QString::fromLatin1(c.offset));
        EXPECT_EQ(sent[0].signature, u"valid"_s);
        // With no body there is neither a content type nor a digest to send.
        EXPECT_FALSE(sent[0].header("Content-Type"));
        EXPECT_FALSE(sent[0].header("Content-MD5"));
        EXPECT_TRUE(sent[0].body.isEmpty());
    }
    // Puts the zone back for the tests that follow, again with tzset() so that it takes effect.
    qputenv("TZ", oldTz);
    tzset();
}

TEST_F(KeloProgressDownloadTest, DownloadsOfEverySizeArriveWholeWithProgressUpToTheTotal)
{
    struct Case {
        const char *name;
        FileReply file;
        // Whether the reply gives its length in advance. Chunked encoding does not, and the total
        // is then expected to be kUnknownLength from the first report to the last.
        bool announced;
    };
    // 70 * 1024 = 71680 bytes, sent below once with a length in 9 pieces and once chunked in 7.
    const QByteArray small = generatedBytes(70 * 1024);
    const Case cases[] = {
        { "empty file", { 200, u"text/csv"_s, QByteArray(), 0, false, 1, 0ms }, true },
        { "one byte", { 200, u"text/csv"_s, QByteArray("1"), 0, false, 1, 0ms }, true },
        { "small file in slow pieces", { 200, u"application/vnd.ms-excel"_s, small, 0, false, 9, 10ms },
            true },
        { "small file, chunked encoding", { 200, u"text/csv"_s, small, 0, true, 7, 10ms }, false },
        { "3 MB with a length",
            { 200, u"application/zip"_s, std::nullopt, 3 * 1000 * 1000 + 7, false, 1, 0ms }, true },
        { "5 MB, chunked encoding",
            { 200, u"application/zip"_s, std::nullopt, 5 * 1024 * 1024 + 3, true, 1, 0ms }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Scripts the same path again on each pass, and each download must get its own case's
        // file.
        scriptFile(service(), u"/files/export.bin"_s, c.file);
        // Generated cases carry no body, so the expected bytes are rebuilt here from the size,
        // such as 3000007 for the 3 MB case.
        const QByteArray expected = c.file.body ? *c.file.body : generatedBytes(c.file.generate);
        const auto download = fetch(u"files/export.bin"_s);
        // Without a length the total reads as the largest count, as the platform reports it.
        expectDelivered(*download, expected, c.announced ? uint64_t(expected.size()) : kUnknownLength);
    }
}

// One export call makes two requests: a POST that names the course and sessions, then a GET of the
// address in the reply's "fileUrl".
TEST_F(KeloProgressDownloadTest, SessionsExportAsksForTheFileThenDownloadsTheAddressItAnswers)
{
    const QByteArray workbook = generatedBytes(200 * 1024);
    scriptFile(service(), u"/files/prepared/kelo-export.xlsx"_s,
        { 200, u"application/octet-stream"_s, workbook, 0, false, 4, 5ms });
    service().script(u"POST"_s, u"/vantry/v1/gradebook/export/sessions"_s,
        FakeReply::json(200,
            R"({"fileUrl":")" + service().url(u"files/prepared/kelo-export.xlsx"_s).toLatin1() + R"("})"));

    DownloadRecorder download;
    m_downloads->exportWithCourseId(u"C-7"_s, { u"S-1"_s, u"S-2"_s }, u"kelo-results"_s, u"xlsx"_s,
        download.progress(), download.completion.handler());
    download.completion.started();
    ASSERT_TRUE(download.completion.waitForOne());
    // The totals must be those of the 204800-byte workbook alone; the bytes of the preparing reply
    // are not counted as progress.
    expectDelivered(download, workbook, uint64_t(workbook.size()));

    const QList<RecordedRequest> sent = service().requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, u"POST"_s);
    EXPECT_EQ(sent[0].path, u"/vantry/v1/gradebook/export/sessions"_s);
    EXPECT_EQ(sent[0].header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(sent[0].body,
        QByteArray(R"({"format":"kelo-results","fileType":"xlsx","course":"C-7","sessions":["S-1","S-2"]})"));
    EXPECT_EQ(sent[1].method, u"GET"_s);
    EXPECT_EQ(sent[1].path, u"/files/prepared/kelo-export.xlsx"_s);
    // The second request goes to an address taken from a reply and is signed as well.
    for (const RecordedRequest &request : sent)
        EXPECT_EQ(request.signature, u"valid"_s);

    // The same with the course record: its identifier is sent.
    auto course = std::make_shared<KeloCourse>();
    course->setIdentifier(u"C-8"_s);
    DownloadRecorder again;
    m_downloads->exportWithCourse(
        course, { u"S-3"_s }, u"lms-csv"_s, u"csv"_s, again.progress(), again.completion.handler());
    again.completion.started();
    ASSERT_TRUE(again.completion.waitForOne());
    EXPECT_EQ(service().lastRequest(u"POST"_s, u"/vantry/v1/gradebook/export/sessions"_s).body,
        QByteArray(R"({"format":"lms-csv","fileType":"csv","course":"C-8","sessions":["S-3"]})"));
}

// When the first step yields no file address, the export stops there: it hands over an error, no
// result and no progress.
TEST_F(KeloProgressDownloadTest, AFailedPreparationEndsInTheErrorAndDownloadsNothing)
{
    struct Case {
        const char *name;
        FakeReply reply;
        int64_t code;
    };
    // The first case keeps the HTTP status as its code. The other two arrive with status 200 but
    // name no file, so they get the export's own error code.
    const Case cases[] = {
        { "refused", FakeReply::json(500, R"({"error":{"desc":"Export failed"}})"), 500 },
        { "no file named", FakeReply::json(200, R"({"status":"ok"})"), kMissingExportFileErrorCode },
        { "not JSON", FakeReply::text(200, "<html>maintenance</html>", u"text/html"_s),
            kMissingExportFileErrorCode },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().script(u"POST"_s, u"/vantry/v1/gradebook/export/sessions"_s, c.reply);
        DownloadRecorder download;
        m_downloads->exportWithCourseId(
            u"C-7"_s, { u"S-1"_s }, u"kelo"_s, u"zip"_s, download.progress(), download.completion.handler());
        download.completion.started();
        ASSERT_TRUE(download.completion.waitForOne());
        EXPECT_TRUE(download.completion.result.isNothing());
        EXPECT_EQ(download.completion.error.domain(), QString::fromLatin1(kVantryErrorDomain));
        EXPECT_EQ(download.completion.error.code(), c.code);
        EXPECT_TRUE(download.steps.empty());
    }
    // Requests are not cleared between the cases, so 3 means one POST for each and no download
    // after any of them.
    EXPECT_EQ(service().requests().size(), 3);
}

TEST_F(KeloProgressDownloadTest, AnErrorPageIsAnErrorAndAJsonFileIsHandedBackAsItsBytes)
{
    // A file server's error page must not be saved as the export.
    const QByteArray page = "<html><body>404 Not Found</body></html>";
    scriptFile(service(), u"/files/gone.csv"_s, { 404, u"text/html"_s, page, 0, false, 1, 0ms });
    const auto gone = fetch(u"files/gone.csv"_s);
    EXPECT_EQ(gone->completion.error.domain(), QString::fromLatin1(kVantryErrorDomain));
    EXPECT_EQ(gone->completion.error.code(), 404);
    // The HTML page offers no message to read out, so the general text is used; the JSON error
    // further down supplies its own.
    EXPECT_EQ(gone->completion.error.message(), QString::fromLatin1(kUnknownErrorMessage));
    EXPECT_EQ(gone->completion.error.userInfoValue(QString::fromLatin1(kFennicUrlKey)).toString(),
        service().url(u"files/gone.csv"_s));
    // The body is handed over along with the error, so a caller must look at the error before
    // saving the bytes.
    EXPECT_EQ(gone->completion.result.data(), page);

    // A service error in JSON names its problem.
    scriptFile(service(), u"/files/denied.csv"_s,
        { 403, u"application/json"_s, QByteArray(R"({"error":{"desc":"Not your course"}})"), 0, false, 1,
            0ms });
    const auto denied = fetch(u"files/denied.csv"_s);
    EXPECT_EQ(denied->completion.error.code(), 403);
    EXPECT_EQ(denied->completion.error.message(), u"Not your course"_s);

    // Saved as sent: spacing, key order and nulls intact, and not a parsed tree.
    const QByteArray json = "{\n  \"session\": null,\n  \"z\": [1.50, {}],\n  \"a\": \"\\u00e9\"\n}\n";
    scriptFile(service(), u"/files/export.json"_s, { 200, u"application/json"_s, json, 0, false, 1, 0ms });
    const auto file = fetch(u"files/export.json"_s);
    expectDelivered(*file, json, uint64_t(json.size()));
}

TEST_F(KeloProgressDownloadTest, ALostConnectionEndsInTheTransportError)
{
    // The fake closes the connection after 100 ms without a reply, so there is no HTTP status to
    // report.
    service().script(u"GET"_s, u"/files/drop.csv"_s, FakeReply::dropped(100ms));
    const auto download = fetch(u"files/drop.csv"_s);
    EXPECT_TRUE(download->completion.result.isNothing());
    // The domain separates a failed connection from a refusal by the service, and the code is then
    // Qt's network error, not an HTTP status.
    EXPECT_EQ(download->completion.error.domain(), QString::fromLatin1(kTransportErrorDomain));
    EXPECT_EQ(download->completion.error.code(), QNetworkReply::RemoteHostClosedError);
}

// Progress belongs to the service's latest download, while each completion belongs to its own. The
// test first overlaps two downloads, then drops the service during a third.
TEST_F(KeloProgressDownloadTest, EachDownloadKeepsItsOwnBytesAndOutlivesItsService)
{
    const QByteArray first = generatedBytes(150 * 1024);
    const QByteArray second = QByteArray(90 * 1024, 'b');
    // Six pieces 20 ms apart against three pieces 5 ms apart keep the first download running while
    // the second reports its progress.
    scriptFile(
        service(), u"/files/first.bin"_s, { 200, u"application/octet-stream"_s, first, 0, false, 6, 20ms });
    scriptFile(
        service(), u"/files/second.bin"_s, { 200, u"application/octet-stream"_s, second, 0, false, 3, 5ms });

    // A second download on the same service: the counters follow it, and the first still ends
    // in its own completion with its own bytes.
    DownloadRecorder one;
    DownloadRecorder two;
    m_downloads->asyncRequestWithProgress(
        fileRequest(u"files/first.bin"_s), one.progress(), one.completion.handler());
    one.completion.started();
    // Started before the test waits for anything, so the first download has not reported any
    // progress when it loses the counters.
    m_downloads->asyncRequestWithProgress(
        fileRequest(u"files/second.bin"_s), two.progress(), two.completion.handler());
    two.completion.started();
    ASSERT_TRUE(one.completion.waitForOne());
    ASSERT_TRUE(two.completion.waitForOne());
    EXPECT_EQ(one.completion.result.data(), first);
    // The first download still delivers all its bytes, but it makes no progress call once the
    // second has taken over.
    EXPECT_TRUE(one.steps.empty());
    expectDelivered(two, second, uint64_t(second.size()));

    // A service dropped while its download runs: the completion still comes, the progress not.
    DownloadRecorder orphan;
    m_downloads->asyncRequestWithProgress(
        fileRequest(u"files/first.bin"_s), orphan.progress(), orphan.completion.handler());
    orphan.completion.started();
    // Releases the service right after the start, before the test begins to wait. The download
    // must finish without it, and since progress handlers are passed the service, no such call may
    // follow.
    m_downloads.reset();
    ASSERT_TRUE(orphan.completion.waitForOne());
    EXPECT_EQ(orphan.completion.result.data(), first);
    EXPECT_TRUE(orphan.steps.empty());
}

} // namespace
