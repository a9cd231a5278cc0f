#pragma once
// A crash report that an earlier run left: where it waits, loading it, reading it and removing it.

#include <QByteArray>
#include <QString>

#include <optional>

class CrashReport {
public:
    // The first line of every report the crash handler writes.
    static constexpr char kFirstLine[] = "Crash report";

    // The report's bytes when they are one the handler wrote (its first line, the signal and the
    // back trace are there); otherwise nothing, with the reason in error.
    static std::optional<CrashReport> fromData(const QByteArray &data, QString *error);

    int signalNumber() const { return m_signalNumber; }
    // The report as readable text.
    QString text() const { return m_text; }

private:
    CrashReport(int signalNumber, const QString &text)
        : m_signalNumber(signalNumber)
        , m_text(text)
    {
    }

    int m_signalNumber;
    QString m_text;
};

// The file of the report a crash left for the next start.
class PendingCrashReport {
public:
    explicit PendingCrashReport(const QString &path)
        : m_path(path)
    {
    }

    QString path() const { return m_path; }
    bool exists() const;
    // The report's bytes, or nothing with the reason in error.
    std::optional<QByteArray> load(QString *error) const;
    // Removes the report (and a half-written one beside it); false with the reason when it stays.
    bool purge(QString *error) const;

    // Where the handler writes before the report is complete.
    static QString temporaryPath(const QString &path) { return path + QStringLiteral(".partial"); }

private:
    QString m_path;
};
