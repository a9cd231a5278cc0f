/*
 * Turns a failed socket message's error into one telemetry event. The constructor takes the values
 * out of the error, the setters can change them, and payloadDictionary() adds them to what
 * dictionaryWithStatus() gives before fennicLogPayload() sends the result on.
 */
#include "frame/telemetry/KeloFennicSocketErrorPayload.h"

#include "frame/telemetry/TWFennic.h"

KeloFennicSocketErrorPayload::KeloFennicSocketErrorPayload()
    : m_status(-1)
    , m_resource(JsonList::create())
{
}

KeloFennicSocketErrorPayload::KeloFennicSocketErrorPayload(const VantryError &error)
{
    // A false error leaves the in-class initializers in force: status 0 and a null resource, not
    // the -1 and empty list of the default constructor. payloadDictionary() turns that null into
    // an empty list.
    if (!error)
        return;
    m_status = error.code();
    if (!hasUserInfo(error)) {
        m_resource = JsonList::create();
        m_method = QString::fromLatin1(kMissing);
    } else {
        m_resource = error.userInfoValue(QString::fromLatin1(kFennicResourceKey)).toList();
        m_method = error.userInfoValue(QString::fromLatin1(kFennicMethodKey)).toString();
    }
}

JsonDictPtr KeloFennicSocketErrorPayload::payloadDictionary() const
{
    const JsonDictPtr dictionary = dictionaryWithStatus(m_status);
    // A copy: the session keeps the dictionary, and the list may change in its owner's hands.
    dictionary->insert(QStringLiteral("resource"), m_resource ? m_resource->copy() : JsonList::create());
    dictionary->insert(QStringLiteral("method"), m_method);
    dictionary->insert(QStringLiteral("applicationContext"), m_applicationContext);
    return dictionary;
}

void KeloFennicSocketErrorPayload::logSocketErrorInFennicWithInfo(const KeloFennicSocketErrorPayload &payload)
{
    fennicLogPayload(kFennicSocketErrorEvent, "Fennic socket error log:", payload.payloadDictionary());
}
