// The server environments: the form of every preset address, the launch default, and the
// KELO_SERVER override of the launch environment.
#include "frame/ServerEnvironments.h"

#include "SpawnedProcess.h"
#include <QCoreApplication>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each row follows the member order API, search, LTI, web instructor. The local preset is left out
// because it has another scheme and port and gets its own test. Being static inside the function,
// the list is built at the first call and does not depend on the order in which globals of
// different files are initialised. A new row also changes the host counts expected below.
const std::vector<ServerEnvironment> &presets()
{
    static const std::vector<ServerEnvironment> all {
        { DEV_SERVER_PATH, DEV_SERVER_SEARCH_PATH, DEV_SERVER_LTI_PATH, DEV_INSTRUCTOR_WEB_SERVER },
        { QA_SERVER_PATH, QA_SERVER_SEARCH_PATH, QA_SERVER_LTI_PATH, QA_INSTRUCTOR_WEB_SERVER },
        { TEST1_SERVER_PATH, TEST1_SERVER_SEARCH_PATH, TEST1_SERVER_LTI_PATH, TEST1_INSTRUCTOR_WEB_SERVER },
        { TEST2_SERVER_PATH, TEST2_SERVER_SEARCH_PATH, TEST2_SERVER_LTI_PATH, TEST2_INSTRUCTOR_WEB_SERVER },
        { BETA_SERVER_PATH, BETA_SERVER_SEARCH_PATH, BETA_SERVER_LTI_PATH, BETA_INSTRUCTOR_WEB_SERVER },
        { PRODUCTION_SERVER_PATH, PRODUCTION_SERVER_SEARCH_PATH, PRODUCTION_SERVER_LTI_PATH,
            PROD_INSTRUCTOR_WEB_SERVER },
    };
    return all;
}

// Checks one address part by part; a null fragment means that the address must have no "#" at all.
void expectAddress(
    const QString &address, const char *scheme, int port, const char *path, const char *fragment = nullptr)
{
    // Strict mode rejects a malformed address, where the default mode would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    EXPECT_TRUE(url.isValid()) << qPrintable(address);
    EXPECT_EQ(url.scheme(), scheme) << qPrintable(address);
    EXPECT_FALSE(url.host().isEmpty()) << qPrintable(address);
    // QUrl gives -1 for a port that is not in the text, so 443 passes only when written out, even
    // though it is the default for https.
    EXPECT_EQ(url.port(), port) << qPrintable(address) << ": the port is written out";
    EXPECT_TRUE(address.contains(QStringLiteral(":%1/").arg(port))) << qPrintable(address);
    EXPECT_EQ(url.path(), path) << qPrintable(address);
    EXPECT_EQ(url.hasFragment(), fragment != nullptr) << qPrintable(address);
    if (fragment) {
        EXPECT_EQ(url.fragment(), fragment) << qPrintable(address);
    }
}

TEST(ServerEnvironments, EveryPresetHasTheFourAddressForms)
{
    // Sets drop duplicates, so a size of 6 proves that the six presets have six different hosts.
    QSet<QString> apiHosts, searchHosts, instructorHosts;
    for (const ServerEnvironment &preset : presets()) {
        expectAddress(preset.server, "https", 443, "/");
        expectAddress(preset.searchServer, "https", 443, "/");
        expectAddress(preset.ltiServer, "https", 443, "/kelo/lti/");
        expectAddress(preset.webInstructorLaunch, "https", 443, "/", "/");
        EXPECT_TRUE(preset.webInstructorLaunch.endsWith("/#/"));
        EXPECT_EQ(QUrl(preset.ltiServer).host(), QUrl(preset.server).host()) << "LTI is on the API host";
        apiHosts << QUrl(preset.server).host();
        searchHosts << QUrl(preset.searchServer).host();
        instructorHosts << QUrl(preset.webInstructorLaunch).host();
    }
    // A preset is chosen by its API address, so equal hosts would choose the wrong one.
    EXPECT_EQ(apiHosts.size(), 6);
    EXPECT_EQ(searchHosts.size(), 6);
    EXPECT_EQ(instructorHosts.size(), 6);
}

TEST(ServerEnvironments, LocalPresetIsPlainHttpOnThisMachine)
{
    expectAddress(LOCAL_SERVER_PATH, "http", 8080, "/");
    for (const ServerEnvironment &preset : presets())
        EXPECT_NE(LOCAL_SERVER_PATH, preset.server);
}

// Runs in two settings: in the ordinary test run, and alone in a child process with KELO_SERVER
// set. The first comparison holds in both.
TEST(ServerEnvironments, LaunchDefaultsFollowTheProcessEnvironment)
{
    const QString server = qEnvironmentVariable(kKeloServerVariable);
    EXPECT_EQ(ServerEnvironments::defaultEnvironment(), ServerEnvironments::launchEnvironment(server));
    if (server.isEmpty()) {
        EXPECT_EQ(ServerEnvironments::defaultEnvironment(), ServerEnvironments::production());
        EXPECT_TRUE(DEFAULT_SERVER_SEARCH_LTI_PATH.endsWith("kelo/lti/"));
    }
    // Set by the test below for the program it starts.
    const QString expected = qEnvironmentVariable("KELO_TEST_EXPECTED_SERVER");
    if (!expected.isEmpty()) {
        EXPECT_EQ(DEFAULT_SERVER_PATH, expected);
        EXPECT_EQ(DEFAULT_SERVER_SEARCH_PATH, expected);
        EXPECT_EQ(DEFAULT_SERVER_SEARCH_LTI_PATH, expected + "kelo/lti/");
        EXPECT_EQ(DEFAULT_INSTRUCTOR_WEB_SERVER, PROD_INSTRUCTOR_WEB_SERVER);
    }
}

// Help and the about window's Support lead to the build's support site, or to the one KELO_SUPPORT_URL names
// (the local service's pages under scripts/run); a variable that holds no address changes nothing.
TEST(ServerEnvironments, TheSupportSiteIsABuildSettingTheVariableReplaces)
{
    const QByteArray saved = qgetenv(kSupportSiteVariable);
    // Cleared first, so that the address read next is the build's own even if the tests were
    // started with the variable set.
    qunsetenv(kSupportSiteVariable);
    const QString built = ServerEnvironments::supportSiteUrl();
    const QUrl builtUrl(built);
    EXPECT_EQ(builtUrl.scheme(), u"https");
    EXPECT_FALSE(builtUrl.host().isEmpty());
    EXPECT_TRUE(ServerEnvironments::supportEmailAddress().contains(u'@'));
    // A missing final slash is added and an existing one is not doubled. An address with the
    // javascript scheme and an empty value both fall back to the build's site.
    const std::pair<const char *, QString> cases[] = {
        { "http://127.0.0.1:8080/support", QStringLiteral("http://127.0.0.1:8080/support/") },
        { "https://help.example.org/", QStringLiteral("https://help.example.org/") },
        { "javascript:alert(1)", built },
        { "", built },
    };
    for (const auto &[value, expected] : cases) {
        // The variable changes within one process, so supportSiteUrl has to follow it from call to
        // call; a value kept from the first call would fail here.
        qputenv(kSupportSiteVariable, value);
        EXPECT_EQ(ServerEnvironments::supportSiteUrl(), expected) << value;
    }
    // qgetenv gives a null array for an unset variable and an empty one for a variable set to
    // nothing; this test restores each as it was.
    if (saved.isNull())
        qunsetenv(kSupportSiteVariable);
    else
        qputenv(kSupportSiteVariable, saved);
}

// The launch addresses are fixed before main runs: a program started with KELO_SERVER has them.
TEST(ServerEnvironments, KeloServerReachesTheLaunchDefaultsOfANewProcess)
{
    SpawnedProcess child;
    // Starts from the full environment, so the child keeps whatever the test program itself needs
    // to run.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Given without the final slash that the expected address has, so the child also checks that
    // the slash is added.
    environment.insert(kKeloServerVariable, "http://127.0.0.1:8181");
    environment.insert("KELO_TEST_EXPECTED_SERVER", "http://127.0.0.1:8181/");
    child.setEnvironment(environment);
    // Starts this same test program again, limited to one test. The filter repeats that test's
    // name and must change with it.
    ASSERT_TRUE(child.start(QCoreApplication::applicationFilePath(),
        { "--gtest_filter=ServerEnvironments.LaunchDefaultsFollowTheProcessEnvironment" }));
    // Read while it runs: its output may not fit in the pipe.
    const QByteArray output = child.readAll(QDeadlineTimer(60000));
    ASSERT_TRUE(child.waitForExit());
    EXPECT_EQ(child.exitCode(), 0) << output.constData();
    // A filter that matches no test also ends with exit code 0, so the output must show that one
    // test did run.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.constData();
}

struct OverrideCase {
    const char *name;
    // Handed straight to launchEnvironment, so these cases need neither a child process nor a
    // change to the environment.
    const char *value;
    const char *server; // nullptr: production stays
};

void PrintTo(const OverrideCase &c, std::ostream *os)
{
    *os << c.name;
}

class LaunchOverride : public ::testing::TestWithParam<OverrideCase> { };

TEST_P(LaunchOverride, ReplacesTheApiSearchAndLtiBases)
{
    const OverrideCase &c = GetParam();
    const ServerEnvironment launch = ServerEnvironments::launchEnvironment(QString::fromUtf8(c.value));
    // A refused value must leave the whole production environment in place, not a mixture of both.
    if (!c.server) {
        EXPECT_EQ(launch, ServerEnvironments::production());
        return;
    }
    EXPECT_EQ(launch.server, c.server);
    EXPECT_EQ(launch.searchServer, c.server);
    EXPECT_EQ(launch.ltiServer, QString::fromUtf8(c.server) + "kelo/lti/");
    EXPECT_EQ(launch.webInstructorLaunch, PROD_INSTRUCTOR_WEB_SERVER);
}

// Blanks count as unset, a missing final slash is added and a path is kept. Refused are schemes
// other than http and https, a missing scheme or host, and an address with a query or fragment:
// "kelo/lti/" appended after "?x=1" would end up in the query instead of the path.
INSTANTIATE_TEST_SUITE_P(Values, LaunchOverride,
    ::testing::Values(OverrideCase { "Unset", "", nullptr }, OverrideCase { "Blank", "   ", nullptr },
        OverrideCase { "LocalService", "http://127.0.0.1:8080/", "http://127.0.0.1:8080/" },
        OverrideCase { "SlashAdded", "http://127.0.0.1:8080", "http://127.0.0.1:8080/" },
        OverrideCase { "HttpsWithPath", "https://svc.test:8443/base/", "https://svc.test:8443/base/" },
        OverrideCase { "OtherScheme", "ftp://127.0.0.1/", nullptr },
        OverrideCase { "NoScheme", "127.0.0.1:8080", nullptr },
        OverrideCase { "NoHost", "http:///", nullptr },
        OverrideCase { "Query", "http://127.0.0.1:8080/?x=1", nullptr },
        OverrideCase { "Fragment", "http://127.0.0.1:8080/#/", nullptr }),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
