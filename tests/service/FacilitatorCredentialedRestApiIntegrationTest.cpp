// The credentialed REST facade over real HTTP on loopback against the fake service, which records
// each request and checks its signature on its own.

#include "FakeService.h"

#include "core/OutcomeUnknown.h"
#include "core/VantryJSON.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/FacilitatorUncredentialedRestApi.h"
#include "service/KeloProgressDownloadService.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"
#include "service/RestOperations.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <any>
#include <array>
#include <map>

using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// Table rows name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Api = FacilitatorCredentialedRestApi;

// Drives REST calls against a local HTTP service with scripted replies and checks both ends: what
// the service received and what the caller was told. One table gives the signed calls with their
// requests and replies, and a second ties the declared operations to calls, so that sends can be
// held against their declared rule. An Outcome collects what a completion did; run() starts a
// call, marks it as returned and waits. Later tests script lost, refused and late replies, or hand
// their own sends to OutcomeRules::carry, to check repeats, reads back and the order of competing
// changes. The send observer and the pause function they install are shared by the process and
// must be taken out again.
const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kCourse = u"6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D"_s;
const QString kSession = u"A3D5E7F9-1B2C-4D6E-8F0A-1C3E5A7B9D0F"_s;
const QString kQuestion = u"1E2D3C4B-5A69-4788-96A5-B4C3D2E1F000"_s;
const QString kAttendance = u"99887766-5544-4332-A110-FFEEDDCCBBAA"_s;
const QString kToken = u"C0FFEE00-1234-4567-89AB-CDEF01234567"_s;

// The parsed result is dereferenced without a check, so this is for the well-formed constants
// above and for texts of the same form.
VantryID id(const QString &text)
{
    return *VantryID::identifierFromString(text);
}

bool onMainThread()
{
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Whether a completion's first value is "nothing" for its kind.
bool isNothing(const RestResult &result)
{
    // These overloads let Outcome::handler() ask one question of whatever type an operation hands
    // over. A completion type without an overload here does not compile, so a new kind of result
    // needs its own.
    return result.isNothing();
}
bool isNothing(const QString &text)
{
    // Tests for a null text, so an empty text that is not null counts as a received value.
    return text.isNull();
}
bool isNothing(const QImage &image)
{
    return image.isNull();
}
bool isNothing(const std::optional<VantryID> &token)
{
    return !token;
}
template <typename T> bool isNothing(const std::shared_ptr<T> &record)
{
    // Only a null pointer is nothing. A record that exists but is empty counts as something, which
    // the question history test relies on.
    return !record;
}
template <typename T> bool isNothing(const std::vector<T> &list)
{
    // A list has no null state, so an empty list and no list look alike here; a test that must
    // tell them apart has to look at the error.
    return list.empty();
}

// What the completion of one operation did: how often it ran, where, whether the call that
// started it had returned, and what it received.
struct Outcome {
    // The fields start in the state of a completion that has not run. The two flags that start
    // true are combined with each further call, so one bad call is not hidden by a good one after
    // it.
    int calls = 0;
    bool allOnMainThread = true;
    bool allAfterReturn = true;
    bool callReturned = false;
    VantryError error;
    bool nothing = true;
    // Holds the value under the exact type the handler was made for. as<T>() must name that same
    // type, or std::any_cast throws.
    std::any value;
    RestResult reply; // a raw operation's result, or the profile's reply beside an error

    // The returned function keeps a pointer to this Outcome, so the object must stay alive and in
    // place until the completion has run. run() keeps to that by returning its Outcome only after
    // the wait.
    template <typename T> std::function<void(const T &, const VantryError &)> handler()
    {
        return [this](const T &v, const VantryError &e) {
            note(e);
            nothing = isNothing(v);
            value = v;
            // A raw result is also kept as the reply, so checks on the reply read the same field
            // for raw operations and for the profile. For other types the reply keeps its initial
            // value.
            if constexpr (std::is_same_v<T, RestResult>)
                reply = v;
        };
    }
    RestCompletionHandler raw() { return handler<RestResult>(); }
    Api::ProfileHandler profile()
    {
        // The profile's completion takes three values. The record and the raw reply are kept
        // apart, since a failed request gives no record but still a reply.
        return [this](const KeloProfileV2Ptr &p, const RestResult &r, const VantryError &e) {
            note(e);
            nothing = !p;
            value = p;
            reply = r;
        };
    }
    template <typename T> T as() const { return std::any_cast<T>(value); }

    // Must be called after the started call has returned and before the event loop runs again.
    // note() reads the flag, so a completion that ran inside the call finds it false.
    void started() { callReturned = true; }
    // Waits for the completion, then a little longer to catch a second call.
    void wait(std::chrono::milliseconds timeout = 10000ms)
    {
        // The assertion leaves only this function, so a test goes on after a missing completion,
        // with calls still 0 and the error still empty.
        ASSERT_TRUE(waitUntil([this] { return calls > 0; }, timeout)) << "no completion";
        waitUntil([] { return false; }, 50ms);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(allOnMainThread);
        EXPECT_TRUE(allAfterReturn) << "the completion ran inside the call";
    }

private:
    // Runs first in either handler, so the thread and the order are recorded before the value is
    // stored. The error of a second call overwrites the first one's; the count is what shows that
    // there were two.
    void note(const VantryError &e)
    {
        ++calls;
        allOnMainThread = allOnMainThread && onMainThread();
        allAfterReturn = allAfterReturn && callReturned;
        error = e;
    }
};

// Parsing both sides lets a body be compared by content, whatever its spacing and key order. Text
// that does not parse fails the test here and still returns a document, so the caller's comparison
// goes on.
QJsonDocument jsonDocument(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    return document;
}

// Gives a missing header a text of its own, so that it differs from a header that is present and
// empty.
QString headerText(const std::optional<QByteArray> &header)
{
    return header ? QString::fromLatin1(*header) : u"<none>"_s;
}

// Builds a real PNG in memory, so that the test can recognise the decoded picture by its size
// without a file on disk.
QByteArray pngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The identifier is the only field set, which is enough for calls that use the question to address
// a request.
KeloQuestionV5Ptr questionWithId(const QString &text)
{
    KeloQuestionV5Ptr question = KeloQuestionV5::question();
    question->setIdentifier(VantryID::identifierFromString(text));
    return question;
}

// Makes one region from its corner points. The geometry is named "drawn" on purpose for the table
// below: the expected request body says "KELO_Polygon", so a class name taken from the region
// would show.
TargetGradeLocationV1Ptr region(const std::vector<std::pair<double, double>> &points)
{
    std::vector<PointV1Ptr> coordinates;
    for (const auto &[x, y] : points)
        coordinates.push_back(PointV1::pointWithX(x, y));
    GeometryV1Ptr geometry = GeometryV1::geometry();
    geometry->setClassName(u"drawn"_s);
    geometry->setCoordinates(coordinates);
    TargetGradeLocationV1Ptr location = TargetGradeLocationV1::targetGradeLocation();
    location->setGeometry(geometry);
    return location;
}

class FacilitatorCredentialedRestApiTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the steps below ask the fake service for its
        // addresses.
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_oldCache = qgetenv("XDG_CACHE_HOME");
        // Points the cache folder into the temporary one, so that downloaded images do not reach
        // the user's cache and one test's pictures are not found by another. The old value is kept
        // for TearDown().
        qputenv("XDG_CACHE_HOME", m_dir.filePath(u"cache"_s).toUtf8());
        // The user id is fixed, since request addresses contain it, while the key is new for each
        // test. The same key is then registered with the fake, which needs it to check signatures.
        m_credentials = VantryCredentials::vantryCredentialsWithUserID(id(kUser), VantryID::randomVantryID());
        service().addUser(m_credentials->userID().description(), m_credentials->secKey().description());
        // The credentials file lies in the temporary folder and its entry is the fake's address,
        // the same one the request service gets below.
        auto storage = std::make_shared<CredentialStorageService>(
            m_dir.filePath(u"keloAccount.credentials.test"_s), service().baseUrl());
        m_rest = std::make_shared<RestRequestService>(service().baseUrl(), service().url(u"search/"_s),
            service().url(u"lti/"_s), std::make_shared<CredentialsService>(m_credentials, storage));
        m_api = std::make_unique<Api>(m_rest);
    }
    void TearDown() override
    {
        // Puts the environment back before the base fixture is taken down, since the variable
        // belongs to the process and outlives this test.
        qputenv("XDG_CACHE_HOME", m_oldCache);
        FakeServiceTest::TearDown();
    }

    // Runs one operation to its completion.
    Outcome run(const std::function<void(Api &, Outcome &)> &call)
    {
        // The order of the next lines carries the check: the flag is set only once the call has
        // returned, and the event loop runs only in wait(). A completion that comes during the
        // call is thereby caught.
        Outcome outcome;
        call(*m_api, outcome);
        outcome.started();
        outcome.wait();
        return outcome;
    }

    QTemporaryDir m_dir;
    QByteArray m_oldCache;
    VantryCredentialsPtr m_credentials;
    // Shared by the facade, the downloads service in some tests and the tests that change who is
    // signed in, so that all of them see one set of credentials.
    std::shared_ptr<RestRequestService> m_rest;
    std::unique_ptr<Api> m_api;
};

// What a failed reply leaves beside the error.
enum class OnFailure { Nothing, Reply };

// One row of the table: the request a call must produce, the reply the fake gives, and the two
// ways the outcome is checked. Rows are filled by position, so a new field belongs at the end with
// a default, or the existing rows shift.
struct Operation {
    const char *name;
    const char *method;
    QString path; // as received, with its leading "/"
    // Compared with the received query text as it stands, so the order of the parameters matters.
    // An empty value demands that there is no query.
    QString query;
    // No value means that the header must be missing, not merely empty.
    std::optional<QString> contentType;
    std::optional<QByteArray> body; // JSON, compared as JSON; no value: no body at all
    QByteArray reply; // the successful reply
    std::function<void(Api &, Outcome &)> call;
    std::function<void(const Outcome &)> checkSuccess;
    // Tells what a failed call leaves for its caller: the raw reply with the service's own error
    // text, or nothing beside the error.
    OnFailure onFailure = OnFailure::Nothing;
    QString replyType = u"application/json"_s;
    // False for a plain download, whose request must arrive without a signature.
    bool isSigned = true;
    // Further requests the operation makes after the first, scripted to succeed.
    QList<std::pair<QString, QString>> followUps;
};

void expectRawTree(const Outcome &o, const QString &key)
{
    // Must stop here when the reply is not JSON, because the next line reads its dictionary.
    ASSERT_TRUE(o.reply.isJSON());
    EXPECT_TRUE(o.reply.dictionary()->contains(key));
}

// Every operation of the facade with its request and a successful reply. `base` is the fake's address.
std::vector<Operation> credentialedOperations(const QString &base)
{
    // The fractions used here (0.5, 2.5, 0.25) are exact in binary, so the numbers in the request
    // equal those in the expected body without any rounding.
    auto scores = KeloScoreSettings::scoreSettings();
    scores->setParticipantEarnPoints(0.5);
    scores->setParticipantDropSelection(3);
    scores->setPointsCorrectResponse(2.5);
    scores->setPointsResponding(0.25);
    // The closing brace is left off on purpose. The course's row adds "}", while the session's row
    // adds the updateExistingScores member and then the brace, so both use the same four members.
    const QByteArray scoreBody
        = R"({"participantEarnPoints":0.5,"participantDropSelection":3,"pointsCorrectResponse":2.5,"pointsResponding":0.25)";

    auto settings = KeloAllUserSettingsV1::allUserSettings();
    settings->setResultsWarningMessageHidden(true);

    // The expected body in this request's row is made from the same object's dictionary. The row
    // therefore shows that the dictionary is sent whole, not what its keys ought to be.
    auto grade = std::make_shared<QuestionGradeUpdateRequest>(
        JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, 2 } }));

    auto target = TargetGradedRequestV1::targetGradedRequestFromTargetGradeLocations(
        { region({ { 0.125, 0.25 }, { 0.5, 0.25 }, { 0.5, 0.75 }, { 0.125, 0.75 } }) });

    auto quiz = KeloQuizV1::quiz();
    // The blanks around the name must not reach the service: the row below expects "Quiz 1", and
    // the update's "\tQuiz 2 " likewise becomes "Quiz 2".
    quiz->setName(u"  Quiz 1\t"_s);
    quiz->setCourseId(id(kCourse));
    quiz->setNumberOfQuestions(10);
    quiz->setPointsPerQuestion(1.5);
    quiz->setDefaultQuestionType(2);

    auto quizUpdate = KeloQuizUpdateRequestV1::quizUpdateRequest();
    quizUpdate->setSessionName(u"\tQuiz 2 "_s);
    quizUpdate->setNumberOfQuestions(5);
    quizUpdate->setPointsPerQuestion(2);
    quizUpdate->setDefaultQuestionType(3);

    // The dictionary has a nested settings member, and the row expects it to go out with the same
    // names and depth.
    const JsonDictPtr course = JsonDict::create({ { u"id"_s, kCourse }, { u"name"_s, u"Physics 101"_s },
        { u"settings"_s, JsonDict::create({ { u"baseFrequencyCode1"_s, u"B"_s } }) } });
    // One reply serves the three quiz changes and the plain read that answer with a session, and
    // one check reads the session's name from it.
    const QByteArray sessionInfoReply = R"({"session":{"id":")" + kSession.toLatin1()
        + R"(","name":"Week 3"},"questions":[],"participants":[]})";
    const auto expectSessionInfo
        = [](const Outcome &o) { EXPECT_EQ(o.as<KeloSessionInfoV2Ptr>()->session()->name(), u"Week 3"_s); };
    const QByteArray image = pngBytes(3, 2);
    // Starts with "/" as the fake reports paths. The base address ends in one already, so the
    // download's row drops the first character before joining the two.
    const QString imagePath = u"/images/"_s + kQuestion + u".png"_s;

    return {
        // Account, profile and settings
        { "getProfileWithHandler", "GET", u"/vantry/v3/profile"_s, {}, u"text/json"_s, std::nullopt,
            R"({"firstName":"Ada","email":"ada@example.edu"})",
            [](Api &api, Outcome &o) { api.getProfileWithHandler(o.profile()); },
            [](const Outcome &o) { EXPECT_EQ(o.as<KeloProfileV2Ptr>()->firstName(), u"Ada"_s); },
            OnFailure::Reply },
        { "profileUpdateWithEmail (all five)", "PUT", u"/vantry/v2/profile"_s, {}, u"text/json"_s,
            R"({"firstName":"Ada","lastName":"Lovelace","email":"ada@example.edu","instructorRemote":"0A0B0C01","institutionId":"inst-42"})",
            R"({"ok":true})",
            [](Api &api, Outcome &o) {
                // The e-mail comes first among the arguments and the institution last. Each value
                // in the row differs, so two arguments swapped on the way would show in the body.
                api.profileUpdateWithEmail(
                    u"ada@example.edu"_s, u"Ada"_s, u"Lovelace"_s, u"0A0B0C01"_s, u"inst-42"_s, o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "profileUpdateWithEmail (e-mail only)", "PUT", u"/vantry/v2/profile"_s, {}, u"text/json"_s,
            R"({"email":"ada@example.edu"})", R"({"ok":true})",
            [](Api &api, Outcome &o) {
                // Null texts are left out of the body altogether instead of being sent as empty
                // values, which would read as a wish to clear them.
                api.profileUpdateWithEmail(
                    u"ada@example.edu"_s, QString(), QString(), QString(), QString(), o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "passwordUpdateWithOldPassword", "PUT", u"/vantry/v1/password"_s, {}, u"text/json"_s,
            R"({"old":"s3cret","new":"n3w pass","confirm":"n3w pass"})", R"({"ok":true})",
            [](Api &api, Outcome &o) {
                api.passwordUpdateWithOldPassword(u"s3cret"_s, u"n3w pass"_s, u"n3w pass"_s, o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "autoLoginTokenWithHandler", "POST", u"/vantry/v1/account/autologintoken"_s, {},
            u"application/json"_s, std::nullopt, R"({"token":")" + kToken.toLatin1() + R"("})",
            [](Api &api, Outcome &o) { api.autoLoginTokenWithHandler(o.handler<std::optional<VantryID>>()); },
            [](const Outcome &o) { EXPECT_EQ(o.as<std::optional<VantryID>>(), id(kToken)); } },
        { "userSettingsWithHandler", "GET", u"/vantry/v1/settings/user/allUserSettings"_s, {}, std::nullopt,
            std::nullopt, R"({"allUserSettings":{"resultsWarningMessageHidden":true}})",
            [](Api &api, Outcome &o) { api.userSettingsWithHandler(o.handler<KeloAllUserSettingsV1Ptr>()); },
            [](const Outcome &o) {
                EXPECT_TRUE(o.as<KeloAllUserSettingsV1Ptr>()->resultsWarningMessageHidden());
            } },
        { "updateUserSettingsWithUserSettings", "POST", u"/vantry/v1/settings/user/allUserSettings"_s, {},
            u"text/json"_s, R"({"allUserSettings":{"resultsWarningMessageHidden":true}})", R"({"ok":true})",
            [settings](Api &api, Outcome &o) { api.updateUserSettingsWithUserSettings(settings, o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "getLmsLinkWithCourseId", "GET", u"/vantry/v1/qdrgatewaytoolurl/polling"_s,
            u"instructorId="_s + kUser + u"&courseId="_s + kCourse, std::nullopt, std::nullopt,
            R"({"url":"https://lms.example.edu/tool?x=1"})",
            [](Api &api, Outcome &o) {
                // The course is the first argument here but the second query parameter. Both are
                // identifiers of one type, so only the expected query text guards against mixing
                // them up.
                api.getLmsLinkWithCourseId(id(kCourse), id(kUser), o.handler<QString>());
            },
            [](const Outcome &o) { EXPECT_EQ(o.as<QString>(), u"https://lms.example.edu/tool?x=1"_s); } },
        { "pushGradesToLMSWithCourseID", "POST", u"/vantry/v1/gradebook/qdrgatewaysync/job"_s, {},
            u"application/json"_s, R"({"id":")" + kCourse.toLatin1() + R"("})", R"({"job":1})",
            [](Api &api, Outcome &o) { api.pushGradesToLMSWithCourseID(id(kCourse), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"job"_s); }, OnFailure::Reply },

        // Courses, rosters and attendance
        { "allCoursesCreatedWithUserID", "GET", u"/vantry/v7/account/course/"_s, {}, std::nullopt,
            std::nullopt, R"({"active":[{"id":"c1"}],"archived":[]})",
            [](Api &api, Outcome &o) { api.allCoursesCreatedWithUserID(id(kUser), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"active"_s); }, OnFailure::Reply },
        { "courseWithCourseID", "GET", u"/vantry/v4/course/info"_s, u"id="_s + kCourse, std::nullopt,
            std::nullopt, R"({"id":"c1","name":"Physics"})",
            [](Api &api, Outcome &o) { api.courseWithCourseID(id(kCourse), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"name"_s); }, OnFailure::Reply },
        { "createCourse", "PUT", u"/vantry/v6/account/course/create"_s,
            u"applyScreenshotVisibilityChangeToSessions=false"_s, u"text/json"_s,
            R"({"id":")" + kCourse.toLatin1()
                + R"(","name":"Physics 101","settings":{"baseFrequencyCode1":"B"}})",
            R"({"id":"c1","name":"Physics 101"})",
            [course](Api &api, Outcome &o) { api.createCourse(course, o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"name"_s); }, OnFailure::Reply },
        { "unarchiveCourseWithCourseID", "PUT", u"/vantry/v7/account/course/unarchive/"_s + kCourse, {},
            u"text/json"_s, std::nullopt, R"({})",
            [](Api &api, Outcome &o) { api.unarchiveCourseWithCourseID(id(kCourse), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"fresh"_s); }, OnFailure::Nothing, u"application/json"_s,
            true, { { u"/vantry/v4/course/info"_s, u"id="_s + kCourse } } },
        { "deleteCourseWithCourseID", "DELETE", u"/vantry/v1/account/course/delete/"_s + kCourse, {},
            std::nullopt, std::nullopt, R"({"deleted":true})",
            [](Api &api, Outcome &o) { api.deleteCourseWithCourseID(kCourse, o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"deleted"_s); }, OnFailure::Reply },
        { "rosterWithCourseID", "GET", u"/vantry/v4/roster/course/"_s + kCourse, {}, std::nullopt,
            std::nullopt,
            R"({"maxPossiblePoints":12.5,"rosterEntries":[{"lastName":"Zed"},{"lastName":"Adams"}]})",
            [](Api &api, Outcome &o) { api.rosterWithCourseID(kCourse, o.handler<KeloRosterPtr>()); },
            [](const Outcome &o) {
                // The reply lists "Zed" before "Adams" and the roster must start with "Adams": the
                // entries are sorted by last name while the reply is read.
                const KeloRosterPtr roster = o.as<KeloRosterPtr>();
                EXPECT_EQ(roster->maxPossiblePoints(), 12.5);
                ASSERT_EQ(roster->participants().size(), 2u);
                EXPECT_EQ(roster->participants()[0]->lastName(), u"Adams"_s);
            } },
        { "blockStudentsWithStudentIds", "POST", u"/vantry/v1/course/participant/block/"_s + kCourse, {},
            u"application/json"_s, R"({"ids":["s-1","s-2"]})",
            R"({"userList":[{"userId":")" + kUser.toLatin1() + R"(","blocked":true}]})",
            [](Api &api, Outcome &o) {
                api.blockStudentsWithStudentIds(JsonList::create({ u"s-1"_s, u"s-2"_s }), id(kCourse),
                    o.handler<KeloCourseBlockingStudentsResponseV1Ptr>());
            },
            [](const Outcome &o) {
                // The size is asserted first, since the next line takes the first entry of the
                // list.
                ASSERT_EQ(o.as<KeloCourseBlockingStudentsResponseV1Ptr>()->userList().size(), 1u);
                EXPECT_TRUE(o.as<KeloCourseBlockingStudentsResponseV1Ptr>()->userList()[0]->blocked());
            } },
        { "unblockStudentsWithStudentIds", "POST", u"/vantry/v1/course/participant/unblock/"_s + kCourse, {},
            u"application/json"_s, R"({"ids":["s-3"]})",
            R"({"userList":[{"userId":")" + kUser.toLatin1() + R"(","blocked":false}]})",
            [](Api &api, Outcome &o) {
                api.unblockStudentsWithStudentIds(JsonList::create({ u"s-3"_s }), id(kCourse),
                    o.handler<KeloCourseBlockingStudentsResponseV1Ptr>());
            },
            [](const Outcome &o) {
                EXPECT_EQ(o.as<KeloCourseBlockingStudentsResponseV1Ptr>()->userList().size(), 1u);
            } },
        { "attendanceStatusForCourseWithCourseId", "GET", u"/vantry/v1/course/attendance/status/"_s + kCourse,
            {}, std::nullopt, std::nullopt, R"({"courseId":"c1","attendanceId":"a1","active":true})",
            [](Api &api, Outcome &o) {
                api.attendanceStatusForCourseWithCourseId(
                    id(kCourse), o.handler<TWCourseAttendanceSessionStatusV1Ptr>());
            },
            [](const Outcome &o) {
                EXPECT_TRUE(o.as<TWCourseAttendanceSessionStatusV1Ptr>()->active());
                EXPECT_EQ(o.as<TWCourseAttendanceSessionStatusV1Ptr>()->attendanceId(), u"a1"_s);
            } },
        { "attendanceInfoWithAttendanceId", "GET", u"/vantry/v1/course/attendance/info/"_s + kAttendance, {},
            std::nullopt, std::nullopt, R"({"active":true,"notCheckedInCount":3})",
            [](Api &api, Outcome &o) {
                api.attendanceInfoWithAttendanceId(id(kAttendance), o.handler<TWCourseAttendanceInfoV1Ptr>());
            },
            [](const Outcome &o) {
                EXPECT_EQ(o.as<TWCourseAttendanceInfoV1Ptr>()->notCheckedInCount(), 3);
            } },
        { "quizCountForCourseWithCourseId", "GET", u"/vantry/v1/course/quiz/count/"_s + kCourse, {},
            std::nullopt, std::nullopt, R"({"count":4})",
            [](Api &api, Outcome &o) {
                api.quizCountForCourseWithCourseId(id(kCourse), o.handler<KeloQuizCountResponseV1Ptr>());
            },
            [](const Outcome &o) { EXPECT_EQ(o.as<KeloQuizCountResponseV1Ptr>()->count(), 4); } },
        { "updateCourseScoreSettingsWithCourseId", "POST", u"/vantry/v1/scoring/settings/course"_s,
            u"id="_s + kCourse, u"text/json"_s, scoreBody + "}", R"({"ok":true})",
            [scores](Api &api, Outcome &o) {
                api.updateCourseScoreSettingsWithCourseId(id(kCourse), scores, o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "courseScoreSettingsWithCourseId", "GET", u"/vantry/v1/scoring/settings/course"_s,
            u"id="_s + kCourse, std::nullopt, std::nullopt, R"({"participantDropSelection":5})",
            [](Api &api, Outcome &o) {
                api.courseScoreSettingsWithCourseId(id(kCourse), o.handler<KeloScoreSettingsPtr>());
            },
            [](const Outcome &o) {
                // The setting is held as a number that is converted when read. Here it is read as
                // a whole number; the session's points below are read as a fraction.
                EXPECT_EQ(o.as<KeloScoreSettingsPtr>()->participantDropSelection().toInt64(), 5);
            } },
        { "supportedExportFormatsWithHandler", "GET", u"/vantry/v1/export/formats"_s, {}, std::nullopt,
            std::nullopt,
            R"({"formats":[{"format":"csv","extension":"csv","category":"grades"},{"format":"xlsx"}]})",
            [](Api &api, Outcome &o) {
                api.supportedExportFormatsWithHandler(o.handler<std::vector<KeloProgressDownloadPtr>>());
            },
            [](const Outcome &o) {
                // The second format has no category or extension in the reply and must still be in
                // the list.
                const auto formats = o.as<std::vector<KeloProgressDownloadPtr>>();
                ASSERT_EQ(formats.size(), 2u);
                EXPECT_EQ(formats[0]->category(), u"grades"_s);
                EXPECT_EQ(formats[1]->format(), u"xlsx"_s);
            } },

        // Sessions and their settings
        { "sessionHistoryWithCourseId", "GET", u"/vantry/v3/course/session/history"_s, u"id="_s + kCourse,
            u"text/json"_s, std::nullopt, R"({"sessions":[{"id":")" + kSession.toLatin1() + R"("}]})",
            [](Api &api, Outcome &o) {
                api.sessionHistoryWithCourseId(id(kCourse), o.handler<PastSessionListV3Ptr>());
            },
            [](const Outcome &o) { EXPECT_EQ(o.as<PastSessionListV3Ptr>()->sessions().size(), 1u); } },
        { "sessionInfoWithSessionId", "GET", u"/vantry/v2/session/info/"_s + kSession, {}, std::nullopt,
            std::nullopt, sessionInfoReply,
            [](Api &api, Outcome &o) {
                api.sessionInfoWithSessionId(id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            },
            expectSessionInfo },
        { "endSessionWithSessionId", "PUT", u"/vantry/v1/session/end/"_s + kSession, {},
            u"application/json"_s, std::nullopt, R"({"ended":true})",
            [](Api &api, Outcome &o) { api.endSessionWithSessionId(id(kSession), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"ended"_s); }, OnFailure::Reply },
        { "deleteSessionWithSessionID", "DELETE", u"/vantry/v1/session/delete/"_s + kSession, {},
            std::nullopt, std::nullopt, R"({"deleted":true})",
            [](Api &api, Outcome &o) { api.deleteSessionWithSessionID(kSession, o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"deleted"_s); }, OnFailure::Reply },
        { "updateSessionResultsViewableWithSessionId", "POST",
            u"/vantry/v1/session/setCombinedResultsVisibility/"_s + kSession, u"viewable=true"_s,
            u"text/json"_s, std::nullopt, R"({"ok":true})",
            [](Api &api, Outcome &o) {
                // The flag travels in the query and the request has no body. The row after the
                // next one sends false the same way, so the two rows cover both texts of the flag.
                api.updateSessionResultsViewableWithSessionId(id(kSession), true, o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "updateQuestionScreenshotsViewableWithSessionId", "POST",
            u"/vantry/v1/session/setQuestionScreenshotVisibility/"_s + kSession, u"viewable=false"_s,
            u"text/json"_s, std::nullopt, R"({"ok":true})",
            [](Api &api, Outcome &o) {
                api.updateQuestionScreenshotsViewableWithSessionId(id(kSession), false, o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "updateSessionScoreSettingsWithSessionId", "POST", u"/vantry/v2/scoring/settings/session"_s,
            u"id="_s + kSession, u"text/json"_s, scoreBody + R"(,"updateExistingScores":true})",
            R"({"ok":true})",
            [scores](Api &api, Outcome &o) {
                // The third argument becomes the updateExistingScores member, the only difference
                // between this body and the one for a course.
                api.updateSessionScoreSettingsWithSessionId(id(kSession), scores, true, o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "sessionScoreSettingsWithSessionId", "GET", u"/vantry/v1/scoring/settings/session"_s,
            u"id="_s + kSession, std::nullopt, std::nullopt, R"({"pointsResponding":0.5})",
            [](Api &api, Outcome &o) {
                api.sessionScoreSettingsWithSessionId(kSession, o.handler<KeloScoreSettingsPtr>());
            },
            [](const Outcome &o) {
                EXPECT_EQ(o.as<KeloScoreSettingsPtr>()->pointsResponding().toDouble(), 0.5);
            } },

        // Questions
        { "questionHistoryWithSessionID", "GET", u"/vantry/v4/question"_s, u"sessionId="_s + kSession,
            std::nullopt, std::nullopt,
            R"({"questions":[{"id":")" + kQuestion.toLatin1() + R"(","questionType":5}]})",
            [](Api &api, Outcome &o) {
                api.questionHistoryWithSessionID(kSession, o.handler<QuestionHistoryPtr>());
            },
            [](const Outcome &o) {
                // The history is a dictionary keyed by the question's id text, so the check looks
                // the question up by kQuestion and not by position.
                const QuestionHistoryPtr history = o.as<QuestionHistoryPtr>();
                ASSERT_EQ(history->size(), 1);
                ASSERT_TRUE(history->contains(kQuestion));
                EXPECT_EQ(history->value(kQuestion)->questionType(), 5u);
            } },
        { "deleteQuestionWithQuestionID", "DELETE", u"/vantry/v1/question/delete/"_s + kQuestion, {},
            std::nullopt, std::nullopt, R"({"deleted":true})",
            [](Api &api, Outcome &o) { api.deleteQuestionWithQuestionID(kQuestion, o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"deleted"_s); }, OnFailure::Reply },
        { "gradeQuestion", "POST", u"/vantry/v1/question/grade/update/"_s + kQuestion, {}, u"text/json"_s,
            VantryJSON::toJSONData(JsonValue(grade->toDictionary())), R"({"ok":true})",
            [grade](Api &api, Outcome &o) { api.gradeQuestion(grade, id(kQuestion), id(kSession), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "gradeTargetQuestionWithQuestion", "POST", u"/vantry/v1/question/target/grade/"_s + kQuestion, {},
            u"application/json"_s,
            R"({"correctLocations":[{"geometry":{"coordinates":[{"x":0.125,"y":0.25},{"x":0.5,"y":0.25},{"x":0.5,"y":0.75},{"x":0.125,"y":0.75}],"className":"KELO_Polygon","geometryType":1}}]})",
            R"({"questionId":")" + kQuestion.toLatin1() + R"(","gradedAnswers":[{"answerGraded":true}]})",
            [target](Api &api, Outcome &o) {
                // The request's one region goes out as four corner points with a class name and a
                // geometry type of the request's own, 1 and "KELO_Polygon" when nothing else was
                // set.
                api.gradeTargetQuestionWithQuestion(
                    questionWithId(kQuestion), target, o.handler<TargetGradedResponseV1Ptr>());
            },
            [](const Outcome &o) {
                EXPECT_EQ(o.as<TargetGradedResponseV1Ptr>()->questionId(), id(kQuestion));
                EXPECT_EQ(o.as<TargetGradedResponseV1Ptr>()->gradedAnswers()->size(), 1);
            } },
        // The content type is not a media type, and still part of the signed text as sent.
        { "addQuestionFeedback", "POST", u"/vantry/v1/question/feedback/"_s + kQuestion, {}, u"UTF-8"_s,
            R"({"instructorFeedback":"Well reasoned \u2014 see slide 4."})", R"({"ok":true})",
            [](Api &api, Outcome &o) {
                // The expected body spells the dash as a JSON escape while the call passes the
                // character itself. The two compare equal because both bodies are parsed first.
                api.addQuestionFeedback(
                    u"Well reasoned \u2014 see slide 4."_s, questionWithId(kQuestion), o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        // Downloads are not signed: the address is absolute and may lie on another host.
        { "downloadImage", "GET", imagePath, {}, std::nullopt, std::nullopt, image,
            [base, imagePath](Api &api, Outcome &o) {
                // The caller gives the full address and, apart from it, the name of the picture,
                // here the question's id.
                api.downloadImage(base + imagePath.mid(1), kQuestion, o.handler<QImage>());
            },
            [](const Outcome &o) { EXPECT_EQ(o.as<QImage>().size(), QSize(3, 2)); }, OnFailure::Nothing,
            u"image/png"_s, false },

        // Quizzes
        { "createQuizzingSessionWithQuiz", "PUT", u"/vantry/v1/session/quiz/create"_s, {}, u"text/json"_s,
            R"({"quiz":{"name":"Quiz 1","courseId":")" + kCourse.toLatin1()
                + R"(","numberOfQuestions":10,"pointsPerQuestion":1.5,"defaultQuestionType":2,"utcOffset":")"
                + RestRequestService::generateUTCOffset().toLatin1() + R"("},"createQuestions":true})",
            R"({"id":")" + kSession.toLatin1() + R"("})",
            [quiz](Api &api, Outcome &o) {
                // The expected offset is computed by the request service when the table is built,
                // so the row holds in whatever time zone the test runs. A fixed zone has a test of
                // its own further down.
                api.createQuizzingSessionWithQuiz(quiz, o.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
            },
            [](const Outcome &o) {
                EXPECT_EQ(o.as<KeloCreateQuizzingSessionResponseV1Ptr>()->identifier(), id(kSession));
            },
            OnFailure::Nothing, u"application/json"_s, true,
            { { u"/vantry/v3/course/session/history"_s, u"id="_s + kCourse } } },
        { "updateQuizSessionSettingsWithQuizUpdate", "POST", u"/vantry/v1/session/quiz/update/"_s + kSession,
            {}, u"text/json"_s,
            R"({"sessionName":"Quiz 2","numberOfQuestions":5,"pointsPerQuestion":2,"defaultQuestionType":3})",
            sessionInfoReply,
            [quizUpdate](Api &api, Outcome &o) {
                api.updateQuizSessionSettingsWithQuizUpdate(
                    quizUpdate, id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            },
            expectSessionInfo },
        { "addQuizQuestionWithReferenceQuestion", "POST",
            u"/vantry/v1/session/quiz/question/add/"_s + kSession, {}, u"text/json"_s,
            R"({"insertReferenceQuestionId":")" + kQuestion.toLatin1() + R"(","numberQuestionsToAdd":1})",
            sessionInfoReply,
            [](Api &api, Outcome &o) {
                // The follow-up is the read of the session made before the add is sent. It is what
                // a lost add would later be compared with.
                api.addQuizQuestionWithReferenceQuestion(
                    questionWithId(kQuestion), id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            },
            expectSessionInfo, OnFailure::Nothing, u"application/json"_s, true,
            { { u"/vantry/v2/session/info/"_s + kSession, {} } } },
        { "deleteQuizQuestion", "POST", u"/vantry/v1/session/quiz/question/delete/"_s + kSession, {},
            u"text/json"_s, R"({"deletedQuestionIds":[")" + kQuestion.toLatin1() + R"("]})", sessionInfoReply,
            [](Api &api, Outcome &o) {
                // The question goes into the body as a list of one id, and the session is in the
                // address. Its reply is a full session, so no further read is needed when the
                // delete is answered.
                api.deleteQuizQuestion(
                    questionWithId(kQuestion), id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            },
            expectSessionInfo },
        { "updateQuizResultsOptionsWithResultsViewable", "POST",
            u"/vantry/v1/session/quiz/results/options/"_s + kSession, {}, u"text/json"_s,
            R"({"resultsViewable":true})", R"({"ok":true})",
            [](Api &api, Outcome &o) {
                api.updateQuizResultsOptionsWithResultsViewable(true, id(kSession), o.raw());
            },
            [](const Outcome &o) { expectRawTree(o, u"ok"_s); }, OnFailure::Reply },
        { "startQuizWithSessionId", "POST", u"/vantry/v1/session/quiz/start/"_s + kSession, {},
            u"text/json"_s, std::nullopt, R"({"started":true})",
            [](Api &api, Outcome &o) { api.startQuizWithSessionId(id(kSession), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"started"_s); }, OnFailure::Reply },
        { "endQuizWithSessionId", "POST", u"/vantry/v1/session/quiz/end/"_s + kSession, {}, u"text/json"_s,
            std::nullopt, R"({"ended":true})",
            [](Api &api, Outcome &o) { api.endQuizWithSessionId(id(kSession), o.raw()); },
            [](const Outcome &o) { expectRawTree(o, u"ended"_s); }, OnFailure::Reply },
    };
}

TEST_F(FacilitatorCredentialedRestApiTest, EveryOperationSendsItsRequestAndReadsItsReply)
{
    // Built once for the whole loop, so the request objects captured by the rows are used for the
    // success call and again for the failure call.
    const std::vector<Operation> operations = credentialedOperations(service().baseUrl());

    for (const Operation &op : operations) {
        SCOPED_TRACE(op.name);
        const QString method = QString::fromLatin1(op.method);

        // Success.
        service().reset();
        // reset() is followed by registering the user again, or the signature could not be found
        // valid. Later tests call clearRequests() instead, which leaves the user known.
        service().addUser(m_credentials->userID().description(), m_credentials->secKey().description());
        // The reply is tied to method and path together, since some addresses serve both a read
        // and a change, such as the score settings of a course.
        service().script(method, op.path, FakeReply::text(200, op.reply, op.replyType));
        for (const auto &[path, query] : op.followUps)
            service().script(u"GET"_s, path, FakeReply::json(200, R"({"fresh":true})"));
        const Outcome success = run(op.call);
        EXPECT_FALSE(success.error) << success.error.localizedDescription().toStdString();
        EXPECT_FALSE(success.nothing);
        if (op.checkSuccess)
            op.checkSuccess(success);

        // The total is checked as well as the request itself: a create of a quiz must make exactly
        // two requests, its read and its PUT. A stray repeat or an extra read fails here.
        const QList<RecordedRequest> sent = service().requests();
        ASSERT_EQ(sent.size(), 1 + op.followUps.size());
        const RecordedRequest request = service().lastRequest(method, op.path);
        EXPECT_EQ(request.method, method);
        EXPECT_EQ(request.path, op.path);
        EXPECT_EQ(request.query, op.query);
        EXPECT_EQ(headerText(request.header("Content-Type")), op.contentType.value_or(u"<none>"_s));
        // A header sent twice could still give the right text on the line above, so the count is
        // checked too.
        EXPECT_EQ(request.headerCount("Content-Type"), op.contentType ? 1 : 0);
        if (op.body)
            EXPECT_EQ(jsonDocument(request.body), jsonDocument(*op.body)) << request.body.toStdString();
        else
            EXPECT_TRUE(request.body.isEmpty() && !request.header("Content-MD5"))
                << request.body.toStdString();
        // The fake's own verdict on the request: "valid" needs the right user, key and signed
        // text, and "unsigned" is demanded of the download, so that a signature does not travel to
        // other hosts.
        EXPECT_EQ(request.signature, op.isSigned ? u"valid"_s : u"unsigned"_s);
        // The reads around the operation (a read back after, or the state a read back compares with before).
        QList<RecordedRequest> reads = sent;
        // Takes the operation's own request out of the list. What is left must be the follow-up
        // reads, in the order the row names them.
        reads.removeIf([&](const RecordedRequest &r) { return r.method == method && r.path == op.path; });
        ASSERT_EQ(reads.size(), op.followUps.size());
        for (qsizetype i = 0; i < op.followUps.size(); ++i) {
            EXPECT_EQ(reads[i].method, u"GET"_s);
            EXPECT_EQ(reads[i].path, op.followUps[i].first);
            EXPECT_EQ(reads[i].query, op.followUps[i].second);
            EXPECT_EQ(reads[i].signature, u"valid"_s);
        }

        // Failure: the service's error value, beside nothing or the reply as the operation says.
        service().script(
            method, op.path, FakeReply::json(500, R"({"error":{"desc":"Service unavailable"}})"));
        // The same call again, now answered with 500. It is made once for the failure path: the
        // error must carry the status as its code and the service's own description as its text.
        const Outcome failure = run(op.call);
        EXPECT_EQ(failure.error.domain(), QString::fromLatin1(kVantryErrorDomain));
        EXPECT_EQ(failure.error.code(), 500);
        EXPECT_EQ(failure.error.localizedDescription(), u"Service unavailable"_s);
        if (op.onFailure == OnFailure::Reply) {
            ASSERT_TRUE(failure.reply.isJSON());
            EXPECT_TRUE(failure.reply.dictionary()->contains(u"error"_s));
            // The profile's completion has a record beside the reply. On failure the record must
            // be null although the reply is there; the comparison of types is needed since other
            // rows keep a raw result in the value.
            if (failure.value.type() == typeid(KeloProfileV2Ptr)) {
                EXPECT_FALSE(failure.as<KeloProfileV2Ptr>());
            }
        } else {
            EXPECT_TRUE(failure.nothing);
        }
    }
}

// What each operation's call does, as the walk below knows it apart from the declarations: the facade call
// that runs it (a row of the tables above, by its first word) and what its request writes on the service
// (nothing for a read). Indexed by the operations: one added without its entry here does not build.
struct WalkEntry {
    // The operation is written out in each entry although the index already gives it, so that the
    // compile-time check below can compare the two.
    RestOperation operation;
    const char *call;
    // The text is shown in failure messages; the walk itself only asks whether it is null.
    const char *writes; // nullptr: nothing
};

// The size comes from the enumeration and not from the entries. With one operation added and no
// entry for it, the last element is filled with zeros, its call is null, and the check after the
// table refuses to compile.
constexpr std::array<WalkEntry, std::size_t(RestOperation::Count)> kWalk { {
    { RestOperation::Profile, "getProfileWithHandler", nullptr },
    { RestOperation::UpdateProfile, "profileUpdateWithEmail", "the profile" },
    { RestOperation::UpdatePassword, "passwordUpdateWithOldPassword", "the password" },
    // A fresh one-time token each time: a repeat leaves one more unused, nothing the instructor made.
    { RestOperation::AutoLoginToken, "autoLoginTokenWithHandler", nullptr },
    { RestOperation::UserSettings, "userSettingsWithHandler", nullptr },
    { RestOperation::UpdateUserSettings, "updateUserSettingsWithUserSettings", "the user settings" },
    { RestOperation::LmsLink, "getLmsLinkWithCourseId", nullptr },
    { RestOperation::PushGradesToLms, "pushGradesToLMSWithCourseID", "the LMS's grades" },
    { RestOperation::Courses, "allCoursesCreatedWithUserID", nullptr },
    { RestOperation::Course, "courseWithCourseID", nullptr },
    { RestOperation::CreateCourse, "createCourse", "a course" },
    { RestOperation::UnarchiveCourse, "unarchiveCourseWithCourseID", "a course's archive date" },
    { RestOperation::DeleteCourse, "deleteCourseWithCourseID", "deletes a course" },
    { RestOperation::Roster, "rosterWithCourseID", nullptr },
    { RestOperation::BlockStudents, "blockStudentsWithStudentIds", "students' blocked state" },
    { RestOperation::UnblockStudents, "unblockStudentsWithStudentIds", "students' blocked state" },
    { RestOperation::AttendanceStatus, "attendanceStatusForCourseWithCourseId", nullptr },
    { RestOperation::AttendanceInfo, "attendanceInfoWithAttendanceId", nullptr },
    { RestOperation::QuizCount, "quizCountForCourseWithCourseId", nullptr },
    { RestOperation::UpdateCourseScoreSettings, "updateCourseScoreSettingsWithCourseId", "score settings" },
    { RestOperation::CourseScoreSettings, "courseScoreSettingsWithCourseId", nullptr },
    { RestOperation::ExportFormats, "supportedExportFormatsWithHandler", nullptr },
    { RestOperation::ExportSessions, "exportWithCourseId", "a prepared export file" },
    { RestOperation::SessionHistory, "sessionHistoryWithCourseId", nullptr },
    { RestOperation::SessionInfo, "sessionInfoWithSessionId", nullptr },
    { RestOperation::EndSession, "endSessionWithSessionId", "a session's end" },
    { RestOperation::DeleteSession, "deleteSessionWithSessionID", "deletes a session" },
    { RestOperation::SessionResultsViewable, "updateSessionResultsViewableWithSessionId", "a visibility" },
    { RestOperation::QuestionScreenshotsViewable, "updateQuestionScreenshotsViewableWithSessionId",
        "a visibility" },
    { RestOperation::UpdateSessionScoreSettings, "updateSessionScoreSettingsWithSessionId",
        "score settings" },
    { RestOperation::SessionScoreSettings, "sessionScoreSettingsWithSessionId", nullptr },
    { RestOperation::QuestionHistory, "questionHistoryWithSessionID", nullptr },
    { RestOperation::DeleteQuestion, "deleteQuestionWithQuestionID", "deletes a question" },
    { RestOperation::GradeQuestion, "gradeQuestion", "a question's grade" },
    { RestOperation::GradeTargetQuestion, "gradeTargetQuestionWithQuestion", "a question's grade" },
    { RestOperation::AddQuestionFeedback, "addQuestionFeedback", "a question's feedback" },
    { RestOperation::DownloadImage, "downloadImage", nullptr },
    { RestOperation::CreateQuiz, "createQuizzingSessionWithQuiz", "a quiz" },
    { RestOperation::UpdateQuizSettings, "updateQuizSessionSettingsWithQuizUpdate", "a quiz's settings" },
    { RestOperation::AddQuizQuestion, "addQuizQuestionWithReferenceQuestion", "a quiz question" },
    { RestOperation::DeleteQuizQuestion, "deleteQuizQuestion", "deletes a quiz question" },
    { RestOperation::QuizResultsOptions, "updateQuizResultsOptionsWithResultsViewable", "a visibility" },
    { RestOperation::StartQuiz, "startQuizWithSessionId", "a quiz's start" },
    { RestOperation::EndQuiz, "endQuizWithSessionId", "a quiz's end" },
    { RestOperation::CreateAccount, "accountCreateWithEmail", "an account" },
    { RestOperation::SignIn, "loginWithEmail", nullptr },
    { RestOperation::TokenLookup, "tokenAutoLogin", "uses up the one-time token" },
    { RestOperation::TokenSignIn, "autoLoginWithTokenLoginResponse", "uses up the token's look-up" },
    { RestOperation::UpdateCheck, "checkUpdateRequiredForVersion", nullptr },
    { RestOperation::PasswordReset, "passwordResetWithEmail", "sends an e-mail" },
    { RestOperation::Search, "searchWithSearchType", nullptr },
    { RestOperation::Download, "downloadUrl", nullptr },
    { RestOperation::PublicImage, "downloadImage", nullptr },
} };

// Runs at compile time over the whole table. It finds an entry out of its place by the operation
// and a missing one by the null call.
constexpr bool walksEach()
{
    for (std::size_t i = 0; i < kWalk.size(); ++i) {
        // Both conditions are needed: an entry put in the middle of the list shifts the ones
        // behind it, while a missing last entry shows only as a null call.
        if (kWalk[i].operation != RestOperation(i) || kWalk[i].call == nullptr)
            return false;
    }
    return true;
}
static_assert(walksEach(), "the walk runs every REST operation, in the order of their declarations");

// One facade call as the walk runs it: its first request and the reply that answers it, the reads it makes
// after, and the call on the facade it belongs to.
struct WalkCall {
    // Signed rows, unsigned rows and the export are all brought into this one form, so the walk
    // does not need to know which facade a call belongs to.
    QString name;
    QString method;
    QString path;
    FakeReply reply;
    QList<std::pair<QString, QString>> followUps;
    // Already bound to its facade and takes only the Outcome. What it captures must live as long
    // as the map of calls does.
    std::function<void(Outcome &)> call;
};

// The unsigned facade's operations: its request and the call, against a facade on the fake's addresses.
struct UnsignedOperation {
    // Shorter than a signed row: the walk is about repeats and declarations, so there is no
    // expected query, header or body here.
    const char *name;
    const char *method;
    QString path;
    QByteArray reply;
    std::function<void(FacilitatorUncredentialedRestApi &, const RestCompletionHandler &)> call;
};

std::vector<UnsignedOperation> unsignedOperations(const QString &base)
{
    using Unsigned = FacilitatorUncredentialedRestApi;
    // Turns a raw completion into one that accepts a value of whatever type, by dropping the value
    // and passing on the error. An Outcome filled through it therefore tells about the error only;
    // its value is an empty result.
    const auto ignore = [](const RestCompletionHandler &done) {
        return [done](const auto &, const VantryError &error) { done(RestResult(), error); };
    };
    // Shaped like the credentials a sign-in answers with. Any well-formed identifier does for the
    // key, so the token's constant is used.
    const QByteArray credentials
        = R"({"userid":")" + kUser.toLatin1() + R"(","seckey":")" + kToken.toLatin1() + R"("})";
    return {
        { "accountCreateWithEmail", "PUT", u"/vantry/v2/account/create/facilitator"_s, credentials,
            [ignore](Unsigned &api, const RestCompletionHandler &done) {
                api.accountCreateWithEmail(u"ada@example.edu"_s, u"correct horse"_s, u"Ada"_s, u"L"_s,
                    std::nullopt, std::nullopt, ignore(done));
            } },
        { "loginWithEmail", "PUT", u"/vantry/v2/account/login"_s, credentials,
            [ignore](Unsigned &api, const RestCompletionHandler &done) {
                api.loginWithEmail(u"ada@example.edu"_s, u"correct horse"_s, ignore(done));
            } },
        { "tokenAutoLogin", "GET", u"/lti/v1/account/autologintoken/"_s + kToken, R"({"a":1})",
            [ignore](Unsigned &api, const RestCompletionHandler &done) {
                api.tokenAutoLogin(kToken, ignore(done));
            } },
        { "autoLoginWithTokenLoginResponse", "POST", u"/lti/v1/account/autologin"_s, credentials,
            [ignore](Unsigned &api, const RestCompletionHandler &done) {
                // The look-up's reply is an empty dictionary here, which is enough to make the
                // request. What the service makes of it is not this table's concern.
                api.autoLoginWithTokenLoginResponse(
                    std::make_shared<LtiTokenAutoLoginResponse>(JsonValue(JsonDict::create())), ignore(done));
            } },
        { "checkUpdateRequiredForVersion", "POST", u"/vantry/v2/update/check"_s, R"({"required":false})",
            [ignore](Unsigned &api, const RestCompletionHandler &done) {
                api.checkUpdateRequiredForVersion(u"2.5.0"_s, ignore(done));
            } },
        { "passwordResetWithEmail", "PUT", u"/vantry/v1/account/password/reset"_s, "{}",
            [](Unsigned &api, const RestCompletionHandler &done) {
                api.passwordResetWithEmail(u"ada@example.edu"_s, done);
            } },
        { "searchWithSearchType", "POST", u"/vantry/v1/search"_s, "{}",
            [](Unsigned &api, const RestCompletionHandler &done) {
                api.searchWithSearchType(u"institution"_s, u"Uni"_s, std::nullopt, std::nullopt, 5, done);
            } },
        { "downloadUrl", "GET", u"/files/notes.html"_s, "{}",
            [base](Unsigned &api, const RestCompletionHandler &done) {
                // Takes a full address, as the image row below does, so the fake's address is
                // captured and joined here.
                api.downloadUrl(QUrl(base + u"files/notes.html"_s), done);
            } },
        { "downloadImage", "GET", u"/images/public.png"_s, pngBytes(2, 2),
            [base](Unsigned &api, const RestCompletionHandler &done) {
                api.downloadImage(base + u"images/public.png"_s, u"public.png"_s, done);
            } },
    };
}

// Every operation the REST APIs declare, run by its call against a service that first closes the connection
// after reading the request, and then against one whose gateway first answers 502 (and the service after).
// Each send is told with the declaration it goes under (OutcomeRules::observeSends): it must be the
// declaration of the operation whose call makes that request; what the request writes must agree with the
// declared rule (a read writes nothing); and the sends must keep the rule: a read is sent again once after a
// closed connection, an idempotent or keyed change until answered with the same body, a read-back change once
// and then read back, a single-use request once, its caller told the outcome is unknown.
TEST_F(FacilitatorCredentialedRestApiTest, EveryCallSendsUnderItsOwnDeclarationAndKeepsItsRule)
{
    const QString base = service().baseUrl();
    // Built beside the fixture's facade on the same fake, with the two further addresses it needs
    // for the search and the web-launch calls.
    FacilitatorUncredentialedRestApi unsignedApi(base, service().url(u"search/"_s), service().url(u"lti/"_s));
    // Uses the fixture's request service, so its export is signed by the same user as the facade's
    // calls.
    KeloProgressDownloadService downloads(m_rest);

    // The calls by name: the signed rows' first words, the unsigned rows (their image call is the public
    // one), and the sessions export.
    std::multimap<QString, WalkCall> calls;
    // Some operations have several rows, such as "profileUpdateWithEmail (all five)" and "(e-mail
    // only)". Cutting at the first blank gives both the same name; they also share method and
    // path, so either can serve the walk.
    for (const Operation &op : credentialedOperations(base)) {
        const QString name = QString::fromLatin1(op.name).section(u' ', 0, 0);
        // The call is copied into the closure because the rows are a temporary that is gone after
        // the loop.
        calls.insert({ name,
            { name, QString::fromLatin1(op.method), op.path, FakeReply::text(200, op.reply, op.replyType),
                op.followUps, [this, call = op.call](Outcome &o) { call(*m_api, o); } } });
    }
    for (const UnsignedOperation &op : unsignedOperations(base)) {
        // The prefix keeps apart the two facades' calls named "downloadImage", which stand for two
        // different operations with different addresses.
        const QString name = u"unsigned "_s + QString::fromLatin1(op.name);
        calls.insert({ name,
            { name, QString::fromLatin1(op.method), op.path,
                FakeReply::text(
                    200, op.reply, op.path.endsWith(u".png"_s) ? u"image/png"_s : u"application/json"_s),
                {}, [&unsignedApi, call = op.call](Outcome &o) { call(unsignedApi, o.raw()); } } });
    }
    const QString exportFile = u"/files/export.xlsx"_s;
    // The export makes two requests: a POST that answers with a file's address, and then the
    // download of that file. The address must point at the fake, so it is built from the base
    // address.
    calls.insert({ u"exportWithCourseId"_s,
        { u"exportWithCourseId"_s, u"POST"_s, u"/vantry/v1/gradebook/export/sessions"_s,
            FakeReply::json(200, R"({"fileUrl":")" + (base + exportFile.mid(1)).toUtf8() + R"("})"),
            { { exportFile, {} } }, [&downloads](Outcome &o) {
                downloads.exportWithCourseId(
                    kCourse, { kSession }, u"kelo-results"_s, u"xlsx"_s, nullptr, o.raw());
            } } });

    // The call of each operation: an unsigned one where the operation is the unsigned facade's.
    const auto callOf = [&calls](const WalkEntry &entry) -> const WalkCall * {
        const QString name = QString::fromLatin1(entry.call);
        // Relies on the order of the enumeration: the unsigned facade's operations start at
        // CreateAccount and run to the end. An operation of the signed facade placed after that
        // one would be looked up under the wrong name.
        const bool isUnsigned = entry.operation >= RestOperation::CreateAccount;
        const auto found = calls.find(isUnsigned ? u"unsigned "_s + name : name);
        // Returns null for an unknown name so that the walk can fail with that name in its
        // message. The pointer stays good because nothing is added to the map afterwards.
        return found == calls.end() ? nullptr : &found->second;
    };
    // The operation whose call makes a request: its first request's method and path.
    const auto operationMaking
        = [&](const QString &method, const QString &path) -> std::optional<RestOperation> {
        // Compares method and path but not the query. Both are needed: a course's score settings
        // are read by GET and written by POST at the same address.
        for (const WalkEntry &entry : kWalk) {
            const WalkCall *call = callOf(entry);
            if (call && call->method == method && call->path == path)
                return entry.operation;
        }
        return std::nullopt;
    };

    QList<OutcomeRules::Sent> sends;
    // The observer belongs to the process and writes into a local list. The guard on the next line
    // is declared after that list, so it removes the observer first, also when an assertion leaves
    // the test early.
    OutcomeRules::observeSends([&sends](const OutcomeRules::Sent &sent) { sends.append(sent); });
    const auto stopObserving = qScopeGuard([] { OutcomeRules::observeSends(nullptr); });

    for (const WalkEntry &entry : kWalk) {
        // The declaration under test. Nothing in the walk's own table repeats its rule, so the two
        // sources can disagree and be caught.
        const OutcomeUnknown::Declaration &declared = RestOperations::declaration(entry.operation);
        SCOPED_TRACE(declared.name);
        const WalkCall *call = callOf(entry);
        ASSERT_TRUE(call) << "no call runs this operation: " << entry.call;
        // Judged by the HTTP method alone and apart from the declared rule. The two differ in both
        // directions: a sign-in is a PUT that is declared a read, and the token look-up is a GET
        // that uses something up.
        const bool isRead = call->method == u"GET"_s || call->method == u"HEAD"_s;

        // What the call writes decides what its declaration may be: a read writes nothing, and a request by a
        // read's method that uses something up is sent once.
        if (entry.writes) {
            EXPECT_NE(declared.rule, OutcomeUnknown::Rule::Read)
                << "declared a read, but writes " << entry.writes;
        }
        // Catches the opposite mistake: a GET that changes nothing and yet has a change's rule
        // would be repeated or read back without need.
        if (declared.rule != OutcomeUnknown::Rule::Read && isRead) {
            EXPECT_TRUE(entry.writes) << "a read declared a change";
        }

        for (const FakeReply &first :
            { FakeReply::dropped(), FakeReply::json(502, R"({"error":{"desc":"Bad gateway"}})") }) {
            // The list holds just two first replies, so whatever is not the 502 is the closed
            // connection.
            const bool closed = first.status != 502;
            SCOPED_TRACE(closed ? "closed connection" : "502");
            service().reset();
            service().addUser(m_credentials->userID().description(), m_credentials->secKey().description());
            // The first send meets the failure and a second one, if the rule allows it, the normal
            // reply. Operations that must not be sent twice are caught by counting the requests,
            // not by a failing reply.
            service().script(call->method, call->path, { first, call->reply });
            for (const auto &[followUp, query] : call->followUps)
                service().script(u"GET"_s, followUp, FakeReply::json(200, R"({"fresh":true})"));
            // What the read backs find: the change done.
            switch (entry.operation) {
            case RestOperation::CreateQuiz:
                // The first list answers the read made before the create and the second the read
                // back after it. The new entry has the name "Quiz 1", as the service receives it
                // after trimming, and the present time as its date. This replaces the general
                // follow-up reply scripted just above.
                service().script(u"GET"_s, u"/vantry/v3/course/session/history"_s,
                    { FakeReply::json(200, R"({"sessions":[]})"),
                        FakeReply::json(200,
                            R"({"sessions":[{"id":"Q1","sessionName":"Quiz 1","dateAdded":)"
                                + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "}]}") });
                break;
            case RestOperation::AddQuizQuestion:
                // The session holds question "a" before the add and "a" and "b" after it, so "b"
                // is what shows that the lost add was carried out.
                service().script(u"GET"_s, u"/vantry/v2/session/info/"_s + kSession,
                    { FakeReply::json(200, R"({"questions":[{"id":"a"}]})"),
                        FakeReply::json(200, R"({"questions":[{"id":"a"},{"id":"b"}]})") });
                break;
            case RestOperation::CreateAccount:
                // An account's create is read back by signing in with the e-mail and password just
                // given: credentials in the answer mean that the account exists.
                service().script(u"PUT"_s, u"/vantry/v2/account/login"_s,
                    FakeReply::json(200,
                        R"({"userid":")" + kUser.toLatin1() + R"(","seckey":")" + kToken.toLatin1()
                            + R"("})"));
                break;
            case RestOperation::TokenLookup:
                service().script(u"POST"_s, u"/lti/v1/account/autologin"_s, FakeReply::json(200, "{}"));
                break;
            default:
                break;
            }

            // Starts the record afresh for this call, so that sends of the previous round are not
            // judged under this operation.
            sends.clear();
            Outcome outcome;
            call->call(outcome);
            outcome.started();
            // Longer than the usual wait because the pauses between sends are real ones in this
            // test.
            outcome.wait(20s);

            // Each send goes under the declaration of the operation that makes its request.
            bool sentItsOwn = false;
            for (const OutcomeRules::Sent &sent : sends) {
                const QUrl address(sent.address);
                // Only the path is compared, since an address may have a query that the table's
                // path does not have.
                const std::optional<RestOperation> making = operationMaking(sent.method, address.path());
                ASSERT_TRUE(making) << "a send no call is walked for: " << sent.method.toStdString() << ' '
                                    << sent.address.toStdString();
                // Checks also the reads around a change: the history read made for a quiz's create
                // must go out under the history's own declaration, not under the create's.
                EXPECT_EQ(sent.operation, *making)
                    << sent.method.toStdString() << ' ' << address.path().toStdString() << " sent under \""
                    << RestOperations::declaration(sent.operation).name << "\", made by \""
                    << RestOperations::declaration(*making).name << '"';
                // Remembers that the walked call's own request was among the sends. Without this,
                // a call that went out around the observer would leave the loop with nothing to
                // check and pass.
                sentItsOwn = sentItsOwn || (sent.method == call->method && address.path() == call->path);
            }
            EXPECT_TRUE(sentItsOwn) << "sent around every declaration";

            // The sends keep the rule.
            const QList<RecordedRequest> sent = service().requests(call->method, call->path);
            const bool marked = OutcomeUnknown::isOutcomeUnknown(outcome.error);
            switch (declared.rule) {
            case OutcomeUnknown::Rule::Read:
                ASSERT_LE(sent.size(), 2) << "a read sent more than again once";
                // Takes in two cases: a closed connection, whatever the method, and a 502 for a
                // read that uses a change's method. The sign-in's PUT is such a read and is sent
                // twice in both rounds.
                if (closed || !isRead) {
                    // A change's method marks the 502 as unanswered: a read by it is sent again once too.
                    ASSERT_EQ(sent.size(), 2) << "not sent again";
                    EXPECT_FALSE(outcome.error) << outcome.error.localizedDescription().toStdString();
                } else {
                    // A gateway's answer to a read is the read's answer (the raw download's, its page).
                    EXPECT_EQ(sent.size(), 1);
                    // The raw download hands over the gateway's page as its result, so no error
                    // code is asked of it.
                    if (entry.operation != RestOperation::Download) {
                        EXPECT_EQ(outcome.error.code(), 502);
                    }
                }
                break;
            case OutcomeUnknown::Rule::IdempotentChange:
            case OutcomeUnknown::Rule::KeyedChange:
                ASSERT_EQ(sent.size(), 2) << "not sent again until answered";
                // The repeat must be the same request byte for byte. For a keyed change that is
                // what lets the service see that it has met it before.
                EXPECT_EQ(sent[0].body, sent[1].body);
                EXPECT_FALSE(outcome.error) << outcome.error.localizedDescription().toStdString();
                break;
            case OutcomeUnknown::Rule::ReadBack:
                // The password's read back is a request of the same address: the new password as the current.
                if (entry.operation == RestOperation::UpdatePassword) {
                    ASSERT_EQ(sent.size(), 2);
                    // The second request is a probe and not a repeat: it gives the new password as
                    // both the old and the new one. The service accepts that only if the first
                    // change was made, and it changes nothing then.
                    const QJsonObject probe = jsonDocument(sent[1].body).object();
                    EXPECT_EQ(probe.value(u"old"_s), probe.value(u"new"_s));
                } else {
                    EXPECT_EQ(sent.size(), 1) << "a change without an id of its own was sent again";
                }
                // The scripted reads show the change as done, so the caller must hear a success
                // although its one send was never answered.
                EXPECT_FALSE(outcome.error)
                    << "not read back: " << outcome.error.localizedDescription().toStdString();
                break;
            case OutcomeUnknown::Rule::SingleUse:
                EXPECT_EQ(sent.size(), 1) << "a single-use request was sent again";
                // With no repeat and no way to read the result back, unknown is the only true
                // answer, after a closed connection and after a 502 alike.
                EXPECT_TRUE(marked) << "told as "
                                    << (outcome.error ? outcome.error.localizedDescription().toStdString()
                                                      : std::string("done"));
                break;
            }
        }
    }
}

// A read back that finds the change not made fails as the send did, without the mark: the caller may say
// "not changed". A delete whose repeat finds nothing was done by the first send.
TEST_F(FacilitatorCredentialedRestApiTest, AReadBackTellsDoneFromNotDone)
{
    // The change is lost and the probe with the new password is refused as wrong, so the old
    // password is still in force. The caller gets the first send's transport error and not the
    // probe's 422.
    service().script(u"PUT"_s, u"/vantry/v1/password"_s,
        { FakeReply::dropped(), FakeReply::json(422, R"({"old":"The current password is wrong."})") });
    const Outcome refused = run([](Api &api, Outcome &o) {
        api.passwordUpdateWithOldPassword(u"old pass"_s, u"new pass"_s, u"new pass"_s, o.raw());
    });
    EXPECT_EQ(refused.error.code(), QNetworkReply::RemoteHostClosedError);
    EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(refused.error));

    // The one scripted reply serves both the read before the create and the read back after it.
    // The two lists are equal, so the quiz was not made.
    service().script(
        u"GET"_s, u"/vantry/v3/course/session/history"_s, FakeReply::json(200, R"({"sessions":[]})"));
    service().script(u"PUT"_s, u"/vantry/v1/session/quiz/create"_s, FakeReply::dropped());
    auto quiz = KeloQuizV1::quiz();
    quiz->setName(u"Quiz 1"_s);
    quiz->setCourseId(id(kCourse));
    const Outcome notCreated = run([quiz](Api &api, Outcome &o) {
        api.createQuizzingSessionWithQuiz(quiz, o.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
    });
    EXPECT_TRUE(notCreated.error);
    EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(notCreated.error));
    // One PUT in all: even when the read back shows that nothing was made, the create is not sent
    // a second time on its own.
    EXPECT_EQ(service().requests(u"PUT"_s, u"/vantry/v1/session/quiz/create"_s).size(), 1);

    const QString gone = u"/vantry/v1/question/delete/"_s + kQuestion;
    // The repeat of a lost delete finds nothing to delete. Since a send of this same change went
    // unanswered before it, the 404 means that the first one worked, and the caller hears success.
    service().script(u"DELETE"_s, gone,
        { FakeReply::dropped(), FakeReply::json(404, R"({"error":{"desc":"No such question"}})") });
    const Outcome deleted
        = run([](Api &api, Outcome &o) { api.deleteQuestionWithQuestionID(id(kQuestion), o.raw()); });
    EXPECT_FALSE(deleted.error) << deleted.error.localizedDescription().toStdString();
    EXPECT_EQ(service().requests(u"DELETE"_s, gone).size(), 2);

    // A quiz's question likewise; the caller gets the quiz as it now is, read from the service.
    const QString goneFromQuiz = u"/vantry/v1/session/quiz/question/delete/"_s + kSession;
    service().script(u"POST"_s, goneFromQuiz,
        { FakeReply::dropped(), FakeReply::json(404, R"({"error":{"desc":"No such question"}})") });
    // The 404 brings no session with it, so the caller's session has to be read separately.
    service().script(u"GET"_s, u"/vantry/v2/session/info/"_s + kSession,
        FakeReply::json(200, R"({"questions":[{"id":"a"}]})"));
    const Outcome deletedFromQuiz = run([](Api &api, Outcome &o) {
        api.deleteQuizQuestion(questionWithId(kQuestion), id(kSession), o.handler<KeloSessionInfoV2Ptr>());
    });
    ASSERT_FALSE(deletedFromQuiz.error) << deletedFromQuiz.error.localizedDescription().toStdString();
    EXPECT_EQ(service().requests(u"POST"_s, goneFromQuiz).size(), 2);
    const auto left = deletedFromQuiz.as<KeloSessionInfoV2Ptr>();
    ASSERT_TRUE(left && left->questionList());
    // The one question left comes from the read of the session, which shows that the caller got
    // that read's content and not an empty record.
    EXPECT_EQ(left->questionList()->questions().size(), 1u);
}

// An unanswered create or add is read back against what was there before its send: only a quiz or question
// that was not there is this one's, whatever else changed meanwhile (a quiz of the same name made earlier
// today, a question deleted by another client), and a read answered by a gateway for a lost service is
// read again.
TEST_F(FacilitatorCredentialedRestApiTest, AReadBackTakesOnlyWhatWasNotThereBeforeTheSend)
{
    auto quiz = KeloQuizV1::quiz();
    quiz->setName(u"Quiz 1"_s);
    quiz->setCourseId(id(kCourse));
    const QByteArray now = QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // Identifiers as the service writes them, one letter each apart.
    const auto uuid = [](char letter) { return QByteArray(8, letter) + "-0000-4000-8000-000000000000"; };
    // Makes a session reply with one question for each letter: questions("AB") lists two.
    const auto questions = [uuid](const QByteArray &letters) {
        QByteArrayList listed;
        for (const char letter : letters)
            listed << R"({"id":")" + uuid(letter) + R"("})";
        return FakeReply::json(200, R"({"questions":[)" + listed.join(',') + "]}");
    };
    // Has the very name and date that this test's create would have. Only its id, known from the
    // read before, tells that it is not the new quiz.
    const QByteArray earlier
        = R"({"id":")" + uuid('0') + R"(","sessionName":"Quiz 1","dateAdded":)" + now + "}";
    const QByteArray made = R"({"id":")" + uuid('1') + R"(","sessionName":"Quiz 1","dateAdded":)" + now + "}";
    const QByteArray other
        = R"({"id":")" + uuid('2') + R"(","sessionName":"Quiz 2","dateAdded":)" + now + "}";
    const QString create = u"/vantry/v1/session/quiz/create"_s;
    const QString history = u"/vantry/v3/course/session/history"_s;
    const QString add = u"/vantry/v1/session/quiz/question/add/"_s + kSession;
    const QString info = u"/vantry/v2/session/info/"_s + kSession;
    const FakeReply lostService = FakeReply::json(503, R"({"error":{"desc":"Service unavailable"}})");
    // A row scripts the reads in the order they are made. How many of them come before the send
    // depends on the row: one, or two where the first is answered with 503.
    const struct {
        const char *name;
        bool createsQuiz;
        QList<FakeReply> reads; // before the send, then the read backs
        std::optional<QString> made; // the new quiz's id, or the new question's; nothing: not done
    } cases[] = {
        { "a quiz of the same name made earlier is not this create's", true,
            { FakeReply::json(200, "{\"sessions\":[" + earlier + "]}"),
                FakeReply::json(200, "{\"sessions\":[" + other + "," + earlier + "]}") },
            std::nullopt },
        { "the new quiz of the name is this create's", true,
            { FakeReply::json(200, "{\"sessions\":[" + earlier + "]}"),
                FakeReply::json(200, "{\"sessions\":[" + made + "," + other + "," + earlier + "]}") },
            QString::fromLatin1(uuid('1')) },
        { "a course answered without a list had no quizzes", true,
            { FakeReply::json(200, "{}"), lostService,
                FakeReply::json(200, "{\"sessions\":[" + made + "]}") },
            QString::fromLatin1(uuid('1')) },
        { "a question deleted meanwhile does not hide the added one", false,
            { questions("AB"), questions("BC") }, QString::fromLatin1(uuid('C')) },
        { "a question deleted meanwhile is no added one", false,
            { questions("AB"), lostService, questions("B") }, std::nullopt },
        // Without the state before, a lost send could not be read back: the read is made again first.
        { "a read before the create left unanswered is read again", true,
            { lostService, FakeReply::json(200, "{\"sessions\":[" + earlier + "]}"),
                FakeReply::json(200, "{\"sessions\":[" + made + "," + earlier + "]}") },
            QString::fromLatin1(uuid('1')) },
        { "a read before the add left unanswered is read again", false,
            { lostService, questions("AB"), questions("ABC") }, QString::fromLatin1(uuid('C')) },
    };
    for (const auto &c : cases) {
        // Take the questions "AB" before and "BC" after: the number stays two, so counting would
        // see no change. Comparing ids finds that C was not there before, and C is the added one.
        SCOPED_TRACE(c.name);
        service().clearRequests();
        // Both changes are scripted as lost in each round, though a round sends only one of them.
        service().script(u"PUT"_s, create, FakeReply::dropped());
        service().script(u"POST"_s, add, FakeReply::dropped());
        service().script(u"GET"_s, c.createsQuiz ? history : info, c.reads);
        const Outcome outcome = run([&](Api &api, Outcome &o) {
            if (c.createsQuiz)
                api.createQuizzingSessionWithQuiz(quiz, o.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
            else
                api.addQuizQuestionWithReferenceQuestion(
                    questionWithId(kQuestion), id(kSession), o.handler<KeloSessionInfoV2Ptr>());
        });
        // However many reads a row needs, the change itself goes out once.
        EXPECT_EQ(
            service().requests(c.createsQuiz ? u"PUT"_s : u"POST"_s, c.createsQuiz ? create : add).size(), 1);
        if (!c.made) {
            // The reads were answered, so the outcome is known: an error, but without the mark for
            // an open one.
            EXPECT_TRUE(outcome.error) << "a change not made told as done";
            EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(outcome.error));
            continue;
        }
        EXPECT_FALSE(outcome.error) << outcome.error.localizedDescription().toStdString();
        if (outcome.error)
            continue;
        if (c.createsQuiz) {
            const auto reply = outcome.as<KeloCreateQuizzingSessionResponseV1Ptr>();
            ASSERT_TRUE(reply && reply->identifier());
            // The create's own reply was lost, so this id can only come from the read back's list.
            EXPECT_EQ(reply->identifier()->description().toStdString(), c.made->toStdString());
        } else {
            const auto reply = outcome.as<KeloSessionInfoV2Ptr>();
            ASSERT_TRUE(reply);
            // The add's caller receives the whole session, so the new question is looked for among
            // its ids. A question without an identifier counts as an empty text instead of ending
            // the test.
            QStringList ids;
            for (const auto &question : reply->questionList()->questions())
                ids << (question->identifier() ? question->identifier()->description() : QString());
            EXPECT_TRUE(ids.contains(*c.made)) << ids.join(u',').toStdString();
        }
    }
}

// The read that comes before a create's or an add's send is part of the change, and so are its read backs:
// quitting meanwhile waits for them, as for the send, and a quit that gives up can name them.
TEST_F(FacilitatorCredentialedRestApiTest, AChangeReadingTheStateBeforeOrAfterItsSendIsInFlight)
{
    const QString info = u"/vantry/v2/session/info/"_s + kSession;
    const QString add = u"/vantry/v1/session/quiz/question/add/"_s + kSession;
    // Joins the descriptions into one text, so that a check can look for a phrase and a failure
    // can print them all.
    const auto pending = [] { return RestChangesInFlight::pending().join(u'\n'); };
    // The read back goes unanswered until the service is back.
    service().script(
        u"GET"_s, info, { FakeReply::json(200, R"({"questions":[{"id":"a"}]})"), FakeReply::dropped() });
    service().script(u"POST"_s, add, FakeReply::dropped());
    // From here the service records requests but holds its answers, which keeps the change in its
    // first stage for as long as the checks need.
    service().freeze();
    Outcome added;
    m_api->addQuizQuestionWithReferenceQuestion(
        questionWithId(kQuestion), id(kSession), added.handler<KeloSessionInfoV2Ptr>());
    added.started();
    // Waits for the read to arrive. Until then nothing says that the change has reached the stage
    // the next lines check.
    ASSERT_TRUE(waitUntil([&] { return service().requests(u"GET"_s, info).size() == 1; }));
    EXPECT_EQ(RestChangesInFlight::count(), 1);
    EXPECT_TRUE(pending().contains(u"add quiz question (reading the state before"_s))
        << pending().toStdString();
    QObject context;
    std::optional<bool> settled;
    // Registered while the change is still reading, with a limit far above the test's length, so
    // that only the change's end can call it.
    RestChangesInFlight::whenSettled(&context, 60000, [&](bool done) { settled = done; });
    service().thaw();

    // Asks for two or more, because Qt's network manager may itself repeat a read whose connection
    // was closed.
    ASSERT_TRUE(waitUntil([&] { return service().requests(u"GET"_s, info).size() >= 2; }));
    EXPECT_EQ(added.calls, 0);
    EXPECT_EQ(RestChangesInFlight::count(), 1);
    EXPECT_TRUE(pending().contains(u"add quiz question (reading back"_s)) << pending().toStdString();
    // The add's one send is over by now, but a quit that waited only for that send would already
    // have been told to go on.
    EXPECT_FALSE(settled.has_value());
    // Ends the unanswered reads: the next read back finds question "b", which was not there
    // before, and the add is done.
    service().script(u"GET"_s, info, FakeReply::json(200, R"({"questions":[{"id":"a"},{"id":"b"}]})"));
    added.wait();
    EXPECT_FALSE(added.error);
    EXPECT_EQ(service().requests(u"POST"_s, add).size(), 1);
    ASSERT_TRUE(waitUntil([&] { return settled.has_value(); }));
    EXPECT_TRUE(*settled);
    EXPECT_EQ(RestChangesInFlight::count(), 0);
}

// A change whose first send went unanswered and whose repeat cannot reach the service (it is restarting after
// carrying the change out) is still open: it is sent again, not told as refused.
TEST_F(FacilitatorCredentialedRestApiTest, ARepeatThatCannotReachTheServiceLeavesTheChangeOpen)
{
    // The answers in the order of the sends: a lost connection whose outcome is open, a refused
    // connection without the mark, and success. Taken alone, the second would mean that nothing
    // was sent.
    const QList<VantryError> answers {
        OutcomeUnknown::marked(VantryError(QString::fromLatin1(kTransportErrorDomain),
            QNetworkReply::RemoteHostClosedError, u"Connection closed"_s)),
        VantryError(QString::fromLatin1(kTransportErrorDomain), QNetworkReply::ConnectionRefusedError,
            u"Connection refused"_s),
        VantryError(),
    };
    for (const OutcomeUnknown::Rule rule :
        { OutcomeUnknown::Rule::IdempotentChange, OutcomeUnknown::Rule::KeyedChange }) {
        int sends = 0;
        Outcome outcome;
        // The change is handed straight to the request layer with a function in place of a real
        // send, because a refused connection cannot be scripted on a fake that is listening.
        OutcomeRules::carry({ 0, "change", rule },
            [&](const RestCompletionHandler &once) {
                // Past the end of the list value() gives an empty error, that is a success, so a
                // fourth send would not fail by itself; the count below catches it.
                const VantryError answer = answers.value(sends++);
                // Answers from the event loop and not from inside the send, as a network reply
                // would.
                QTimer::singleShot(0, [once, answer] { once(RestResult(), answer); });
            },
            outcome.raw(), {}, { OutcomeRules::Writes::own() });
        outcome.started();
        outcome.wait();
        EXPECT_FALSE(outcome.error) << "told as failed: "
                                    << outcome.error.localizedDescription().toStdString();
        // Three sends: the lost one, the refused one, which did not end the change, and the one
        // that was answered.
        EXPECT_EQ(sends, 3);
    }
}

// A read back the service refuses (signed out, the session gone) would be refused again: the operation ends,
// its outcome still open, instead of reading back for as long as the window waits.
TEST_F(FacilitatorCredentialedRestApiTest, AReadBackTheServiceRefusesEndsWithTheOutcomeOpen)
{
    auto quiz = KeloQuizV1::quiz();
    quiz->setName(u"Quiz 1"_s);
    quiz->setCourseId(id(kCourse));
    const QString info = u"/vantry/v2/session/info/"_s + kSession;
    // The reads are scripted by a function for each case because the two changes read different
    // addresses and need different answers.
    const struct {
        const char *name;
        QString method;
        QString path;
        std::function<void()> scriptReads;
        std::function<void(Api &, Outcome &)> call;
    } cases[] = {
        { "create quiz", u"PUT"_s, u"/vantry/v1/session/quiz/create"_s,
            [this] {
                // The read before the create is refused too, since one reply serves them both. The
                // create goes out all the same, and its read back is what ends the change.
                service().script(u"GET"_s, u"/vantry/v3/course/session/history"_s,
                    FakeReply::json(403, R"({"error":{"desc":"Not yours"}})"));
            },
            [quiz](Api &api, Outcome &o) {
                api.createQuizzingSessionWithQuiz(quiz, o.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
            } },
        { "add quiz question", u"POST"_s, u"/vantry/v1/session/quiz/question/add/"_s + kSession,
            [this, info] {
                // Here the read before succeeds and only the read back is refused, as when the
                // session was deleted in between.
                service().script(u"GET"_s, info,
                    { FakeReply::json(200, R"({"questions":[{"id":"a"}]})"),
                        FakeReply::json(404, R"({"error":{"desc":"No such session"}})") });
            },
            [](Api &api, Outcome &o) {
                api.addQuizQuestionWithReferenceQuestion(
                    questionWithId(kQuestion), id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service().script(c.method, c.path, FakeReply::dropped());
        c.scriptReads();
        const Outcome outcome = run(c.call);
        // The send was lost and the service will not say what became of it, so the caller must be
        // told that the outcome is open, not that the add or the create failed.
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(outcome.error))
            << outcome.error.localizedDescription().toStdString();
        EXPECT_EQ(service().requests(c.method, c.path).size(), 1);
    }
}

// A change waiting for its next send is in flight: quitting waits for it, and a log can name it. Its repeat,
// once out, counts once.
TEST_F(FacilitatorCredentialedRestApiTest, AChangeWaitingToBeSentAgainIsInFlight)
{
    const QString end = u"/vantry/v1/session/end/"_s + kSession;
    service().script(u"PUT"_s, end, { FakeReply::dropped(), FakeReply::json(200, "{}") });
    Outcome ended;
    m_api->endSessionWithSessionId(id(kSession), ended.raw());
    ended.started();
    ASSERT_TRUE(waitUntil([&] {
        // All three conditions together describe the gap between two sends: one request was
        // received, the caller has heard nothing, and the pending text speaks of sending again.
        return service().requests(u"PUT"_s, end).size() == 1 && ended.calls == 0
            && RestChangesInFlight::pending().join(u'\n').contains(u"again"_s);
    })) << "the change between its sends is not counted";
    EXPECT_EQ(RestChangesInFlight::count(), 1);
    // Frozen during the gap, so that the repeat, when it comes, stays unanswered long enough to be
    // counted.
    service().freeze();
    QObject context;
    std::optional<bool> settled;
    RestChangesInFlight::whenSettled(&context, 10000, [&](bool done) { settled = done; });
    ASSERT_TRUE(waitUntil([&] { return service().requests(u"PUT"_s, end).size() == 2; }));
    // The count must stay at one while the repeat is out. Counting the waiting change and its send
    // separately would give two here.
    EXPECT_EQ(RestChangesInFlight::count(), 1);
    EXPECT_EQ(RestChangesInFlight::pending().size(), 1)
        << RestChangesInFlight::pending().join(u'\n').toStdString();
    service().thaw();
    ended.wait();
    EXPECT_FALSE(ended.error);
    ASSERT_TRUE(waitUntil([&] { return settled.has_value(); }));
    EXPECT_TRUE(*settled);
    EXPECT_EQ(RestChangesInFlight::count(), 0);
}

// An older change of a thing written whole is not sent again over a newer change of the same thing, whether
// the older's send is still out or it waits to be sent again: the newer takes over, and the older's caller
// hears the newer's answer. The newer waits for an older send that is out, so that the service cannot take
// the two in the other order.
TEST_F(FacilitatorCredentialedRestApiTest, ANewerChangeOfTheSameThingTakesOverFromAnOlderUnsettledOne)
{
    // The first is the older grade and the second the newer. They differ in the answer, the flag
    // and the points, so their bodies differ as well.
    const std::shared_ptr<QuestionGradeUpdateRequest> grades[] = {
        std::make_shared<QuestionGradeUpdateRequest>(
            JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, 2 } })),
        std::make_shared<QuestionGradeUpdateRequest>(
            JsonList::create({ u"C"_s }), false, JsonDict::create({ { u"c"_s, 1 } })),
    };
    const QByteArray newerGrade = VantryJSON::toJSONData(JsonValue(grades[1]->toDictionary()));
    const struct {
        const char *name;
        QString path;
        // The argument "which" is 0 for the older change and 1 for the newer, here and in the
        // scripted changes further down.
        std::function<void(Api &, int which, Outcome &)> send;
        std::function<bool(const RecordedRequest &)> isNewer;
    } cases[] = {
        // The instructor shows the results, then hides them.
        { "results visibility", u"/vantry/v1/session/setCombinedResultsVisibility/"_s + kSession,
            [](Api &api, int which, Outcome &o) {
                // Gives true for the older and false for the newer, so the query alone tells which
                // of the two a request was.
                api.updateSessionResultsViewableWithSessionId(id(kSession), which == 0, o.raw());
            },
            [](const RecordedRequest &sent) { return sent.query == u"viewable=false"_s; } },
        // Two grades of one question typed one after the other.
        { "grade", u"/vantry/v1/question/grade/update/"_s + kQuestion,
            [&grades](Api &api, int which, Outcome &o) {
                api.gradeQuestion(grades[which], id(kQuestion), id(kSession), o.raw());
            },
            [newerGrade](const RecordedRequest &sent) { return sent.body == newerGrade; } },
    };
    for (const auto &c : cases) {
        for (const bool olderOut : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (olderOut ? ", the older's send out" : ", the older waiting"));
            service().clearRequests();
            // The first request to arrive is dropped and later ones are answered. With the older
            // one sent first, it is the one that is lost.
            service().script(
                u"POST"_s, c.path, { FakeReply::dropped(), FakeReply::json(200, R"({"ok":true})") });
            // Freezing keeps the older send unanswered while the newer change is made. Without it
            // the connection closes at once and the older one goes on to wait for its repeat,
            // which is the other round.
            if (olderOut)
                service().freeze();
            Outcome older, newer;
            c.send(*m_api, 0, older);
            older.started();
            ASSERT_TRUE(waitUntil([&] {
                return service().requests(u"POST"_s, c.path).size() == 1
                    && (olderOut || RestChangesInFlight::pending().join(u'\n').contains(u"again"_s));
            }));
            c.send(*m_api, 1, newer);
            newer.started();
            service().thaw();
            // Both callers must be answered, although the older change may have had no further
            // send of its own.
            newer.wait();
            older.wait();
            EXPECT_FALSE(newer.error) << newer.error.localizedDescription().toStdString();
            EXPECT_FALSE(older.error) << "the older change is told as failed";
            const QList<RecordedRequest> sent = service().requests(u"POST"_s, c.path);
            ASSERT_FALSE(sent.isEmpty());
            // The last request decides what the service keeps, so it must be the newer one,
            // however many came before it.
            EXPECT_TRUE(c.isNewer(sent.last())) << "the older change, sent again, undid the newer";
            if (olderOut) {
                // With the older send held, the sequence is fixed: the older, lost, and then the
                // newer, which takes over. The number is checked for this round only.
                EXPECT_EQ(sent.size(), 2);
            }
            ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }));
        }
    }
}

namespace {

    // Changes of one thing carried through the request layer with sends the test scripts: each send is noted
    // (which change, in order); the first send of change 0 is held in olderOut until the test answers it when
    // holdOlder is set, every other send is answered at once with what answer says (done, by default).
    struct ScriptedChanges {
        // Holds the number of the change for each send, in the order they went out. The tests
        // compare this whole list.
        QList<int> sent;
        bool holdOlder = true;
        // The held send's completion; the test calls it to answer. It also marks that the first
        // send has been held, so a later send of change 0 is not held again.
        RestCompletionHandler olderOut;
        // The answer to a send of the change; nth counts its sends from 1.
        std::function<VantryError(int which, int nth)> answer = [](int, int) { return VantryError(); };

        void carry(int which, const RestCompletionHandler &completion, const OutcomeRules::Scope &scope)
        {
            // The functions handed over keep a pointer to this object, so it must outlive the
            // changes it carries. The tests wait for the completions before it goes out of scope.
            OutcomeRules::carry(
                { 0, "grade", OutcomeUnknown::Rule::IdempotentChange },
                [this, which](const RestCompletionHandler &once) {
                    sent << which;
                    // Returning without calling "once" leaves the send unanswered until the test
                    // calls olderOut.
                    if (which == 0 && holdOlder && !olderOut) {
                        olderOut = once;
                        return;
                    }
                    // The send was added to the list above, so the count includes it: with 0, 1, 1
                    // in the list, the send now going out is change 1's second.
                    const VantryError error = answer(which, int(sent.count(which)));
                    QTimer::singleShot(0, [once, error] { once(RestResult(), error); });
                },
                completion, {}, scope);
        }
    };

    OutcomeRules::Writes gradeOfOneQuestion()
    {
        // Declared as written whole under the form "grade", with one key for the thing written.
        // Two changes with this same value may take each other over.
        return OutcomeRules::Writes::whole(u"grade"_s, { u"question/1/grade"_s });
    }

    VantryError lostSend()
    {
        // The mark is part of the error: it says that the request may have reached the service. A
        // closed connection without it would count as a plain failure.
        return OutcomeUnknown::marked(VantryError(QString::fromLatin1(kTransportErrorDomain),
            QNetworkReply::RemoteHostClosedError, u"Connection closed"_s));
    }

} // namespace

// A newer change of the same thing is not sent while an older one's send is out, however many came
// between: the service takes them in the order the instructor made them.
TEST_F(FacilitatorCredentialedRestApiTest, ANewerChangeWaitsForTheAnswerToTheOlderSendOut)
{
    ScriptedChanges changes;
    const OutcomeRules::Scope sameThing { gradeOfOneQuestion(), {} };
    Outcome outcomes[3];
    // All three are carried before the event loop runs again, so change 0 is out and the other two
    // come while it is unanswered.
    for (int which = 0; which < 3; ++which) {
        changes.carry(which, outcomes[which].raw(), sameThing);
        outcomes[which].started();
    }
    EXPECT_EQ(changes.sent, QList<int> { 0 }) << "sent while an older send of the same was out";
    // The held send is answered as lost. Nothing went out while it was held, so the next send must
    // be the newest change.
    changes.olderOut(RestResult(), lostSend());
    for (Outcome &outcome : outcomes) {
        outcome.wait();
        EXPECT_FALSE(outcome.error);
    }
    // Change 1 is not sent at all: 2 writes everything it did and came after it. Its caller still
    // hears a success, as the loop above checked, and so does the caller of 0.
    EXPECT_EQ(changes.sent, (QList<int> { 0, 2 }));
}

// What the older change's sends left open stays open for the newer one that took over: a refusal of the
// newer's send (the service restarting) is no answer, and it is sent again; an older one carried without a
// completion is no settled one either; and a newer one waiting for the older's answer is not sent for another
// instructor.
TEST_F(FacilitatorCredentialedRestApiTest, ATakeOverKeepsWhatTheOlderChangeLeftOpen)
{
    const VantryError lost = lostSend();
    const VantryError refused(QString::fromLatin1(kTransportErrorDomain),
        QNetworkReply::ConnectionRefusedError, u"Connection refused"_s);
    // The newer change's first send refused, its next one done.
    const auto refusedOnce
        = [refused](int which, int nth) { return which == 1 && nth == 1 ? refused : VantryError(); };
    const OutcomeRules::Scope sameThing { gradeOfOneQuestion(), {} };
    {
        SCOPED_TRACE("a refusal after a lost send");
        ScriptedChanges changes;
        changes.answer = refusedOnce;
        Outcome outcomes[2];
        for (int which = 0; which < 2; ++which) {
            changes.carry(which, outcomes[which].raw(), sameThing);
            outcomes[which].started();
        }
        changes.olderOut(RestResult(), lost);
        for (Outcome &outcome : outcomes) {
            outcome.wait();
            EXPECT_FALSE(outcome.error) << outcome.error.localizedDescription().toStdString();
        }
        // The refused send of 1 is followed by another. Taken alone it would have ended as not
        // sent, but the lost send of 0 is still open and passes that state on to the change that
        // took over.
        EXPECT_EQ(changes.sent, (QList<int> { 0, 1, 1 }));
    }
    {
        SCOPED_TRACE("a take-over of a take-over, the first send lost");
        ScriptedChanges changes;
        changes.answer
            = [refused](int which, int nth) { return which == 2 && nth == 1 ? refused : VantryError(); };
        Outcome outcomes[3];
        for (int which = 0; which < 3; ++which) {
            changes.carry(which, outcomes[which].raw(), sameThing);
            outcomes[which].started();
        }
        changes.olderOut(RestResult(), lost);
        for (Outcome &outcome : outcomes) {
            outcome.wait();
            EXPECT_FALSE(outcome.error) << outcome.error.localizedDescription().toStdString();
        }
        // The open state must be handed on through change 1, which was never sent, to change 2. If
        // it were lost on the way, the refusal would end all three.
        EXPECT_EQ(changes.sent, (QList<int> { 0, 2, 2 }));
    }
    {
        SCOPED_TRACE("a refusal while the older waits to be sent again");
        ScriptedChanges changes;
        // The older send is answered at once this time, as lost, so the newer change meets one
        // that is waiting for its pause and not one whose send is out.
        changes.holdOlder = false;
        // Change 0 would be lost however often it were sent, so it can only succeed through the
        // newer one taking over.
        changes.answer = [&](int which, int nth) { return which == 0 ? lost : refusedOnce(which, nth); };
        Outcome older;
        changes.carry(0, older.raw(), sameThing);
        older.started();
        // Its send lost: it waits to be sent again when the newer one comes.
        ASSERT_TRUE(
            waitUntil([&] { return RestChangesInFlight::pending().join(u' ').contains(u"again"_s); }));
        Outcome newer;
        changes.carry(1, newer.raw(), sameThing);
        newer.started();
        for (Outcome *outcome : { &older, &newer }) {
            outcome->wait();
            EXPECT_FALSE(outcome->error) << outcome->error.localizedDescription().toStdString();
        }
        EXPECT_EQ(changes.sent, (QList<int> { 0, 1, 1 }));
    }
    {
        SCOPED_TRACE("an older one without a completion");
        ScriptedChanges changes;
        changes.holdOlder = false;
        changes.answer = [&](int which, int nth) { return which == 0 && nth == 1 ? lost : VantryError(); };
        // With no completion there is nobody to tell about the older change, but its lost send
        // must still count as unsettled.
        changes.carry(0, nullptr, sameThing);
        ASSERT_TRUE(waitUntil([&] { return changes.sent.size() == 1; }));
        Outcome newer;
        changes.carry(1, newer.raw(), sameThing);
        newer.started();
        newer.wait();
        ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
        // Only the last send is fixed here. An older change that was forgotten would be sent again
        // on its own after the newer one and leave its content on the service.
        EXPECT_EQ(changes.sent.last(), 1) << "the older one sent again after the newer";
    }
    {
        SCOPED_TRACE("another instructor while the older is out");
        bool signedOut = false;
        // The scope's second member is asked whether the user who made the change has gone. It
        // reads the local flag, which the test turns over while the first send is out.
        const OutcomeRules::Scope scope { gradeOfOneQuestion(), [&] { return signedOut; } };
        ScriptedChanges changes;
        Outcome outcomes[2];
        for (int which = 0; which < 2; ++which) {
            changes.carry(which, outcomes[which].raw(), scope);
            outcomes[which].started();
        }
        signedOut = true;
        // The older send is answered with success and both callers still hear that the outcome is
        // open: the answer came once the user who made the changes had left.
        changes.olderOut(RestResult(), VantryError());
        for (Outcome &outcome : outcomes) {
            outcome.wait();
            EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(outcome.error));
        }
        EXPECT_EQ(changes.sent, QList<int> { 0 }) << "sent in another instructor's name";
    }
}

namespace {

    // The pauses of the request layer on the test's own clock: each is noted, and its step runs when the test
    // says so.
    class ManualPauses {
    public:
        // Installs itself as the process's pause function. Nothing waits on a real clock after
        // that; a step runs only through elapse().
        ManualPauses()
        {
            OutcomeRules::setPause(
                [this](std::chrono::milliseconds pause, const std::function<void()> &step) {
                    pauses << pause;
                    m_steps << step;
                });
        }
        // Gives the pauses back. It must run before the next test, or steps would be kept in a
        // list that no longer exists; the object's scope takes care of that.
        ~ManualPauses() { OutcomeRules::setPause({}); }
        // Not copyable because the installed function points at this one object, and a copy's
        // destructor would remove it too early.
        ManualPauses(const ManualPauses &) = delete;
        ManualPauses &operator=(const ManualPauses &) = delete;

        int waiting() const { return int(m_steps.size()); }
        // Runs the steps whose pause is over: all those waiting now.
        void elapse()
        {
            // The list is emptied before the steps run, because a step may ask for the next pause
            // at once. That one then waits for the next elapse() instead of being run in this
            // round.
            const QList<std::function<void()>> steps = std::exchange(m_steps, {});
            for (const std::function<void()> &step : steps)
                step();
        }

        // Lets each pause pass as it comes until the completion runs.
        void passUntil(const Outcome &outcome)
        {
            // A limit on the pauses turns an endless repeat into a failure. The longest sequence
            // in these tests has seven.
            for (int pause = 0; outcome.calls == 0; ++pause) {
                ASSERT_LT(pause, 20) << "asked again and again";
                // Waits for whichever comes first, the next pause or the completion. Waiting for a
                // pause alone would hang once the last reply has ended the change.
                ASSERT_TRUE(waitUntil([&] { return waiting() > 0 || outcome.calls > 0; }));
                elapse();
            }
        }

        // Every pause asked for, in order, kept after its step has run so that a test can check
        // the backoff.
        QList<std::chrono::milliseconds> pauses;

    private:
        QList<std::function<void()>> m_steps;
    };

    // The requests of either address, in the order the service received them.
    QList<RecordedRequest> requestsTo(FakeService &service, const QStringList &paths)
    {
        QList<RecordedRequest> sent = service.requests();
        // Leaves out requests to other addresses, such as reads around a change, so that the
        // number and the order of the two changes alone are compared.
        sent.removeIf([&](const RecordedRequest &r) { return !paths.contains(r.path); });
        return sent;
    }

} // namespace

// What a change writes decides which are the same, not its address: a newer change of a thing is never
// followed on the service by an older one of it sent again. The newer takes over where it writes everything
// the older did, in the same form; otherwise it waits until the older is settled.
TEST_F(FacilitatorCredentialedRestApiTest, ChangesOfOneThingReachTheServiceInTheOrderMadeWhateverTheirAddress)
{
    const QString block = u"/vantry/v1/course/participant/block/"_s + kCourse;
    const QString unblock = u"/vantry/v1/course/participant/unblock/"_s + kCourse;
    const QString create = u"/vantry/v6/account/course/create"_s;
    const QString start = u"/vantry/v1/session/quiz/start/"_s + kSession;
    const QString end = u"/vantry/v1/session/quiz/end/"_s + kSession;
    const QString remove = u"/vantry/v1/account/course/delete/"_s + kCourse;
    // Builds a block or an unblock for the given students. Both write the same state of the same
    // students, through two addresses.
    const auto blocking = [](bool blocks, const QStringList &students) {
        return [blocks, students](Api &api, Outcome &o) {
            const JsonListPtr ids = JsonList::create();
            for (const QString &student : students)
                ids->append(student);
            if (blocks)
                api.blockStudentsWithStudentIds(
                    ids, id(kCourse), o.handler<KeloCourseBlockingStudentsResponseV1Ptr>());
            else
                api.unblockStudentsWithStudentIds(
                    ids, id(kCourse), o.handler<KeloCourseBlockingStudentsResponseV1Ptr>());
        };
    };
    // Both edits have the same id and differ in the name only, which is how the requests are told
    // apart when the address is the same.
    const auto editCourse = [](const QString &name) {
        return [name](Api &api, Outcome &o) {
            api.createCourse(JsonDict::create({ { u"id"_s, kCourse }, { u"name"_s, name } }), o.raw());
        };
    };
    const QString gradePath = u"/vantry/v1/question/grade/update/"_s + kQuestion;
    const QString scoringPath = u"/vantry/v2/scoring/settings/session"_s;
    const auto grading = [](Api &api, Outcome &o) {
        api.gradeQuestion(std::make_shared<QuestionGradeUpdateRequest>(
                              JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, 1 } })),
            id(kQuestion), id(kSession), o.raw());
    };
    const QByteArray blockingReply = R"({"userList":[]})";
    const struct {
        const char *name;
        QString olderPath, newerPath;
        // True where the newer change writes less than the older or writes it in another form. The
        // older one must then be repeated until it is answered, since dropping it would lose
        // something.
        std::function<void(Api &, Outcome &)> older, newer;
        // The older one is sent again before the newer goes: the newer does not write all it wrote.
        bool olderSettlesFirst;
    } cases[] = {
        // Two roster windows: one blocks a student, the other unblocks her.
        { "block, then unblock", block, unblock, blocking(true, { u"s-3"_s }), blocking(false, { u"s-3"_s }),
            false },
        { "block two, then unblock one", block, unblock, blocking(true, { u"s-3"_s, u"s-4"_s }),
            blocking(false, { u"s-3"_s }), true },
        { "two edits of one course", create, create, editCourse(u"Physics 1"_s), editCourse(u"Physics 2"_s),
            false },
        // Another form of the same state: a start sent again would open the quiz after its end.
        { "start, then end a quiz", start, end,
            [](Api &api, Outcome &o) { api.startQuizWithSessionId(id(kSession), o.raw()); },
            [](Api &api, Outcome &o) { api.endQuizWithSessionId(id(kSession), o.raw()); }, true },
        // A part of the course: the edit is settled before the course is deleted.
        { "an edit, then the course deleted", create, remove, editCourse(u"Physics 1"_s),
            [](Api &api, Outcome &o) { api.deleteCourseWithCourseID(id(kCourse), o.raw()); }, true },
        // The settings re-score the question: the grade sent again would put its old points back.
        { "a grade, then the session's score settings", gradePath, scoringPath, grading,
            [](Api &api, Outcome &o) {
                auto scores = KeloScoreSettings::scoreSettings();
                scores->setPointsCorrectResponse(2);
                api.updateSessionScoreSettingsWithSessionId(id(kSession), scores, false, o.raw());
            },
            true },
        // The question goes with its grade: a grade sent again after it would meet no question.
        { "a grade, then the quiz question deleted", gradePath,
            u"/vantry/v1/session/quiz/question/delete/"_s + kSession, grading,
            [](Api &api, Outcome &o) {
                auto question = KeloQuestionV5::question();
                question->setIdentifier(id(kQuestion));
                api.deleteQuizQuestion(question, id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            },
            true },
    };
    for (const auto &c : cases) {
        for (const bool olderOut : { true, false }) {
            SCOPED_TRACE(std::string(c.name) + (olderOut ? ", the older's send out" : ", the older waiting"));
            // New for each round, and gone at its end. With the pauses in the test's hand the
            // older change cannot be sent again before the newer one has been made.
            ManualPauses pauses;
            service().clearRequests();
            const FakeReply ok = FakeReply::json(200, blockingReply);
            // An empty user list answers the blocking calls and serves the other changes as a
            // plain success too.
            service().script(u"*"_s, c.olderPath, { FakeReply::dropped(), ok });
            // Scripting one address twice would replace the drop that the older change has to
            // meet, so this is done only when the addresses differ.
            if (c.newerPath != c.olderPath)
                service().script(u"*"_s, c.newerPath, ok);
            if (olderOut)
                service().freeze();
            Outcome older, newer;
            c.older(*m_api, older);
            older.started();
            // With the send out, one received request is enough. For a waiting change its pause
            // must have been asked for as well, which shows that the loss has been noticed.
            ASSERT_TRUE(waitUntil(
                [&] { return service().requests().size() == 1 && (olderOut || pauses.waiting() == 1); }));
            c.newer(*m_api, newer);
            newer.started();
            service().thaw();
            // The older one's pause ends (whichever came first, its answer or the newer one's).
            ASSERT_TRUE(waitUntil([&] { return pauses.waiting() > 0 || newer.calls > 0; }));
            pauses.elapse();
            newer.wait();
            older.wait();
            EXPECT_FALSE(older.error) << older.error.localizedDescription().toStdString();
            EXPECT_FALSE(newer.error) << newer.error.localizedDescription().toStdString();

            const QList<RecordedRequest> sent = requestsTo(service(), { c.olderPath, c.newerPath });
            ASSERT_FALSE(sent.isEmpty());
            // Two edits of a course share an address, so the body's name tells them apart; in the
            // other rows the address does.
            const auto isNewer = [&](const RecordedRequest &r) {
                return c.olderPath == c.newerPath ? r.body.contains("Physics 2") : r.path == c.newerPath;
            };
            EXPECT_TRUE(isNewer(sent.last())) << "an older change sent again undid the newer one";
            EXPECT_EQ(std::count_if(sent.cbegin(), sent.cend(), isNewer), 1);
            // Three requests are the older, its repeat and the newer. Two are the older and the
            // newer that took its place.
            EXPECT_EQ(sent.size(), c.olderSettlesFirst ? 3 : 2)
                << (c.olderSettlesFirst ? "the older one was not settled first"
                                        : "the older one was not taken over");
            ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }));
        }
    }
}

// A take-over never tells an older change "done" for what it did not do: a save of the session's score
// settings that re-scores the points set by hand is sent again and settled before a newer save without it
// goes. The other way round the newer one does all the older did, and takes over.
TEST_F(FacilitatorCredentialedRestApiTest, ATakeOverNeverTellsAnOlderChangeOfOtherContentDone)
{
    const QString path = u"/vantry/v2/scoring/settings/session"_s;
    auto scores = KeloScoreSettings::scoreSettings();
    scores->setPointsCorrectResponse(2);
    // Reads the flag out of a received body, which is the only difference between the two saves
    // here.
    const auto rescores = [](const RecordedRequest &r) {
        return jsonDocument(r.body).object().value(u"updateExistingScores"_s).toBool();
    };
    for (const bool olderRescores : { true, false }) {
        SCOPED_TRACE(olderRescores ? "the older re-scores, the newer does not" : "the newer re-scores");
        ManualPauses pauses;
        service().clearRequests();
        // The first save is answered by a gateway page, which leaves the outcome of a change open
        // just as a closed connection does.
        service().script(u"POST"_s, path,
            { FakeReply::json(502, "<html>Bad Gateway</html>", u"text/html"_s), FakeReply::json(200, "{}") });
        Outcome older, newer;
        m_api->updateSessionScoreSettingsWithSessionId(id(kSession), scores, olderRescores, older.raw());
        older.started();
        ASSERT_TRUE(waitUntil([&] { return pauses.waiting() == 1; }));
        m_api->updateSessionScoreSettingsWithSessionId(id(kSession), scores, !olderRescores, newer.raw());
        newer.started();
        // The two rounds go on differently: a take-over sends at once, which makes a second
        // request, while a save that must wait leaves the older one's pause standing.
        ASSERT_TRUE(waitUntil(
            [&] { return service().requests(u"POST"_s, path).size() == 2 || pauses.waiting() == 1; }));
        pauses.elapse();
        newer.wait();
        older.wait();
        EXPECT_FALSE(older.error) << older.error.localizedDescription().toStdString();
        EXPECT_FALSE(newer.error) << newer.error.localizedDescription().toStdString();
        QList<bool> sent;
        for (const RecordedRequest &r : service().requests(u"POST"_s, path))
            sent << rescores(r);
        // With the older re-scoring, its repeat comes before the newer save: true, true, false.
        // The other way round the newer one's true covers the older, and two sends are enough.
        if (olderRescores)
            EXPECT_EQ(sent, (QList<bool> { true, true, false }))
                << "told done, the points set by hand not re-scored";
        else
            EXPECT_EQ(sent, (QList<bool> { false, true }));
    }
}

// A newer change that took over an older one left unanswered, and is refused, tells the older's caller that
// its outcome is still open: the older's own send may have been carried out, and the refusal is the newer's.
TEST_F(FacilitatorCredentialedRestApiTest, ARefusedTakeOverLeavesTheOlderChangeOpen)
{
    const QString grade = u"/vantry/v1/question/grade/update/"_s + kQuestion;
    ManualPauses pauses;
    // The older grade gets the gateway's 502 and the newer one the refusal, in the order the
    // requests arrive.
    service().script(u"POST"_s, grade,
        { FakeReply::json(502, "<html>Bad Gateway</html>", u"text/html"_s),
            FakeReply::json(400, R"({"error":{"desc":"Too many points"}})") });
    const auto points = [](int value) {
        return std::make_shared<QuestionGradeUpdateRequest>(
            JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, value } }));
    };
    Outcome older, newer;
    m_api->gradeQuestion(points(2), id(kQuestion), id(kSession), older.raw());
    older.started();
    ASSERT_TRUE(waitUntil([&] { return pauses.waiting() == 1; }));
    // Takes over while the older waits, so the older is not repeated and its caller depends on
    // what becomes of this send.
    m_api->gradeQuestion(points(200), id(kQuestion), id(kSession), newer.raw());
    newer.started();
    newer.wait();
    older.wait();
    // The two callers hear different things from one refusal. The newer's own grade was turned
    // down; whether the older's first send was carried out is still not known.
    EXPECT_EQ(newer.error.code(), 400);
    EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(older.error))
        << "told refused: " << older.error.localizedDescription().toStdString();
    EXPECT_EQ(service().requests(u"POST"_s, grade).size(), 2);
}

// A change waits for everything the change it waits for carries: a save of the session's score settings made
// after a grade of its question that went unanswered waits for that grade, and a newer grade of the same
// question made after the save does not take the first one over (the save would go out before either grade is
// on the service): the three reach the service in the order made.
TEST_F(FacilitatorCredentialedRestApiTest, AChangeWaitsForEverythingTheChangeItWaitsForCarries)
{
    const QString gradePath = u"/vantry/v1/question/grade/update/"_s + kQuestion;
    const QString savePath = u"/vantry/v2/scoring/settings/session"_s;
    const auto grade = [](int points) {
        return std::make_shared<QuestionGradeUpdateRequest>(
            JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, points } }));
    };
    // Finds the points by comparing the received body with that of each grade. A body that matches
    // neither gives 0, which then shows in the order's text.
    const auto pointsOf = [&grade](const RecordedRequest &r) {
        for (const int points : { 1, 2 }) {
            if (r.body == VantryJSON::toJSONData(JsonValue(grade(points)->toDictionary())))
                return points;
        }
        return 0;
    };
    for (const bool firstOut : { true, false }) {
        SCOPED_TRACE(firstOut ? "the first grade's send out" : "the first grade waiting to be sent again");
        ManualPauses pauses;
        service().clearRequests();
        // Only the first grade's first send is lost. Its repeat and the second grade are answered
        // normally.
        service().script(u"POST"_s, gradePath, { FakeReply::dropped(), FakeReply::json(200, "{}") });
        service().script(u"POST"_s, savePath, FakeReply::json(200, "{}"));
        if (firstOut)
            service().freeze();
        Outcome first, save, second;
        m_api->gradeQuestion(grade(1), id(kQuestion), id(kSession), first.raw());
        first.started();
        ASSERT_TRUE(waitUntil(
            [&] { return service().requests().size() == 1 && (firstOut || pauses.waiting() == 1); }));
        // Writes something that depends on the grades of the session's questions, so it has to
        // wait for the first grade, which is not settled yet.
        m_api->updateSessionScoreSettingsWithSessionId(
            id(kSession), KeloScoreSettings::scoreSettings(), false, save.raw());
        save.started();
        // By itself this grade could take over the first one. It must not, because the save
        // between them waits for the first, and its place in the order would be lost.
        m_api->gradeQuestion(grade(2), id(kQuestion), id(kSession), second.raw());
        second.started();
        service().thaw();
        // Lets the pauses pass until the last change is answered; the two before it must have been
        // settled by then.
        pauses.passUntil(second);
        for (Outcome *outcome : { &first, &save, &second }) {
            outcome->wait();
            EXPECT_FALSE(outcome->error) << outcome->error.localizedDescription().toStdString();
        }
        QStringList order;
        for (const RecordedRequest &r : requestsTo(service(), { gradePath, savePath }))
            order << (r.path == savePath ? u"save"_s : u"grade %1"_s.arg(pointsOf(r)));
        // The first "grade 1" is the lost send and the second its repeat. Only then may the save
        // go, and the second grade comes after it.
        EXPECT_EQ(order.join(u", "_s).toStdString(), "grade 1, grade 1, save, grade 2");
        ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; }));
    }
}

// A change that reads the state before its send (a quiz question's add, a quiz's create) reads it once the
// older changes of the same things are settled, just before its send: what an older add did is in it, so that
// the newer one's read back does not take the older one's question as its own.
TEST_F(FacilitatorCredentialedRestApiTest, AReadBeforeIsTakenWhenTheChangeIsReadyToGo)
{
    ScriptedChanges changes;
    // Declared as a part, so that two adds are ordered one after the other and neither takes the
    // other over: each adds a question of its own.
    const OutcomeRules::Scope sameQuestions { OutcomeRules::Writes::part({ u"session/1/questions"_s }), {} };
    QList<int> readsBefore;
    // Stands for the read of the state before. It notes which change asked and answers from the
    // event loop with an empty function, as nothing has to be read back here.
    const auto readBefore = [&readsBefore](int which) {
        return [&readsBefore, which](const std::function<void(const OutcomeRules::ReadBack &)> &ready) {
            readsBefore << which;
            QTimer::singleShot(0, [ready] { ready({}); });
        };
    };
    Outcome outcomes[2];
    for (int which = 0; which < 2; ++which) {
        OutcomeRules::carry(
            { 0, "add quiz question", OutcomeUnknown::Rule::ReadBack },
            [&changes, which](const RestCompletionHandler &once) {
                changes.sent << which;
                // The first add's send is held, so that its outcome is open while the second one
                // wants to start.
                if (which == 0) {
                    changes.olderOut = once;
                    return;
                }
                QTimer::singleShot(0, [once] { once(RestResult(), VantryError()); });
            },
            outcomes[which].raw(), {}, sameQuestions, readBefore(which));
        outcomes[which].started();
    }
    ASSERT_TRUE(waitUntil([&] { return changes.sent.size() == 1; }));
    // Change 1 has been carried already but must not have read yet. A read now would not show the
    // first add's question, and a later comparison would take that question for its own.
    EXPECT_EQ(readsBefore, QList<int> { 0 }) << "read while an older change of the same was unsettled";
    changes.olderOut(RestResult(), VantryError());
    for (Outcome &outcome : outcomes) {
        outcome.wait();
        EXPECT_FALSE(outcome.error) << outcome.error.localizedDescription().toStdString();
    }
    // The second read comes only after the first add was answered, and the second send after that
    // read.
    EXPECT_EQ(readsBefore, (QList<int> { 0, 1 }));
    EXPECT_EQ(changes.sent, (QList<int> { 0, 1 }));
}

// A change whose read before its send goes unanswered is not sent once that read is answered if the
// instructor who made it is no longer the one signed in: its send would be made in another's name. Nothing
// went out: its caller hears that, without the mark.
TEST_F(FacilitatorCredentialedRestApiTest, AChangeIsSentOnlyAsTheInstructorWhoMadeIt)
{
    const QString history = u"/vantry/v3/course/session/history"_s;
    const QString create = u"/vantry/v1/session/quiz/create"_s;
    const VantryCredentialsPtr other = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    // The other user is known to the service, so a create sent in that name would be accepted and
    // signed correctly. Only the count of PUT requests would show it.
    service().addUser(other->userID().description(), other->secKey().description());
    ManualPauses pauses;
    // A gateway that lost the service answers the read first.
    service().script(u"GET"_s, history,
        { FakeReply::json(503, R"({"error":{"desc":"Service unavailable"}})"),
            FakeReply::json(200, R"({"sessions":[]})") });
    service().script(u"PUT"_s, create, FakeReply::json(200, R"({"id":"Q1"})"));
    auto quiz = KeloQuizV1::quiz();
    quiz->setName(u"Quiz 1"_s);
    quiz->setCourseId(id(kCourse));
    Outcome created;
    m_api->createQuizzingSessionWithQuiz(quiz, created.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
    created.started();
    // The pause means that the read before was answered by the gateway and is to be made again.
    // Nothing of the create itself has been sent.
    ASSERT_TRUE(waitUntil([&] { return pauses.waiting() == 1; })) << "the read before is not read again";
    // Changes the signed-in user during the pause, through the same credentials service that signs
    // the facade's requests.
    m_rest->credentialsService()->setCredentials(other);
    pauses.passUntil(created);
    created.wait();
    EXPECT_TRUE(created.error) << "told as done";
    // The create never left, so its outcome is known and the error must not have the mark. A
    // change that had been sent and lost before the switch ends the other way, as a later test
    // shows.
    EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(created.error));
    EXPECT_EQ(service().requests(u"PUT"_s, create).size(), 0) << "sent in another's name";
    EXPECT_EQ(RestChangesInFlight::count(), 0);
}

// A delete answered "not found" on its first send was refused: nothing says an earlier send of it did it.
TEST_F(FacilitatorCredentialedRestApiTest, ADeleteAnsweredNotFoundOnItsFirstSendIsRefused)
{
    // The same answer after a lost first send counts as done, as an earlier test checks. Here
    // there was no such send, so it is passed on as it is.
    const FakeReply notFound = FakeReply::json(404, R"({"error":{"desc":"Not found"}})");
    const struct {
        const char *name;
        QString method, path;
        std::function<void(Api &, Outcome &)> call;
    } cases[] = {
        { "a course", u"DELETE"_s, u"/vantry/v1/account/course/delete/"_s + kCourse,
            [](Api &api, Outcome &o) { api.deleteCourseWithCourseID(id(kCourse), o.raw()); } },
        { "a session", u"DELETE"_s, u"/vantry/v1/session/delete/"_s + kSession,
            [](Api &api, Outcome &o) { api.deleteSessionWithSessionID(id(kSession), o.raw()); } },
        { "a question", u"DELETE"_s, u"/vantry/v1/question/delete/"_s + kQuestion,
            [](Api &api, Outcome &o) { api.deleteQuestionWithQuestionID(id(kQuestion), o.raw()); } },
        { "a quiz's question", u"POST"_s, u"/vantry/v1/session/quiz/question/delete/"_s + kSession,
            [](Api &api, Outcome &o) {
                api.deleteQuizQuestion(
                    questionWithId(kQuestion), id(kSession), o.handler<KeloSessionInfoV2Ptr>());
            } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        service().clearRequests();
        service().script(c.method, c.path, notFound);
        const Outcome deleted = run(c.call);
        EXPECT_EQ(deleted.error.code(), 404)
            << "told as: " << deleted.error.localizedDescription().toStdString();
        EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(deleted.error));
        // A single request: the refusal is final and nothing is repeated or read back.
        EXPECT_EQ(service().requests(c.method, c.path).size(), 1);
    }
}

namespace {

    // The names one change call is made with: a course, a session, a question and students of the course.
    struct Subject {
        // Two values of this type are used below, one for the older changes and one for the newer
        // ones, to make pairs with the same names or with different ones.
        QString course, session, question;
        QStringList students;
    };

    // One change of the client's APIs as the table below calls it; several rows may run one operation with
    // arguments that change what it writes.
    struct ChangeCall {
        // The name is the row's label in the expected tables, so it must be spelled the same
        // there.
        const char *name;
        RestOperation operation;
        std::function<void(Api &, const Subject &, Outcome &)> call;
    };

    JsonListPtr idList(const QStringList &ids)
    {
        const JsonListPtr list = JsonList::create();
        for (const QString &each : ids)
            list->append(each);
        return list;
    }

    // The order of these rows fixes the rows and the columns of both expected tables. A change
    // inserted here needs a row and a column at the same place in each.
    std::vector<ChangeCall> changeCalls()
    {
        // Made anew by a function for each call, so that no request object is shared between two
        // changes.
        const auto scores = [] {
            auto settings = KeloScoreSettings::scoreSettings();
            settings->setPointsCorrectResponse(2);
            return settings;
        };
        const auto grade = [] {
            return std::make_shared<QuestionGradeUpdateRequest>(
                JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, 1 } }));
        };
        const auto quiz = [](const Subject &s) {
            auto made = KeloQuizV1::quiz();
            made->setName(u"Quiz 1"_s);
            made->setCourseId(id(s.course));
            return made;
        };
        return {
            { "profile", RestOperation::UpdateProfile,
                [](Api &api, const Subject &, Outcome &o) {
                    api.profileUpdateWithEmail(u"a@b.c"_s, u"Ada"_s, u"L"_s, QString(), QString(), o.raw());
                } },
            { "password", RestOperation::UpdatePassword,
                [](Api &api, const Subject &, Outcome &o) {
                    api.passwordUpdateWithOldPassword(u"old"_s, u"new"_s, u"new"_s, o.raw());
                } },
            { "user settings", RestOperation::UpdateUserSettings,
                [](Api &api, const Subject &, Outcome &o) {
                    api.updateUserSettingsWithUserSettings(KeloAllUserSettingsV1::allUserSettings(), o.raw());
                } },
            { "push grades", RestOperation::PushGradesToLms,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.pushGradesToLMSWithCourseID(id(s.course), o.raw());
                } },
            { "edit course", RestOperation::CreateCourse,
                [](Api &api, const Subject &s, Outcome &o) {
                    // With an id in the dictionary this is an edit of that course. The next row
                    // runs the same operation without one, and what it writes is then tied to no
                    // known course, so nothing is ordered with it.
                    api.createCourse(
                        JsonDict::create({ { u"id"_s, s.course }, { u"name"_s, u"P"_s } }), o.raw());
                } },
            { "new course", RestOperation::CreateCourse,
                [](Api &api, const Subject &, Outcome &o) {
                    api.createCourse(JsonDict::create({ { u"name"_s, u"P"_s } }), o.raw());
                } },
            { "unarchive", RestOperation::UnarchiveCourse,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.unarchiveCourseWithCourseID(id(s.course), o.raw());
                } },
            { "delete course", RestOperation::DeleteCourse,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.deleteCourseWithCourseID(id(s.course), o.raw());
                } },
            { "block two", RestOperation::BlockStudents,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.blockStudentsWithStudentIds(idList(s.students), id(s.course),
                        o.handler<KeloCourseBlockingStudentsResponseV1Ptr>());
                } },
            { "unblock one", RestOperation::UnblockStudents,
                [](Api &api, const Subject &s, Outcome &o) {
                    // Takes the first of the two students, so it writes a part of what "block two"
                    // writes. That is why a block may take over an unblock in the table but not
                    // the other way round.
                    api.unblockStudentsWithStudentIds(idList(s.students.mid(0, 1)), id(s.course),
                        o.handler<KeloCourseBlockingStudentsResponseV1Ptr>());
                } },
            { "course scores", RestOperation::UpdateCourseScoreSettings,
                [scores](Api &api, const Subject &s, Outcome &o) {
                    api.updateCourseScoreSettingsWithCourseId(id(s.course), scores(), o.raw());
                } },
            { "end session", RestOperation::EndSession,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.endSessionWithSessionId(id(s.session), o.raw());
                } },
            { "delete session", RestOperation::DeleteSession,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.deleteSessionWithSessionID(id(s.session), o.raw());
                } },
            { "results visible", RestOperation::SessionResultsViewable,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.updateSessionResultsViewableWithSessionId(id(s.session), true, o.raw());
                } },
            { "screenshots", RestOperation::QuestionScreenshotsViewable,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.updateQuestionScreenshotsViewableWithSessionId(id(s.session), true, o.raw());
                } },
            { "session scores", RestOperation::UpdateSessionScoreSettings,
                [scores](Api &api, const Subject &s, Outcome &o) {
                    api.updateSessionScoreSettingsWithSessionId(id(s.session), scores(), false, o.raw());
                } },
            { "re-score", RestOperation::UpdateSessionScoreSettings,
                [scores](Api &api, const Subject &s, Outcome &o) {
                    // Differs from the row above by the flag alone. It does what that one does and
                    // re-scores as well, which makes the pair's order depend on which came first.
                    api.updateSessionScoreSettingsWithSessionId(id(s.session), scores(), true, o.raw());
                } },
            { "delete question", RestOperation::DeleteQuestion,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.deleteQuestionWithQuestionID(id(s.question), o.raw());
                } },
            { "grade", RestOperation::GradeQuestion,
                [grade](Api &api, const Subject &s, Outcome &o) {
                    api.gradeQuestion(grade(), id(s.question), id(s.session), o.raw());
                } },
            { "target grade", RestOperation::GradeTargetQuestion,
                [](Api &api, const Subject &s, Outcome &o) {
                    // Of its session, as the results window holds it.
                    const KeloQuestionV5Ptr question = questionWithId(s.question);
                    // Without the session the question alone would be named; the table below
                    // orders a target grade with its session's score settings and delete.
                    question->setSessionId(VantryID::identifierFromString(s.session));
                    api.gradeTargetQuestionWithQuestion(question,
                        TargetGradedRequestV1::targetGradedRequest(), o.handler<TargetGradedResponseV1Ptr>());
                } },
            { "feedback", RestOperation::AddQuestionFeedback,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.addQuestionFeedback(u"Well done"_s, questionWithId(s.question), o.raw());
                } },
            { "create quiz", RestOperation::CreateQuiz,
                [quiz](Api &api, const Subject &s, Outcome &o) {
                    api.createQuizzingSessionWithQuiz(
                        quiz(s), o.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
                } },
            { "quiz settings", RestOperation::UpdateQuizSettings,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.updateQuizSessionSettingsWithQuizUpdate(KeloQuizUpdateRequestV1::quizUpdateRequest(),
                        id(s.session), o.handler<KeloSessionInfoV2Ptr>());
                } },
            { "add quiz question", RestOperation::AddQuizQuestion,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.addQuizQuestionWithReferenceQuestion(
                        questionWithId(s.question), id(s.session), o.handler<KeloSessionInfoV2Ptr>());
                } },
            { "delete quiz question", RestOperation::DeleteQuizQuestion,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.deleteQuizQuestion(
                        questionWithId(s.question), id(s.session), o.handler<KeloSessionInfoV2Ptr>());
                } },
            { "quiz results", RestOperation::QuizResultsOptions,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.updateQuizResultsOptionsWithResultsViewable(true, id(s.session), o.raw());
                } },
            { "start quiz", RestOperation::StartQuiz,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.startQuizWithSessionId(id(s.session), o.raw());
                } },
            { "end quiz", RestOperation::EndQuiz,
                [](Api &api, const Subject &s, Outcome &o) {
                    api.endQuizWithSessionId(id(s.session), o.raw());
                } },
        };
    }

} // namespace

// What each change writes is declared once, in the operations' table, and decides for every pair of changes
// of the client's APIs whether the newer waits for the older ("o"), may take it over ("T") or goes its own
// way
// ("."): made with the same course, session, question and students, and with others. Each change's call is
// run, and what its send says it writes is what the request layer orders by.
TEST_F(FacilitatorCredentialedRestApiTest, EveryPairOfChangesIsOrderedAsWhatEachWritesSays)
{
    const QString base = service().baseUrl();
    FacilitatorUncredentialedRestApi unsignedApi(base, service().url(u"search/"_s), service().url(u"lti/"_s));
    KeloProgressDownloadService downloads(m_rest);
    std::vector<ChangeCall> calls = changeCalls();
    // The export belongs to the downloads service, so its row is added here, where that object
    // exists. The facade handed in is not used.
    calls.push_back(
        { "export", RestOperation::ExportSessions, [&downloads](Api &, const Subject &s, Outcome &o) {
             downloads.exportWithCourseId(s.course, { s.session }, u"r"_s, u"xlsx"_s, nullptr, o.raw());
         } });
    for (const UnsignedOperation &op : unsignedOperations(base)) {
        // Picks the four unsigned calls that write something and gives them the labels of the
        // expected tables. Calls that are not listed are reads and get no row.
        const std::map<std::string, std::pair<const char *, RestOperation>> changes
            = { { "accountCreateWithEmail", { "create account", RestOperation::CreateAccount } },
                  { "tokenAutoLogin", { "web-launch look-up", RestOperation::TokenLookup } },
                  { "autoLoginWithTokenLoginResponse", { "web-launch sign-in", RestOperation::TokenSignIn } },
                  { "passwordResetWithEmail", { "password reset", RestOperation::PasswordReset } } };
        const auto found = changes.find(op.name);
        if (found != changes.end())
            calls.push_back({ found->second.first, found->second.second,
                [&unsignedApi, call = op.call](
                    Api &, const Subject &, Outcome &o) { call(unsignedApi, o.raw()); } });
    }
    // Every change of the APIs has its row.
    for (const OutcomeUnknown::Declaration &declared : RestOperations::kDeclarations) {
        if (declared.rule == OutcomeUnknown::Rule::Read)
            continue;
        // Goes from the declarations to the rows, so an operation added with a change's rule fails
        // here until a call for it is in the table.
        EXPECT_TRUE(std::any_of(calls.cbegin(), calls.cend(),
            [&](const ChangeCall &c) { return int(c.operation) == declared.operation; }))
            << "no row for " << declared.name;
    }

    const Subject one { kCourse, kSession, kQuestion, { u"s-1"_s, u"s-2"_s } };
    // The other's students' ids hold braces: what a change writes is read from its declaration alone, never
    // from an id.
    const Subject other { u"7C2E9A10-0B3D-4F5E-8A6B-1C2D3E4F5A6B"_s,
        u"8D3F0B21-1C4E-4A6F-9B7C-2D3E4F5A6B7C"_s, u"9E4A1C32-2D5F-4B7A-8C8D-3E4F5A6B7C8D"_s,
        { u"s-{3}"_s, u"s-4}"_s } };
    // One reply for whatever address is asked. The calls only have to go out; their outcomes are
    // not looked at.
    service().script(u"*"_s, u"/*"_s, FakeReply::json(200, "{}"));
    QList<OutcomeRules::Sent> sends;
    OutcomeRules::observeSends([&sends](const OutcomeRules::Sent &sent) { sends.append(sent); });
    const auto stopObserving = qScopeGuard([] { OutcomeRules::observeSends(nullptr); });
    // What the call writes, as its change's send says.
    const auto writesOf = [&](const ChangeCall &c, const Subject &subject) {
        sends.clear();
        Outcome outcome;
        c.call(*m_api, subject, outcome);
        outcome.started();
        outcome.wait();
        // Looks for the change's own send, because some calls make a read first and the observer
        // reports that too.
        const auto sent = std::find_if(sends.cbegin(), sends.cend(),
            [&](const OutcomeRules::Sent &s) { return s.operation == c.operation; });
        EXPECT_NE(sent, sends.cend()) << c.name << " sent nothing";
        // A call that sent nothing has failed just above and gives an undeclared value, so the
        // loop can finish for the others.
        return sent == sends.cend() ? OutcomeRules::Writes() : sent->writes;
    };
    std::vector<OutcomeRules::Writes> ones, others;
    for (const ChangeCall &c : calls) {
        ones.push_back(writesOf(c, one));
        others.push_back(writesOf(c, other));
        EXPECT_TRUE(ones.back().declared()) << c.name << " does not say what it writes";
        EXPECT_TRUE(others.back().declared()) << c.name << " does not say what it writes of ids with braces";
    }

    // The older change always has the first subject's names; the argument decides whether the
    // newer one has the same or others.
    const auto matrix = [&](const std::vector<OutcomeRules::Writes> &newer) {
        QStringList rows;
        for (std::size_t older = 0; older < calls.size(); ++older) {
            QString row;
            for (std::size_t made = 0; made < calls.size(); ++made) {
                switch (OutcomeRules::order(ones[older], newer[made])) {
                case OutcomeRules::Order::Unordered:
                    row += u'.';
                    break;
                case OutcomeRules::Order::After:
                    row += u'o';
                    break;
                case OutcomeRules::Order::TakesOver:
                    row += u'T';
                    break;
                }
            }
            // The label is filled up to 21 characters, one more than the longest, "delete quiz
            // question", so the marks of all rows begin in the same column.
            rows << QString::fromLatin1(calls[older].name).leftJustified(21) + row;
        }
        return rows;
    };
    // Rows: the older change; columns: the newer, in the order of the rows.
    // The same course, session, question and students: a change's own kind takes it over where it writes
    // whole; a grade and a target grading, a session's end and a quiz's, the session's results visibility and
    // the quiz's results options are ordered, never taken over; a session's score settings are ordered with
    // the grades of its questions, and a session's delete with all of its own.
    const QStringList sameThings = {
        u"profile              T................................"_s,
        u"password             .o..............................."_s,
        u"user settings        ..T.............................."_s,
        u"push grades          ...T...o........................."_s,
        u"edit course          ....T.oo........................."_s,
        u"new course           ................................."_s,
        u"unarchive            ....o.oo........................."_s,
        u"delete course        ...oo.ooooo..........o..........."_s,
        u"block two            .......oTo......................."_s,
        u"unblock one          .......oTT......................."_s,
        u"course scores        .......o..T......................"_s,
        u"end session          ...........To.............oo....."_s,
        u"delete session       ...........oooooo.oo..oooooo....."_s,
        u"results visible      ............oT...........o......."_s,
        u"screenshots          ............o.T.................."_s,
        u"session scores       ............o..TT.oo............."_s,
        u"re-score             ............o..oT.oo............."_s,
        u"delete question      ...o.............oooo...o........"_s,
        u"grade                ...o........o..oooTo....o........"_s,
        u"target grade         ...o........o..ooooT....o........"_s,
        u"feedback             ...o.............o..T...o........"_s,
        u"create quiz          .......o.............o..........."_s,
        u"quiz settings        ............o.........Too.o......"_s,
        u"add quiz question    ............o.........ooo.o......"_s,
        u"delete quiz question ...o........o....oooo.ooo.o......"_s,
        u"quiz results         ............oo...........T......."_s,
        u"start quiz           ...........oo.........ooo.To....."_s,
        u"end quiz             ...........oo.............oT....."_s,
        u"export               ................................."_s,
        u"create account       ................................."_s,
        u"web-launch look-up   ................................."_s,
        u"web-launch sign-in   ................................."_s,
        u"password reset       ................................."_s,
    };
    // Others: only what names no course, session or question (a session's score settings hold up no grade of
    // another session), and a push of the grades after a change of any question.
    const QStringList otherThings = {
        u"profile              T................................"_s,
        u"password             .o..............................."_s,
        u"user settings        ..T.............................."_s,
        u"push grades          ................................."_s,
        u"edit course          ................................."_s,
        u"new course           ................................."_s,
        u"unarchive            ................................."_s,
        u"delete course        ................................."_s,
        u"block two            ................................."_s,
        u"unblock one          ................................."_s,
        u"course scores        ................................."_s,
        u"end session          ................................."_s,
        u"delete session       ................................."_s,
        u"results visible      ................................."_s,
        u"screenshots          ................................."_s,
        u"session scores       ................................."_s,
        u"re-score             ................................."_s,
        u"delete question      ...o............................."_s,
        u"grade                ...o............................."_s,
        u"target grade         ...o............................."_s,
        u"feedback             ...o............................."_s,
        u"create quiz          ................................."_s,
        u"quiz settings        ................................."_s,
        u"add quiz question    ................................."_s,
        u"delete quiz question ...o............................."_s,
        u"quiz results         ................................."_s,
        u"start quiz           ................................."_s,
        u"end quiz             ................................."_s,
        u"export               ................................."_s,
        u"create account       ................................."_s,
        u"web-launch look-up   ................................."_s,
        u"web-launch sign-in   ................................."_s,
        u"password reset       ................................."_s,
    };
    // An example from the table: in the row "session scores" the marks for a newer plain save and
    // a newer re-score are both T. In the row "re-score" the first of them is o, since a plain
    // save does not do all that a re-score did.
    const QStringList same = matrix(ones);
    const QStringList apart = matrix(others);
    // Joined into one text, so that a failure shows the differing rows side by side with their
    // labels.
    EXPECT_EQ(same.join(u'\n').toStdString(), sameThings.join(u'\n').toStdString()) << "with the same names";
    EXPECT_EQ(apart.join(u'\n').toStdString(), otherThings.join(u'\n').toStdString()) << "with other names";
}

// Each pause before a change is sent again, or read back, or before the state it is told apart by is read
// again, backs off: it doubles from 1 s to 30 s, drawn from its upper half. A refusal ends the asking:
// nothing is sent or read again after one.
TEST_F(FacilitatorCredentialedRestApiTest, SendsAgainBackOffAndStopAtARefusal)
{
    using std::chrono::milliseconds;
    // Compares each pause with its ceiling and half of it: for a ceiling of 4000 ms, 2000 to 4000
    // pass. The exact value is drawn at random, so only the range can be tested.
    const auto expectBackingOff = [](const QList<milliseconds> &pauses, const QList<int> &ceilings) {
        ASSERT_EQ(pauses.size(), ceilings.size());
        for (qsizetype i = 0; i < pauses.size(); ++i) {
            EXPECT_LE(pauses[i].count(), ceilings[i]) << "pause " << i;
            EXPECT_GE(pauses[i].count(), ceilings[i] / 2) << "pause " << i;
        }
    };
    {
        SCOPED_TRACE("a grade sent again until refused");
        ManualPauses pauses;
        const QString grade = u"/vantry/v1/question/grade/update/"_s + kQuestion;
        // Seven lost sends and then a refusal make eight sends with seven pauses between them.
        QList<FakeReply> replies(7, FakeReply::dropped());
        replies << FakeReply::json(409, R"({"error":{"desc":"The question was deleted"}})");
        service().script(u"POST"_s, grade, replies);
        Outcome graded;
        m_api->gradeQuestion(std::make_shared<QuestionGradeUpdateRequest>(
                                 JsonList::create({ u"B"_s }), true, JsonDict::create({ { u"b"_s, 2 } })),
            id(kQuestion), id(kSession), graded.raw());
        graded.started();
        pauses.passUntil(graded);
        graded.wait();
        EXPECT_EQ(graded.error.code(), 409);
        EXPECT_EQ(service().requests(u"POST"_s, grade).size(), 8);
        // Doubling from 1 s would give 32 s for the sixth pause; the limit makes it 30 s, and the
        // seventh stays there.
        expectBackingOff(pauses.pauses, { 1000, 2000, 4000, 8000, 16000, 30000, 30000 });
        // A step still waiting would mean that the change was going to be sent once more although
        // it had been refused.
        EXPECT_EQ(pauses.waiting(), 0) << "asked again after a refusal";
    }
    {
        SCOPED_TRACE("a quiz's create read back until refused");
        ManualPauses pauses;
        const QString history = u"/vantry/v3/course/session/history"_s;
        const QString create = u"/vantry/v1/session/quiz/create"_s;
        // The state before, read again once; then the create lost, read back twice unanswered (a gateway that
        // lost the service: Qt's manager would itself repeat a read whose connection closed), then refused.
        const FakeReply badGateway = FakeReply::json(502, "<html>Bad Gateway</html>", u"text/html"_s);
        // Five reads: the state before, answered by the gateway and then read again; after the
        // lost create two reads back without an answer; and the last one refused.
        service().script(u"GET"_s, history,
            { badGateway, FakeReply::json(200, R"({"sessions":[]})"), badGateway, badGateway,
                FakeReply::json(403, R"({"error":{"desc":"Not yours"}})") });
        service().script(u"PUT"_s, create, FakeReply::dropped());
        auto quiz = KeloQuizV1::quiz();
        quiz->setName(u"Quiz 1"_s);
        quiz->setCourseId(id(kCourse));
        Outcome created;
        m_api->createQuizzingSessionWithQuiz(quiz, created.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
        created.started();
        pauses.passUntil(created);
        created.wait();
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(created.error));
        EXPECT_EQ(service().requests(u"PUT"_s, create).size(), 1);
        EXPECT_EQ(service().requests(u"GET"_s, history).size(), 5);
        // The read before has a backoff of its own; the change's goes on from its send to its reads back.
        expectBackingOff(pauses.pauses, { 1000, 1000, 2000, 4000 });
        EXPECT_EQ(pauses.waiting(), 0) << "read again after a refusal";
    }
}

// A change that does not say what it writes could be undone by an older one of the same thing sent again: it
// is not sent, and its caller hears a plain failure. (Every operation of the facades is run by the walks
// above, which fail for one that does not say it.)
TEST_F(FacilitatorCredentialedRestApiTest, AChangeThatDoesNotSayWhatItWritesIsNotSent)
{
    int sends = 0;
    Outcome outcome;
    // The last arguments are left out, so the change has a completion but no statement of what it
    // writes.
    OutcomeRules::carry(
        { 0, "grade", OutcomeUnknown::Rule::IdempotentChange },
        [&sends](const RestCompletionHandler &once) {
            ++sends;
            once(RestResult(), VantryError());
        },
        outcome.raw());
    outcome.started();
    outcome.wait();
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(OutcomeUnknown::isOutcomeUnknown(outcome.error));
    // The send would have answered with success, so the error checked above can only come from the
    // request layer turning the change away.
    EXPECT_EQ(sends, 0);
}

// Each send is signed by whoever is signed in as it goes: a change left unanswered is not sent again once
// the instructor it was sent for signed out or another signed in. It ends with its outcome open (its caller
// says it may have been done), never told as failed, nor as done on the other's answer.
TEST_F(FacilitatorCredentialedRestApiTest, AChangeIsNotSentAgainForAnotherInstructor)
{
    const QString end = u"/vantry/v1/session/end/"_s + kSession;
    const VantryCredentialsPtr other = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    service().addUser(other->userID().description(), other->secKey().description());
    const std::shared_ptr<CredentialsService> credentials = m_rest->credentialsService();
    // The two ways to leave are run as functions during the round: one removes the stored
    // credentials, the other puts a second user's in their place.
    const struct {
        const char *name;
        std::function<void()> leave;
    } cases[] = {
        { "signed out",
            [&] { credentials->credentialStorageService()->removeLoginCredentialsFromKeychain(); } },
        { "another signed in", [&] { credentials->setCredentials(other); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The round before has left nobody or the other user signed in, so the first user is put
        // back before the change is made.
        credentials->setCredentials(m_credentials);
        service().clearRequests();
        service().script(u"PUT"_s, end, { FakeReply::dropped(), FakeReply::json(200, "{}") });
        // Holds the first send until the user has left. The connection is dropped only after the
        // thaw, so the question of a repeat comes up when somebody else, or nobody, is signed in.
        service().freeze();
        Outcome ended;
        m_api->endSessionWithSessionId(id(kSession), ended.raw());
        ended.started();
        ASSERT_TRUE(waitUntil([&] { return service().requests(u"PUT"_s, end).size() == 1; }));
        c.leave();
        service().thaw();
        ended.wait();
        // Marked as open in both cases, because the first send did reach the service and may have
        // been carried out.
        EXPECT_TRUE(OutcomeUnknown::isOutcomeUnknown(ended.error))
            << "told as: " << ended.error.localizedDescription().toStdString();
        EXPECT_EQ(service().requests(u"PUT"_s, end).size(), 1) << "sent again in another's name";
        EXPECT_EQ(RestChangesInFlight::count(), 0);
    }
}

TEST_F(FacilitatorCredentialedRestApiTest, UnarchiveReadsTheCourseBackOnlyAfterTheUnarchiveSucceeded)
{
    const QString unarchive = u"/vantry/v7/account/course/unarchive/"_s + kCourse;
    const QString info = u"/vantry/v4/course/info"_s;

    // Refused: the course is never read, and the caller hears of the refusal once.
    service().script(u"PUT"_s, unarchive, FakeReply::json(404, R"({"error":{"desc":"No such course"}})"));
    service().script(u"GET"_s, info, FakeReply::json(200, R"({"id":"c1"})"));
    Outcome refused
        = run([](Api &api, Outcome &o) { api.unarchiveCourseWithCourseID(id(kCourse), o.raw()); });
    EXPECT_EQ(refused.error.code(), 404);
    EXPECT_TRUE(refused.nothing);
    // The reply for the course was scripted and could have been fetched. One request in all shows
    // that it was not asked for.
    EXPECT_EQ(service().requests().size(), 1);

    // Accepted, with the facade dropped (signed out) before the reply: the course is still read
    // back and the caller receives that read, its failure included.
    service().clearRequests();
    // The delay gives the test time to drop the facade while the answer is still on its way.
    service().script(u"PUT"_s, unarchive, FakeReply::json(200, R"({})").after(100ms));
    service().script(u"GET"_s, info, FakeReply::json(503, R"({"error":{"desc":"Try later"}})"));
    Outcome readBack;
    m_api->unarchiveCourseWithCourseID(id(kCourse), readBack.raw());
    readBack.started();
    // After this the operation has to live on without the facade that started it, the read that
    // follows included.
    m_api.reset();
    readBack.wait();
    // The unarchive itself succeeded with 200. The caller hears 503 all the same, since what it
    // receives is the result of the read.
    EXPECT_EQ(readBack.error.code(), 503);
    ASSERT_TRUE(readBack.reply.isJSON());
    const QList<RecordedRequest> sent = service().requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].method + sent[0].path, u"PUT"_s + unarchive);
    EXPECT_EQ(sent[1].method + sent[1].path + u'?' + sent[1].query, u"GET"_s + info + u"?id="_s + kCourse);
    EXPECT_EQ(sent[1].signature, u"valid"_s);
}

TEST_F(FacilitatorCredentialedRestApiTest, AutoLoginTokenReplies)
{
    struct Case {
        const char *name;
        FakeReply reply;
        // The token expected with the reply. Four of the five replies give none, and errorCode
        // tells whether that is an error.
        std::optional<VantryID> token;
        std::optional<int64_t> errorCode; // in the general domain
    };
    const Case cases[] = {
        { "lower-case token", FakeReply::json(200, R"({"token":")" + kToken.toLower().toLatin1() + R"("})"),
            id(kToken), std::nullopt },
        { "no token", FakeReply::json(200, R"({"expires":60})"), std::nullopt, std::nullopt },
        { "malformed token", FakeReply::json(200, R"({"token":"not-a-token"})"), std::nullopt, std::nullopt },
        { "a JSON list", FakeReply::json(200, R"([{"token":"x"}])"), std::nullopt, 404 },
        { "plain text", FakeReply::text(200, "C0FFEE00-1234-4567-89AB-CDEF01234567", u"text/plain"_s),
            std::nullopt, 404 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().script(u"POST"_s, u"/vantry/v1/account/autologintoken"_s, c.reply);
        const Outcome o = run([](Api &api, Outcome &out) {
            api.autoLoginTokenWithHandler(out.handler<std::optional<VantryID>>());
        });
        // A JSON dictionary without a usable token is a success that gives no token. A reply of
        // another shape is an error with code 404, although the HTTP status was 200, so the code
        // is the client's own and not the service's.
        EXPECT_EQ(o.as<std::optional<VantryID>>(), c.token);
        if (c.errorCode) {
            EXPECT_EQ(o.error.domain(), QString::fromLatin1(kGeneralErrorDomain));
            EXPECT_EQ(o.error.code(), *c.errorCode);
            // The error is made by the client and has no details of a reply in it.
            EXPECT_TRUE(o.error.userInfo()->isEmpty());
        } else {
            EXPECT_FALSE(o.error);
        }
    }
}

TEST_F(FacilitatorCredentialedRestApiTest, TargetGradingSendsTheFirstRegionAsFourPoints)
{
    // Builds a grading request from regions. A null class name leaves the request's default, and a
    // geometry type without a value must remove that key from the body.
    const auto request = [](const std::vector<TargetGradeLocationV1Ptr> &locations, const char *className,
                             std::optional<int64_t> geometryType) {
        auto r = TargetGradedRequestV1::targetGradedRequestFromTargetGradeLocations(locations);
        if (className)
            r->setClassName(QString::fromLatin1(className));
        r->setGeometryType(geometryType);
        return r;
    };
    // The geometry is taken away on purpose. The body must still have the region, with an empty
    // list of coordinates, instead of leaving it out.
    const auto geometryWithoutPoints = [] {
        auto location = TargetGradeLocationV1::targetGradeLocation();
        location->setGeometry(nullptr);
        return location;
    };
    struct Case {
        const char *name;
        TargetGradedRequestV1Ptr request;
        QByteArray body;
    };
    // The second case gives two regions, the first with five points: the fifth point and the whole
    // second region are missing from the expected body. The first case has no region, and then the
    // class name and type are not sent either.
    const Case cases[] = {
        { "no region", request({}, nullptr, 1), R"({"correctLocations":[]})" },
        { "five points, two regions: the first region's first four points",
            request({ region({ { 0.1, 0.2 }, { 0.9, 0.2 }, { 0.9, 0.8 }, { 0.1, 0.8 }, { 0.5, 0.5 } }),
                        region({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }) },
                "KELO_Rectangle", 2),
            R"({"correctLocations":[{"geometry":{"coordinates":[{"x":0.1,"y":0.2},{"x":0.9,"y":0.2},{"x":0.9,"y":0.8},{"x":0.1,"y":0.8}],"className":"KELO_Rectangle","geometryType":2}}]})" },
        { "a triangle sends its three points; no geometry type, no key",
            request({ region({ { 0.25, 0.5 }, { 0.75, 0.5 }, { 0.5, 1.0 } }) }, nullptr, std::nullopt),
            R"({"correctLocations":[{"geometry":{"coordinates":[{"x":0.25,"y":0.5},{"x":0.75,"y":0.5},{"x":0.5,"y":1}],"className":"KELO_Polygon"}}]})" },
        { "a region without geometry", request({ geometryWithoutPoints() }, nullptr, 1),
            R"({"correctLocations":[{"geometry":{"coordinates":[],"className":"KELO_Polygon","geometryType":1}}]})" },
    };
    const QString path = u"/vantry/v1/question/target/grade/"_s + kQuestion;
    // Scripted once before the loop and good for all its calls, since the reply does not depend on
    // the region sent.
    service().script(
        u"POST"_s, path, FakeReply::json(200, R"({"questionId":")" + kQuestion.toLatin1() + R"("})"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run([&c](Api &api, Outcome &out) {
            api.gradeTargetQuestionWithQuestion(
                questionWithId(kQuestion), c.request, out.handler<TargetGradedResponseV1Ptr>());
        });
        EXPECT_FALSE(o.error);
        const RecordedRequest sent = service().lastRequest(u"POST"_s, path);
        // Compared as text: the points go out in their shortest exact digits (0.1, not 0.100000001490116).
        EXPECT_EQ(sent.body, c.body);
        EXPECT_EQ(sent.signature, u"valid"_s);
    }
}

TEST_F(FacilitatorCredentialedRestApiTest, QuizCreationTrimsTheNameAndSendsTheZonesOffset)
{
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", "Asia/Kolkata"); // +5:30, sent as whole hours
    // Restores the zone when the test ends, also through a failed assertion. A null value means
    // that the variable was not set before, so it is removed again instead of being set to an
    // empty text.
    struct Restore {
        QByteArray zone;
        ~Restore() { zone.isNull() ? qunsetenv("TZ") : qputenv("TZ", zone); }
    } restore { oldZone };

    auto quiz = KeloQuizV1::quiz();
    quiz->setName(u" \t Midterm review \t "_s);
    quiz->setCourseId(id(kCourse));
    // The id in this reply is not an identifier. The create still counts as a success, and the
    // record's identifier is then missing.
    service().script(u"PUT"_s, u"/vantry/v1/session/quiz/create"_s, FakeReply::json(200, R"({"id":"nope"})"));
    const Outcome o = run([quiz](Api &api, Outcome &out) {
        api.createQuizzingSessionWithQuiz(quiz, out.handler<KeloCreateQuizzingSessionResponseV1Ptr>());
    });
    EXPECT_FALSE(o.error);
    EXPECT_FALSE(o.as<KeloCreateQuizzingSessionResponseV1Ptr>()->identifier());

    const RecordedRequest sent = service().lastRequest(u"PUT"_s, u"/vantry/v1/session/quiz/create"_s);
    const QJsonObject body = jsonDocument(sent.body).object();
    const QJsonObject written = body.value(u"quiz"_s).toObject();
    EXPECT_EQ(written.value(u"name"_s).toString(), u"Midterm review"_s);
    // The zone is 5 hours and 30 minutes ahead of UTC and the text sent is "05:00": the minutes
    // are dropped, not rounded.
    EXPECT_EQ(written.value(u"utcOffset"_s).toString(), u"05:00"_s);
    // Neither the points nor the question type was set on the quiz, so these are the values a new
    // quiz starts with. A start date that was not set is left out.
    EXPECT_EQ(written.value(u"pointsPerQuestion"_s).toInt(), 1);
    EXPECT_EQ(written.value(u"defaultQuestionType"_s).toInt(), 1);
    EXPECT_FALSE(written.contains(u"startDate"_s));
    EXPECT_TRUE(body.value(u"createQuestions"_s).toBool());
}

TEST_F(FacilitatorCredentialedRestApiTest, QuestionHistoryIsKeyedByQuestionId)
{
    const QString later = u"3A3A3A3A-0000-4000-8000-000000000001"_s;
    struct Case {
        const char *name;
        QByteArray reply;
        // Keys are the id texts in upper case, whatever case the reply used.
        QHash<QString, uint16_t> expected; // id text -> question type
    };
    // In the last case the third entry has the first one's id in lower case. Both lead to the same
    // key, so the type goes from 1 to 3; the second entry has no id and is dropped, which leaves
    // two of four.
    const Case cases[] = {
        { "no questions", R"({"sessionId":"s"})", {} },
        { "not a list", R"({"questions":{"id":"x"}})", {} },
        { "a later question with the same id replaces the earlier; one without an id is left out",
            R"({"questions":[{"id":")" + kQuestion.toLatin1()
                + R"(","questionType":1},{"questionType":2},{"id":")" + kQuestion.toLower().toLatin1()
                + R"(","questionType":3},{"id":")" + later.toLatin1() + R"(","questionType":4}]})",
            { { kQuestion, 3 }, { later, 4 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().script(u"GET"_s, u"/vantry/v4/question"_s, FakeReply::json(200, c.reply));
        const Outcome o = run([](Api &api, Outcome &out) {
            api.questionHistoryWithSessionID(id(kSession), out.handler<QuestionHistoryPtr>());
        });
        EXPECT_FALSE(o.error);
        const QuestionHistoryPtr history = o.as<QuestionHistoryPtr>();
        // The pointer is asserted before it is used, and it must be there for the first two cases
        // as well, where the reply has no list of questions at all.
        ASSERT_TRUE(history) << "an empty history is a dictionary, not nothing";
        EXPECT_EQ(history->size(), c.expected.size());
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            ASSERT_TRUE(history->contains(it.key())) << it.key().toStdString();
            EXPECT_EQ(history->value(it.key())->questionType(), it.value());
        }
    }
}

TEST_F(FacilitatorCredentialedRestApiTest, ImageDownloadCompletesOnceOnTheMainThread)
{
    const QString path = u"images/q.png"_s;
    // The picture is stored under the name given to the call, in the cache folder that SetUp()
    // moved into the temporary one.
    const QString cached = m_dir.filePath(u"cache/"_s + kQuestion);
    struct Case {
        const char *name;
        FakeReply reply;
        // Names the domain expected for the error, which tells a failed connection apart from a
        // reply that was received and could not be used.
        std::optional<QString> domain; // no value: success
    };
    const Case cases[] = {
        { "a picture", FakeReply::text(200, pngBytes(4, 4), u"image/png"_s), std::nullopt },
        { "a dropped connection", FakeReply::dropped(), QString::fromLatin1(kTransportErrorDomain) },
        { "not found", FakeReply::json(404, R"({"error":{"desc":"gone"}})"),
            QString::fromLatin1(kVantryErrorDomain) },
        // Bytes no image reader understands would otherwise be a success without a picture.
        { "bytes that are no picture", FakeReply::text(200, "<html>moved</html>", u"image/png"_s),
            QString::fromLatin1(kVantryErrorDomain) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the round before stored, so the picture has to come from the service again
        // and the file found afterwards is this round's.
        QFile::remove(cached);
        service().script(u"GET"_s, path, c.reply);
        const Outcome o = run([this, path](Api &api, Outcome &out) {
            api.downloadImage(service().url(path), kQuestion, out.handler<QImage>());
        });
        if (!c.domain) {
            EXPECT_FALSE(o.error);
            EXPECT_EQ(o.as<QImage>().size(), QSize(4, 4));
            EXPECT_TRUE(QFile::exists(cached));
        } else {
            EXPECT_EQ(o.error.domain(), *c.domain);
            // The picture must be null beside each error, also where the service answered 200 with
            // bytes that do not decode.
            EXPECT_TRUE(o.nothing);
        }
    }
}

// A question record without an identifier (a reply that lacked "id") would otherwise address
// ".../feedback/" and the like; nothing is sent and the caller hears why.
TEST_F(FacilitatorCredentialedRestApiTest, QuestionWithoutIdentifierSendsNothing)
{
    const KeloQuestionV5Ptr anonymous = KeloQuestionV5::question();
    // The first three use a question that exists but has no identifier; the last passes no
    // question at all. All must end with the same error.
    const std::function<void(Api &, Outcome &)> calls[] = {
        [&](Api &api, Outcome &o) {
            api.gradeTargetQuestionWithQuestion(anonymous, TargetGradedRequestV1::targetGradedRequest(),
                o.handler<TargetGradedResponseV1Ptr>());
        },
        [&](Api &api, Outcome &o) { api.addQuestionFeedback(u"Good"_s, anonymous, o.raw()); },
        [&](Api &api, Outcome &o) {
            api.addQuizQuestionWithReferenceQuestion(
                anonymous, id(kSession), o.handler<KeloSessionInfoV2Ptr>());
        },
        [&](Api &api, Outcome &o) {
            api.deleteQuizQuestion(nullptr, id(kSession), o.handler<KeloSessionInfoV2Ptr>());
        },
    };
    for (const auto &call : calls) {
        const Outcome o = run(call);
        EXPECT_EQ(o.error.domain(), QString::fromLatin1(kVantryErrorDomain));
        EXPECT_EQ(o.error.code(), kFacilitatorRequestNotSentErrorCode);
        EXPECT_TRUE(o.nothing);
    }
    // Counted once after the loop: none of the four calls may have made a request, the read before
    // an add included.
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(FacilitatorCredentialedRestApiTest, IdentifierTextStaysInsideItsPathSegment)
{
    service().script(u"DELETE"_s, u"/vantry/v1/account/course/delete/*"_s, FakeReply::json(200, R"({})"));
    // Course dictionaries hand over lower-case ids: they go out as they are.
    run([](Api &api, Outcome &o) { api.deleteCourseWithCourseID(kCourse.toLower(), o.raw()); });
    // The text has slashes, dots and a question mark in it. Put into the address as it stands, it
    // would lead to another path and start a query.
    run([](Api &api, Outcome &o) {
        api.deleteCourseWithCourseID(u"../../session/delete/x?all=1"_s, o.raw());
    });
    const QList<RecordedRequest> sent = service().requests();
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[0].path, u"/vantry/v1/account/course/delete/"_s + kCourse.toLower());
    // The fake reports the whole text behind the delete address, question mark included, and an
    // empty query. It was therefore encoded as part of the path, and the dots were not resolved.
    EXPECT_EQ(sent[1].path, u"/vantry/v1/account/course/delete/../../session/delete/x?all=1"_s);
    EXPECT_TRUE(sent[1].query.isEmpty());
}

// The course window waits for the LMS link for 10 seconds, not the usual 60.
TEST_F(FacilitatorCredentialedRestApiTest, TheLmsLinkGivesUpAfterTenSeconds)
{
    // The reply comes after 25 s, later than the link's limit of 10 s and later than the 20 s this
    // test waits, so only the client's own limit can complete the call in time.
    service().script(u"GET"_s, u"/vantry/v1/qdrgatewaytoolurl/polling"_s,
        FakeReply::json(200, R"({"url":"https://lms.example.edu"})").after(25s));
    Outcome o;
    m_api->getLmsLinkWithCourseId(id(kCourse), id(kUser), o.handler<QString>());
    o.started();
    o.wait(20s);
    EXPECT_EQ(o.error.domain(), QString::fromLatin1(kTransportErrorDomain));
    // A time limit that ran out is reported as a transport error with Qt's timeout code, and there
    // is no link beside it.
    EXPECT_EQ(o.error.code(), QNetworkReply::TimeoutError);
    EXPECT_TRUE(o.nothing);
}

TEST_F(FacilitatorCredentialedRestApiTest, ArchiveCourseSendsNothingAndNeverCompletes)
{
    int calls = 0;
    // A plain counter takes the place of an Outcome, whose wait() would fail when no completion
    // comes.
    m_api->archiveCourse(JsonDict::create({ { u"id"_s, kCourse } }),
        [&calls](const RestResult &, const VantryError &) { ++calls; });
    // The condition is never true, so this only lets the event loop run for 200 ms, long enough
    // for a request or a late completion to show.
    waitUntil([] { return false; }, 200ms);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(service().requests().isEmpty());
}

} // namespace
