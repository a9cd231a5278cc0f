/*
 * Takes the code, address and method from a request's error and joins them with the base class's
 * identifiers in one dictionary for the shared logger.
 */
#include "frame/telemetry/KeloFennicHttpErrorPayload.h"

#include "frame/telemetry/TWFennic.h"

KeloFennicHttpErrorPayload::KeloFennicHttpErrorPayload()
    : m_errorCode(-1)
{
}

KeloFennicHttpErrorPayload::KeloFennicHttpErrorPayload(const VantryError &error)
{
    // Leaves the code at its initial 0, unlike the default constructor's -1.
    if (!error)
        return;
    m_errorCode = error.code();
    if (!hasUserInfo(error)) {
        m_url = QString::fromLatin1(kMissing);
        m_method = QString::fromLatin1(kMissing);
    } else {
        // The word "missing" is not used here, even if one of the two keys is absent.
        m_url = error.userInfoValue(QString::fromLatin1(kFennicUrlKey)).toString();
        m_method = error.userInfoValue(QString::fromLatin1(kFennicMethodKey)).toString();
    }
}

JsonDictPtr KeloFennicHttpErrorPayload::payloadDictionary() const
{
    // The base class makes a new dictionary on each call, so these inserts don't touch one handed
    // out before.
    const JsonDictPtr dictionary = dictionaryWithStatus(m_errorCode);
    dictionary->insert(QStringLiteral("url"), m_url);
    dictionary->insert(QStringLiteral("method"), m_method);
    // The caller's context always goes out under this key, though the property is the log info.
    dictionary->insert(QStringLiteral("applicationContext"), m_logInfo);
    return dictionary;
}

void KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(const KeloFennicHttpErrorPayload &payload)
{
    fennicLogPayload(kFennicHttpErrorEvent, "Fennic network error log:", payload.payloadDictionary());
}
