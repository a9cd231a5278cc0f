#pragma once
// The telemetry event of a failed REST request ("HTTP Error"), made from the request's error.

#include "frame/telemetry/KeloFennicPayloadIdentifiers.h"

#include <QString>

#include <cstdint>

inline constexpr char kFennicHttpErrorEvent[] = "HTTP Error";

class KeloFennicHttpErrorPayload : public KeloFennicPayloadIdentifiers {
public:
    // Status -1 and every text empty.
    KeloFennicHttpErrorPayload();
    // The error's code as the status, and its address and method from the user information
    // ("missing" for both when the error has no user information at all).
    explicit KeloFennicHttpErrorPayload(const VantryError &error);

    // "status", "sessionId", "sessionType", "courseId", "questionId", "url", "method" and
    // "applicationContext" (the log info); unset texts are empty.
    JsonDictPtr payloadDictionary() const;
    static void logNetworkErrorInFennicWithInfo(const KeloFennicHttpErrorPayload &payload);

    int64_t errorCode() const { return m_errorCode; }
    void setErrorCode(int64_t code) { m_errorCode = code; }
    QString url() const { return m_url; }
    void setUrl(const QString &url) { m_url = url; }
    QString method() const { return m_method; }
    void setMethod(const QString &method) { m_method = method; }
    QString logInfo() const { return m_logInfo; }
    void setLogInfo(const QString &info) { m_logInfo = info; }

private:
    int64_t m_errorCode = 0;
    QString m_url;
    QString m_method;
    QString m_logInfo;
};
