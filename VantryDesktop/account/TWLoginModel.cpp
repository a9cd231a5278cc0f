/*
 * Signs a user in, by e-mail and password or by a web-launch token, and then fetches the profile.
 * Both requests use the uncredentialed service and hand their replies to signInWithReply, which
 * starts the credentialed services; getProfile depends on those and so runs only after that has
 * succeeded. The outcome goes to the login delegate, with a separate call for each kind of
 * failure. All three requests share one count of running requests, raised before the call and
 * lowered first thing in the reply.
 */
#include "account/TWLoginModel.h"

#include "account/AccountLog.h"
#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/TWFennic.h"

#include "records/KeloAutoLoginResponse.h"
#include "records/KeloLoginResponseV1.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/FacilitatorUncredentialedRestApi.h"

#include "defaults/UserDefaults.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"

#include <QUrl>

namespace {

// Stands for a reply that came without an error of its own but cannot be used, so that callers
// have a real error to log and pass on.
VantryError incompleteReplyError()
{
    return VantryError(QString::fromLatin1(kLoginErrorDomain), kLoginReplyIncompleteCode,
        QStringLiteral("The sign-in reply has no user id or key"));
}

} // namespace

TWLoginModel::TWLoginModel(bool autoSignIn, LoginModelDelegate *delegate,
    NetworkActivityDelegate *networkDelegate, TWDependencyResolver &resolver)
    : m_resolver(resolver)
    , m_delegate(delegate)
    , m_networkDelegate(networkDelegate)
    , m_shouldAutoSignIn(autoSignIn)
{
}

TWLoginModel::TWLoginModel(const QString &launchToken, LoginModelDelegate *delegate,
    NetworkActivityDelegate *networkDelegate, TWDependencyResolver &resolver)
    : TWLoginModel(false, delegate, networkDelegate, resolver)
{
    // Set in the body because a constructor that delegates to another cannot initialise members
    // itself.
    m_launchToken = launchToken;
}

// Tells the network delegate only of real changes. A successful sign-in takes the count 0, 1, 0,
// 1, 0: it touches zero between the login reply and the profile request.
void TWLoginModel::setNetworkRequestCount(qint64 count)
{
    if (count == m_networkRequestCount)
        return;
    m_networkRequestCount = count;
    if (m_networkDelegate != nullptr)
        m_networkDelegate->networkRequestCountUpdated(count);
}

void TWLoginModel::logHttpError(
    const VantryError &error, int line, const char *function, const QString &secret)
{
    KeloFennicHttpErrorPayload payload(error);
    // Replacing an empty string would insert the placeholder between all the characters of the
    // URL, so an empty secret is skipped.
    if (!secret.isEmpty()) {
        QString url = payload.url();
        // The secret may stand in the URL in either form: "a/b" appears encoded as "a%2Fb". Both
        // are replaced before the payload is logged.
        url.replace(QString::fromLatin1(QUrl::toPercentEncoding(secret)), QStringLiteral("<token>"));
        url.replace(secret, QStringLiteral("<token>"));
        payload.setUrl(url);
    }
    payload.setLogInfo(fennicApplicationContext(line, function));
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

bool TWLoginModel::startSignedIn(
    const std::optional<VantryID> &userId, const std::optional<VantryID> &secKey, bool shouldAutoLogin)
{
    // Both values are required, and the test comes before any change, so an incomplete reply
    // leaves the stored setting and the running services as they were.
    if (!userId || !secKey)
        return false;
    // Written for false as well as true, so signing in without the option clears a choice stored
    // earlier.
    UserDefaults::standardUserDefaults().setBool(shouldAutoLogin, QString::fromLatin1(kKeloAutoLogin));
    m_resolver.startCredentialsServiceWithCredentials(
        VantryCredentials::vantryCredentialsWithUserID(*userId, *secKey));
    qCInfo(lcKeloAccount, "Initializing logging");
    TWFennic::setUserID(JsonValue(userId->description()));
    return true;
}

// A template because the two sign-in replies are different types that both offer userid() and
// seckey(). The service's error takes precedence over the reply; a null reply is caught before it
// is read, and a default-constructed error means success.
template <typename Reply>
VantryError TWLoginModel::signInWithReply(
    const Reply &response, const VantryError &error, bool shouldAutoLogin)
{
    if (error)
        return error;
    if (response == nullptr || !startSignedIn(response->userid(), response->seckey(), shouldAutoLogin))
        return incompleteReplyError();
    return {};
}

void TWLoginModel::requestLoginWithEmail(const QString &email, const QString &password, bool shouldAutoLogin)
{
    const auto api = m_resolver.getFacilitatorUncredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    setNetworkRequestCount(m_networkRequestCount + 1);
    api->loginWithEmail(email, password,
        MainQueue::bound(this,
            [this, shouldAutoLogin](const KeloLoginResponseV1Ptr &response, const VantryError &replyError) {
                // Lowered before anything else, so the count balances on the failure path as well
                // as on success.
                setNetworkRequestCount(m_networkRequestCount - 1);
                const VantryError error = signInWithReply(response, replyError, shouldAutoLogin);
                if (error) {
                    // A 400 is the service's "no such account", which is the user's mistake, not ours.
                    if (error.code() != 400)
                        logHttpError(error, __LINE__, "requestLoginWithEmail");
                    qCInfo(lcKeloAccount, "Sign-in failed: %lld", static_cast<long long>(error.code()));
                    if (m_delegate != nullptr)
                        m_delegate->loginFailed(error);
                    return;
                }
                getProfile();
            }));
}

void TWLoginModel::webLaunchAutoLogin()
{
    const auto api = m_resolver.getFacilitatorUncredentialedRestApiService();
    // The token is dereferenced below, so a call without one must stop here, before the count is
    // raised.
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr && m_launchToken.has_value()))
        return;
    setNetworkRequestCount(m_networkRequestCount + 1);
    // The token is a one-time password: it is never written to a log.
    qCInfo(lcKeloAccount, "Signing in with the web-launch token");
    api->tokenAutoLogin(*m_launchToken,
        MainQueue::bound(
            this, [this](const KeloAutoLoginResponsePtr &response, const VantryError &replyError) {
                setNetworkRequestCount(m_networkRequestCount - 1);
                // A web launch passes false, so it also turns off a stored automatic sign-in.
                const VantryError error = signInWithReply(response, replyError, false);
                if (error) {
                    // Nothing of a failed web launch may start a session later.
                    if (const auto webLaunch = m_resolver.getWebLaunchService())
                        webLaunch->consumeAll();
                    // The token is passed along to be masked in the logged URL; value_or avoids
                    // reading an optional that has since been emptied.
                    logHttpError(error, __LINE__, "webLaunchAutoLogin", m_launchToken.value_or(QString()));
                    qCInfo(lcKeloAccount, "Web-launch sign-in failed: %lld",
                        static_cast<long long>(error.code()));
                    if (m_delegate != nullptr)
                        m_delegate->autoLoginFailed(error);
                    return;
                }
                // The token is spent, so a second call stops at the assertion above.
                m_launchToken.reset();
                getProfile();
            }));
}

void TWLoginModel::getProfile()
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (api == nullptr) {
        // Signed out in between: the profile cannot be fetched, which is the fetch's own failure.
        qCWarning(lcKeloAccount, "No signed-in services for the profile fetch");
        if (m_delegate != nullptr)
            m_delegate->getProfileFailed();
        return;
    }
    setNetworkRequestCount(m_networkRequestCount + 1);
    api->getProfileWithHandler(MainQueue::bound(
        this, [this](const KeloProfileV2Ptr &profile, const RestResult &, const VantryError &error) {
            // The delegate calls below run after this, so they find the profile request no longer
            // counted.
            setNetworkRequestCount(m_networkRequestCount - 1);
            // A reply with neither error nor profile counts as a failure, so loggedInWithProfile
            // is never given a null profile.
            if (error || profile == nullptr) {
                logHttpError(error, __LINE__, "getProfile");
                if (m_delegate != nullptr)
                    m_delegate->getProfileFailed();
                return;
            }
            if (m_delegate != nullptr)
                m_delegate->loggedInWithProfile(profile);
        }));
}
