#pragma once
// The signed-in instructor against the fake service: a user the fake knows, its credentials file in the
// given folder, and the request service (or a resolver) on the fake's addresses.

#include "FakeService.h"

#include "frame/TWDependencyResolver.h"

#include "service/CredentialStorageService.h"
#include "service/CredentialsService.h"
#include "service/FacilitatorCredentialedRestApi.h"

#include <QDir>

#include <memory>

inline std::shared_ptr<FacilitatorCredentialedRestApi> credentialedApi(
    FakeService &service, const QString &userId, const QDir &folder)
{
    auto credentials = VantryCredentials::vantryCredentialsWithUserID(
        *VantryID::identifierFromString(userId), VantryID::randomVantryID());
    service.addUser(credentials->userID().description(), credentials->secKey().description());
    auto storage = std::make_shared<CredentialStorageService>(
        folder.filePath(QStringLiteral("keloAccount.credentials.test")), service.baseUrl());
    auto rest
        = std::make_shared<RestRequestService>(service.baseUrl(), service.url(QStringLiteral("search/")),
            service.url(QStringLiteral("lti/")), std::make_shared<CredentialsService>(credentials, storage));
    return std::make_shared<FacilitatorCredentialedRestApi>(rest);
}

// The same user signed in through a resolver, as the application's windows find the services: every address
// on the fake, the credentials file in the given folder.
inline void signInResolver(FakeService &service, TWDependencyResolver &resolver, const QString &userId,
    const QString &secretKey, const QDir &folder)
{
    auto credentials = VantryCredentials::vantryCredentialsWithUserID(
        *VantryID::identifierFromString(userId), *VantryID::identifierFromString(secretKey));
    service.addUser(credentials->userID().description(), credentials->secKey().description());
    resolver.initWithKeloServicesWithCurrentServer(service.baseUrl(), service.url(QStringLiteral("search/")),
        service.url(QStringLiteral("lti/")), service.url(QStringLiteral("web/#/")),
        folder.filePath(QStringLiteral("keloAccount.credentials.test")), std::nullopt);
    resolver.startCredentialsServiceWithCredentials(credentials);
}

inline void signInResolver(
    FakeService &service, TWDependencyResolver &resolver, const QString &userId, const QDir &folder)
{
    signInResolver(service, resolver, userId, VantryID::randomVantryID().description(), folder);
}
