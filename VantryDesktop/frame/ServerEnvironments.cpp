/*
 * Builds the service addresses of each environment from its host settings, as global strings
 * filled in before main runs. The launch environment is then worked out once, from production and
 * the KELO_SERVER variable, and its four addresses are copied into the DEFAULT_ strings that
 * defaultEnvironment() gathers up again. Text from either environment variable passes through
 * serviceBaseAddress(), which also settles the closing "/" that lets paths be appended directly.
 */
#include "frame/ServerEnvironments.h"

#include "frame/FrameLog.h"
#include "frame/ServerHosts.h"

#include <QUrl>

namespace {

QString serviceAddress(const char *host)
{
    return QStringLiteral("https://%1:443/").arg(QString::fromUtf8(host));
}

QString ltiAddress(const char *host)
{
    return serviceAddress(host) + QLatin1String(kLtiPath);
}

// Everything from the "#" on is a URL fragment, which a browser does not send to the server.
// serviceBaseAddress() would refuse such an address, so it cannot serve as an API base.
QString instructorAddress(const char *host)
{
    return QStringLiteral("https://%1:443/#/").arg(QString::fromUtf8(host));
}

} // namespace

// The launch addresses below are made from these, so both stay in this one file: within it, the
// order of definition is the order of initialisation.
const QString DEV_SERVER_PATH = serviceAddress(KELO_DEV_API_HOST);
const QString DEV_SERVER_SEARCH_PATH = serviceAddress(KELO_DEV_SEARCH_HOST);
const QString DEV_SERVER_LTI_PATH = ltiAddress(KELO_DEV_API_HOST);
const QString DEV_INSTRUCTOR_WEB_SERVER = instructorAddress(KELO_DEV_INSTRUCTOR_HOST);
const QString QA_SERVER_PATH = serviceAddress(KELO_QA_API_HOST);
const QString QA_SERVER_SEARCH_PATH = serviceAddress(KELO_QA_SEARCH_HOST);
const QString QA_SERVER_LTI_PATH = ltiAddress(KELO_QA_API_HOST);
const QString QA_INSTRUCTOR_WEB_SERVER = instructorAddress(KELO_QA_INSTRUCTOR_HOST);
const QString TEST1_SERVER_PATH = serviceAddress(KELO_TEST1_API_HOST);
const QString TEST1_SERVER_SEARCH_PATH = serviceAddress(KELO_TEST1_SEARCH_HOST);
const QString TEST1_SERVER_LTI_PATH = ltiAddress(KELO_TEST1_API_HOST);
const QString TEST1_INSTRUCTOR_WEB_SERVER = instructorAddress(KELO_TEST1_INSTRUCTOR_HOST);
const QString TEST2_SERVER_PATH = serviceAddress(KELO_TEST2_API_HOST);
const QString TEST2_SERVER_SEARCH_PATH = serviceAddress(KELO_TEST2_SEARCH_HOST);
const QString TEST2_SERVER_LTI_PATH = ltiAddress(KELO_TEST2_API_HOST);
const QString TEST2_INSTRUCTOR_WEB_SERVER = instructorAddress(KELO_TEST2_INSTRUCTOR_HOST);
const QString BETA_SERVER_PATH = serviceAddress(KELO_BETA_API_HOST);
const QString BETA_SERVER_SEARCH_PATH = serviceAddress(KELO_BETA_SEARCH_HOST);
const QString BETA_SERVER_LTI_PATH = ltiAddress(KELO_BETA_API_HOST);
const QString BETA_INSTRUCTOR_WEB_SERVER = instructorAddress(KELO_BETA_INSTRUCTOR_HOST);
const QString PRODUCTION_SERVER_PATH = serviceAddress(KELO_PRODUCTION_API_HOST);
const QString PRODUCTION_SERVER_SEARCH_PATH = serviceAddress(KELO_PRODUCTION_SEARCH_HOST);
const QString PRODUCTION_SERVER_LTI_PATH = ltiAddress(KELO_PRODUCTION_API_HOST);
const QString PROD_INSTRUCTOR_WEB_SERVER = instructorAddress(KELO_PRODUCTION_INSTRUCTOR_HOST);
// Not made with serviceAddress(), which would force https and port 443.
const QString LOCAL_SERVER_PATH = QStringLiteral("http://%1:8080/").arg(QString::fromUtf8(KELO_LOCAL_HOST));

namespace {

// Must stay below the PRODUCTION_ strings, which launchEnvironment() copies through production().
// Changing the variable once the process runs has no effect on this value.
const ServerEnvironment launch
    = ServerEnvironments::launchEnvironment(qEnvironmentVariable(kKeloServerVariable));

} // namespace

// Initialisers of globals in other source files must not read these: the order between files is
// not fixed, and they might find the strings not yet constructed.
const QString DEFAULT_SERVER_PATH = launch.server;
const QString DEFAULT_SERVER_SEARCH_PATH = launch.searchServer;
const QString DEFAULT_SERVER_SEARCH_LTI_PATH = launch.ltiServer;
const QString DEFAULT_INSTRUCTOR_WEB_SERVER = launch.webInstructorLaunch;

ServerEnvironment ServerEnvironments::production()
{
    // Given in the order of ServerEnvironment's fields; all four are strings, so a swapped pair
    // would still compile.
    return { PRODUCTION_SERVER_PATH, PRODUCTION_SERVER_SEARCH_PATH, PRODUCTION_SERVER_LTI_PATH,
        PROD_INSTRUCTOR_WEB_SERVER };
}

ServerEnvironment ServerEnvironments::launchEnvironment(const QString &serverOverride)
{
    ServerEnvironment environment = production();
    const QString text = serverOverride.trimmed();
    // Tested before the address check, which refuses empty text too: otherwise each start without
    // the variable would log the warning below.
    if (text.isEmpty())
        return environment;
    const std::optional<QString> base = serviceBaseAddress(text);
    if (!base) {
        qCWarning(lcKeloFrame).noquote()
            << kKeloServerVariable << "is not an http or https base address, ignored:" << text;
        return environment;
    }
    // webInstructorLaunch keeps production's address. The base already ends in "/", so the LTI
    // address becomes the base followed by "kelo/lti/".
    environment.server = *base;
    environment.searchServer = *base;
    environment.ltiServer = *base + QLatin1String(kLtiPath);
    return environment;
}

std::optional<QString> ServerEnvironments::serviceBaseAddress(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QUrl url(trimmed, QUrl::StrictMode);
    // A path is allowed, but a host and port without a scheme fail, as QUrl takes the part before
    // the colon for the scheme.
    const bool usable = url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
        && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
    if (!usable)
        return std::nullopt;
    return trimmed.endsWith(u'/') ? trimmed : trimmed + u'/';
}

QString ServerEnvironments::supportSiteUrl()
{
    // Read again on each call, unlike KELO_SERVER. An unset or unusable value falls through to the
    // build's address without a warning, and that address is returned as it is, with no "/" added.
    if (const std::optional<QString> overridden
        = serviceBaseAddress(qEnvironmentVariable(kSupportSiteVariable)))
        return *overridden;
    return QString::fromUtf8(KELO_SUPPORT_URL);
}

QString ServerEnvironments::supportEmailAddress()
{
    return QString::fromUtf8(KELO_SUPPORT_EMAIL);
}

ServerEnvironment ServerEnvironments::defaultEnvironment()
{
    return { DEFAULT_SERVER_PATH, DEFAULT_SERVER_SEARCH_PATH, DEFAULT_SERVER_SEARCH_LTI_PATH,
        DEFAULT_INSTRUCTOR_WEB_SERVER };
}
