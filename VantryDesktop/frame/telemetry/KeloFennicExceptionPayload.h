#pragma once
// The telemetry event of an exception ("Exception"): its message and the call stack.

#include "core/JsonValue.h"

#include <QString>
#include <QStringList>

#include <exception>

inline constexpr char kFennicExceptionEvent[] = "Exception";

class KeloFennicExceptionPayload {
public:
    // With an exception: its message, and its call stack (the stack it was raised on when it kept
    // one, as TWSFennicException does, else the stack of this call). Without one, all unset.
    explicit KeloFennicExceptionPayload(const std::exception *exception);

    // "exceptionMessage", "stacktrace" and "applicationContext"; unset values are empty.
    JsonDictPtr payloadDictionary() const;
    static void logNetworkErrorInFennicWithInfo(const KeloFennicExceptionPayload &payload);

    QString applicationContext() const { return m_applicationContext; }
    void setApplicationContext(const QString &context) { m_applicationContext = context; }
    QString exceptionMessage() const { return m_exceptionMessage; }
    void setExceptionMessage(const QString &message) { m_exceptionMessage = message; }
    QStringList stacktrace() const { return m_stacktrace; }
    void setStacktrace(const QStringList &stacktrace) { m_stacktrace = stacktrace; }

private:
    QString m_applicationContext;
    QString m_exceptionMessage;
    QStringList m_stacktrace;
};
