#pragma once
// Signs the instructor in: the password sign-in, the web-launch token sign-in and the profile fetch
// against the service, with the credentials and the telemetry user they set up; outcomes go to the
// delegate, the number of running requests to the network delegate.

#include "account/LoginModelDelegate.h"
#include "account/NetworkActivityDelegate.h"

#include <QObject>
#include <QString>

#include <optional>

class TWDependencyResolver;

// A sign-in reply that lacks the user id or the key: nothing can be signed with it.
inline constexpr char kLoginErrorDomain[] = "com.talwerk.kelo.login";
inline constexpr int kLoginReplyIncompleteCode = 1;

class TWLoginModel : public QObject {
    Q_OBJECT
public:
    // Both delegates are kept as given and must outlive the model (the login window owns it).
    TWLoginModel(bool autoSignIn, LoginModelDelegate *delegate, NetworkActivityDelegate *networkDelegate,
        TWDependencyResolver &resolver);
    TWLoginModel(const QString &launchToken, LoginModelDelegate *delegate,
        NetworkActivityDelegate *networkDelegate, TWDependencyResolver &resolver);

    qint64 networkRequestCount() const { return m_networkRequestCount; }
    void setNetworkRequestCount(qint64 count);

    const std::optional<QString> &launchToken() const { return m_launchToken; }
    bool shouldAutoSignIn() const { return m_shouldAutoSignIn; }
    bool canAutoLogin() const { return m_shouldAutoSignIn; }
    bool canWebLaunch() const { return m_launchToken.has_value(); }

    void webLaunchAutoLogin();
    // The credentials service runs already (start-up started it), so this is the profile fetch.
    void rememberMeAutoLogin() { getProfile(); }
    void getProfile();
    void requestLoginWithEmail(const QString &email, const QString &password, bool shouldAutoLogin);

private:
    // Starts the signed-in services; false (and nothing started) when the reply lacks an identifier.
    bool startSignedIn(
        const std::optional<VantryID> &userId, const std::optional<VantryID> &secKey, bool shouldAutoLogin);
    // The reply's error, or the sign-in it carries started (an error when it cannot be).
    template <typename Reply>
    VantryError signInWithReply(const Reply &response, const VantryError &error, bool shouldAutoLogin);
    // The token, when given, is cut out of the logged address: it is a one-time password.
    static void logHttpError(
        const VantryError &error, int line, const char *function, const QString &secret = QString());

    TWDependencyResolver &m_resolver;
    LoginModelDelegate *m_delegate = nullptr;
    NetworkActivityDelegate *m_networkDelegate = nullptr;
    qint64 m_networkRequestCount = 0;
    std::optional<QString> m_launchToken;
    bool m_shouldAutoSignIn = false;
};
