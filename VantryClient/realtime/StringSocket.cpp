/*
 * Builds each address by filling a fixed template; nothing is percent-encoded and no slash is
 * added after the base address, so one without its final slash would run into the path.
 */
#include "realtime/StringSocket.h"

#include "signing/DateRFC.h"

QString StringSocket::openPollingUrlForBaseUrl(
    const QString &baseUrl, const VantryID &courseId, const VantryID &sessionId)
{
    // The arguments follow the markers, not the parameter order: the session id goes into the
    // path, the course id into the query. A single call fills all four, so a percent sign in the
    // base address is never taken for a marker.
    return QStringLiteral("%1vantry/v2/session/course/create/%2?courseId=%3&utcOffset=%4")
        .arg(baseUrl, sessionId.description(), courseId.description(), DateRFC::currentUTCOffset());
}

QString StringSocket::reconnectPollingUrlForBaseUrl(const QString &baseUrl, const VantryID &sessionId)
{
    return QStringLiteral("%1vantry/v1/session/reopen/%2").arg(baseUrl, sessionId.description());
}

QString StringSocket::openQuizzingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId)
{
    return QStringLiteral("%1vantry/v1/session/quizadmin/join/%2").arg(baseUrl, courseId.description());
}

QString StringSocket::reconnectQuizzingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId)
{
    // Quizzing reopens by course id, whereas polling reopens by session id.
    return openQuizzingUrlForBaseUrl(baseUrl, courseId);
}

QString StringSocket::joinPollingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId)
{
    return QStringLiteral("%1vantry/v1/session/course/join/%2").arg(baseUrl, courseId.description());
}

QString StringSocket::joinQuizzingUrlForBaseUrl(const QString &baseUrl, const VantryID &courseId)
{
    return QStringLiteral("%1vantry/v1/session/quiz/join/%2").arg(baseUrl, courseId.description());
}
