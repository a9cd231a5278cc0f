/*
 * Turns a failed request into one telemetry record, with the payload chosen by the keys in the
 * error's details. The socket's resource key is tested first, so an error carrying both keys is
 * logged as a socket error, and one with neither key is not logged. Callers that know the request
 * was HTTP call logHttpError directly, which makes no such test.
 */
#include "session/SessionTelemetry.h"

#include "frame/telemetry/KeloFennicHttpErrorPayload.h"
#include "frame/telemetry/KeloFennicPayloadIdentifiers.h"
#include "frame/telemetry/KeloFennicSocketErrorPayload.h"

QString SessionTelemetry::idTextOrMissing(const std::optional<VantryID> &id)
{
    return id ? id->description() : QString::fromLatin1(KeloFennicPayloadIdentifiers::kMissing);
}

void SessionTelemetry::logHttpError(
    const VantryError &error, const QString &context, const QString &sessionId, const QString &questionId)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(context);
    payload.setSessionId(sessionId);
    // Null means no question. An empty but non-null id is still put in the payload.
    if (!questionId.isNull())
        payload.setQuestionId(questionId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}

void SessionTelemetry::logServiceError(
    const VantryError &error, const QString &context, const QString &sessionId, const QString &questionId)
{
    if (error.userInfo()->contains(QString::fromLatin1(kFennicResourceKey))) {
        KeloFennicSocketErrorPayload payload(error);
        payload.setApplicationContext(context);
        payload.setSessionId(sessionId);
        if (!questionId.isNull())
            payload.setQuestionId(questionId);
        KeloFennicSocketErrorPayload::logSocketErrorInFennicWithInfo(payload);
    } else if (error.userInfo()->contains(QString::fromLatin1(kFennicUrlKey))) {
        logHttpError(error, context, sessionId, questionId);
    }
}
