// The resolver's services across environment set-ups, sign-in and sign-out, and what its factories
// build over them. Credentials go to a file in a temporary folder.
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"

#include "realtime/FacilitatorSessionSocket.h"
#include "realtime/FacilitatorSocketApi.h"
#include "realtime/StringSocket.h"
#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/FacilitatorUncredentialedRestApi.h"
#include "service/KeloProgressDownloadService.h"
#include "service/RestRequestService.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each address ends with a slash because paths are appended to it as plain text: kApi +
// "vantry/v1/portal/privacy-policy" gives the address of the privacy page. A value without the
// last slash would break the URL checks below.
const QString kApi = QStringLiteral("https://api.one.example.invalid:443/");
const QString kSearch = QStringLiteral("https://search.one.example.invalid:443/");
const QString kLti = QStringLiteral("https://api.one.example.invalid:443/kelo/lti/");
const QString kWeb = QStringLiteral("https://web.one.example.invalid:443/#/");
const QString kLocal = QStringLiteral("http://127.0.0.1:8080/");

// The sort makes the comparison independent of the order in which the map gives its keys.
QStringList sortedKeys(const TWDependencyResolver &resolver)
{
    QStringList keys = resolver.dependencyMap().keys();
    keys.sort();
    return keys;
}

// What the resolver holds once the environment is set up, signed in or not. Compared as a list
// with sortedKeys(), so a new name has to go in at its ascending place.
const QStringList kEnvironmentKeys { "credentials_storage_service",
    "facilitator_uncredentialed_rest_api_service", "web_launch_service" };
// The three environment names and the three that sign-in adds, again in ascending order.
const QStringList kSignedInKeys { "credentials_service", "credentials_storage_service",
    "facilitator_credentialed_rest_api_service", "facilitator_uncredentialed_rest_api_service",
    "rest_request_service", "web_launch_service" };

// GoogleTest builds a new fixture object for each test, so a test starts with an empty resolver
// and an empty folder, and nothing signed in by one test reaches the next.
class DependencyResolverTest : public ::testing::Test {
protected:
    void setUpEnvironment(const QString &api = kApi, const std::optional<QString> &webLaunch = std::nullopt)
    {
        resolver.initWithKeloServicesWithCurrentServer(
            api, kSearch, api == kApi ? kLti : api + "kelo/lti/", kWeb, credentialsPath(), webLaunch);
    }
    QString credentialsPath() const { return dir.filePath("keloAccount.credentials"); }

    // Declared before the resolver, so it is destroyed after it: the folder with the credentials
    // file is still there while the resolver and its services go away.
    QTemporaryDir dir;
    TWDependencyResolver resolver;
    // Random identifiers, made anew for each test. The tests compare user identifiers to see whose
    // credentials a service holds.
    const VantryCredentialsPtr credentials = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
};

TEST_F(DependencyResolverTest, SharedInstanceIsOneObject)
{
    EXPECT_EQ(&TWDependencyResolver::sharedInstance(), &TWDependencyResolver::sharedInstance());
}

TEST_F(DependencyResolverTest, ThreeThenSixThenThreeServices)
{
    EXPECT_TRUE(resolver.dependencyMap().isEmpty()) << "nothing before the environment is set up";
    // Asking too early gives a null pointer; it neither fails nor creates the service.
    EXPECT_EQ(resolver.getFacilitatorUncredentialedRestApiService(), nullptr);

    setUpEnvironment();
    EXPECT_EQ(sortedKeys(resolver), kEnvironmentKeys);
    EXPECT_EQ(resolver.currentServerString(), kApi);
    EXPECT_EQ(resolver.currentSearchServerString(), kSearch);
    EXPECT_EQ(resolver.currentLtiServerString(), kLti);
    EXPECT_EQ(resolver.currentWebInstructorLaunchString(), kWeb);
    // Fatal checks, because the lines below go through these pointers.
    ASSERT_NE(resolver.getFacilitatorUncredentialedRestApiService(), nullptr);
    ASSERT_NE(resolver.getCredentialStorageService(), nullptr);
    EXPECT_EQ(resolver.getCredentialStorageService()->instructorCredentialsPath(), credentialsPath());
    EXPECT_EQ(resolver.getCredentialStorageService()->currentServerString(), kApi);
    // The environment alone creates none of the services that need a signed-in user; their getters
    // answer null until sign-in.
    EXPECT_EQ(resolver.getCredentialService(), nullptr);
    EXPECT_EQ(resolver.getRestRequestService(), nullptr);
    EXPECT_EQ(resolver.getFacilitatorCredentialedRestApiService(), nullptr);

    // Without a web launch the service is there and has nothing to hand out.
    const auto webLaunch = resolver.getWebLaunchService();
    ASSERT_NE(webLaunch, nullptr);
    EXPECT_EQ(webLaunch->consumeLoginToken(), std::nullopt);
    EXPECT_EQ(webLaunch->consumeStartPollToken(), std::nullopt);
    EXPECT_EQ(webLaunch->consumeStartQuizToken(), std::nullopt);

    resolver.startCredentialsServiceWithCredentials(credentials);
    EXPECT_EQ(sortedKeys(resolver), kSignedInKeys);
    // These three are held past the sign-out below, to show what becomes of services that are
    // still in use when the resolver drops them.
    const auto credentialsService = resolver.getCredentialService();
    const auto requestService = resolver.getRestRequestService();
    const auto credentialedApi = resolver.getFacilitatorCredentialedRestApiService();
    ASSERT_NE(credentialsService, nullptr);
    ASSERT_NE(requestService, nullptr);
    ASSERT_NE(credentialedApi, nullptr);
    // Sign-in builds a chain over the environment: the credentials service uses the resolver's own
    // storage service, the request service uses that credentials service, and the credentialed API
    // uses that request service. The checks compare pointers, so an equal but separate service
    // would fail.
    EXPECT_EQ(credentialsService->credentialStorageService(), resolver.getCredentialStorageService());
    ASSERT_NE(credentialsService->credentials(), nullptr) << "sign-in stores the credentials";
    EXPECT_EQ(credentialsService->credentials()->userID(), credentials->userID());
    EXPECT_EQ(requestService->credentialsService(), credentialsService);
    EXPECT_EQ(requestService->currentServerString(), kApi);
    EXPECT_EQ(credentialedApi->restRequestService(), requestService);

    resolver.endCredentialsService();
    // Sign-out takes away exactly what sign-in added; the environment services remain, so another
    // sign-in needs no new set-up.
    EXPECT_EQ(sortedKeys(resolver), kEnvironmentKeys);
    EXPECT_EQ(resolver.getCredentialService(), nullptr);
    EXPECT_EQ(resolver.getRestRequestService(), nullptr);
    EXPECT_EQ(resolver.getFacilitatorCredentialedRestApiService(), nullptr);
    EXPECT_EQ(credentialedApi->restRequestService(), requestService) << "what a window holds stays alive";
}

TEST_F(DependencyResolverTest, EnvironmentChangeWhileSignedInKeepsTheSignedInServices)
{
    setUpEnvironment();
    resolver.startCredentialsServiceWithCredentials(credentials);
    // Holding the old services keeps their objects alive, so a replacement cannot come to lie at
    // the same address and the pointer comparisons below mean what they say.
    const auto uncredentialed = resolver.getFacilitatorUncredentialedRestApiService();
    const auto storage = resolver.getCredentialStorageService();
    const auto webLaunch = resolver.getWebLaunchService();
    const auto credentialsService = resolver.getCredentialService();
    const auto requestService = resolver.getRestRequestService();
    const auto credentialedApi = resolver.getFacilitatorCredentialedRestApiService();
    EXPECT_EQ(resolver.privacyPolicyUrl(), QUrl(kApi + "vantry/v1/portal/privacy-policy"));

    // The environment changes with no sign-out before it. The three environment services are built
    // anew, and the three signed-in ones must stay the same objects.
    setUpEnvironment(kLocal, QStringLiteral("login/T"));
    EXPECT_EQ(sortedKeys(resolver), kSignedInKeys);
    EXPECT_NE(resolver.getFacilitatorUncredentialedRestApiService(), uncredentialed);
    EXPECT_NE(resolver.getCredentialStorageService(), storage);
    EXPECT_NE(resolver.getWebLaunchService(), webLaunch);
    EXPECT_EQ(resolver.getCredentialStorageService()->currentServerString(), kLocal);
    // The new path reached the new web-launch service: "login/T" is one pair, key "login" with
    // value "T".
    EXPECT_EQ(resolver.getWebLaunchService()->consumeLoginToken(), QStringLiteral("T"));
    EXPECT_EQ(resolver.getCredentialService(), credentialsService);
    EXPECT_EQ(resolver.getRestRequestService(), requestService);
    EXPECT_EQ(resolver.getFacilitatorCredentialedRestApiService(), credentialedApi);
    EXPECT_EQ(requestService->currentServerString(), kApi) << "the old server's services until sign-out";

    EXPECT_EQ(resolver.currentServerString(), kLocal);
    // The portal pages follow the resolver's current server at once, although the request service
    // still talks to the old one.
    EXPECT_EQ(resolver.privacyPolicyUrl(), QUrl("http://127.0.0.1:8080/vantry/v1/portal/privacy-policy"));
    EXPECT_EQ(resolver.termsOfSericeUrl(), QUrl("http://127.0.0.1:8080/vantry/v1/portal/terms-of-use"));

    // The next sign-in is made on the new environment.
    resolver.startCredentialsServiceWithCredentials(credentials);
    // The same credentials are used as before, with no sign-out in between, so the different
    // server comes from the environment change alone.
    EXPECT_NE(resolver.getRestRequestService(), requestService);
    EXPECT_EQ(resolver.getRestRequestService()->currentServerString(), kLocal);
    EXPECT_EQ(
        resolver.getCredentialService()->credentialStorageService(), resolver.getCredentialStorageService());
}

TEST_F(DependencyResolverTest, FactoriesBuildOverTheSignedInServices)
{
    setUpEnvironment();
    resolver.startCredentialsServiceWithCredentials(credentials);
    // Two different identifiers, so a factory that mixed up course and session would give other
    // URLs.
    const VantryID course = VantryID::randomVantryID();
    const VantryID session = VantryID::randomVantryID();

    const auto polling = resolver.createPollingSessionSocketWithCourseId(course, session);
    const auto pollingAgain = resolver.createPollingSessionSocketWithCourseId(course, session);
    ASSERT_NE(polling, nullptr);
    EXPECT_NE(polling, pollingAgain) << "each call gives an independent socket";
    // The opening URL of a polling socket is made from course and session, the reconnect URL from
    // the session alone.
    EXPECT_EQ(polling->openUrl(), StringSocket::openPollingUrlForBaseUrl(kApi, course, session));
    EXPECT_EQ(polling->reconnectUrl(), StringSocket::reconnectPollingUrlForBaseUrl(kApi, session));
    EXPECT_EQ(polling->credentialService(), resolver.getCredentialService());
    EXPECT_EQ(polling->sessionId(), session);

    const auto quizzing = resolver.createQuizzingSessionSocketWithCourseId(course, session);
    // Quizzing differs from polling: both URLs are made from the course. The session is still kept
    // on the socket.
    EXPECT_EQ(quizzing->openUrl(), StringSocket::openQuizzingUrlForBaseUrl(kApi, course));
    EXPECT_EQ(quizzing->reconnectUrl(), StringSocket::reconnectQuizzingUrlForBaseUrl(kApi, course));
    EXPECT_EQ(quizzing->sessionId(), session);

    // The socket API wraps the very socket it is given and takes its other two services from the
    // resolver.
    const auto api = resolver.createFacilitatorSocketApiServiceFromSocket(polling);
    EXPECT_EQ(api->vantrySocket(), polling);
    EXPECT_EQ(api->credentialService(), resolver.getCredentialService());
    EXPECT_EQ(api->restRequestService(), resolver.getRestRequestService());

    const auto download = resolver.createProgressDownloadService();
    const auto downloadAgain = resolver.createProgressDownloadService();
    EXPECT_EQ(download->restRequestService(), resolver.getRestRequestService());
    EXPECT_NE(download.get(), downloadAgain.get());
}

TEST_F(DependencyResolverTest, FactoriesBeforeSignInHandOutNoCredentials)
{
    setUpEnvironment();
    // Without a sign-in the factories still return usable objects, as the calls through them below
    // show; the services they would take from the sign-in are null. A caller has to check for
    // that. The session identifier here is a default-constructed one.
    const auto socket
        = resolver.createPollingSessionSocketWithCourseId(VantryID::randomVantryID(), VantryID());
    EXPECT_EQ(socket->credentialService(), nullptr);
    EXPECT_EQ(resolver.createFacilitatorSocketApiServiceFromSocket(socket)->restRequestService(), nullptr);
    EXPECT_EQ(resolver.createProgressDownloadService()->restRequestService(), nullptr);
}

TEST_F(DependencyResolverTest, SecondSignInReplacesTheSignedInServices)
{
    setUpEnvironment();
    resolver.startCredentialsServiceWithCredentials(credentials);
    const auto first = resolver.getFacilitatorCredentialedRestApiService();
    // A second random user, so that the user identifier tells the two sign-ins apart.
    const auto other = VantryCredentials::vantryCredentialsWithUserID(
        VantryID::randomVantryID(), VantryID::randomVantryID());
    resolver.startCredentialsServiceWithCredentials(other);
    EXPECT_NE(resolver.getFacilitatorCredentialedRestApiService(), first);
    EXPECT_EQ(resolver.getCredentialService()->credentials()->userID(), other->userID());
    // Still six entries: the second sign-in puts its services under the same names and adds none
    // beside them.
    EXPECT_EQ(resolver.dependencyMap().size(), 6);
}

} // namespace
