/*
 * Builds the client's services and hands them out from one map keyed by name. Setting up an
 * environment comes first, since sign-in reads the addresses and the credential storage service it
 * leaves behind. Sign-in then builds a chain in which each service is given the one before it:
 * credentials, requests, credentialed API. The factories make per-window objects from whatever the
 * map holds at that moment; when nobody is signed in they log an error but still return an object.
 */
#include "frame/TWDependencyResolver.h"

#include "frame/FrameLog.h"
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

TWDependencyResolver &TWDependencyResolver::sharedInstance()
{
    // A function-local static is constructed once, on the first call, even when threads race for
    // it, and lives until the program exits.
    static TWDependencyResolver instance;
    return instance;
}

void TWDependencyResolver::initWithKeloServicesWithCurrentServer(const QString &currentServer,
    const QString &searchServer, const QString &ltiServer, const QString &webInstructorLaunch,
    const QString &autoLoginCredentialsPath, const std::optional<QString> &webLaunchUrl)
{
    qCInfo(lcKeloFrame, "Dependencies intialized");
    // Kept because sign-in, the socket factories and the portal links take their addresses from
    // these members, not from a caller.
    m_currentServerString = currentServer;
    m_currentSearchServerString = searchServer;
    m_currentLtiServerString = ltiServer;
    m_currentWebInstructorLaunchString = webInstructorLaunch;
    setDependency(kFacilitatorUncredentialedRestApiServiceKey,
        std::make_shared<FacilitatorUncredentialedRestApi>(currentServer, searchServer, ltiServer));
    setDependency(kCredentialsStorageServiceKey,
        std::make_shared<CredentialStorageService>(autoLoginCredentialsPath, currentServer));
    // A new service parses the path afresh, so a set-up given the same path again makes values
    // available that were already consumed from the previous service.
    setDependency(kWebLaunchServiceKey, std::make_shared<TWWebLaunchService>(webLaunchUrl));
}

std::shared_ptr<FacilitatorUncredentialedRestApi>
TWDependencyResolver::getFacilitatorUncredentialedRestApiService() const
{
    // The cast behind this getter and the ones below is unchecked, so the type named here must be
    // the type stored under the key. A missing key yields an empty pointer.
    return dependency<FacilitatorUncredentialedRestApi>(kFacilitatorUncredentialedRestApiServiceKey);
}

std::shared_ptr<CredentialStorageService> TWDependencyResolver::getCredentialStorageService() const
{
    return dependency<CredentialStorageService>(kCredentialsStorageServiceKey);
}

std::shared_ptr<TWWebLaunchService> TWDependencyResolver::getWebLaunchService() const
{
    return dependency<TWWebLaunchService>(kWebLaunchServiceKey);
}

std::shared_ptr<CredentialsService> TWDependencyResolver::getCredentialService() const
{
    return dependency<CredentialsService>(kCredentialsServiceKey);
}

std::shared_ptr<RestRequestService> TWDependencyResolver::getRestRequestService() const
{
    return dependency<RestRequestService>(kRestRequestServiceKey);
}

std::shared_ptr<FacilitatorCredentialedRestApi>
TWDependencyResolver::getFacilitatorCredentialedRestApiService() const
{
    return dependency<FacilitatorCredentialedRestApi>(kFacilitatorCredentialedRestApiServiceKey);
}

// Makes all three services before storing any of them. An environment must be set up first:
// without one the storage service passed on here is null and the addresses are empty. Null
// credentials skip only the log line; the services are still made.
void TWDependencyResolver::startCredentialsServiceWithCredentials(const VantryCredentialsPtr &credentials)
{
    if (credentials)
        qCInfo(lcKeloFrame).noquote()
            << "Credential Service starting for userid:" << credentials->userID().toString();
    auto credentialsService
        = std::make_shared<CredentialsService>(credentials, getCredentialStorageService());
    // Made with the addresses as they are at this moment. A later environment set-up does not make
    // this service anew; only another sign-in does.
    auto requestService = std::make_shared<RestRequestService>(
        m_currentServerString, m_currentSearchServerString, m_currentLtiServerString, credentialsService);
    auto credentialedApi = std::make_shared<FacilitatorCredentialedRestApi>(requestService);
    // Stored as a set, so the credentials, the request service and the API in the map belong to
    // the same sign-in.
    setDependency(kCredentialsServiceKey, credentialsService);
    setDependency(kRestRequestServiceKey, requestService);
    setDependency(kFacilitatorCredentialedRestApiServiceKey, credentialedApi);
}

void TWDependencyResolver::endCredentialsService()
{
    qCInfo(lcKeloFrame, "Ending Credential Service");
    // The three keys go together because warnUnlessSignedIn looks at the credentials key alone.
    // Removing an absent key does nothing, so a second sign-out leaves the map as it was.
    for (const char *key :
        { kCredentialsServiceKey, kRestRequestServiceKey, kFacilitatorCredentialedRestApiServiceKey })
        m_dependencyMap.remove(QString::fromLatin1(key));
}

std::unique_ptr<KeloProgressDownloadService> TWDependencyResolver::createProgressDownloadService() const
{
    warnUnlessSignedIn("createProgressDownloadService");
    return std::make_unique<KeloProgressDownloadService>(getRestRequestService());
}

// The opening address needs the course and the session, the reconnect address only the session.
// Both are built now, so an environment change later does not reach a socket already made.
std::shared_ptr<FacilitatorSessionSocket> TWDependencyResolver::createPollingSessionSocketWithCourseId(
    const VantryID &courseId, const VantryID &sessionId) const
{
    warnUnlessSignedIn("createPollingSessionSocketWithCourseId");
    return std::make_shared<FacilitatorSessionSocket>(
        StringSocket::openPollingUrlForBaseUrl(m_currentServerString, courseId, sessionId),
        StringSocket::reconnectPollingUrlForBaseUrl(m_currentServerString, sessionId), getCredentialService(),
        sessionId);
}

// Unlike polling, both addresses are built from the course id; the session id goes only to the
// socket itself.
std::shared_ptr<FacilitatorSessionSocket> TWDependencyResolver::createQuizzingSessionSocketWithCourseId(
    const VantryID &courseId, const VantryID &sessionId) const
{
    warnUnlessSignedIn("createQuizzingSessionSocketWithCourseId");
    return std::make_shared<FacilitatorSessionSocket>(
        StringSocket::openQuizzingUrlForBaseUrl(m_currentServerString, courseId),
        StringSocket::reconnectQuizzingUrlForBaseUrl(m_currentServerString, courseId), getCredentialService(),
        sessionId);
}

std::unique_ptr<FacilitatorSocketApi> TWDependencyResolver::createFacilitatorSocketApiServiceFromSocket(
    const std::shared_ptr<VantrySocket> &socket) const
{
    warnUnlessSignedIn("createFacilitatorSocketApiServiceFromSocket");
    return std::make_unique<FacilitatorSocketApi>(getCredentialService(), socket, getRestRequestService());
}

// The two texts are joined as they stand. The path has no leading slash, so the address must end
// in one: an address ending in "/api/" gives "/api/vantry/v1/portal/privacy-policy".
QUrl TWDependencyResolver::privacyPolicyUrl() const
{
    return QUrl(m_currentServerString + QLatin1String(kPrivacyPolicyPath));
}

QUrl TWDependencyResolver::termsOfSericeUrl() const
{
    return QUrl(m_currentServerString + QLatin1String(kTermsOfUsePath));
}

// Inserting under a key already in use replaces its service. The pointer loses its static type
// here but keeps the deleter it was made with, so the right destructor still runs when the last
// holder lets go.
void TWDependencyResolver::setDependency(const char *key, std::shared_ptr<void> service)
{
    m_dependencyMap.insert(QString::fromLatin1(key), std::move(service));
}

// Only logs; the calling factory carries on with null services. The credentials key stands for all
// three signed-in services, which holds as long as they are stored and removed together.
void TWDependencyResolver::warnUnlessSignedIn(const char *factory) const
{
    if (!m_dependencyMap.contains(QString::fromLatin1(kCredentialsServiceKey)))
        qCCritical(lcKeloFrame, "%s called before sign-in: the new object has no credentials", factory);
}
