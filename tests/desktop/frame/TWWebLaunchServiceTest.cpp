// The web-launch path: how it is split into arguments, and that each value is handed out once.
#include "frame/TWWebLaunchService.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <optional>

namespace {

using Args = TWWebLaunchService::WebArgs;

// One path and the arguments it must give. The name becomes part of the test's name, so it has to
// be unique and made of letters, digits or underscores.
struct ParseCase {
    const char *name;
    std::optional<QString> path;
    Args expected;
};

// GoogleTest finds this by its name and argument type and prints a failing case by its name
// instead of its raw bytes.
void PrintTo(const ParseCase &c, std::ostream *os)
{
    *os << c.name;
}

class WebLaunchParse : public ::testing::TestWithParam<ParseCase> { };

TEST_P(WebLaunchParse, GivesTheArguments)
{
    // Nothing has been consumed yet, so the parsed arguments and the remaining ones must be equal.
    const TWWebLaunchService service(GetParam().path);
    EXPECT_EQ(service.originalWebArgs(), GetParam().expected);
    EXPECT_EQ(service.webArgs(), GetParam().expected);
}

// The path is split at slashes, the parts are paired from the left, and each part is then
// percent-decoded. Decoding comes after splitting: "v%2Fx%C3%A9" stays one value although it
// decodes to text with a slash. A pair with a part that cannot be decoded is dropped alone, and
// the pairs after it keep their places: "login/%FF/k/v" still gives k = v.
INSTANTIATE_TEST_SUITE_P(Paths, WebLaunchParse,
    ::testing::Values(ParseCase { "NoPath", std::nullopt, {} }, ParseCase { "Empty", QString(), {} },
        ParseCase { "OnePart", "login", {} }, ParseCase { "Pair", "login/T0k3n", { { "login", "T0k3n" } } },
        ParseCase { "OddLastPartDropped", "login/T/startpoll", { { "login", "T" } } },
        ParseCase { "FirstKeyWins", "a/1/b/2/a/3", { { "a", "1" }, { "b", "2" } } },
        ParseCase {
            "PercentDecoded", "na%20me/v%2Fx%C3%A9", { { "na me", QString::fromUtf8("v/x\u00e9") } } },
        ParseCase { "InvalidUtf8ValueSkipped", "login/%FF/k/v", { { "k", "v" } } },
        ParseCase { "InvalidUtf8KeySkipped", "%C3/x/k/v", { { "k", "v" } } },
        // A key whose first value was skipped takes a later one.
        ParseCase { "SkippedValueLeavesTheKeyFree", "login/%C0%AF/login/T2", { { "login", "T2" } } },
        ParseCase { "MalformedEscapeSkipped", "k/100%/j/%4/m/%zz/n/ok", { { "n", "ok" } } },
        ParseCase { "LeadingSlashPairsTheEmptyKey", "/login/T", { { "", "login" } } },
        ParseCase { "EmptyPartsCount", "k//x/y", { { "k", "" }, { "x", "y" } } },
        ParseCase { "UpdaterArgumentKept", "keloLaunchArgs/updated/login/T",
            { { "keloLaunchArgs", "updated" }, { "login", "T" } } }),
    [](const auto &info) { return std::string(info.param.name); });

TEST(WebLaunchService, WithoutAPathEveryConsumeAnswersNone)
{
    // Built without an argument, the service behaves as it does for an absent path.
    TWWebLaunchService service;
    EXPECT_EQ(service.consumeLoginToken(), std::nullopt);
    EXPECT_EQ(service.consumeStartPollToken(), std::nullopt);
    EXPECT_EQ(service.consumeStartQuizToken(), std::nullopt);
    EXPECT_EQ(service.consumeValueForKey("keloLaunchArgs"), std::nullopt);
}

TEST(WebLaunchService, HandsOutTheLoginTokenOnce)
{
    TWWebLaunchService service(QStringLiteral("login/T0k3n/other/x"));
    EXPECT_EQ(service.consumeLoginToken(), QStringLiteral("T0k3n"));
    EXPECT_EQ(service.consumeLoginToken(), std::nullopt);
    // Consuming removes that one pair from webArgs() and leaves the others.
    EXPECT_EQ(service.webArgs(), (Args { { "other", "x" } }));
    EXPECT_EQ(service.originalWebArgs().value("login"), "T0k3n") << "the parsed arguments never change";
}

TEST(WebLaunchService, StartPollWinsAndTakesStartQuizWithIt)
{
    const VantryID pollCourse = VantryID::randomVantryID();
    const VantryID quizCourse = VantryID::randomVantryID();
    // Start-quiz stands first in the path, so start-poll does not win by position. The poll
    // identifier is in lower case and must still equal the original, so its reading ignores case.
    TWWebLaunchService service(QStringLiteral("startquiz/%1/startpoll/%2")
                                   .arg(quizCourse.toString(), pollCourse.toString().toLower()));
    EXPECT_EQ(service.consumeStartPollToken(), pollCourse);
    EXPECT_EQ(service.consumeStartQuizToken(), std::nullopt);
    EXPECT_TRUE(service.webArgs().isEmpty());
    EXPECT_EQ(service.originalWebArgs().size(), 2);
}

TEST(WebLaunchService, MalformedCourseIdGivesNoneButIsConsumed)
{
    TWWebLaunchService service(
        QStringLiteral("startpoll/not-an-id/startquiz/%1").arg(VantryID::randomVantryID().toString()));
    EXPECT_EQ(service.consumeStartPollToken(), std::nullopt);
    // The key is gone although its value gave no course, so a bad link is not tried again.
    EXPECT_FALSE(service.webArgs().contains("startpoll"));
    EXPECT_FALSE(service.webArgs().contains("startquiz")) << "start-quiz goes with start-poll all the same";
}

TEST(WebLaunchService, AbsentCourseKeyLeavesTheOtherOne)
{
    const VantryID course = VantryID::randomVantryID();
    TWWebLaunchService service(QStringLiteral("startquiz/%1").arg(course.toString()));
    // Start-quiz is dropped along with start-poll when that key is present. Here it is absent, and
    // asking for it first must not cost the quiz its course.
    EXPECT_EQ(service.consumeStartPollToken(), std::nullopt);
    EXPECT_EQ(service.consumeStartQuizToken(), course);
    EXPECT_EQ(service.consumeStartQuizToken(), std::nullopt);
}

TEST(WebLaunchService, ConsumeAllDropsWhatRemains)
{
    TWWebLaunchService service(QStringLiteral("login/T/startpoll/x/keloLaunchArgs/updated"));
    service.consumeAll();
    EXPECT_TRUE(service.webArgs().isEmpty());
    EXPECT_EQ(service.consumeLoginToken(), std::nullopt);
    // The parsed arguments keep all three pairs, even after everything was dropped.
    EXPECT_EQ(service.originalWebArgs().size(), 3);
}

// At namespace scope because a Qt message handler is a plain function pointer: the lambda below
// cannot capture a local list.
QStringList loggedLines;

TEST(WebLaunchService, NeverLogsTheSignInToken)
{
    loggedLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { loggedLines << message; });
    const TWWebLaunchService service(QStringLiteral("startpoll/abc/login/S3cr3tT0k3n"));
    // The earlier handler goes back before the first check, so that no check can leave the test
    // with the collecting handler still installed.
    qInstallMessageHandler(previous);

    // Without any logged line the check for the absent token would pass for nothing.
    ASSERT_FALSE(loggedLines.isEmpty());
    EXPECT_TRUE(loggedLines.join('\n').contains("WebLaunchService Initialized with:"));
    EXPECT_FALSE(loggedLines.join('\n').contains("S3cr3tT0k3n"));
    EXPECT_TRUE(loggedLines.join('\n').contains("startpoll/abc")) << "the rest of the path is logged";
}

} // namespace
