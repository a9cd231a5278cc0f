#pragma once
// The signed-in instructor's REST facade against the fake service: a user the fake knows, its
// credentials file in the given folder, and the request service on the fake's addresses.

#include "FakeService.h"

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
