#pragma once
// The account-creation form's state, which the window's controls show: the fields' texts, the institution
// search's last answer and the picked institution, the one message and the error mark of the field it is
// about, and the spinner and overlay of the running request. It checks the form in its fixed order and
// makes the service calls: the institution search, the account creation, the sign-in with the new
// credentials and the new profile's fetch; it posts "didGetProfile" when that profile is in.

#include "core/JsonValue.h"
#include "records/KeloProfileV2.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class TWDependencyResolver;
class VantryError;

inline constexpr char kDidGetProfileNotification[] = "didGetProfile";

inline constexpr char kInstitutionRequiredMessage[] = "Institution is required.";
inline constexpr char kNewInstitutionMessage[]
    = "New institutions are not supported at this time. Please use an existing institution provided in "
      "the 'Your Institution' field.";
inline constexpr char kFirstNameRequiredMessage[] = "First name is required.";
inline constexpr char kLastNameRequiredMessage[] = "Last name is required.";
inline constexpr char kEmailRequiredMessage[] = "Email is required.";
inline constexpr char kInvalidEmailMessage[] = "Please enter a valid email address.";
inline constexpr char kPasswordRequiredMessage[] = "Password is required.";
inline constexpr char kPasswordTooShortMessage[] = "Password must be at least 8 characters.";
inline constexpr char kPasswordsDoNotMatchMessage[] = "Passwords do not match.";
// The service's texts that name a field.
inline constexpr char kServiceInvalidEmailMessage[] = "Not a valid email address.";
inline constexpr char kServiceEmailInUseMessage[]
    = "Email address already in use. Please try a different email.";
inline constexpr char kServiceInvalidRemoteIdMessage[] = "Not a valid remote ID";
inline constexpr char kInvalidRemoteIdShownMessage[] = "Not a valid remote ID.";
inline constexpr char kCouldNotConnectShortMessage[] = "Could not connect";
inline constexpr char kOfflineMessage[] = "The internet connection appears to be offline.";
inline constexpr char kProfileFetchFailedMessage[]
    = "Failed to get profile. Please check your network connection and try again.";

class TWCreateAccountViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool isCreateButtonEnabled READ isCreateButtonEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool isProgressIndicatorHidden READ isProgressIndicatorHidden NOTIFY stateChanged)
    Q_PROPERTY(QStringList autoCompletions READ autoCompletions NOTIFY autoCompletionsChanged)
public:
    // The fields that carry an error mark, in the order of the form.
    enum class Field { None, Institution, FirstName, LastName, Email, Password, ConfirmPassword, RemoteId };
    Q_ENUM(Field)

    explicit TWCreateAccountViewModel(TWDependencyResolver &resolver, QObject *parent = nullptr);

    // Whether the service's host can be reached, for the offline message (tests set it).
    void setNetworkReachableCheck(std::function<bool()> check) { m_isNetworkReachable = std::move(check); }

    // The fields' texts.
    QString institutionInField() const { return m_institutionInField; }
    // Also takes the id of the last listed institution of that exact name; without one the id stays.
    void setInstitutionInField(const QString &text);
    QString institution() const { return m_institution; }
    void setInstitution(const QString &name) { m_institution = name; }
    QString institutionId() const { return m_institutionId; }
    QString firstName() const { return m_firstName; }
    void setFirstName(const QString &text) { m_firstName = text; }
    QString lastName() const { return m_lastName; }
    void setLastName(const QString &text) { m_lastName = text; }
    QString email() const { return m_email; }
    void setEmail(const QString &text) { m_email = text; }
    QString password() const { return m_password; }
    void setPassword(const QString &text) { m_password = text; }
    QString confirmPassword() const { return m_confirmPassword; }
    void setConfirmPassword(const QString &text) { m_confirmPassword = text; }
    QString instructorRemoteId() const { return m_instructorRemoteId; }
    void setInstructorRemoteId(const QString &text) { m_instructorRemoteId = text; }
    bool isTermsAgreed() const { return m_isTermsAgreed; }
    // Stores the box's state and recomputes the Create button.
    void setIAgreeCheckboxState(bool checked);

    // The last search answer: institution objects ("name", "id") and their names, the list's rows.
    const JsonListPtr &institutions() const { return m_institutions; }
    QStringList autoCompletions() const { return m_autoCompletions; }
    // Appends the named entries of the array (both lists stay in step).
    void setInstitutions(const JsonListPtr &institutions);

    bool isError() const { return m_isError; }
    QString errorMessage() const { return m_errorMessage; }
    // The field whose error mark shows, None when none does.
    Field errorField() const { return m_errorField; }
    bool isCreateButtonEnabled() const { return m_isCreateButtonEnabled; }
    qint64 networkRequestCount() const { return m_networkRequestCount; }
    // The spinner and the overlay show while the account-creation request runs.
    bool isProgressIndicatorHidden() const { return m_networkRequestCount == 0; }
    KeloProfileV2Ptr profileInfo() const { return m_profileInfo; }

    // An edit: the message and the marks go.
    void clearError();
    void updateCreateButtonEnabledState();
    // The seven checks in order; only the first failure is reported.
    void validate();
    // The remote-ID check alone, on a text (the field as it is left).
    void validateInstructorRemoteId(const QString &remoteId);
    bool isEmailValid() const;
    static bool isEmailValid(const QString &email);

    // Sends the search for text; a reply that comes when the field holds another text is dropped.
    void institutionSearch(const QString &text);
    // Validates, then creates the account, signs in with it and fetches its profile. Once the account is
    // made, only its profile is fetched again (the form is no longer what counts).
    void createAccount();
    // Whether the service made the account (and it is signed in) while its profile is still missing.
    bool isAccountWithoutProfile() const { return m_accountCreated && m_profileInfo == nullptr; }
    // The form is left without the profile: the new account is signed out again, its credentials removed.
    void abandonAccountWithoutProfile();

signals:
    void stateChanged();
    void autoCompletionsChanged();

private:
    void setError(Field field, const QString &message);
    void setNetworkRequestCount(qint64 count);
    // The service's failure, matched to a field where its text names one.
    void accountCreationFailed(const VantryError &error);
    void fetchProfile();
    bool isNetworkReachable() const;
    QString couldNotConnectMessage() const;
    void takeSearchReply(const JsonDictPtr &reply);

    TWDependencyResolver &m_resolver;
    std::function<bool()> m_isNetworkReachable;

    QString m_institutionInField;
    QString m_institution;
    QString m_institutionId;
    QString m_firstName;
    QString m_lastName;
    QString m_email;
    QString m_password;
    QString m_confirmPassword;
    QString m_instructorRemoteId;
    bool m_isTermsAgreed = false;
    JsonListPtr m_institutions = JsonList::create();
    QStringList m_autoCompletions;

    bool m_isError = false;
    QString m_errorMessage;
    Field m_errorField = Field::None;
    bool m_isCreateButtonEnabled = false;
    qint64 m_networkRequestCount = 0;
    bool m_accountCreated = false;
    KeloProfileV2Ptr m_profileInfo;
};
