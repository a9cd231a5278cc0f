/*
 * Builds and sends the requests that need no signed-in instructor, all over one request service
 * created in the constructor from three base addresses. Most operations collect a JSON body,
 * serialise it and hand it to OutcomeRules with a path, a method and a content type; the
 * completion goes along as it is, or wrapped by readRecord so that it receives a typed record.
 * Signing in from a token takes two requests, the second built from the reply to the first.
 * Callbacks that send a further request hold the request service by shared pointer and do not
 * touch the facade.
 */
#include "service/FacilitatorUncredentialedRestApi.h"

#include "core/VantryJSON.h"
#include "service/OutcomeRules.h"
#include "service/ServiceLog.h"

#include <QNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace {

// The content type differs by call: account creation, sign-in, password reset and search use
// text/json, the update check application/json, and the LTI calls the variant with a charset.
const QString kTextJson = u"text/json"_s;
const QString kApplicationJson = u"application/json"_s;
const QString kLtiContentType = u"application/json; charset=UTF-8"_s;

QByteArray jsonBody(const JsonDictPtr &body)
{
    return VantryJSON::toJSONData(JsonValue(body));
}

// Adds the key only when the text is given.
void insertGiven(const JsonDictPtr &body, const QString &key, const std::optional<QString> &text)
{
    // Tests whether the text is present, not what it holds: a given but empty text still goes out
    // as an empty string.
    if (text)
        body->insert(key, *text);
}

// The second step of the token sign-in, shared by tokenAutoLogin and
// autoLoginWithTokenLoginResponse. It takes the request service as an argument instead of being a
// member, so a reply callback can run it after the facade is gone.
void sendAutoLogin(const std::shared_ptr<RestRequestService> &rest,
    const LtiTokenAutoLoginResponsePtr &response,
    const FacilitatorUncredentialedRestApi::AutoLoginCompletion &completion)
{
    // A null response posts an empty JSON object instead of being dereferenced.
    const JsonDictPtr body = response ? response->toDictionary() : JsonDict::create();
    OutcomeRules::sendLti(rest, RestOperation::TokenSignIn, u"v1/account/autologin"_s, u"POST"_s,
        jsonBody(body), kLtiContentType,
        readRecord([](const JsonValue &reply) { return std::make_shared<KeloAutoLoginResponse>(reply); },
            completion));
}

} // namespace

FacilitatorUncredentialedRestApi::FacilitatorUncredentialedRestApi(
    const QString &urlBase, const QString &searchUrlBase, const QString &ltiUrlBase)
    : m_restRequestService(std::make_shared<RestRequestService>(urlBase, searchUrlBase, ltiUrlBase))
{
}

// Sends the creation together with a follow-up check for OutcomeRules, which finds out whether the
// account exists by signing in with the same e-mail and password.
void FacilitatorUncredentialedRestApi::accountCreateWithEmail(const std::optional<QString> &email,
    const std::optional<QString> &password, const std::optional<QString> &firstName,
    const std::optional<QString> &lastName, const std::optional<QString> &instructorRemote,
    const std::optional<QString> &institutionId, const CredentialsCompletion &completion)
{
    const JsonDictPtr body = JsonDict::create();
    insertGiven(body, u"firstName"_s, firstName);
    insertGiven(body, u"lastName"_s, lastName);
    insertGiven(body, u"email"_s, email);
    insertGiven(body, u"password"_s, password);
    // The service refuses an empty remote id as invalid; an instructor without a remote leaves
    // the key out.
    if (instructorRemote && !instructorRemote->isEmpty())
        body->insert(u"instructorRemote"_s, *instructorRemote);
    insertGiven(body, u"institutionId"_s, institutionId);
    // Read back by signing in with the new account: its answer carries the same credentials.
    const std::shared_ptr<RestRequestService> rest = m_restRequestService;
    // Serialised up front because the check can run after this call has returned, when the
    // reference arguments may no longer exist. A missing e-mail or password becomes an empty text
    // here, while the creation body leaves its key out.
    const QByteArray signIn = jsonBody(JsonDict::create(
        { { u"email"_s, email.value_or(QString()) }, { u"password"_s, password.value_or(QString()) } }));
    // A new account: no other change writes it.
    OutcomeRules::send(rest, RestOperation::CreateAccount, u"vantry/v2/account/create/facilitator"_s,
        u"PUT"_s, OutcomeRules::Names(), jsonBody(body), kTextJson,
        readRecord(
            [](const JsonValue &reply) {
                return VantryCredentials::vantryCredentialsFromDictionary(reply.toDictionary());
            },
            completion),
        0, [rest, signIn](const OutcomeRules::Verdict &verdict) {
            // Goes straight to the request service, not through OutcomeRules::send, so this
            // sign-in has no follow-up check of its own.
            rest->asyncRequest(u"vantry/v2/account/login"_s, u"PUT"_s, signIn, kTextJson,
                [verdict](const RestResult &result, const VantryError &error) {
                    // Only the service's "no such account" (400) says the create was not done; any other
                    // refusal (too many tries, the service failing) says nothing of the account: open.
                    const bool service = error.domain() == QLatin1String(kVantryErrorDomain);
                    // The branches sort the answer by domain first and code second. In the
                    // service's domain, 503 gives Unknown, 400 gives NotDone, and 429 or 500 gives
                    // Refused; a transport error is Unknown whatever its code.
                    if (!error)
                        verdict(OutcomeRules::Found::Done, result);
                    else if (OutcomeUnknown::isOutcomeUnknown(error)
                        || error.domain() == QLatin1String(kTransportErrorDomain)
                        || (service && error.code() >= 502 && error.code() <= 504))
                        verdict(OutcomeRules::Found::Unknown, RestResult());
                    else if (service && error.code() == 400)
                        verdict(OutcomeRules::Found::NotDone, RestResult());
                    else
                        verdict(OutcomeRules::Found::Refused, RestResult());
                });
        });
}

void FacilitatorUncredentialedRestApi::loginWithEmail(
    const QString &email, const QString &password, const LoginCompletion &completion)
{
    const JsonDictPtr body = JsonDict::create({ { u"email"_s, email }, { u"password"_s, password } });
    // Although this is a PUT, it passes no names and no follow-up check, just like the update
    // check and the search.
    OutcomeRules::send(m_restRequestService, RestOperation::SignIn, u"vantry/v2/account/login"_s, u"PUT"_s,
        jsonBody(body), kTextJson,
        readRecord(
            [](const JsonValue &reply) { return KeloLoginResponseV1::loginResponseFromDictionary(reply); },
            completion));
}

void FacilitatorUncredentialedRestApi::tokenAutoLogin(
    const QString &token, const AutoLoginCompletion &completion)
{
    // The token comes from an outside link: encoded, it stays one path segment, so a "/", "?"
    // or ".." in it cannot reach another resource of the LTI server with the client's key.
    const QString path
        = u"v1/account/autologintoken/"_s + QString::fromLatin1(QUrl::toPercentEncoding(token));
    // The second step needs only the pipeline, which the request keeps alive; so the sign-in
    // finishes even if the facade is dropped before the look-up has answered.
    const std::shared_ptr<RestRequestService> rest = m_restRequestService;
    // The look-up has no body; the token travels in the path alone.
    OutcomeRules::sendLti(rest, RestOperation::TokenLookup, path, u"GET"_s, std::nullopt, kLtiContentType,
        [rest, completion](const RestResult &result, const VantryError &error) {
            if (error) {
                // Called directly here, not through readRecord, so an empty completion has to be
                // tested: calling an empty std::function throws.
                if (completion)
                    completion(nullptr, error);
                return;
            }
            // The look-up's JSON becomes the record whose dictionary is the body of the second
            // request. The completion is handed on, so only one of the two steps reports to it.
            sendAutoLogin(rest, std::make_shared<LtiTokenAutoLoginResponse>(result.json()), completion);
        });
}

// For a caller that already holds the look-up's answer: runs the second step alone.
void FacilitatorUncredentialedRestApi::autoLoginWithTokenLoginResponse(
    const LtiTokenAutoLoginResponsePtr &response, const AutoLoginCompletion &completion)
{
    sendAutoLogin(m_restRequestService, response, completion);
}

void FacilitatorUncredentialedRestApi::checkUpdateRequiredForVersion(
    const QString &version, const UpdateCheckCompletion &completion)
{
    const JsonDictPtr body = JsonDict::create(
        { { u"version"_s, version }, { u"platform"_s, QString::fromLatin1(kUpdateCheckPlatform) },
            { u"secret"_s, QString::fromLatin1(kUpdateCheckClientSecret) } });
    OutcomeRules::send(m_restRequestService, RestOperation::UpdateCheck, u"vantry/v2/update/check"_s,
        u"POST"_s, jsonBody(body), kApplicationJson,
        readRecord([](const JsonValue &reply) { return std::make_shared<KeloUpdateCheckResponseV2>(reply); },
            completion),
        kUpdateCheckTimeout);
}

void FacilitatorUncredentialedRestApi::passwordResetWithEmail(
    const QString &email, const RestCompletionHandler &completion)
{
    const JsonDictPtr body = JsonDict::create({ { u"email"_s, email } });
    // An e-mail sent: nothing another change writes.
    OutcomeRules::send(m_restRequestService, RestOperation::PasswordReset,
        u"vantry/v1/account/password/reset"_s, u"PUT"_s, OutcomeRules::Names(), jsonBody(body), kTextJson,
        completion);
}

void FacilitatorUncredentialedRestApi::searchWithSearchType(const std::optional<QString> &searchType,
    const std::optional<QString> &searchString, const std::optional<QString> &restrictByType,
    const std::optional<QString> &restrictByValue, int64_t maxNumResults,
    const RestCompletionHandler &completion)
{
    // Must come before the body is built, which dereferences both optionals. Only presence counts:
    // an empty search text passes and is sent.
    if (!searchType || !searchString) {
        qCWarning(lcVantryService, "%s", kSearchArgumentsMissingMessage);
        return;
    }
    const JsonDictPtr body = JsonDict::create(
        { { u"type"_s, *searchType }, { u"value"_s, *searchString }, { u"limit"_s, maxNumResults } });
    // With a type but no value, or the reverse, the search still runs, just unrestricted.
    if (restrictByType && restrictByValue) {
        body->insert(u"restrictBy"_s, *restrictByType);
        body->insert(u"restrictValue"_s, *restrictByValue);
    }
    OutcomeRules::send(m_restRequestService, RestOperation::Search, u"vantry/v1/search"_s, u"POST"_s,
        jsonBody(body), kTextJson, completion);
}

// The returned QPointer turns null once the reply is deleted, so a caller that keeps it must test
// it before each use.
QPointer<QNetworkReply> FacilitatorUncredentialedRestApi::downloadUrl(
    const QUrl &url, const RestCompletionHandler &completionHandler)
{
    // The pipeline's raw download already completes on the main thread, after this call.
    return OutcomeRules::download(m_restRequestService, RestOperation::Download, url, completionHandler);
}

void FacilitatorUncredentialedRestApi::downloadImage(
    const QString &url, const QString &identifier, const RestCompletionHandler &completionHandler)
{
    // Holds for a null text as well as an empty one.
    if (url.isEmpty())
        return;
    OutcomeRules::sendImage(
        m_restRequestService, RestOperation::PublicImage, url, identifier, completionHandler);
}
