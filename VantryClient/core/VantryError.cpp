/*
 * Holds an error as one immutable block that its copies share; without a block there is no error,
 * and the accessors answer with empty values. The constructor puts an empty dictionary in place of
 * a null one, so they need no further check. User information is copied on the way in and again by
 * userInfo().
 */
#include "core/VantryError.h"

VantryError::VantryError(
    const QString &domain, int64_t code, const std::optional<QString> &message, const JsonDictPtr &userInfo)
    : m_data(std::make_shared<Data>(
        Data { domain, code, message, userInfo ? userInfo->copy() : JsonDict::create() }))
{
}

VantryError VantryError::vantryErrorWithStatusCode(int64_t code, const QString &message)
{
    // The message counts as present even when empty, so localizedDescription returns it, not the
    // generic text.
    return VantryError(QString::fromLatin1(kVantryErrorDomain), code, message);
}

VantryError VantryError::vantryErrorWithStatusCode(
    int64_t code, const std::optional<QString> &message, const JsonDictPtr &userInfo)
{
    return VantryError(QString::fromLatin1(kVantryErrorDomain), code, message, userInfo);
}

QString VantryError::domain() const
{
    return m_data ? m_data->domain : QString();
}

int64_t VantryError::code() const
{
    // Real errors may carry 0 too (VantryJSON's parse errors do): ask isNull whether there is one.
    return m_data ? m_data->code : 0;
}

std::optional<QString> VantryError::message() const
{
    return m_data ? m_data->message : std::nullopt;
}

QString VantryError::localizedDescription() const
{
    if (!m_data)
        return QString();
    if (m_data->message)
        return *m_data->message;
    return QStringLiteral("The operation couldn't be completed. (%1 error %2.)")
        .arg(m_data->domain)
        .arg(m_data->code);
}

JsonDictPtr VantryError::userInfo() const
{
    return m_data ? m_data->userInfo->copy() : JsonDict::create();
}

JsonValue VantryError::userInfoValue(const QString &key) const
{
    return m_data ? m_data->userInfo->value(key) : JsonValue();
}
