// The REST pipeline over real HTTP on loopback against the fake service, which checks every
// signature on its own from the headers and body it received.

#include "CompletionRecorder.h"
#include "FakeService.h"

#include "core/OutcomeUnknown.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/RestRequestService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

using Completion = CompletionRecorder<RestResult>;

QString text(const std::optional<QByteArray> &header)
{
    return header ? QString::fromLatin1(*header) : QStringLiteral("<none>");
}

// Gives each test a user with random identifiers that the fake service also knows, and a storage
// file in a temporary folder. Tests take a RestRequestService from signedService() or
// unsignedService(), script the replies on service(), send, wait for the completion, then look at
// what the service recorded.
class RestRequestServiceTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below already ask service() for its
        // address and register a user with it.
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_credentials = VantryCredentials::vantryCredentialsWithUserID(
            VantryID::randomVantryID(), VantryID::randomVantryID());
        // The service gets the same user and secret key that the client signs with. Without this
        // pair it could not work out the signature on its own, and no request of the test could
        // count as valid.
        service().addUser(m_credentials->userID().description(), m_credentials->secKey().description());
        m_storage = std::make_shared<CredentialStorageService>(
            m_dir.filePath(QStringLiteral("keloAccount.credentials.test")), service().baseUrl());
    }

    // Each call builds a new CredentialsService, but they share m_storage. A test can therefore
    // change the stored credentials through m_storage after the RestRequestService was made.
    RestRequestService signedService()
    {
        return RestRequestService(service().baseUrl(), service().url(QStringLiteral("search/")),
            service().url(QStringLiteral("lti/")),
            std::make_shared<CredentialsService>(m_credentials, m_storage));
    }
    // The same three servers without a credentials service, for requests that must go out unsigned
    // or that bring an authorization of their own.
    RestRequestService unsignedService()
    {
        return RestRequestService(service().baseUrl(), service().url(QStringLiteral("search/")),
            service().url(QStringLiteral("lti/")));
    }

    // Declared before m_storage, whose file lies in it: members are destroyed in reverse order, so
    // the fixture lets go of the storage before the folder is deleted.
    QTemporaryDir m_dir;
    VantryCredentialsPtr m_credentials;
    std::shared_ptr<CredentialStorageService> m_storage;
};

struct BodyCase {
    const char *method;
    // No value means that no body is given, while an empty array is a body of zero bytes. The two
    // differ on the wire: the first has no Content-MD5, the second has one.
    std::optional<QByteArray> data;
    std::optional<QString> contentType;
    const char *expectedMD5; // nullptr: no Content-MD5
    const char *expectedLength;
};

TEST_F(RestRequestServiceTest, SignedRequestsCarryTheFixedHeadersAndAValidSignature)
{
    // Content-Length is expected even without a body, as 0. For the PUT, {"name":"Physics 101"}
    // counts 1 for the brace, 6 for the quoted name, 1 for the colon, 13 for the quoted value and
    // 1 for the closing brace: 22 bytes. Content-MD5 is the Base64 form of the 16 digest bytes,
    // hence 24 characters.
    const BodyCase cases[] = {
        { "GET", std::nullopt, std::nullopt, nullptr, "0" },
        { "DELETE", std::nullopt, std::nullopt, nullptr, "0" },
        { "PUT", QByteArray("{\"name\":\"Physics 101\"}"), QStringLiteral("application/json"),
            "jQ5oH9cVyw4lphUswp/SNA==", "22" },
        // A zero-byte body is a body: it carries the MD5 of empty input.
        { "POST", QByteArray(""), QStringLiteral("application/json"), "1B2M2Y8AsgTpgAmY7PhCfg==", "0" },
        // Nothing may add a Content-Type the caller did not give: it would not match the signature.
        { "POST", QByteArray("abc"), std::nullopt, "kAFQmDzST7DWlj99KOF/cg==", "3" },
    };
    RestRequestService rest = signedService();
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(c.method);
        service().script(
            QString::fromLatin1(c.method), QStringLiteral("/vantry/v1/echo"), FakeReply::json(200, "{}"));
        // A new recorder in each round, so that the count checked below starts at zero for every
        // case.
        Completion done;
        rest.asyncRequest(QStringLiteral("vantry/v1/echo"), QString::fromLatin1(c.method), c.data,
            c.contentType, done.handler());
        done.started();
        // The handler must not run inside asyncRequest: callers may rely on the call having
        // returned before they hear of the result.
        EXPECT_EQ(done.calls(), 0);
        done.wait();
        EXPECT_FALSE(done.error) << done.error.localizedDescription().toStdString();

        // Two of the cases are a POST to this same path. The last request is the one just
        // completed, because each round waits for its reply before looking.
        const RecordedRequest sent
            = service().lastRequest(QString::fromLatin1(c.method), QStringLiteral("/vantry/v1/echo"));
        EXPECT_EQ(sent.signature, QStringLiteral("valid"));
        EXPECT_EQ(text(sent.header("Content-Length")), QString::fromLatin1(c.expectedLength));
        EXPECT_EQ(text(sent.header("Content-MD5")),
            c.expectedMD5 ? QString::fromLatin1(c.expectedMD5) : QStringLiteral("<none>"));
        EXPECT_EQ(text(sent.header("Content-Type")), c.contentType.value_or(QStringLiteral("<none>")));
        EXPECT_EQ(sent.body, c.data.value_or(QByteArray()));
        // A header sent twice could still show the right value when looked up by name, so the
        // occurrences are counted as well.
        EXPECT_EQ(sent.headerCount("Authorization"), 1);
        EXPECT_EQ(sent.headerCount("Content-Length"), 1);
        // The form is fixed whatever the locale of the machine: English-style three-letter names,
        // a day of two digits (05, not 5) and GMT at the end.
        EXPECT_TRUE(QRegularExpression(
            QStringLiteral("^[A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT$"))
                        .match(text(sent.header("Date")))
                        .hasMatch())
            << text(sent.header("Date")).toStdString();
        EXPECT_TRUE(text(sent.header("Client-Tag")).startsWith(QStringLiteral("KELO/INSTRUCTOR/")));
        // After the scheme comes the Base64 form of the identifier's raw bytes, not of its printed
        // description, then a colon. What follows the colon is covered by the service's verdict on
        // the signature above.
        EXPECT_TRUE(text(sent.header("Authorization"))
                        .startsWith(QStringLiteral("VNRY ")
                            + QString::fromLatin1(m_credentials->userID().toData().toBase64()) + u':'));
    }
}

// Credentials can be missing in two ways: there is no credentials service at all, or there is one
// whose storage is empty. Both must give a plain unsigned request, not a failure before sending.
TEST_F(RestRequestServiceTest, NoAuthorizationWithoutCredentials)
{
    service().script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/open"), FakeReply::json(200, "{}"));

    RestRequestService withoutService = unsignedService();
    Completion first;
    withoutService.asyncRequest(QStringLiteral("vantry/v1/open"), QStringLiteral("GET"), first.handler());
    first.started();
    first.wait();

    // A credentials service whose file holds nothing (signed out in another window, say).
    RestRequestService withEmptyFile = signedService();
    // Emptied after the service was built with m_credentials in hand. The request must still go
    // out unsigned, so the credentials given at construction do not outlive their removal from the
    // storage.
    m_storage->removeLoginCredentialsFromKeychain();
    Completion second;
    withEmptyFile.asyncRequest(QStringLiteral("vantry/v1/open"), QStringLiteral("GET"), second.handler());
    second.started();
    second.wait();

    const QList<RecordedRequest> sent
        = service().requests(QStringLiteral("GET"), QStringLiteral("/vantry/v1/open"));
    // An assertion that ends the test, since the loop below would pass without checking anything
    // on an empty list.
    ASSERT_EQ(sent.size(), 2);
    for (const RecordedRequest &request : sent) {
        EXPECT_EQ(request.signature, QStringLiteral("unsigned"));
        EXPECT_EQ(request.headerCount("Authorization"), 0);
        // These two headers do not depend on being signed in.
        EXPECT_TRUE(request.header("Date") && request.header("Client-Tag"));
    }
}

// The fake service computes the signature from what it received. It finds it valid although
// X-Course-Key is present, so the extra header takes no part in the signed text.
TEST_F(RestRequestServiceTest, ExtraHeadersAreSentButNotSigned)
{
    service().script(QStringLiteral("POST"), QStringLiteral("/vantry/v1/extra"), FakeReply::json(200, "{}"));
    RestRequestService rest = signedService();
    Completion done;
    // This longer form names the server itself; currentServerString() supplies the ordinary one,
    // so the path ends up where the shorter calls would send it.
    rest.asyncRequest(QStringLiteral("vantry/v1/extra"), rest.currentServerString(),
        { { QStringLiteral("X-Course-Key"), QStringLiteral("k1") } }, QStringLiteral("POST"),
        QByteArray("{}"), QStringLiteral("application/json"), done.handler(), 0);
    done.started();
    done.wait();
    const RecordedRequest sent
        = service().lastRequest(QStringLiteral("POST"), QStringLiteral("/vantry/v1/extra"));
    EXPECT_EQ(text(sent.header("X-Course-Key")), QStringLiteral("k1"));
    EXPECT_EQ(sent.signature, QStringLiteral("valid"));
}

TEST_F(RestRequestServiceTest, LtiRequestsGoToTheLtiServerWithTheApiKey)
{
    service().script(
        QStringLiteral("POST"), QStringLiteral("/lti/v1/account/launch"), FakeReply::json(200, "{\"ok\":1}"));
    // Built without credentials, so the one Authorization header counted below can come from
    // nowhere but the LTI call itself.
    RestRequestService rest = unsignedService();
    Completion done;
    rest.asyncLtiRequest(QStringLiteral("v1/account/launch"), QStringLiteral("POST"), QByteArray("{}"),
        QStringLiteral("application/json"), done.handler());
    done.started();
    done.wait();
    EXPECT_EQ(done.result.dictionary()->value(QStringLiteral("ok")).toInt64(), 1);
    const RecordedRequest sent
        = service().lastRequest(QStringLiteral("POST"), QStringLiteral("/lti/v1/account/launch"));
    EXPECT_EQ(sent.headerCount("Authorization"), 1);
    // The comparison is exact, including the space at the end of the value.
    EXPECT_EQ(text(sent.header("Authorization")), QStringLiteral("ApiKey A3C9E1F0742B6D58E9F2C4A1B07D3 "));
}

// The relative path institutions is joined to the search server's address, which ends in search/,
// and so arrives as /search/institutions.
TEST_F(RestRequestServiceTest, SearchRequestsGoToTheSearchServerAndReportTheRelativePath)
{
    service().script(
        QStringLiteral("GET"), QStringLiteral("/search/institutions"), FakeReply::json(503, "{}"));
    RestRequestService rest = signedService();
    Completion done;
    rest.asyncSearchRequest(
        QStringLiteral("institutions"), QStringLiteral("GET"), std::nullopt, std::nullopt, done.handler());
    done.started();
    done.wait();
    EXPECT_EQ(done.error.code(), 503);
    // A failed search carries the path as the caller gave it, whereas a failed asyncRequest
    // carries the full address under the same key. Code that reads this key has to expect both
    // forms.
    EXPECT_EQ(
        done.error.userInfoValue(QLatin1String(kFennicUrlKey)).toString(), QStringLiteral("institutions"));
    EXPECT_EQ(service().lastRequest(QStringLiteral("GET"), QStringLiteral("/search/institutions")).signature,
        QStringLiteral("valid"));
}

// Where the message comes from depends on the form of the body: the desc of an error object, the
// fixed text Unknown Error for a page that is not JSON, and no message when error is a plain text.
// The domain and the telemetry keys are set in addition to that.
TEST_F(RestRequestServiceTest, FailedRepliesBecomeServiceErrors)
{
    RestRequestService rest = signedService();
    const QString url = service().url(QStringLiteral("vantry/v1/courses"));

    // 404 with an "error" object: its "desc" is the message, with the telemetry keys.
    service().script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/courses"),
        FakeReply::json(404, "{\"error\":{\"desc\":\"Course not found\",\"code\":7}}"));
    Completion notFound;
    rest.asyncRequest(QStringLiteral("vantry/v1/courses"), QStringLiteral("GET"), notFound.handler());
    notFound.started();
    notFound.wait();
    EXPECT_EQ(notFound.error.domain(), QStringLiteral("com.talwerk.vantry"));
    EXPECT_EQ(notFound.error.code(), 404);
    EXPECT_EQ(notFound.error.message(), QStringLiteral("Course not found"));
    // The full address here, not the relative path handed to asyncRequest.
    EXPECT_EQ(notFound.error.userInfoValue(QStringLiteral("fennicUrl")).toString(), url);
    EXPECT_EQ(notFound.error.userInfoValue(QStringLiteral("fennicMethod")).toString(), QStringLiteral("GET"));
    EXPECT_FALSE(notFound.error.userInfo()->contains(QStringLiteral("fennicResource")));
    // The parsed body comes along with the error, so a caller can still read details such as the
    // code 7 inside it.
    ASSERT_TRUE(notFound.result.isJSON());

    // 500 with an HTML page: "Unknown Error", and the page's bytes as the result.
    const QByteArray page = "<html><body>Internal Server Error</body></html>";
    service().script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/courses"),
        FakeReply::text(500, page, QStringLiteral("text/html")));
    // Sent to the same method and path as before; the reply scripted last has to answer now, not
    // the earlier 404.
    Completion serverError;
    rest.asyncRequest(QStringLiteral("vantry/v1/courses"), QStringLiteral("GET"), serverError.handler());
    serverError.started();
    serverError.wait();
    EXPECT_EQ(serverError.error.code(), 500);
    EXPECT_EQ(serverError.error.message(), QStringLiteral("Unknown Error"));
    EXPECT_TRUE(serverError.result.isData());
    EXPECT_EQ(serverError.result.data(), page);

    // 400 whose "error" is a text: no message, and the reply's entries in the user information.
    service().script(QStringLiteral("PUT"), QStringLiteral("/vantry/v1/courses"),
        FakeReply::json(400, "{\"error\":\"bad name\",\"field\":\"name\"}"));
    Completion badRequest;
    rest.asyncRequest(QStringLiteral("vantry/v1/courses"), QStringLiteral("PUT"), QByteArray("{}"),
        QStringLiteral("application/json"), badRequest.handler());
    badRequest.started();
    badRequest.wait();
    EXPECT_EQ(badRequest.error.code(), 400);
    // The message is optional, and here it is truly absent. That is different from Unknown Error,
    // so a caller that shows messages must handle its absence.
    EXPECT_FALSE(badRequest.error.message());
    // The top-level entries of the reply are copied into the user information, where they stand
    // beside telemetry keys such as fennicMethod.
    EXPECT_EQ(badRequest.error.userInfoValue(QStringLiteral("error")).toString(), QStringLiteral("bad name"));
    EXPECT_EQ(badRequest.error.userInfoValue(QStringLiteral("field")).toString(), QStringLiteral("name"));
    EXPECT_EQ(
        badRequest.error.userInfoValue(QStringLiteral("fennicMethod")).toString(), QStringLiteral("PUT"));
}

// Whether a reply is parsed depends on its type with parameters cut off and case ignored:
// application/json and text/json count, while text/plain or no type leaves the bytes alone even if
// they look like JSON.
TEST_F(RestRequestServiceTest, RepliesAreParsedByTheirBareMimeType)
{
    // The two flags are independent. A 200 with broken JSON is an error that hands over bytes,
    // while a 409 with good JSON is an error that hands over the parsed value.
    struct Case {
        const char *name;
        FakeReply reply;
        bool json;
        bool error;
    };
    // The row without a type is built field by field, with no value for the content type. The
    // empty 201 shows that a body of zero bytes under a JSON type is not a parse error, unlike the
    // cut-off {"a": of the row before it.
    const Case cases[] = {
        // A fragment at the top level reaches the caller as bytes, without error.
        { "true fragment", FakeReply::json(200, "true"), false, false },
        { "charset parameter",
            FakeReply::json(200, "{\"a\":1}", QStringLiteral("application/json; charset=utf-8")), true,
            false },
        { "text/json", FakeReply::json(200, "[1,2]", QStringLiteral("text/json")), true, false },
        { "upper case", FakeReply::json(200, "{\"a\":1}", QStringLiteral("Application/JSON")), true, false },
        { "another type", FakeReply::json(200, "{\"a\":1}", QStringLiteral("text/plain")), false, false },
        { "no type", FakeReply { 200, std::nullopt, "{\"a\":1}", {}, 0ms, false }, false, false },
        { "unparsable", FakeReply::json(200, "{\"a\":"), false, true },
        { "empty 201", FakeReply::json(201, ""), false, false },
        { "error object without desc", FakeReply::json(409, "{\"error\":{\"code\":3}}"), true, true },
        { "array on failure", FakeReply::json(422, "[1]"), true, true },
    };
    RestRequestService rest = signedService();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/reply"), c.reply);
        Completion done;
        rest.asyncRequest(QStringLiteral("vantry/v1/reply"), QStringLiteral("GET"), done.handler());
        done.started();
        done.wait();
        EXPECT_EQ(done.result.isJSON(), c.json);
        // Whatever was not parsed must reach the caller byte for byte, including the text that
        // failed to parse.
        if (!c.json) {
            EXPECT_EQ(done.result.data(), c.reply.body);
        }
        EXPECT_EQ(bool(done.error), c.error);
        // This holds for the 409 and the 422 row. Neither offers a desc, one because its error
        // object lacks it and the other because an array has no keys, so both fall back to the
        // fixed text.
        if (c.reply.status >= 300) {
            EXPECT_EQ(done.error.message(), QStringLiteral("Unknown Error"));
        }
    }
}

TEST_F(RestRequestServiceTest, NullsAreRemovedAtEveryDepth)
{
    service().script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/nulls"),
        FakeReply::json(200, "{\"gone\":null,\"kept\":[1,null,{\"inner\":null}]}"));
    RestRequestService rest = signedService();
    Completion done;
    rest.asyncRequest(QStringLiteral("vantry/v1/nulls"), QStringLiteral("GET"), done.handler());
    done.started();
    done.wait();
    ASSERT_TRUE(done.result.isJSON());
    // The key gone disappears and the list shrinks from three entries to two. The inner object
    // loses its only key but stays as an empty object: emptied containers are not removed in turn.
    const JsonValue expected
        = JsonDict::create({ { QStringLiteral("kept"), JsonList::create({ 1, JsonDict::create() }) } });
    EXPECT_EQ(done.result.json(), expected);
}

// No HTTP status exists in these failures, so the code is a QNetworkReply error number and the
// domain says so. A caller must look at the domain before reading the code as a status.
TEST_F(RestRequestServiceTest, TransportFailuresCarryTheTransportDomainAndTelemetryKeys)
{
    RestRequestService rest = signedService();
    const QString url = service().url(QStringLiteral("vantry/v1/drop"));
    service().script(QStringLiteral("POST"), QStringLiteral("/vantry/v1/drop"), FakeReply::dropped());
    Completion dropped;
    rest.asyncRequest(QStringLiteral("vantry/v1/drop"), QStringLiteral("POST"), QByteArray("{}"),
        QStringLiteral("application/json"), dropped.handler());
    dropped.started();
    dropped.wait();
    EXPECT_EQ(dropped.error.domain(), QStringLiteral("QNetworkReply"));
    EXPECT_EQ(dropped.error.code(), QNetworkReply::RemoteHostClosedError);
    EXPECT_TRUE(dropped.error.message());
    EXPECT_EQ(dropped.error.userInfoValue(QStringLiteral("fennicUrl")).toString(), url);
    EXPECT_EQ(dropped.error.userInfoValue(QStringLiteral("fennicMethod")).toString(), QStringLiteral("POST"));
    // Not even an empty body is reported: without a reply the result is nothing, which differs
    // from the empty bytes of a reply with no content.
    EXPECT_TRUE(dropped.result.isNothing());

    // A reply slower than the time-out: the time-out is the longest silence of the transfer.
    service().script(
        QStringLiteral("GET"), QStringLiteral("/vantry/v1/slow"), FakeReply::json(200, "{}").after(3000ms));
    Completion slow;
    // The time-out is in seconds, so 0.3 runs out long before the reply that is held back for 3000
    // ms.
    rest.asyncRequest(QStringLiteral("vantry/v1/slow"), QStringLiteral("GET"), std::nullopt, std::nullopt,
        slow.handler(), 0.3);
    slow.started();
    slow.wait();
    EXPECT_EQ(slow.error.domain(), QStringLiteral("QNetworkReply"));
    EXPECT_EQ(slow.error.code(), QNetworkReply::TimeoutError);
    EXPECT_EQ(slow.error.message(), QStringLiteral("The request timed out."));
    EXPECT_EQ(slow.error.userInfoValue(QStringLiteral("fennicUrl")).toString(),
        service().url(QStringLiteral("vantry/v1/slow")));

    // A transfer that never falls silent for as long as the time-out completes, however long.
    const QByteArray body = "[" + QByteArray(2000, ' ') + "]";
    service().script(QStringLiteral("GET"), QStringLiteral("/vantry/v1/trickle"),
        FakeReply::json(200, body).inChunks(8, 200ms));
    Completion trickle;
    rest.asyncRequest(QStringLiteral("vantry/v1/trickle"), QStringLiteral("GET"), std::nullopt, std::nullopt,
        trickle.handler(), 1.0);
    trickle.started();
    trickle.wait();
    EXPECT_FALSE(trickle.error) << trickle.error.localizedDescription().toStdString();
    EXPECT_TRUE(trickle.result.isJSON());

    // Nobody listening.
    service().stop();
    Completion refused;
    rest.asyncRequest(QStringLiteral("vantry/v1/x"), QStringLiteral("GET"), refused.handler());
    refused.started();
    refused.wait();
    EXPECT_EQ(refused.error.domain(), QStringLiteral("QNetworkReply"));
    EXPECT_EQ(refused.error.code(), QNetworkReply::ConnectionRefusedError);
}

// Zero does not mean no time-out and does not mean at once. Calls that pass 0 count on this
// default.
TEST_F(RestRequestServiceTest, ATimeoutOfZeroMeansSixtySeconds)
{
    RestRequestService rest = signedService();
    // createRequest builds the request without sending it, so nothing is scripted and there is no
    // completion to wait for.
    const MutableURLRequest zero = rest.createRequest(
        QStringLiteral("vantry/v1/x"), QStringLiteral("GET"), std::nullopt, std::nullopt, 0);
    EXPECT_EQ(zero.timeoutInterval(), 60.0);
    EXPECT_EQ(zero.timeoutMilliseconds(), 60000);
    const MutableURLRequest given = rest.createRequest(
        QStringLiteral("vantry/v1/x"), QStringLiteral("GET"), std::nullopt, std::nullopt, 12.5);
    // Fractions of a second survive the conversion: 12.5 s becomes 12500 ms, not 12000.
    EXPECT_EQ(given.timeoutMilliseconds(), 12500);
    EXPECT_EQ(given.url().toString(), service().url(QStringLiteral("vantry/v1/x")));
}

TEST_F(RestRequestServiceTest, RawDownloadIsAPlainGetWithoutStatusCheck)
{
    static const char packageBytes[] = "\x00\x01\x02 package bytes";
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end and leave nothing. The array holds 18 bytes with its terminator, so 17 are sent.
    const QByteArray package(packageBytes, sizeof packageBytes - 1);
    service().script(QStringLiteral("GET"), QStringLiteral("/updates/kelo.zip"),
        FakeReply::text(200, package, QStringLiteral("application/octet-stream")));
    service().script(QStringLiteral("GET"), QStringLiteral("/updates/missing.zip"),
        FakeReply::text(404, "not here", QStringLiteral("text/plain")));
    // This service does have credentials, so the missing headers checked below are a property of
    // downloadUrl and not of being signed out.
    RestRequestService rest = signedService();

    Completion ok;
    rest.downloadUrl(QUrl(service().url(QStringLiteral("updates/kelo.zip"))), ok.handler());
    ok.started();
    ok.wait();
    EXPECT_FALSE(ok.error);
    EXPECT_EQ(ok.result.data(), package);
    const RecordedRequest sent
        = service().lastRequest(QStringLiteral("GET"), QStringLiteral("/updates/kelo.zip"));
    // Counts cannot be negative, so a sum of zero means that none of the three headers was sent.
    EXPECT_EQ(
        sent.headerCount("Authorization") + sent.headerCount("Client-Tag") + sent.headerCount("Content-MD5"),
        0);

    Completion missing;
    rest.downloadUrl(QUrl(service().url(QStringLiteral("updates/missing.zip"))), missing.handler());
    missing.started();
    missing.wait();
    // A 404 is no error here and its page arrives as if it were the file. Callers of downloadUrl
    // have to check the content themselves.
    EXPECT_FALSE(missing.error);
    EXPECT_EQ(missing.result.data(), QByteArray("not here"));

    // Taken while the service is still up, then used after it has stopped.
    const QUrl gone(service().url(QStringLiteral("updates/kelo.zip")));
    service().stop();
    Completion refused;
    rest.downloadUrl(gone, refused.handler());
    refused.started();
    refused.wait();
    // Leaving out the status check does not hide transport failures: they arrive with the same
    // telemetry keys as those of other requests.
    EXPECT_EQ(refused.error.code(), QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(refused.error.userInfoValue(QStringLiteral("fennicUrl")).toString(), gone.toString());
    EXPECT_EQ(refused.error.userInfoValue(QStringLiteral("fennicMethod")).toString(), QStringLiteral("GET"));
}

// Points the cache into the test's temporary folder through XDG_CACHE_HOME, so that images written
// by a test do not end up in the cache of the user who runs it.
class ImageDownloadTest : public RestRequestServiceTest {
protected:
    void SetUp() override
    {
        // m_dir has to exist and be checked before its path goes into the environment.
        RestRequestServiceTest::SetUp();
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toUtf8());
    }
    void TearDown() override
    {
        // The environment belongs to the whole process, so later tests would inherit a folder that
        // no longer exists. A variable that was unset before comes back as empty, which the XDG
        // rules treat like unset.
        qputenv("XDG_CACHE_HOME", m_oldCache);
        RestRequestServiceTest::TearDown();
    }
    QByteArray m_oldCache;
};

TEST_F(ImageDownloadTest, TheImageArrivesAsBytesAndIsKeptInTheCache)
{
    static const char pngBytes[] = "\x89PNG\r\n\x1a\n image";
    // Cuts off the terminating zero byte, which would otherwise be sent as part of the image.
    const QByteArray png(pngBytes, sizeof pngBytes - 1);
    service().script(QStringLiteral("GET"), QStringLiteral("/images/q1.png"),
        FakeReply::text(200, png, QStringLiteral("image/png")));
    const QString destination = m_dir.filePath(QStringLiteral("cache/ABC-1.png"));
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(destination).absolutePath());
    // An older image under the same identifier must be replaced as a whole. Content added to it,
    // or a download that gives up because the file exists, would fail the comparison below.
    QFile old(destination);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old image") > 0);
    old.close();

    RestRequestService rest = signedService();
    Completion done;
    rest.getAsyncImageRequest(
        service().url(QStringLiteral("images/q1.png")), QStringLiteral("ABC-1.png"), done.handler());
    done.started();
    done.wait();
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.result.data(), png);
    // Read as soon as the completion has been waited for, so the file must be complete in the
    // cache by the time the caller hears of it.
    QFile kept(destination);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), png);
    // Image addresses are fetched without a signature even by a service that holds credentials.
    EXPECT_EQ(service().lastRequest(QStringLiteral("GET"), QStringLiteral("/images/q1.png")).signature,
        QStringLiteral("unsigned"));
}

// Unlike downloadUrl, an image request checks the status: a 404 is an error here, so an error page
// is not taken for an image. A dropped connection keeps the transport domain.
TEST_F(ImageDownloadTest, FailuresReportOnTheMainThreadLater)
{
    service().script(QStringLiteral("GET"), QStringLiteral("/images/none.png"),
        FakeReply::text(404, "", QStringLiteral("text/plain")));
    service().script(QStringLiteral("GET"), QStringLiteral("/images/drop.png"), FakeReply::dropped());
    RestRequestService rest = signedService();

    Completion notFound;
    rest.getAsyncImageRequest(
        service().url(QStringLiteral("images/none.png")), QStringLiteral("none.png"), notFound.handler());
    notFound.started();
    notFound.wait();
    EXPECT_EQ(notFound.error.code(), 404);
    EXPECT_EQ(notFound.error.message(), QStringLiteral("Unknown Error"));

    Completion dropped;
    rest.getAsyncImageRequest(
        service().url(QStringLiteral("images/drop.png")), QStringLiteral("drop.png"), dropped.handler());
    dropped.started();
    dropped.wait();
    EXPECT_EQ(dropped.error.domain(), QStringLiteral("QNetworkReply"));
    EXPECT_TRUE(dropped.result.isNothing());
}

// The identifier becomes a file name in the cache folder, so anything that could name another
// place is turned down: separators, the two dot names, an absolute path and the null string.
TEST_F(ImageDownloadTest, AnIdentifierThatIsNotAPlainFileNameIsRefused)
{
    service().script(QStringLiteral("GET"), QStringLiteral("/images/x.png"),
        FakeReply::text(200, "x", QStringLiteral("image/png")));
    RestRequestService rest = signedService();
    for (const QString &identifier : { QStringLiteral("../credentials"), QStringLiteral("a/b.png"),
             QStringLiteral(".."), QStringLiteral("."), QString(), QStringLiteral("/etc/passwd") }) {
        SCOPED_TRACE(identifier.toStdString());
        Completion refused;
        // The refusal is told twice, by the false return value and through the handler. A caller
        // that waits for its handler alone is therefore not left hanging.
        EXPECT_FALSE(rest.getAsyncImageRequest(
            service().url(QStringLiteral("images/x.png")), identifier, refused.handler()));
        refused.started();
        refused.wait();
        // The service's own domain, not that of the transport, since the request never reached the
        // network.
        EXPECT_EQ(refused.error.domain(), QStringLiteral("com.talwerk.vantry"));
        EXPECT_TRUE(refused.result.isNothing());
    }
    EXPECT_TRUE(service().requests().isEmpty());
    // The first identifier, ../credentials, seen from the folder cache, would land beside it in
    // m_dir. This is the place where a file would show up if the name had been used.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("credentials"))));
}

} // namespace

// A change is carried to the service once, whatever becomes of its connection: one closed after the
// service read the request is not followed by a second send, and the caller hears that the outcome is
// open, not that nothing happened. A read is free to be sent again.
TEST_F(RestRequestServiceTest, AChangeWhoseConnectionClosesUnansweredIsSentOnceAndMarked)
{
    RestRequestService rest = signedService();
    for (const char *method : { "POST", "PUT", "DELETE" }) {
        SCOPED_TRACE(method);
        // Forgets the requests of the previous method, so that the count of 1 below speaks for
        // this round alone.
        service().clearRequests();
        service().script(
            QString::fromLatin1(method), QStringLiteral("/vantry/v1/once"), FakeReply::dropped());
        Completion dropped;
        rest.asyncRequest(QStringLiteral("vantry/v1/once"), QString::fromLatin1(method),
            QByteArray("{\"a\":1}"), QStringLiteral("application/json"), dropped.handler());
        dropped.started();
        dropped.wait();
        EXPECT_EQ(service().requests().size(), 1) << "the transport sent the change again by itself";
        EXPECT_EQ(dropped.error.code(), QNetworkReply::RemoteHostClosedError);
        // The error code alone does not say whether the change took place, so the mark is what a
        // caller must ask before offering to send it again.
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(dropped.error));
    }
    // Nothing listens: nothing went out, so nothing is open.
    RestRequestService nowhere(QStringLiteral("http://127.0.0.1:1/"), QStringLiteral("http://127.0.0.1:1/"),
        QStringLiteral("http://127.0.0.1:1/"));
    Completion refused;
    nowhere.asyncRequest(QStringLiteral("vantry/v1/once"), QStringLiteral("POST"), QByteArray("{}"),
        QStringLiteral("application/json"), refused.handler());
    refused.started();
    refused.wait();
    EXPECT_EQ(refused.error.code(), QNetworkReply::ConnectionRefusedError);
    // Same method and path as a dropped change, but the connection never came about. The mark
    // would wrongly tell the caller that the change may have been carried out.
    EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(refused.error));
}

// Changes read every form of reply the service sends: a length, chunks, a body cut in
// slow pieces, a reply without a body; status and headers as the manager's replies give them; and a
// time-out is still the silence of the transfer, marked as open.
TEST_F(RestRequestServiceTest, TheChangeTransportReadsEveryFormOfReply)
{
    RestRequestService rest = signedService();
    const QByteArray body = "{\"name\":\"Physics 101\",\"list\":[1,2,3]}";
    struct Case {
        const char *name;
        // The reply in the fake service's own terms, passed on as it is by command(), where the
        // other tests build a FakeReply.
        QJsonObject reply;
    };
    const QString json = QStringLiteral("application/json");
    // The same body in three framings. A reader that relied on a length, or took the first piece
    // for the whole, would give broken JSON in one of the later rows.
    const Case cases[] = {
        { "length", { { "status", 200 }, { "contentType", json }, { "body", QString::fromLatin1(body) } } },
        { "chunked",
            { { "status", 201 }, { "contentType", json }, { "body", QString::fromLatin1(body) },
                { "chunked", true } } },
        { "slow pieces",
            { { "status", 200 }, { "contentType", json }, { "body", QString::fromLatin1(body) },
                { "chunks", 4 }, { "chunkDelay", 0.05 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().command({ { "cmd", "script" }, { "method", "POST" }, { "path", "/vantry/v1/form" },
            { "replies", QJsonArray { c.reply } } });
        Completion done;
        rest.asyncRequest(
            QStringLiteral("vantry/v1/form"), QStringLiteral("POST"), QByteArray("{}"), json, done.handler());
        done.started();
        done.wait();
        EXPECT_FALSE(done.error) << qPrintable(done.error.message().value_or(QString()));
        // Ends the test if the reply was not parsed, because the next line goes straight through
        // the dictionary.
        ASSERT_TRUE(done.result.isJSON());
        EXPECT_EQ(done.result.json().toDictionary()->value(QStringLiteral("name")).toString(),
            QStringLiteral("Physics 101"));
    }
    // Looks at the last of the three requests: a change sent this way is signed like any other
    // request.
    EXPECT_TRUE(
        service().lastRequest(QStringLiteral("POST"), QStringLiteral("/vantry/v1/form")).signatureValid());

    // A refusal is the service's answer, read like any other.
    service().script(QStringLiteral("PUT"), QStringLiteral("/vantry/v1/form"),
        FakeReply::json(409, "{\"error\":{\"desc\":\"Taken\"}}"));
    Completion refused;
    rest.asyncRequest(
        QStringLiteral("vantry/v1/form"), QStringLiteral("PUT"), QByteArray("{}"), json, refused.handler());
    refused.started();
    refused.wait();
    EXPECT_EQ(refused.error.code(), 409);
    EXPECT_EQ(refused.error.message(), QStringLiteral("Taken"));
    // A 409 comes from the service itself, so the outcome is known: the change was refused. The
    // mark is kept for the cases where no such answer came.
    EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(refused.error));

    // The reply claims a JSON type but has no body. It must count as success and not as JSON that
    // failed to parse.
    service().script(
        QStringLiteral("DELETE"), QStringLiteral("/vantry/v1/form"), FakeReply::text(204, "", json));
    Completion empty;
    rest.asyncRequest(QStringLiteral("vantry/v1/form"), QStringLiteral("DELETE"), empty.handler());
    empty.started();
    empty.wait();
    EXPECT_FALSE(empty.error);

    service().script(
        QStringLiteral("POST"), QStringLiteral("/vantry/v1/slow"), FakeReply::json(200, "{}").after(3000ms));
    Completion slow;
    rest.asyncRequest(QStringLiteral("vantry/v1/slow"), QStringLiteral("POST"), QByteArray("{}"), json,
        slow.handler(), 0.3);
    slow.started();
    slow.wait();
    EXPECT_EQ(slow.error.code(), QNetworkReply::TimeoutError);
    EXPECT_EQ(slow.error.message(), QStringLiteral("The request timed out."));
    // Giving up after 0.3 s says nothing about what the service did with the request it had
    // already received, so the change is marked as open.
    EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(slow.error));
}

// A gateway's 502, 503 or 504 speaks for a service it lost: a change may have reached it. A read's is a
// plain failure.
TEST_F(RestRequestServiceTest, AGatewayFailureLeavesAChangeOpen)
{
    RestRequestService rest = signedService();
    for (const int status : { 502, 503, 504 }) {
        SCOPED_TRACE(status);
        // The star stands for any method, so this one script answers both the PUT and the GET
        // below.
        service().script(
            QStringLiteral("*"), QStringLiteral("/vantry/v1/gate"), FakeReply::text(status, "", "text/html"));
        Completion change;
        rest.asyncRequest(QStringLiteral("vantry/v1/gate"), QStringLiteral("PUT"), QByteArray("{}"),
            QStringLiteral("application/json"), change.handler());
        change.started();
        Completion read;
        // Sent before the change has been waited for, so both can be under way together. The mark
        // must follow the method of each request and not some state shared by the service object.
        rest.asyncRequest(QStringLiteral("vantry/v1/gate"), QStringLiteral("GET"), read.handler());
        read.started();
        change.wait();
        read.wait();
        EXPECT_EQ(change.error.code(), status);
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(change.error));
        EXPECT_EQ(read.error.code(), status);
        // The same status as for the change, yet no mark: a read alters nothing, so there is no
        // outcome to be unsure about.
        EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(read.error));
    }
}
