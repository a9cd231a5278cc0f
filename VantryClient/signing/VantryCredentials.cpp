#include "signing/VantryCredentials.h"

#include "core/RecordConventions.h"
#include "core/VantryJSON.h"

namespace {

// A name as a JSON string with its quotes. An ordinary name is filled in as it is; a quote, a
// backslash or a control character is escaped, because written raw it would leave an entry
// that no longer parses, and the instructor could not sign in again from it.
QString quoted(const QString &text)
{
    return VantryJSON::toJSON(JsonValue(text));
}

QString textOrEmpty(const JsonDictPtr &dictionary, const char *key)
{
    const JsonValue value = dictionary->value(QLatin1String(key));
    return value.isString() ? value.toString() : QString();
}

} // namespace

VantryCredentialsPtr VantryCredentials::vantryCredentialsWithUserID(
    const VantryID &userID, const VantryID &secKey)
{
    return std::make_shared<VantryCredentials>(userID, secKey);
}

VantryCredentialsPtr VantryCredentials::vantryCredentialsFromDictionary(const JsonDictPtr &dictionary)
{
    if (!dictionary)
        return nullptr;
    const std::optional<VantryID> userID
        = RecordConventions::readIdentifier(dictionary->value(QStringLiteral("userid")));
    const std::optional<VantryID> secKey
        = RecordConventions::readIdentifier(dictionary->value(QStringLiteral("seckey")));
    if (!userID || !secKey)
        return nullptr;
    auto credentials = vantryCredentialsWithUserID(*userID, *secKey);
    credentials->setFirstName(textOrEmpty(dictionary, "firstName"));
    credentials->setLastName(textOrEmpty(dictionary, "lastName"));
    credentials->setEmail(textOrEmpty(dictionary, "email"));
    credentials->setRemoteID(textOrEmpty(dictionary, "instructorRemote"));
    return credentials;
}

QString VantryCredentials::description() const
{
    if (m_firstName && m_lastName && m_email) {
        return QStringLiteral(
            "{ \"userid\": \"%1\", \"seckey\": \"%2\", \"firstName\": %3, \"lastName\": %4, \"email\": %5 }")
            .arg(m_userID.description(), m_secKey.description(), quoted(*m_firstName), quoted(*m_lastName),
                quoted(*m_email));
    }
    return QStringLiteral("{ \"userid\": \"%1\", \"seckey\": \"%2\" }")
        .arg(m_userID.description(), m_secKey.description());
}
