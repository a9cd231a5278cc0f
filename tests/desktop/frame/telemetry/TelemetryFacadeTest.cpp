// The telemetry facade and the payloads that other parts of the application log through it.
#include "TelemetryTestSupport.h"

#include "frame/telemetry/KeloFennicCrashPayload.h"
#include "frame/telemetry/KeloFennicExceptionPayload.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/KeloFennicSocketErrorPayload.h"
#include "frame/telemetry/TWSFennicException.h"

#include "core/VantryJSON.h"

#include <QJsonArray>

namespace {

// Comparing the whole text also pins the order of the keys and the fields that are left empty,
// which a lookup by key would not show.
QString json(const JsonDictPtr &dictionary)
{
    return VantryJSON::toJSON(dictionary);
}

// An error as a failed request gives it: the status is the error's code, and the URL and method
// travel in its user information under the payload's own keys.
VantryError restError()
{
    return VantryError::vantryErrorWithStatusCode(404, QStringLiteral("Not found"),
        JsonDict::create({ { QString::fromLatin1(kFennicUrlKey), "http://127.0.0.1/vantry/v1/x" },
            { QString::fromLatin1(kFennicMethodKey), "GET" } }));
}

} // namespace

TEST(TelemetryPayloadTest, httpErrorPayloads)
{
    // Status, URL and method come from the error. The session, course and question fields are not
    // in it and stay empty until a setter fills them.
    KeloFennicHttpErrorPayload fromRest(restError());
    EXPECT_EQ(json(fromRest.payloadDictionary()),
        R"({"status":404,"sessionId":"","sessionType":"","courseId":"","questionId":"",)"
        R"("url":"http://127.0.0.1/vantry/v1/x","method":"GET","applicationContext":""})");

    // A transport failure without any user information.
    KeloFennicHttpErrorPayload fromTransport(VantryError(QStringLiteral("QNetworkReply"), 3, std::nullopt));
    // An error without user information gives "missing", which tells it apart from a payload made
    // without an error, where these fields are empty text.
    EXPECT_EQ(fromTransport.url(), "missing");
    EXPECT_EQ(fromTransport.method(), "missing");
    // The error's code is taken as the status whatever its domain, so 3 here is no HTTP status.
    EXPECT_EQ(fromTransport.payloadDictionary()->value(QStringLiteral("status")).toInt64(), 3);

    // With no error at all the status is -1.
    KeloFennicHttpErrorPayload plain;
    plain.setCourseId(QStringLiteral("C"));
    plain.setLogInfo(QStringLiteral("12 fetchCourses\n"));
    EXPECT_EQ(json(plain.payloadDictionary()),
        R"({"status":-1,"sessionId":"","sessionType":"","courseId":"C","questionId":"",)"
        R"("url":"","method":"","applicationContext":"12 fetchCourses\n"})");

    // A default-constructed error counts as an error with code 0, not as the -1 of a payload
    // without one.
    EXPECT_EQ(KeloFennicHttpErrorPayload(VantryError()).errorCode(), 0);
}

TEST(TelemetryPayloadTest, socketErrorPayloads)
{
    // The socket payload has a "resource" list in place of the URL text; unset, it is an empty
    // list and not null.
    EXPECT_EQ(json(KeloFennicSocketErrorPayload().payloadDictionary()),
        R"({"status":-1,"sessionId":"","sessionType":"","courseId":"","questionId":"",)"
        R"("resource":[],"method":"","applicationContext":""})");

    const VantryError error = VantryError::vantryErrorWithStatusCode(130, QStringLiteral("Request timed out"),
        JsonDict::create(
            { { QString::fromLatin1(kFennicResourceKey), JsonList::create({ "question", "Q1" }) },
                { QString::fromLatin1(kFennicMethodKey), "PUT" } }));
    KeloFennicSocketErrorPayload payload(error);
    // The setter takes any text; "missing" is written out as given.
    payload.setSessionId(QStringLiteral("missing"));
    EXPECT_EQ(json(payload.payloadDictionary()),
        R"({"status":130,"sessionId":"missing","sessionType":"","courseId":"","questionId":"",)"
        R"("resource":["question","Q1"],"method":"PUT","applicationContext":""})");

    // Without user information the two fields differ: the method becomes "missing", the resource
    // stays an empty list.
    KeloFennicSocketErrorPayload bare(VantryError(QStringLiteral("com.talwerk.vantry"), 100, std::nullopt));
    EXPECT_EQ(json(bare.payloadDictionary()),
        R"({"status":100,"sessionId":"","sessionType":"","courseId":"","questionId":"",)"
        R"("resource":[],"method":"missing","applicationContext":""})");
}

TEST(TelemetryPayloadTest, exceptionAndCrashPayloads)
{
    const std::runtime_error error("disk full");
    // The exception is passed by address, so it has to be alive while the payload is built.
    KeloFennicExceptionPayload payload(&error);
    payload.setApplicationContext(KELO_FENNIC_CONTEXT());
    const JsonDictPtr dictionary = payload.payloadDictionary();
    EXPECT_EQ(dictionary->keys(), QStringList({ "exceptionMessage", "stacktrace", "applicationContext" }));
    EXPECT_EQ(dictionary->value(QStringLiteral("exceptionMessage")).toString(), "disk full");
    // The frames depend on the build and the platform, so the check asks for at least one and not
    // for their text.
    EXPECT_GT(dictionary->value(QStringLiteral("stacktrace")).toList()->size(), 0);
    // The context line ends with the name of the function that used the macro. GoogleTest puts the
    // body of a test into a method called TestBody.
    EXPECT_TRUE(dictionary->value(QStringLiteral("applicationContext"))
                    .toString()
                    .endsWith(QLatin1String(" TestBody\n")));

    // A null exception is allowed and gives the same three keys, all empty.
    EXPECT_EQ(json(KeloFennicExceptionPayload(nullptr).payloadDictionary()),
        R"({"exceptionMessage":"","stacktrace":[],"applicationContext":""})");
    EXPECT_EQ(json(KeloFennicCrashPayload(QStringLiteral("Thread 0 crashed\n")).payloadDictionary()),
        R"({"crashReport":"Thread 0 crashed\n"})");
}

using TelemetryFacadeTest = TelemetryFolderTest;

TEST_F(TelemetryFacadeTest, setUserIdAcceptsIdentifiersAndRaisesForAnythingElse)
{
    TWFennic::setUserID(QStringLiteral("12345")); // no session: nothing happens
    TWFennic::startSession(QStringLiteral("1.0"));
    const QString text = QStringLiteral("0f1e2d3c-4b5a-4978-8796-a5b4c3d2e1f0");
    TWFennic::setUserID(text);
    // The identifier went in as lower-case text and comes back in upper case, so comparisons of
    // the text have to use that form.
    EXPECT_EQ(TWFennic::userID()->toString(), text.toUpper());

    // The expected identifier is read only for accepted values; a refused one is checked by its
    // reason and by the user staying as before.
    struct Case {
        const char *name;
        JsonValue value;
        QString reason; // empty: accepted
        fennic::uuid expected;
    };
    const VantryID id = VantryID::randomVantryID();
    // The zero identifier and an empty value both clear the user. The reason for a refused text
    // quotes it, while the one for a refused number gives its type: 42 is reported as 'Integer'.
    const std::vector<Case> cases = {
        { "zero text clears", QStringLiteral("00000000-0000-0000-0000-000000000000"), {},
            fennic::uuid::zero },
        { "identifier", id, {}, fennic::uuid::parse(id.toString()) },
        { "nothing clears", JsonValue(), {}, fennic::uuid::zero },
        { "short text", QStringLiteral("12345"), QStringLiteral("UserId '12345' is not a UUID"), {} },
        { "number", JsonValue(42), QStringLiteral("UserId 'Integer' is not a UUID"), {} },
    };
    for (const Case &c : cases) {
        // Each case starts from a known user. Otherwise a clearing case could pass because the
        // case before it had already cleared the user, and a refused value could not be seen to
        // leave the user alone.
        TWFennic::setUserID(text);
        if (c.reason.isEmpty()) {
            TWFennic::setUserID(c.value);
            EXPECT_EQ(*TWFennic::userID(), c.expected) << c.name;
            continue;
        }
        try {
            TWFennic::setUserID(c.value);
            // Reached only if the value was accepted by mistake; a refusal jumps to the handler.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const TWSFennicException &e) {
            EXPECT_EQ(e.name(), "TWSFennicException") << c.name;
            EXPECT_EQ(e.reason(), c.reason) << c.name;
        }
        EXPECT_EQ(TWFennic::userID()->toString(), text.toUpper()) << c.name << ": the user stays";
    }
}

TEST_F(TelemetryFacadeTest, eventsReachOnlyTheOpenSession)
{
    // Logged with no session open, so it must turn up in neither session's file.
    KeloFennicCrashPayload::logCrashInFennicWithInfo(
        KeloFennicCrashPayload(QStringLiteral("before any session")));

    TWFennic::startSession(QStringLiteral("4.5.6"));
    // The identifier is copied while the session is open, because there is none to ask for
    // afterwards, and the session's file is named after it.
    const fennic::uuid first = *TWFennic::sessionID();
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(KeloFennicHttpErrorPayload(restError()));
    KeloFennicSocketErrorPayload::logSocketErrorInFennicWithInfo(KeloFennicSocketErrorPayload());
    const std::runtime_error error("boom");
    KeloFennicExceptionPayload::logNetworkErrorInFennicWithInfo(KeloFennicExceptionPayload(&error));
    TWFennic::setUserID(QStringLiteral("0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0"));
    // Sign-out: the session ends and the next one begins.
    TWFennic::end();
    // Between two sessions an event is dropped, not kept for the next one.
    KeloFennicCrashPayload::logCrashInFennicWithInfo(KeloFennicCrashPayload(QStringLiteral("after end")));
    TWFennic::startSession(QStringLiteral("4.5.6"));
    const fennic::uuid second = *TWFennic::sessionID();
    EXPECT_NE(first, second);
    // After this call there is no session identifier, and the crash logged next must be lost as
    // well. The end() that follows adds no third file.
    TWFennic::endSession();
    EXPECT_FALSE(TWFennic::sessionID());
    KeloFennicCrashPayload::logCrashInFennicWithInfo(
        KeloFennicCrashPayload(QStringLiteral("after termination")));
    TWFennic::end();

    EXPECT_EQ(sessionFiles().size(), 2);
    const QJsonObject one = sessionObject(first.toString() + QLatin1String(".json"));
    EXPECT_EQ(one["configuration"].toString(), "prod");
    EXPECT_EQ(one["app-ver"].toString(), "4.5.6");
    EXPECT_EQ(one["user-id"].toString(), "0F1E2D3C-4B5A-4978-8796-A5B4C3D2E1F0");
    const QJsonObject events = one["events"].toObject();
    // QJsonObject gives its keys in sorted order, not in the order of logging. No crash event is
    // among them, so none of the crashes logged outside a session got in.
    EXPECT_EQ(events.keys(), QStringList({ "Exception", "HTTP Error", "Socket Message Error" }));
    EXPECT_EQ(events["HTTP Error"].toArray()[0].toObject()["payload"].toObject()["status"].toInt(), 404);
    EXPECT_EQ(
        events["Exception"].toArray()[0].toObject()["payload"].toObject()["exceptionMessage"].toString(),
        "boom");

    const QJsonObject two = sessionObject(second.toString() + QLatin1String(".json"));
    // The second session saw no event while it was open, and the user set in the first one is not
    // carried over.
    EXPECT_TRUE(two["events"].toObject().isEmpty());
    EXPECT_FALSE(two.contains("user-id"));
}

TEST(TelemetryPayloadTest, consoleLineIsOneShortLineWhateverThePayloadHolds)
{
    // Forty frames of more than forty characters each, and below them a context of 500 characters:
    // either one written out in full would go past the limit of 400.
    const JsonListPtr stack = JsonList::create();
    for (int frame = 0; frame < 40; ++frame)
        stack->append(
            QStringLiteral("%1 VantryDesktop 0x%2 someFunction() + 12").arg(frame).arg(frame * 16, 8, 16));
    const JsonDictPtr payload = JsonDict::create({
        { QStringLiteral("exceptionMessage"), QStringLiteral("not a number\nsecond line") },
        { QStringLiteral("stacktrace"), stack },
        { QStringLiteral("statusCode"), 422 },
        { QStringLiteral("applicationContext"), QString(500, QLatin1Char('x')) },
    });
    const QString line = fennicConsoleLine("Fennic exception log:", payload);
    EXPECT_FALSE(line.contains(QLatin1Char('\n')));
    EXPECT_LT(line.size(), 400);
    // A text with several lines is cut at its first line break and marked with an ellipsis, so the
    // second line is not shown.
    EXPECT_TRUE(line.startsWith(QStringLiteral("Fennic exception log: exceptionMessage=not a number…")));
    // A list is given by its size alone, so no frame text reaches the console.
    EXPECT_TRUE(line.contains(QLatin1String("stacktrace=[40 items]")));
    EXPECT_TRUE(line.contains(QLatin1String("statusCode=422")));
    EXPECT_FALSE(line.contains(QLatin1String("someFunction")));
}
