#pragma once
// The REST calls made before, or without, a signed-in instructor: account creation, sign-in with
// e-mail and password, the two-step sign-in from a web-launch token on the LTI server, the
// software-update check, the password reset, the institution search and two downloads of
// absolute addresses. It owns a pipeline without credentials, so none of its requests is signed.
//
// Every completion runs once, on the main thread, after the call has returned; the search
// without a type or a text is the one call that never completes.

#include "core/VantryError.h"
#include "records/KeloAutoLoginResponse.h"
#include "records/KeloLoginResponseV1.h"
#include "records/KeloUpdateCheckResponseV2.h"
#include "records/LtiTokenAutoLoginResponse.h"
#include "service/RestRequestService.h"
#include "service/RestResult.h"
#include "signing/VantryCredentials.h"

#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QNetworkReply;

// The secret the update check proves the client with.
inline constexpr char kUpdateCheckClientSecret[] = "Hq4Lw9TzPb2Ns7Kd6Vx3Rm8Fy1Jc5Ge0";
// The platform the update check asks for.
inline constexpr char kUpdateCheckPlatform[] = "osx";
// Seconds: the update check runs before the application opens, so it gives up early.
inline constexpr double kUpdateCheckTimeout = 15.0;
// Logged, and nothing sent, when a search lacks its type or its text.
inline constexpr char kSearchArgumentsMissingMessage[] = "Search type and value must be specified";

class FacilitatorUncredentialedRestApi {
public:
    // A record, or nothing and the error. The error of a failed reply carries the reply's
    // "error"."desc" as its message and, when the reply has no "error" object, its top-level
    // entries in the user information.
    using CredentialsCompletion
        = std::function<void(const VantryCredentialsPtr &credentials, const VantryError &error)>;
    using LoginCompletion
        = std::function<void(const KeloLoginResponseV1Ptr &response, const VantryError &error)>;
    using AutoLoginCompletion
        = std::function<void(const KeloAutoLoginResponsePtr &response, const VantryError &error)>;
    using UpdateCheckCompletion
        = std::function<void(const KeloUpdateCheckResponseV2Ptr &response, const VantryError &error)>;

    // The three base addresses are kept unchanged, each ending in "/".
    FacilitatorUncredentialedRestApi(
        const QString &urlBase, const QString &searchUrlBase, const QString &ltiUrlBase);

    std::shared_ptr<RestRequestService> restRequestService() const { return m_restRequestService; }

    // PUT "vantry/v2/account/create/facilitator". Each text is sent only when given; the remote
    // id only when given and not empty. A reply without a valid "userid" and "seckey" gives
    // neither credentials nor an error.
    void accountCreateWithEmail(const std::optional<QString> &email, const std::optional<QString> &password,
        const std::optional<QString> &firstName, const std::optional<QString> &lastName,
        const std::optional<QString> &instructorRemote, const std::optional<QString> &institutionId,
        const CredentialsCompletion &completion);
    // PUT "vantry/v2/account/login".
    void loginWithEmail(const QString &email, const QString &password, const LoginCompletion &completion);
    // Looks the token up on the LTI server, then finishes the sign-in there with what the look-up
    // answered; the completion gets the second step's outcome, or the first step's error (and
    // the second step is then never sent).
    void tokenAutoLogin(const QString &token, const AutoLoginCompletion &completion);
    // POST "v1/account/autologin" on the LTI server with the response's dictionary.
    void autoLoginWithTokenLoginResponse(
        const LtiTokenAutoLoginResponsePtr &response, const AutoLoginCompletion &completion);
    // POST "vantry/v2/update/check" with the version, the platform and the client secret; gives
    // up after 15 s without transfer.
    void checkUpdateRequiredForVersion(const QString &version, const UpdateCheckCompletion &completion);
    // PUT "vantry/v1/account/password/reset"; the reply as it came.
    void passwordResetWithEmail(const QString &email, const RestCompletionHandler &completion);
    // POST "vantry/v1/search"; the reply as it came. Without a type or a search text it only
    // logs, sends nothing and never calls the completion. The restriction is sent only when
    // both its type and its value are given.
    void searchWithSearchType(const std::optional<QString> &searchType,
        const std::optional<QString> &searchString, const std::optional<QString> &restrictByType,
        const std::optional<QString> &restrictByValue, int64_t maxNumResults,
        const RestCompletionHandler &completion);

    // A plain GET of an absolute address, unsigned and without the pipeline's headers or status
    // check: the bytes received, or the transport's error with "fennicUrl" and "fennicMethod".
    QPointer<QNetworkReply> downloadUrl(const QUrl &url, const RestCompletionHandler &completionHandler);
    // The pipeline's image download: the image's bytes, also kept in the user cache folder under
    // the identifier. Without an address nothing happens and the completion is never called.
    void downloadImage(
        const QString &url, const QString &identifier, const RestCompletionHandler &completionHandler);

private:
    std::shared_ptr<RestRequestService> m_restRequestService;
};
