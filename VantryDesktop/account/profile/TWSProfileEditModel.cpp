/*
 * Keeps the edited profile values and exchanges them with the service. Text from the institution
 * field goes to institutionSearch, whose reply refills the search list; setInstitutionNameInField
 * then looks the text up in that list to find the id, and updateProfile sends this id rather than
 * the name. List and switch changes are announced by signals, the outcome of an update by
 * notifications with the model as their object. The plain value setters announce nothing.
 */
#include "account/profile/TWSProfileEditModel.h"

#include "account/AccountLog.h"
#include "frame/InstitutionSearch.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWWindowControllerBase.h"

#include "service/FacilitatorCredentialedRestApi.h"

#include "bundle/Localizer.h"
#include "dispatch/MainQueue.h"
#include "dispatch/SoftAssert.h"
#include "notifications/NotificationCenter.h"

namespace {

constexpr int64_t kUnprocessable = 422;

QString nonNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The error's user information as the notification carries it: the fields with a text each.
QVariantMap fieldMessages(const JsonDictPtr &userInfo)
{
    QVariantMap messages;
    if (userInfo == nullptr)
        return messages;
    for (const QString &key : userInfo->keys()) {
        const JsonValue value = userInfo->value(key);
        if (value.isString())
            messages.insert(key, value.toString());
    }
    return messages;
}

} // namespace

// The field text starts as the current institution name and the valid flag as true, so an unedited
// profile keeps its given id and can pass validateFields before any search has run.
TWSProfileEditModel::TWSProfileEditModel(TWDependencyResolver &resolver, const QString &institutionName,
    const QString &institutionId, const QString &firstName, const QString &lastName, const QString &email,
    const QString &remoteId, QObject *parent)
    : QObject(parent)
    , m_resolver(resolver)
    , m_institutionName(institutionName)
    , m_institutionId(institutionId)
    , m_firstName(firstName)
    , m_lastName(lastName)
    , m_email(email)
    , m_remoteId(nonNull(remoteId))
    , m_isInstitutionValid(true)
    , m_institutionNameInField(institutionName)
{
}

void TWSProfileEditModel::setInstitutionSearchList(const JsonListPtr &list)
{
    // A null list becomes an empty one because institutionSearchNameList dereferences the pointer
    // unchecked.
    m_institutionSearchList = list != nullptr ? list->copy() : JsonList::create();
    emit institutionSearchListChanged();
}

// Skipped entries shift the positions: if the second of three has no name, the third is at index 1
// here but 2 in the search list. Match by name, not by index.
QStringList TWSProfileEditModel::institutionSearchNameList() const
{
    QStringList names;
    for (const JsonValue &entry : *m_institutionSearchList) {
        const JsonDictPtr institution = entry.toDictionary();
        const JsonValue name
            = institution != nullptr ? institution->value(QStringLiteral("name")) : JsonValue();
        if (name.isString())
            names.append(name.toString());
    }
    return names;
}

// Both flags are set before the signal, so a listener reads them in step. It is emitted even when
// nothing changed.
void TWSProfileEditModel::setIsInstitutionValid(bool valid)
{
    m_isInstitutionValid = valid;
    m_isSearchLensImageHidden = !valid;
    emit stateChanged();
}

// Only the last search's list is consulted, so text that is not in it leaves the previously chosen
// id in place.
void TWSProfileEditModel::setInstitutionNameInField(const QString &text)
{
    m_institutionNameInField = text;
    if (const std::optional<QString> id = InstitutionSearch::idForName(m_institutionSearchList, text))
        m_institutionId = *id;
}

void TWSProfileEditModel::setIsSaveButtonEnabled(bool enabled)
{
    // Without this check a listener that sets the switch in answer to stateChanged would set off
    // the signal again.
    if (enabled == m_isSaveButtonEnabled)
        return;
    m_isSaveButtonEnabled = enabled;
    emit stateChanged();
}

// Tests for emptiness alone: a single space passes, and neither the e-mail's form nor the
// institution id is looked at.
bool TWSProfileEditModel::validateFields() const
{
    return !m_institutionNameInField.isEmpty() && !m_firstName.isEmpty() && !m_lastName.isEmpty()
        && !m_email.isEmpty();
}

void TWSProfileEditModel::institutionSearch(const QString &text)
{
    InstitutionSearch::search(
        m_resolver, text, this, [this] { return m_institutionNameInField; },
        [this](const JsonDictPtr &reply) {
            const JsonValue institutions
                = reply != nullptr ? reply->value(QStringLiteral("institutions")) : JsonValue();
            // A reply without a list under "institutions" keeps the earlier results and emits
            // nothing, whereas an empty list is accepted and clears them.
            if (institutions.toList() == nullptr) {
                qCWarning(lcKeloAccount, "Error: Wrong data is recieved for Institution search");
                return;
            }
            setInstitutionSearchList(institutions.toList());
        },
        [](const VantryError &error) { logAccountHttpError(error, __LINE__, "institutionSearch"); });
}

void TWSProfileEditModel::updateProfile()
{
    const auto api = m_resolver.getFacilitatorCredentialedRestApiService();
    if (!KELO_SOFT_ASSERT(lcKeloAccount(), api != nullptr))
        return;
    qCInfo(lcKeloAccount, "Updating the profile");
    // All five values are strings, so the compiler would not notice a swapped pair; the e-mail
    // comes first and the institution id last.
    api->profileUpdateWithEmail(m_email, m_firstName, m_lastName, m_remoteId, m_institutionId,
        MainQueue::bound(this, [this](const RestResult &reply, const VantryError &error) {
            NotificationCenter &center = NotificationCenter::defaultCenter();
            if (!error) {
                qCInfo(lcKeloAccount, "Profile updated");
                center.post(QString::fromLatin1(kProfileEditUpdatedNotification), this);
                return;
            }
            // The editor shows the failure at once; the institution's refusal comes after it, as an alert.
            center.post(QString::fromLatin1(kProfileUpdateErrorNotification), this,
                { { QString::fromLatin1(kProfileUpdateErrorCodeKey), QVariant::fromValue(error.code()) },
                    { QString::fromLatin1(kProfileUpdateErrorUserInfoKey),
                        fieldMessages(error.userInfo()) } });
            // Other failures end here, after the notification, with just a log entry.
            if (error.code() != kUnprocessable) {
                logAccountHttpError(error, __LINE__, "updateProfile");
                return;
            }
            // The reply's body is preferred, with the error's own information as the fallback.
            const JsonDictPtr refused = reply.dictionary() != nullptr ? reply.dictionary() : error.userInfo();
            const JsonValue institution
                = refused != nullptr ? refused->value(QStringLiteral("institutionId")) : JsonValue();
            // With no "institutionId" entry the refusal concerns something else, which the
            // notification has already reported, so no alert follows.
            if (institution.isNothing())
                return;
            // Save comes back on ahead of the alert; the other failure paths here leave the switch
            // as it was.
            setIsSaveButtonEnabled(true);
            TWWindowControllerBase::showErrorWithTitle(
                Localizer::localizedString(QString::fromLatin1(kInstitutionCannotBeSelectedTitle)),
                institution.toString());
        }));
}
