#pragma once
// The server environments the application knows: the preset base addresses of each, and the launch
// environment it starts with (production, or the service named by KELO_SERVER).

#include <QString>

#include <optional>

// One environment's four base addresses: the API, search and LTI bases end in "/", the instructor
// web address in "#/".
struct ServerEnvironment {
    QString server;
    QString searchServer;
    QString ltiServer;
    QString webInstructorLaunch;

    bool operator==(const ServerEnvironment &) const = default;
};

// The presets. Each environment has its own API, search and instructor host (a build setting); the
// LTI base is always on the environment's API host.
extern const QString DEV_SERVER_PATH;
extern const QString DEV_SERVER_SEARCH_PATH;
extern const QString DEV_SERVER_LTI_PATH;
extern const QString DEV_INSTRUCTOR_WEB_SERVER;
extern const QString QA_SERVER_PATH;
extern const QString QA_SERVER_SEARCH_PATH;
extern const QString QA_SERVER_LTI_PATH;
extern const QString QA_INSTRUCTOR_WEB_SERVER;
extern const QString TEST1_SERVER_PATH;
extern const QString TEST1_SERVER_SEARCH_PATH;
extern const QString TEST1_SERVER_LTI_PATH;
extern const QString TEST1_INSTRUCTOR_WEB_SERVER;
extern const QString TEST2_SERVER_PATH;
extern const QString TEST2_SERVER_SEARCH_PATH;
extern const QString TEST2_SERVER_LTI_PATH;
extern const QString TEST2_INSTRUCTOR_WEB_SERVER;
extern const QString BETA_SERVER_PATH;
extern const QString BETA_SERVER_SEARCH_PATH;
extern const QString BETA_SERVER_LTI_PATH;
extern const QString BETA_INSTRUCTOR_WEB_SERVER;
extern const QString PRODUCTION_SERVER_PATH;
extern const QString PRODUCTION_SERVER_SEARCH_PATH;
extern const QString PRODUCTION_SERVER_LTI_PATH;
extern const QString PROD_INSTRUCTOR_WEB_SERVER;
// A service on this machine: an API address only (plain http, port 8080); choosing it keeps the
// other three addresses of the environment chosen before.
extern const QString LOCAL_SERVER_PATH;

// The launch environment, fixed before main runs; the chosen environment is never remembered
// across runs.
extern const QString DEFAULT_SERVER_PATH;
extern const QString DEFAULT_SERVER_SEARCH_PATH;
extern const QString DEFAULT_SERVER_SEARCH_LTI_PATH;
extern const QString DEFAULT_INSTRUCTOR_WEB_SERVER;

// An API base address (such as "http://127.0.0.1:8080/") that replaces the launch environment's
// API, search and LTI bases, so that the application and its tests can use a service on loopback.
inline constexpr char kKeloServerVariable[] = "KELO_SERVER";
// The LTI operations' path under an API base.
inline constexpr char kLtiPath[] = "kelo/lti/";
// An http or https base address that replaces the support site's at run time (the local service's pages).
inline constexpr char kSupportSiteVariable[] = "KELO_SUPPORT_URL";

class ServerEnvironments {
public:
    static ServerEnvironment production();
    // Production, with the API, search and LTI bases moved to serverOverride when it is an http or
    // https address with a host (a "/" is added when it lacks one). Empty text changes nothing;
    // anything else is ignored with a warning, so a mistyped variable never sends requests to a
    // half-formed address.
    static ServerEnvironment launchEnvironment(const QString &serverOverride);
    // The four DEFAULT_ addresses.
    static ServerEnvironment defaultEnvironment();
    // The text as a base address the requests can be made under: an http or https address with a host
    // and no user, query or fragment, ending in "/" (added when it lacks one); nothing for any other text.
    // Surrounding blanks are dropped.
    static std::optional<QString> serviceBaseAddress(const QString &text);

    // The support web site (help, the about window's support link; the same in every environment): the
    // build's setting (KELO_SUPPORT_URL), or KELO_SUPPORT_URL's address when the variable holds one.
    static QString supportSiteUrl();
    // The operator's support address, which some error messages name: the build's setting
    // (KELO_SUPPORT_EMAIL).
    static QString supportEmailAddress();
};
