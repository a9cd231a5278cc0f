/*
 * Turns the bytes a crash left on disk into a CrashReport, and finds, reads and deletes the file
 * they came from. Loading and checking are separate steps: load() returns the bytes whatever they
 * hold, and fromData() decides whether they form a report.
 */
#include "crash/CrashReport.h"

#include "crash/CrashHandler.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

std::optional<CrashReport> CrashReport::fromData(const QByteArray &data, QString *error)
{
    const auto fail = [error](const QString &reason) -> std::optional<CrashReport> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QString text = QString::fromUtf8(data);
    if (!text.startsWith(QLatin1String(kFirstLine) + QLatin1Char('\n')))
        return fail(QStringLiteral("not a crash report"));
    static const QRegularExpression signalLine(
        QStringLiteral("^Signal: (\\d+) "), QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = signalLine.match(text);
    // Without a match the number is 0, and toInt() also gives 0 for digits too large for an int.
    // No fatal signal is 0, so both cases are refused below.
    const int signalNumber = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (std::find(
            std::begin(CrashHandler::kFatalSignals), std::end(CrashHandler::kFatalSignals), signalNumber)
        == std::end(CrashHandler::kFatalSignals))
        return fail(QStringLiteral("the report names no fatal signal"));
    if (!text.contains(QLatin1String("\nBacktrace:\n")))
        return fail(QStringLiteral("the report holds no back trace"));
    return CrashReport(signalNumber, text);
}

bool PendingCrashReport::exists() const
{
    return QFileInfo::exists(m_path);
}

std::optional<QByteArray> PendingCrashReport::load(QString *error) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return file.readAll();
}

bool PendingCrashReport::purge(QString *error) const
{
    // The result is ignored: there may be no partial file, and the finished report alone decides
    // the outcome.
    QFile::remove(temporaryPath(m_path));
    QFile file(m_path);
    if (!file.exists() || file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}
