#pragma once
// What the reporting code knows of a failed request's place: the session, its type, the course and
// the question. The REST and socket error payloads both carry them, as empty texts when unset
// ("missing" by the reporters' convention when they have none at hand).

#include "core/JsonValue.h"
#include "core/VantryError.h"

#include <QString>

class KeloFennicPayloadIdentifiers {
public:
    // The address and method of an error without any user information.
    static constexpr char kMissing[] = "missing";

    QString sessionId() const { return m_sessionId; }
    void setSessionId(const QString &id) { m_sessionId = id; }
    QString sessionType() const { return m_sessionType; }
    void setSessionType(const QString &type) { m_sessionType = type; }
    QString courseId() const { return m_courseId; }
    void setCourseId(const QString &id) { m_courseId = id; }
    QString questionId() const { return m_questionId; }
    void setQuestionId(const QString &id) { m_questionId = id; }

protected:
    // "status" and the four identifiers, in the payloads' order.
    JsonDictPtr dictionaryWithStatus(int64_t status) const
    {
        return JsonDict::create({
            { QStringLiteral("status"), status },
            { QStringLiteral("sessionId"), m_sessionId },
            { QStringLiteral("sessionType"), m_sessionType },
            { QStringLiteral("courseId"), m_courseId },
            { QStringLiteral("questionId"), m_questionId },
        });
    }
    static bool hasUserInfo(const VantryError &error) { return !error.userInfo()->isEmpty(); }

private:
    QString m_sessionId;
    QString m_sessionType;
    QString m_courseId;
    QString m_questionId;
};
