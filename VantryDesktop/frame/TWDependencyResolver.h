#pragma once
// The one place where the client's services are made and kept: the current server environment's
// addresses, the shared services by name (three for the environment, three more while signed in),
// and factories for what lives with one window (a download, a session socket, a socket API).

#include "core/VantryID.h"
#include "signing/VantryCredentials.h"

#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class CredentialStorageService;
class CredentialsService;
class FacilitatorCredentialedRestApi;
class FacilitatorSessionSocket;
class FacilitatorSocketApi;
class FacilitatorUncredentialedRestApi;
class KeloProgressDownloadService;
class RestRequestService;
class TWWebLaunchService;
class VantrySocket;

// The keys of the shared services. The first three come with each environment set-up and are never
// removed; the last three come with sign-in and go with sign-out.
inline constexpr char kFacilitatorUncredentialedRestApiServiceKey[]
    = "facilitator_uncredentialed_rest_api_service";
inline constexpr char kCredentialsStorageServiceKey[] = "credentials_storage_service";
inline constexpr char kWebLaunchServiceKey[] = "web_launch_service";
inline constexpr char kCredentialsServiceKey[] = "credentials_service";
inline constexpr char kRestRequestServiceKey[] = "rest_request_service";
inline constexpr char kFacilitatorCredentialedRestApiServiceKey[]
    = "facilitator_credentialed_rest_api_service";

// The portal pages under the API address.
inline constexpr char kPrivacyPolicyPath[] = "vantry/v1/portal/privacy-policy";
inline constexpr char kTermsOfUsePath[] = "vantry/v1/portal/terms-of-use";

class TWDependencyResolver {
public:
    // The services under their keys; each is held shared, so an object a window still holds stays
    // alive with that window after the resolver lets it go.
    using DependencyMap = QHash<QString, std::shared_ptr<void>>;

    // The application's one resolver, made empty on first use: no addresses, no services until an
    // environment is set up. Only start-up asks for it; every window and model is handed the resolver.
    static TWDependencyResolver &sharedInstance();

    // An empty resolver of its own (tests); the application uses sharedInstance().
    TWDependencyResolver() = default;
    TWDependencyResolver(const TWDependencyResolver &) = delete;
    TWDependencyResolver &operator=(const TWDependencyResolver &) = delete;

    // Sets up an environment (at launch, and when the preferences are saved): keeps the four
    // addresses and replaces the three environment services. It does not clear the map: services of
    // a sign-in made before stay until the next sign-out or sign-in.
    void initWithKeloServicesWithCurrentServer(const QString &currentServer, const QString &searchServer,
        const QString &ltiServer, const QString &webInstructorLaunch, const QString &autoLoginCredentialsPath,
        const std::optional<QString> &webLaunchUrl);

    QString currentServerString() const { return m_currentServerString; }
    QString currentSearchServerString() const { return m_currentSearchServerString; }
    QString currentLtiServerString() const { return m_currentLtiServerString; }
    QString currentWebInstructorLaunchString() const { return m_currentWebInstructorLaunchString; }
    const DependencyMap &dependencyMap() const { return m_dependencyMap; }

    // Each gives the service under its key, or nothing when the key holds none (the signed-in
    // services before sign-in and after sign-out).
    std::shared_ptr<FacilitatorUncredentialedRestApi> getFacilitatorUncredentialedRestApiService() const;
    std::shared_ptr<CredentialStorageService> getCredentialStorageService() const;
    std::shared_ptr<TWWebLaunchService> getWebLaunchService() const;
    std::shared_ptr<CredentialsService> getCredentialService() const;
    std::shared_ptr<RestRequestService> getRestRequestService() const;
    std::shared_ptr<FacilitatorCredentialedRestApi> getFacilitatorCredentialedRestApiService() const;

    // Sign-in: stores the credentials and makes the three signed-in services (a second sign-in
    // replaces them).
    void startCredentialsServiceWithCredentials(const VantryCredentialsPtr &credentials);
    // Sign-out: removes the three signed-in services.
    void endCredentialsService();

    // New objects the caller owns, over the current signed-in services; made before sign-in they
    // get none (which is logged, as no caller should).
    std::unique_ptr<KeloProgressDownloadService> createProgressDownloadService() const;
    std::shared_ptr<FacilitatorSessionSocket> createPollingSessionSocketWithCourseId(
        const VantryID &courseId, const VantryID &sessionId) const;
    std::shared_ptr<FacilitatorSessionSocket> createQuizzingSessionSocketWithCourseId(
        const VantryID &courseId, const VantryID &sessionId) const;
    std::unique_ptr<FacilitatorSocketApi> createFacilitatorSocketApiServiceFromSocket(
        const std::shared_ptr<VantrySocket> &socket) const;

    // Built from the current API address each time they are read.
    QUrl privacyPolicyUrl() const;
    QUrl termsOfSericeUrl() const;

private:
    template <typename T> std::shared_ptr<T> dependency(const char *key) const
    {
        return std::static_pointer_cast<T>(m_dependencyMap.value(QString::fromLatin1(key)));
    }
    void setDependency(const char *key, std::shared_ptr<void> service);
    void warnUnlessSignedIn(const char *factory) const;

    QString m_currentServerString;
    QString m_currentSearchServerString;
    QString m_currentLtiServerString;
    QString m_currentWebInstructorLaunchString;
    DependencyMap m_dependencyMap;
};
