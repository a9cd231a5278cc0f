/*
 * Takes an account-creation form from its field texts to a signed-in account with a profile.
 * createAccount checks the fields, sends them, starts the credentials service with the reply and
 * then fetches the profile through the credentialed API; a profile ends in a notification, a
 * refused or failed request in setError. Between those two requests m_accountCreated is set and
 * m_profileInfo is null, and in that state Create repeats only the fetch. The Create button's
 * state is cached, so updateCreateButtonEnabledState must run after a change of field or error
 * before the button follows it.
 */
#include "account/TWCreateAccountViewModel.h"

#include "account/AccountLog.h"
#include "account/TWInstructorRemoteFormatter.h"
#include "frame/InstitutionSearch.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWReachability.h"

#include "service/CredentialStorageService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/FacilitatorUncredentialedRestApi.h"

#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

#include <QRegularExpression>

namespace {

// The number is also written out in kPasswordTooShortMessage, so the two must change together. It
// is compared with QString::size(), which counts UTF-16 units.
constexpr qsizetype kMinimumPasswordLength = 8;

QString localized(const char *text)
{
    return Localizer::localizedString(QString::fromUtf8(text));
}

// A reply that names no account: nothing can be signed with it, so it is no success.
VantryError incompleteReplyError()
{
    return VantryError(QStringLiteral("com.talwerk.kelo.account"), 1,
        QStringLiteral("The account-creation reply has no user id or key"));
}

} // namespace

// The resolver is held by reference and asked for its services at each call, so it must outlive
// the model.
TWCreateAccountViewModel::TWCreateAccountViewModel(TWDependencyResolver &resolver, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
{
}

bool TWCreateAccountViewModel::isNetworkReachable() const
{
    // A check set from outside wins; the shared reachability object is asked only without one.
    return m_isNetworkReachable ? m_isNetworkReachable() : TWReachability::sharedInstance().isReachable();
}

QString TWCreateAccountViewModel::couldNotConnectMessage() const
{
    return localized(isNetworkReachable() ? kCouldNotConnectShortMessage : kOfflineMessage);
}

void TWCreateAccountViewModel::setInstitutionInField(const QString &text)
{
    m_institutionInField = text;
    // The lookup sees only the rows of the last search answer, so an id is found only once the
    // answer listing that name is in.
    if (const std::optional<QString> id = InstitutionSearch::idForName(m_institutions, text))
        m_institutionId = *id;
}

void TWCreateAccountViewModel::setIAgreeCheckboxState(bool checked)
{
    m_isTermsAgreed = checked;
    updateCreateButtonEnabledState();
}

void TWCreateAccountViewModel::setInstitutions(const JsonListPtr &institutions)
{
    if (institutions == nullptr)
        return;
    for (const JsonValue &entry : *institutions) {
        const JsonDictPtr institution = entry.toDictionary();
        const QString name
            = institution != nullptr ? institution->value(QStringLiteral("name")).toString() : QString();
        // A row without a name could be picked but never matched back to its id.
        if (name.isEmpty())
            continue;
        m_institutions->append(entry);
        m_autoCompletions.append(name);
    }
}

void TWCreateAccountViewModel::setError(Field field, const QString &message)
{
    m_isError = true;
    m_errorField = field;
    m_errorMessage = message;
    emit stateChanged();
}

void TWCreateAccountViewModel::clearError()
{
    // With nothing to clear no signal goes out, so this can be called on each edit. The button is
    // not recomputed here, although m_isError is part of its condition.
    if (!m_isError && m_errorField == Field::None)
        return;
    m_isError = false;
    m_errorField = Field::None;
    emit stateChanged();
}

void TWCreateAccountViewModel::updateCreateButtonEnabledState()
{
    // With the account made, Create only fetches its profile again, whatever the fields hold.
    const bool formComplete = !m_institutionInField.isEmpty() && !m_firstName.isEmpty()
        && !m_lastName.isEmpty() && !m_email.isEmpty() && !m_password.isEmpty()
        && !m_confirmPassword.isEmpty() && !m_isError && m_isTermsAgreed;
    // An account without its profile enables the button even while an error shows; otherwise the
    // failed fetch could not be tried again.
    const bool enabled = isAccountWithoutProfile() || formComplete;
    if (enabled == m_isCreateButtonEnabled)
        return;
    m_isCreateButtonEnabled = enabled;
    emit stateChanged();
}

void TWCreateAccountViewModel::setNetworkRequestCount(qint64 count)
{
    // The progress indicator is hidden only at exactly 0, so a count below that would leave it
    // showing.
    count = qMax<qint64>(0, count);
    if (count == m_networkRequestCount)
        return;
    m_networkRequestCount = count;
    emit stateChanged();
}

bool TWCreateAccountViewModel::isEmailValid() const
{
    return isEmailValid(m_email);
}

bool TWCreateAccountViewModel::isEmailValid(const QString &email)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral(
            R"re((?:[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+(?:\.[a-z0-9!#$%\&'*+/=?\^_`{|}~-]+)*|"(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21\x23-\x5b\x5d-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])*")@(?:(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\.)+[a-z0-9](?:[a-z0-9-]*[a-z0-9])?|\[(?:(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\.){3}(?:25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?|[a-z0-9-]*[a-z0-9]:(?:[\x01-\x08\x0b\x0c\x0e-\x1f\x21-\x5a\x53-\x7f]|\\[\x01-\x09\x0b\x0c\x0e-\x7f])+)\]))re")),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(email).hasMatch();
}

void TWCreateAccountViewModel::validate()
{
    struct Check {
        Field field;
        bool fails;
        const char *message;
    };
    // In the form's order; the first failure is the one reported.
    const Check checks[] = {
        { Field::Institution, m_institutionInField.isEmpty(), kInstitutionRequiredMessage },
        { Field::Institution, m_institutionInField != m_institution, kNewInstitutionMessage },
        { Field::FirstName, m_firstName.isEmpty(), kFirstNameRequiredMessage },
        { Field::LastName, m_lastName.isEmpty(), kLastNameRequiredMessage },
        { Field::Email, m_email.isEmpty(), kEmailRequiredMessage },
        { Field::Email, !isEmailValid(), kInvalidEmailMessage },
        { Field::Password, m_password.isEmpty(), kPasswordRequiredMessage },
        { Field::Password, m_password.size() < kMinimumPasswordLength, kPasswordTooShortMessage },
        { Field::ConfirmPassword, m_confirmPassword != m_password, kPasswordsDoNotMatchMessage },
        { Field::RemoteId, !TWInstructorRemoteFormatter::isValidInstructorRemoteId(m_instructorRemoteId),
            kNotAValidRemoteIdMessage },
    };
    // A standing error is kept, not replaced, and createAccount then stops on it; clearError has
    // to run before the form is checked afresh.
    if (m_isError)
        return;
    // Order decides between checks that fail together: an empty password is also shorter than 8,
    // but "Password is required." comes first. A 7-character one passes that check and gets the
    // length message.
    for (const Check &check : checks) {
        if (check.fails) {
            setError(check.field, localized(check.message));
            return;
        }
    }
}

void TWCreateAccountViewModel::validateInstructorRemoteId(const QString &remoteId)
{
    if (!m_isError && !TWInstructorRemoteFormatter::isValidInstructorRemoteId(remoteId))
        setError(Field::RemoteId, localized(kNotAValidRemoteIdMessage));
}

void TWCreateAccountViewModel::institutionSearch(const QString &text)
{
    // The field's text is read when the reply arrives, so setInstitutionInField must have stored
    // the text by then. A reply for "Oxf" is dropped while the field still holds "Ox". A failed
    // search is only logged; the form shows no error and keeps its rows.
    InstitutionSearch::search(
        m_resolver, text, this, [this] { return m_institutionInField; },
        [this](const JsonDictPtr &reply) { takeSearchReply(reply); },
        [](const VantryError &error) { logAccountHttpError(error, __LINE__, "institutionSearch"); });
}

void TWCreateAccountViewModel::takeSearchReply(const JsonDictPtr &reply)
{
    if (reply == nullptr)
        return;
    // Both lists start empty for each value taken, so an answer replaces the earlier rows, and a
    // value without a list leaves none.
    const auto take = [this](const JsonValue &value) {
        m_institutions = JsonList::create();
        m_autoCompletions.clear();
        setInstitutions(value.toList());
    };
    // The service's one member is "institutions"; a reply with others besides still reads that one.
    if (reply->contains(QStringLiteral("institutions"))) {
        take(reply->value(QStringLiteral("institutions")));
    } else {
        // Each key's value replaces the one before, so the rows of the last key are what remains.
        for (const QString &key : reply->keys())
            take(reply->value(key));
    }
    emit autoCompletionsChanged();
}

void TWCreateAccountViewModel::createAccount()
{
    if (isAccountWithoutProfile()) {
        // Sending the form again would be refused ("Email address already in use"): the account is there.
        clearError();
        fetchProfile();
        return;
    }
    validate();
    // Validation may just have set an error, and the button must reflect it before the early
    // return below.
    updateCreateButtonEnabledState();
    if (m_isError)
        return;
    const auto api = m_resolver.getFacilitatorUncredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    setNetworkRequestCount(m_networkRequestCount + 1);
    qCInfo(lcKeloAccount, "Creating an account");
    api->accountCreateWithEmail(m_email, m_password, m_firstName, m_lastName, m_instructorRemoteId,
        m_institutionId,
        MainQueue::bound(
            this, [this](const VantryCredentialsPtr &credentials, const VantryError &replyError) {
                setNetworkRequestCount(m_networkRequestCount - 1);
                // The service's own error comes first. A reply without credentials gets the local
                // error, whose text matches no row in accountCreationFailed, so it is shown as a
                // connection failure with no field marked.
                const VantryError error = replyError ? replyError
                    : credentials == nullptr         ? incompleteReplyError()
                                                     : VantryError();
                if (error) {
                    accountCreationFailed(error);
                    return;
                }
                qCInfo(lcKeloAccount, "Account created");
                // Set before the fetch, so that if the profile fails to come, the next Create
                // takes the retry path instead of sending the form again.
                m_accountCreated = true;
                // This has to precede fetchProfile, which asks the resolver for the credentialed
                // API.
                m_resolver.startCredentialsServiceWithCredentials(credentials);
                fetchProfile();
            }));
}

void TWCreateAccountViewModel::accountCreationFailed(const VantryError &error)
{
    struct Known {
        const char *serviceText;
        Field field;
        const char *shown;
    };
    static const Known known[] = {
        { kServiceInvalidEmailMessage, Field::Email, kServiceInvalidEmailMessage },
        { kServiceEmailInUseMessage, Field::Email, kServiceEmailInUseMessage },
        { kPasswordTooShortMessage, Field::Password, kPasswordTooShortMessage },
        { kServiceInvalidRemoteIdMessage, Field::RemoteId, kInvalidRemoteIdShownMessage },
    };
    const QString text = error.message().value_or(QString());
    Field field = Field::None;
    QString message;
    for (const Known &k : known) {
        // The service's text must match exactly, punctuation included. "Not a valid remote ID"
        // marks the remote-ID field and is shown with a full stop added.
        if (text == QLatin1String(k.serviceText)) {
            field = k.field;
            message = localized(k.shown);
        }
    }
    // No row uses Field::None, so it can stand for "no match" here.
    if (field == Field::None)
        message = couldNotConnectMessage();
    qCInfo(lcKeloAccount, "Account creation failed: %lld", static_cast<long long>(error.code()));
    // The error is set first because the button's recomputation reads it: the button goes off
    // until the error is cleared and the state recomputed.
    setError(field, message);
    updateCreateButtonEnabledState();
    logAccountHttpError(error, __LINE__, "createAccount");
}

void TWCreateAccountViewModel::abandonAccountWithoutProfile()
{
    if (!isAccountWithoutProfile())
        return;
    qCInfo(lcKeloAccount, "The new account is signed out: its profile never came");
    if (const auto storage = m_resolver.getCredentialStorageService())
        storage->removeLoginCredentialsFromKeychain();
    m_resolver.endCredentialsService();
    // With the flag down, Create sends the whole form again, and a second call of this method
    // returns at its first check.
    m_accountCreated = false;
}

void TWCreateAccountViewModel::fetchProfile()
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    // The account exists; only its profile is missing while this runs.
    setNetworkRequestCount(m_networkRequestCount + 1);
    api->getProfileWithHandler(MainQueue::bound(
        this, [this](const KeloProfileV2Ptr &profile, const RestResult &, const VantryError &replyError) {
            setNetworkRequestCount(m_networkRequestCount - 1);
            // A reply without an error but also without a profile counts as a failure, since the
            // account would still lack its profile.
            if (replyError || profile == nullptr) {
                setError(Field::None,
                    isNetworkReachable() ? localized(kProfileFetchFailedMessage)
                                         : localized(kOfflineMessage));
                updateCreateButtonEnabledState();
                logAccountHttpError(replyError, __LINE__, "getProfile");
                return;
            }
            // The profile is stored before the notification, so observers can read it from
            // profileInfo(). From here on isAccountWithoutProfile() is false, and
            // abandonAccountWithoutProfile leaves the account signed in.
            m_profileInfo = profile;
            NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidGetProfileNotification), this);
        }));
}
