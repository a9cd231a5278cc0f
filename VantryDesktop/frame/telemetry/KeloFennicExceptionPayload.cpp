/*
 * Turns an exception into a message and a list of stack frames, and these into a dictionary for
 * the shared logger. The exception is read only in the constructor, so the payload doesn't need it
 * afterwards.
 */
#include "frame/telemetry/KeloFennicExceptionPayload.h"

#include "frame/telemetry/TWFennic.h"
#include "frame/telemetry/TWSFennicException.h"

KeloFennicExceptionPayload::KeloFennicExceptionPayload(const std::exception *exception)
{
    if (!exception)
        return;
    m_exceptionMessage = QString::fromUtf8(exception->what());
    // The cast gives null for other exception types; their frames then show where this payload was
    // made, not where the exception was thrown.
    const auto *own = dynamic_cast<const TWSFennicException *>(exception);
    m_stacktrace = own ? own->callStackSymbols() : TWSFennicException::currentCallStackSymbols();
}

JsonDictPtr KeloFennicExceptionPayload::payloadDictionary() const
{
    const JsonListPtr stack = JsonList::create();
    for (const QString &frame : m_stacktrace)
        stack->append(frame);
    return JsonDict::create({
        { QStringLiteral("exceptionMessage"), m_exceptionMessage },
        { QStringLiteral("stacktrace"), stack },
        { QStringLiteral("applicationContext"), m_applicationContext },
    });
}

void KeloFennicExceptionPayload::logNetworkErrorInFennicWithInfo(const KeloFennicExceptionPayload &payload)
{
    fennicLogPayload(kFennicExceptionEvent, "Fennic exception log:", payload.payloadDictionary());
}
