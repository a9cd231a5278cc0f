// The calls made without a signed-in instructor, over real HTTP on loopback against the fake
// service: what each one sends, where, and what its completion makes of the reply.

#include "CompletionRecorder.h"
#include "FakeService.h"

#include "core/OutcomeUnknown.h"
#include "core/VantryJSON.h"
#include "service/FacilitatorUncredentialedRestApi.h"
#include "service/RestChangesInFlight.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

namespace {

// Scripts replies on a fake service, makes calls through the API object, then checks both ends:
// the request the service recorded and the result or error the completion received. The fixture
// builds the API object anew for each test from the service's base, search and LTI addresses. A
// reply is scripted before the call that needs it, and the checks wait for the completion. One
// table pins the exact wire format; the later tests take up replies, the two-step token login,
// calls that send nothing, the timeout, the count of changes in flight and plain downloads.
const QString kUserId = u"6F1E0C4A-92B3-4D5E-8F70-A1B2C3D4E5F6"_s;
const QString kSecKey = u"0123ABCD-4567-89EF-0123-456789ABCDEF"_s;
const QString kImpersonatorId = u"FEDCBA98-7654-3210-FEDC-BA9876543210"_s;

QString headerText(const RecordedRequest &request, const QByteArray &name)
{
    const std::optional<QByteArray> value = request.header(name);
    return value ? QString::fromLatin1(*value) : u"<none>"_s;
}

class FacilitatorUncredentialedRestApiTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture's set-up goes first, before service() is asked for the addresses the
        // API object is built from.
        FakeServiceTest::SetUp();
        m_api = std::make_unique<FacilitatorUncredentialedRestApi>(
            service().baseUrl(), service().url(u"search/"_s), service().url(u"lti/"_s));
    }

    FacilitatorUncredentialedRestApi &api() { return *m_api; }
    // Held by pointer so that a test can destroy the API object while a call is running. api()
    // dereferences it, so it must not be used after such a reset.
    std::unique_ptr<FacilitatorUncredentialedRestApi> m_api;
};

// One call as the table below starts it; `done` is its completion, whatever its result type.
struct SentCase {
    const char *name;
    // Each case wraps `done` in a generic lambda that drops its arguments, which lets calls with
    // different result types share this one signature.
    std::function<void(FacilitatorUncredentialedRestApi &api, const std::function<void()> &done)> start;
    const char *method;
    const char *path;
    const char *contentType;
    const char *body; // nullptr: no body at all
    // True where the request must carry the LTI key in Authorization; the other cases must send no
    // such header.
    bool lti;
};

// Runs each row through the same steps: script a reply, start the call, wait, then compare the one
// recorded request field by field.
TEST_F(FacilitatorUncredentialedRestApiTest, EachCallSendsItsMethodPathContentTypeAndBodyUnsigned)
{
    // Shared because the automatic login row captures it by value in its lambda and hands the same
    // record to the call.
    auto lti = std::make_shared<LtiTokenAutoLoginResponse>();
    lti->setUserId(VantryID::identifierFromString(kUserId));
    lti->setImpersonatorUserId(VantryID::identifierFromString(kImpersonatorId));
    // Bodies are compared byte for byte, so key order and spacing count as well as the values. A
    // change in the order in which a call writes its keys fails here.
    const SentCase cases[] = {
        { "account creation",
            [](auto &a, auto done) {
                // The arguments start with e-mail and password, while the expected body starts
                // with the two names. The body's order is fixed by the call, not by the argument
                // list.
                a.accountCreateWithEmail(u"ada@example.edu"_s, u"s3cret-pass"_s, u"Ada"_s, u"Lovelace"_s,
                    u"0A1B2C3D"_s, u"INST-1"_s, [done](auto &&...) { done(); });
            },
            "PUT", "/vantry/v2/account/create/facilitator", "text/json",
            R"({"firstName":"Ada","lastName":"Lovelace","email":"ada@example.edu","password":"s3cret-pass",)"
            R"("instructorRemote":"0A1B2C3D","institutionId":"INST-1"})",
            false },
        { "login",
            [](auto &a, auto done) {
                // The quote inside the password checks the JSON escaping: pa"ss must leave as
                // pa\"ss.
                a.loginWithEmail(u"ada@example.edu"_s, u"pa\"ss"_s, [done](auto &&...) { done(); });
            },
            "PUT", "/vantry/v2/account/login", "text/json",
            R"({"email":"ada@example.edu","password":"pa\"ss"})", false },
        { "automatic login",
            [lti](auto &a, auto done) {
                a.autoLoginWithTokenLoginResponse(lti, [done](auto &&...) { done(); });
            },
            "POST", "/lti/v1/account/autologin", "application/json; charset=UTF-8",
            R"({"userId":"6F1E0C4A-92B3-4D5E-8F70-A1B2C3D4E5F6","impersonatorUserId":"FEDCBA98-7654-3210-FEDC-BA9876543210"})",
            true },
        { "update check",
            [](auto &a, auto done) {
                // The caller gives only the version; the call itself adds the other two keys of
                // the body.
                a.checkUpdateRequiredForVersion(u"2.4.1"_s, [done](auto &&...) { done(); });
            },
            "POST", "/vantry/v2/update/check", "application/json",
            R"({"version":"2.4.1","platform":"osx","secret":"Hq4Lw9TzPb2Ns7Kd6Vx3Rm8Fy1Jc5Ge0"})", false },
        { "password reset",
            [](auto &a, auto done) {
                // The mixed-case address must go out exactly as typed, with no folding to lower
                // case.
                a.passwordResetWithEmail(u"Ada@Example.edu"_s, [done](auto &&...) { done(); });
            },
            "PUT", "/vantry/v1/account/password/reset", "text/json", R"({"email":"Ada@Example.edu"})",
            false },
        { "search",
            [](auto &a, auto done) {
                // The limit is the last value argument but stands before the two restriction keys
                // in the body.
                a.searchWithSearchType(
                    u"institute"_s, u"Univ"_s, u"country"_s, u"NZ"_s, 25, [done](auto &&...) { done(); });
            },
            "POST", "/vantry/v1/search", "text/json",
            R"({"type":"institute","value":"Univ","limit":25,"restrictBy":"country","restrictValue":"NZ"})",
            false },
    };
    for (const SentCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the earlier rows' requests, so that the count of 1 below speaks for this row
        // alone.
        service().clearRequests();
        // An empty JSON object is enough of a reply here, since the row's completion drops
        // whatever it is given.
        service().script(
            QString::fromLatin1(c.method), QString::fromLatin1(c.path), FakeReply::json(200, "{}"));
        int completions = 0;
        c.start(api(), [&completions] { ++completions; });
        ASSERT_TRUE(waitUntil([&] { return completions > 0; }));

        const QList<RecordedRequest> sent = service().requests();
        // Must be an ASSERT: it ends the test before first() is called on an empty list, and it
        // also catches a call that sends twice.
        ASSERT_EQ(sent.size(), 1);
        const RecordedRequest &request = sent.first();
        EXPECT_EQ(request.method, QString::fromLatin1(c.method));
        EXPECT_EQ(request.path, QString::fromLatin1(c.path));
        EXPECT_EQ(headerText(request, "Content-Type"), QString::fromLatin1(c.contentType));
        EXPECT_EQ(request.body, QByteArray(c.body));
        EXPECT_EQ(request.signature, u"unsigned"_s);
        // Checked apart from the signature, because a keyed LTI request still counts as unsigned.
        EXPECT_EQ(headerText(request, "Authorization"),
            c.lti ? u"ApiKey "_s + QString::fromLatin1(kLtiApiKey) : u"<none>"_s);
        // Tests presence only, as the values vary. Going unsigned does not drop the date, the
        // client tag or the body digest.
        EXPECT_TRUE(request.header("Date") && request.header("Client-Tag") && request.header("Content-MD5"));
    }
}

// Both names are left out in all three cases, so neither name key may appear in a body.
TEST_F(FacilitatorUncredentialedRestApiTest, AccountCreationSendsOnlyTheGivenFieldsAndNoEmptyRemoteId)
{
    struct Case {
        const char *name;
        // Three states matter: no value, an empty string and a real id. The first two must both
        // leave "instructorRemote" out, so an empty id never reaches the service as a value.
        std::optional<QString> remote;
        std::optional<QString> institution;
        const char *body;
    };
    const Case cases[] = {
        { "empty remote id", u""_s, u"INST-9"_s,
            R"({"email":"bo@example.edu","password":"pw12345678","institutionId":"INST-9"})" },
        { "no remote id, no institution", std::nullopt, std::nullopt,
            R"({"email":"bo@example.edu","password":"pw12345678"})" },
        { "remote id", u"12345627"_s, std::nullopt,
            R"({"email":"bo@example.edu","password":"pw12345678","instructorRemote":"12345627"})" },
    };
    // Scripted once before the loop; this one reply answers all three cases.
    service().script(u"PUT"_s, u"/vantry/v2/account/create/facilitator"_s,
        FakeReply::json(200, R"({"userid":"6F1E0C4A-92B3-4D5E-8F70-A1B2C3D4E5F6"})"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh recorder for each case keeps one outcome from being read as the next one's.
        CompletionRecorder<VantryCredentialsPtr> done;
        api().accountCreateWithEmail(u"bo@example.edu"_s, u"pw12345678"_s, std::nullopt, std::nullopt,
            c.remote, c.institution, done.handler());
        done.started();
        ASSERT_TRUE(done.waitForOne());
        EXPECT_EQ(service().lastRequest(u"PUT"_s, u"/vantry/v2/account/create/facilitator"_s).body,
            QByteArray(c.body));
        // A reply without "seckey" makes no credentials, and is no error either.
        EXPECT_FALSE(done.result);
        EXPECT_FALSE(done.error);
    }
}

// Covers calls that parse the reply into a record and, at the end, raw calls that hand back the
// reply itself. The two kinds differ on failure: a record call gives no result, a raw call still
// gives the body.
TEST_F(FacilitatorUncredentialedRestApiTest, RecordCallsHandBackTheRecordOrTheServiceError)
{
    // The key arrives in lower case while kSecKey is in upper case, so the check on it below
    // compares the parsed identifier's text, not the text of the reply. The null remote id must
    // not spoil the rest of the record.
    const QByteArray account
        = R"({"userid":"6F1E0C4A-92B3-4D5E-8F70-A1B2C3D4E5F6","seckey":"0123abcd-4567-89ef-0123-456789abcdef",)"
          R"("firstName":"Ada","lastName":"Lovelace","email":"ada@example.edu","instructorRemote":null})";
    // Listed replies are used up in order: the first creation gets the 200, the second the 422.
    service().script(u"PUT"_s, u"/vantry/v2/account/create/facilitator"_s,
        { FakeReply::json(200, account),
            FakeReply::json(422, R"({"email":"Not a valid email address.","status":422})") });
    CompletionRecorder<VantryCredentialsPtr> created;
    api().accountCreateWithEmail(u"ada@example.edu"_s, u"pw12345678"_s, u"Ada"_s, u"Lovelace"_s, std::nullopt,
        std::nullopt, created.handler());
    created.started();
    ASSERT_TRUE(created.waitForOne());
    // Stops the test here if no record came, because the lines below dereference it.
    ASSERT_TRUE(created.result);
    EXPECT_FALSE(created.error);
    EXPECT_EQ(created.result->userID().description(), kUserId);
    EXPECT_EQ(created.result->secKey().description(), kSecKey);
    EXPECT_EQ(created.result->lastName(), u"Lovelace"_s);

    CompletionRecorder<VantryCredentialsPtr> refused;
    api().accountCreateWithEmail(
        u"ada"_s, u"pw12345678"_s, u"Ada"_s, u"Lovelace"_s, std::nullopt, std::nullopt, refused.handler());
    refused.started();
    ASSERT_TRUE(refused.waitForOne());
    EXPECT_FALSE(refused.result);
    EXPECT_EQ(refused.error.domain(), QString::fromLatin1(kVantryErrorDomain));
    EXPECT_EQ(refused.error.code(), 422);
    // This reply has no "error" object; its top-level fields are reached through the error's user
    // info, which is how a caller can tell which field was refused.
    EXPECT_EQ(refused.error.userInfoValue(u"email"_s).toString(), u"Not a valid email address."_s);

    // Again one reply for each of the two logins below, in order: success, then refusal.
    service().script(u"PUT"_s, u"/vantry/v2/account/login"_s,
        { FakeReply::json(200,
              R"({"userid":"6F1E0C4A-92B3-4D5E-8F70-A1B2C3D4E5F6","seckey":")" + kSecKey.toLatin1()
                  + R"(","firstTimeUser":true,"remoteId":"12345627"})"),
            FakeReply::json(400, R"({"error":{"desc":"Invalid email or password."}})") });
    CompletionRecorder<KeloLoginResponseV1Ptr> login;
    api().loginWithEmail(u"ada@example.edu"_s, u"pw"_s, login.handler());
    login.started();
    ASSERT_TRUE(login.waitForOne());
    ASSERT_TRUE(login.result);
    EXPECT_FALSE(login.error);
    EXPECT_EQ(login.result->seckey()->description(), kSecKey);
    EXPECT_TRUE(login.result->firstTimeUser());
    EXPECT_EQ(login.result->remoteId(), u"12345627"_s);

    CompletionRecorder<KeloLoginResponseV1Ptr> wrongPassword;
    api().loginWithEmail(u"ada@example.edu"_s, u"wrong"_s, wrongPassword.handler());
    wrongPassword.started();
    ASSERT_TRUE(wrongPassword.waitForOne());
    EXPECT_FALSE(wrongPassword.result);
    // The body holds no status, so 400 can only come from the HTTP status line.
    EXPECT_EQ(wrongPassword.error.code(), 400);
    // The message is taken from "desc" inside the reply's "error" object.
    EXPECT_EQ(wrongPassword.error.message(), u"Invalid email or password."_s);

    service().script(u"POST"_s, u"/vantry/v2/update/check"_s,
        FakeReply::json(200,
            R"({"platform":"osx","version":"2.5.0","versionCompare":-1,"optional":false,)"
            R"("downloadURL":"https://example.edu/kelo.zip"})"));
    CompletionRecorder<KeloUpdateCheckResponseV2Ptr> update;
    api().checkUpdateRequiredForVersion(u"2.4.1"_s, update.handler());
    update.started();
    ASSERT_TRUE(update.waitForOne());
    ASSERT_TRUE(update.result);
    // The sign must survive parsing, since -1 and 1 are different answers.
    EXPECT_EQ(update.result->versionCompare(), -1);
    EXPECT_EQ(update.result->downloadURL(), u"https://example.edu/kelo.zip"_s);

    // Raw calls: the parsed reply itself.
    service().script(u"POST"_s, u"/vantry/v1/search"_s,
        FakeReply::json(200, R"({"institutions":[{"name":"Univ of Otago","id":"I-1"}]})"));
    CompletionRecorder<RestResult> search;
    api().searchWithSearchType(u"institute"_s, u"Otago"_s, std::nullopt, std::nullopt, 25, search.handler());
    search.started();
    ASSERT_TRUE(search.waitForOne());
    // Checked first because the next line dereferences the dictionary.
    ASSERT_TRUE(search.result.dictionary());
    EXPECT_EQ(search.result.dictionary()->value(u"institutions"_s).toList()->size(), 1);

    service().script(u"PUT"_s, u"/vantry/v1/account/password/reset"_s,
        FakeReply::json(404, R"({"error":{"desc":"No account for this address."}})"));
    CompletionRecorder<RestResult> reset;
    api().passwordResetWithEmail(u"nobody@example.edu"_s, reset.handler());
    reset.started();
    ASSERT_TRUE(reset.waitForOne());
    EXPECT_EQ(reset.error.code(), 404);
    // Even with a 404 the raw call hands over the parsed body beside the error.
    EXPECT_TRUE(reset.result.dictionary());
}

// Follows one call through two requests: a GET that looks the token up, then a POST that signs in
// with the ids it returned. The completion runs once, after the second.
TEST_F(FacilitatorUncredentialedRestApiTest, TokenLoginLooksTheTokenUpThenSignsInWithWhatItAnswered)
{
    // The null impersonator and the unknown "extra" key are there to be dropped. They show that
    // the second body is built from the parsed record and is not the look-up reply passed on.
    const QByteArray lookUp
        = R"({"userId":")" + kUserId.toLatin1() + R"(","impersonatorUserId":null,"extra":1})";
    service().script(u"GET"_s, u"/lti/v1/account/autologintoken/TOKEN-42"_s, FakeReply::json(200, lookUp));
    service().script(u"POST"_s, u"/lti/v1/account/autologin"_s,
        FakeReply::json(200,
            R"({"userid":")" + kUserId.toLatin1() + R"(","seckey":")" + kSecKey.toLatin1()
                + R"(","firstName":"Ada","impersonating":true})"));
    CompletionRecorder<KeloAutoLoginResponsePtr> done;
    api().tokenAutoLogin(u"TOKEN-42"_s, done.handler());
    done.started();
    // The facade may go before the look-up answers; the sign-in still finishes.
    m_api.reset();
    ASSERT_TRUE(done.waitForOne());
    ASSERT_TRUE(done.result);
    EXPECT_FALSE(done.error);
    EXPECT_EQ(done.result->seckey()->description(), kSecKey);
    EXPECT_TRUE(done.result->impersonating());

    const QList<RecordedRequest> sent = service().requests();
    // Exactly two, in the order sent; the indexes below rely on it.
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method, u"GET"_s);
    EXPECT_EQ(sent[0].path, u"/lti/v1/account/autologintoken/TOKEN-42"_s);
    EXPECT_EQ(headerText(sent[0], "Content-Type"), u"application/json; charset=UTF-8"_s);
    // A GET has no body, so there is nothing to take a digest of, though the content type is still
    // sent.
    EXPECT_FALSE(sent[0].header("Content-MD5"));
    EXPECT_EQ(sent[1].path, u"/lti/v1/account/autologin"_s);
    // Only the user id is left: a null impersonator means no key at all, not a null value.
    EXPECT_EQ(sent[1].body, R"({"userId":")" + kUserId.toLatin1() + R"("})");
    for (const RecordedRequest &request : sent) {
        EXPECT_EQ(request.signature, u"unsigned"_s);
        EXPECT_EQ(headerText(request, "Authorization"), u"ApiKey "_s + QString::fromLatin1(kLtiApiKey));
    }
}

// Fails the look-up in two ways, by a service error and by a lost connection, and expects each to
// go straight to the completion.
TEST_F(FacilitatorUncredentialedRestApiTest, AFailedTokenLookUpNeverSendsTheSecondStep)
{
    // The wildcard serves both tokens: the first look-up gets the 404, the second the dropped
    // connection.
    service().script(u"GET"_s, u"/lti/v1/account/autologintoken/*"_s,
        { FakeReply::json(404, R"({"error":{"desc":"Token expired"}})"), FakeReply::dropped() });
    // A sign-in has a reply ready, so if one were sent it would be recorded like any other request
    // and fail the last check.
    service().script(u"POST"_s, u"/lti/v1/account/autologin"_s, FakeReply::json(200, "{}"));

    CompletionRecorder<KeloAutoLoginResponsePtr> expired;
    api().tokenAutoLogin(u"OLD-TOKEN"_s, expired.handler());
    expired.started();
    ASSERT_TRUE(expired.waitForOne());
    EXPECT_FALSE(expired.result);
    EXPECT_EQ(expired.error.code(), 404);
    EXPECT_EQ(expired.error.message(), u"Token expired"_s);

    CompletionRecorder<KeloAutoLoginResponsePtr> dropped;
    api().tokenAutoLogin(u"ANY"_s, dropped.handler());
    dropped.started();
    ASSERT_TRUE(dropped.waitForOne());
    EXPECT_EQ(dropped.error.domain(), QString::fromLatin1(kTransportErrorDomain));

    // Requests are not cleared in between, so this covers both failed look-ups.
    EXPECT_TRUE(service().requests(u"POST"_s, u"/lti/v1/account/autologin"_s).isEmpty());
}

TEST_F(FacilitatorUncredentialedRestApiTest, ATokenStaysOnePathSegment)
{
    // A token from an outside link must not steer the keyed request to another resource.
    service().script(u"*"_s, u"/lti/*"_s, FakeReply::json(404, R"({"error":{"desc":"none"}})"));
    CompletionRecorder<KeloAutoLoginResponsePtr> done;
    // Holds each character that could change the address: "../" climbs the path, "?" begins a
    // query and "#" a fragment.
    api().tokenAutoLogin(u"../../admin/users?all=1#x"_s, done.handler());
    done.started();
    ASSERT_TRUE(done.waitForOne());
    const QList<RecordedRequest> sent = service().requests();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].path.startsWith(u"/lti/v1/account/autologintoken/"_s)) << sent[0].path.toStdString();
    // An empty query shows that "?all=1" stayed inside the path segment instead of splitting off.
    EXPECT_TRUE(sent[0].query.isEmpty());
}

// A missing type or text ends the call without a request and without a completion, so a caller
// must not wait for one. The three such calls run first and a valid search follows them.
TEST_F(FacilitatorUncredentialedRestApiTest, ASearchWithoutTypeOrTextSendsNothingAndNeverCompletes)
{
    struct Case {
        std::optional<QString> type;
        std::optional<QString> text;
    };
    service().script(u"POST"_s, u"/vantry/v1/search"_s, FakeReply::json(200, R"({"institutions":[]})"));
    int completions = 0;
    for (const Case &c : { Case { std::nullopt, u"Univ"_s }, Case { u"institute"_s, std::nullopt },
             Case { std::nullopt, std::nullopt } })
        api().searchWithSearchType(
            c.type, c.text, std::nullopt, std::nullopt, 25, [&completions](auto &&...) { ++completions; });

    // A restriction type without a value sends neither restriction key.
    CompletionRecorder<RestResult> halfRestricted;
    // Empty text still counts as text: it is sent as "value":"", while no value at all stops the
    // call. Its completion also marks the moment to check that the earlier calls stayed silent,
    // since silence itself cannot be waited for.
    api().searchWithSearchType(
        u"institute"_s, u""_s, u"country"_s, std::nullopt, 10, halfRestricted.handler());
    halfRestricted.started();
    ASSERT_TRUE(halfRestricted.waitForOne());
    EXPECT_EQ(completions, 0);
    const QList<RecordedRequest> sent = service().requests();
    // Four calls were made, and only the last may have reached the service.
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].body, QByteArray(R"({"type":"institute","value":"","limit":10})"));
}

TEST_F(FacilitatorUncredentialedRestApiTest, TheUpdateCheckGivesUpAfterFifteenSeconds)
{
    // The 40 s delay lies beyond both the 15 s timeout and the 30 s wait, so the reply cannot be
    // what ends the call.
    service().script(u"POST"_s, u"/vantry/v2/update/check"_s, FakeReply::json(200, "{}").after(40s));
    CompletionRecorder<KeloUpdateCheckResponseV2Ptr> check;
    QElapsedTimer clock;
    clock.start();
    api().checkUpdateRequiredForVersion(u"2.4.1"_s, check.handler());
    check.started();
    // Waits 30 s, twice the expected timeout but half the usual 60 s, so a call that fell back to
    // the usual limit fails here.
    ASSERT_TRUE(check.waitForOne(30s));
    // About the 15 s asked for (a coarse timer may fire up to 5 % early), well short of the
    // pipeline's usual 60 s.
    EXPECT_GE(clock.elapsed(), 13000);
    EXPECT_FALSE(check.result);
    EXPECT_EQ(check.error.domain(), QString::fromLatin1(kTransportErrorDomain));
    EXPECT_EQ(check.error.code(), QNetworkReply::TimeoutError);
    EXPECT_EQ(check.error.message(), QString::fromLatin1(kTimedOutMessage));
    EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(check.error)) << "the service may have carried it out";
}

// The update check, the sign-in and the search go with POST or PUT and change nothing: none is a change in
// flight, which the program's end would wait for and log as not confirmed. A password reset, which sends an
// e-mail, is one.
TEST_F(FacilitatorUncredentialedRestApiTest, AReadSentWithAChangesMethodIsNoChangeInFlight)
{
    service().script(u"*"_s, u"/vantry/*"_s, FakeReply::json(200, "{}"));
    // Holds the replies back, so the calls are still open when they are counted. It must come
    // before the first call.
    service().freeze();
    int completions = 0;
    const auto done = [&completions](auto &&...) { ++completions; };
    api().checkUpdateRequiredForVersion(u"2.4.1"_s, done);
    api().loginWithEmail(u"ada@example.edu"_s, u"s3cret"_s, done);
    api().searchWithSearchType(u"institute"_s, u"Univ"_s, std::nullopt, std::nullopt, 10, done);
    // Waits until all three have reached the service. A count of 0 then means they are not
    // counted, not that they have not started.
    ASSERT_TRUE(waitUntil([&] { return service().requests().size() == 3; }));
    EXPECT_EQ(RestChangesInFlight::count(), 0) << RestChangesInFlight::pending().join(u'\n').toStdString();
    EXPECT_TRUE(RestChangesInFlight::changes().isEmpty());

    api().passwordResetWithEmail(u"ada@example.edu"_s, done);
    ASSERT_TRUE(waitUntil([&] { return service().requests().size() == 4; }));
    EXPECT_EQ(RestChangesInFlight::count(), 1);
    service().thaw();
    // All four completions come once the replies are let go, and the reset's entry must be gone by
    // then.
    ASSERT_TRUE(waitUntil([&] { return completions == 4; }));
    EXPECT_EQ(RestChangesInFlight::count(), 0);
}

TEST_F(FacilitatorUncredentialedRestApiTest, DownloadsOfAbsoluteAddressesAreUnsignedAndBare)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // Points the cache at the temporary directory before any image is fetched, because the image
    // is expected as a file directly under it.
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());

    static const char packageBytes[] = "PK\x03\x04\x00 update image";
    // The length is given explicitly because the data holds a zero byte; without it the array
    // would end after the first four bytes. Taking 1 off sizeof leaves out the literal's
    // terminator.
    const QByteArray package(packageBytes, sizeof packageBytes - 1);
    service().script(
        u"GET"_s, u"/updates/kelo-2.5.0.zip"_s, FakeReply::text(200, package, u"application/zip"_s));
    service().script(u"GET"_s, u"/images/q7.png"_s, FakeReply::text(200, "\x89PNG bytes", u"image/png"_s));

    CompletionRecorder<RestResult> update;
    api().downloadUrl(QUrl(service().url(u"updates/kelo-2.5.0.zip"_s)), update.handler());
    update.started();
    ASSERT_TRUE(update.waitForOne());
    EXPECT_FALSE(update.error);
    EXPECT_EQ(update.result.data(), package);
    const RecordedRequest sent = service().lastRequest(u"GET"_s, u"/updates/kelo-2.5.0.zip"_s);
    // Counts cannot be negative, so a sum of 0 means that none of the three headers was sent.
    EXPECT_EQ(
        sent.headerCount("Authorization") + sent.headerCount("Client-Tag") + sent.headerCount("Date"), 0);

    int calls = 0;
    // An empty address must neither send a request nor call back. That is checked after the next
    // download has completed, which gives a stray call time to show.
    api().downloadImage(QString(), u"q7.png"_s, [&calls](auto &&...) { ++calls; });
    CompletionRecorder<RestResult> image;
    api().downloadImage(service().url(u"images/q7.png"_s), u"q7.png"_s, image.handler());
    image.started();
    ASSERT_TRUE(image.waitForOne());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(image.result.data(), QByteArray("\x89PNG bytes"));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(u"q7.png"_s)));
    EXPECT_EQ(service().requests(u"GET"_s, u"/images/q7.png"_s).size(), 1);

    qputenv("XDG_CACHE_HOME", oldCache);
}

} // namespace
