#pragma once
// The telemetry event of a failed socket message ("Socket Message Error"), made from its error.

#include "frame/telemetry/KeloFennicPayloadIdentifiers.h"

#include <QString>

#include <cstdint>

inline constexpr char kFennicSocketErrorEvent[] = "Socket Message Error";

class KeloFennicSocketErrorPayload : public KeloFennicPayloadIdentifiers {
public:
    // Status -1, an empty resource and every text empty.
    KeloFennicSocketErrorPayload();
    // The error's code as the status, and its resource and method from the user information (an
    // empty resource and "missing" when the error has no user information at all).
    explicit KeloFennicSocketErrorPayload(const VantryError &error);

    // "status", "sessionId", "sessionType", "courseId", "questionId", "resource", "method" and
    // "applicationContext"; unset texts are empty, an unset resource an empty list.
    JsonDictPtr payloadDictionary() const;
    static void logSocketErrorInFennicWithInfo(const KeloFennicSocketErrorPayload &payload);

    int64_t status() const { return m_status; }
    void setStatus(int64_t status) { m_status = status; }
    JsonListPtr resource() const { return m_resource; }
    void setResource(const JsonListPtr &resource) { m_resource = resource; }
    QString method() const { return m_method; }
    void setMethod(const QString &method) { m_method = method; }
    QString applicationContext() const { return m_applicationContext; }
    void setApplicationContext(const QString &context) { m_applicationContext = context; }

private:
    int64_t m_status = 0;
    JsonListPtr m_resource;
    QString m_method;
    QString m_applicationContext;
};
