#pragma once
// The exception the telemetry facade raises for a user id that is not an identifier (a programming
// error). It keeps the call stack of the place that raised it, for the "Exception" event.

#include <QString>
#include <QStringList>

#include <exception>

class TWSFennicException : public std::exception {
public:
    static constexpr char kName[] = "TWSFennicException";

    explicit TWSFennicException(const QString &reason);

    QString name() const { return QString::fromLatin1(kName); }
    QString reason() const { return m_reason; }
    QStringList callStackSymbols() const { return m_callStackSymbols; }
    const char *what() const noexcept override { return m_what.constData(); }

    // The calling thread's stack, one text per frame, innermost first.
    static QStringList currentCallStackSymbols();

private:
    QString m_reason;
    QByteArray m_what;
    QStringList m_callStackSymbols;
};
