/*
 * Passes a crash report from an earlier run to telemetry and then prepares the handler for this
 * one. Both halves work on the single file named by pendingReportPath(), so the old report is
 * handled before arming. Failures along the way are logged as warnings and do not stop start-up.
 */
#include "frame/telemetry/TWCrashReporter.h"

#include "frame/KeloCache.h"
#include "frame/telemetry/KeloFennicCrashPayload.h"
#include "frame/telemetry/TelemetryLog.h"

#include "bundle/BundleInfo.h"
#include "crash/CrashHandler.h"
#include "crash/CrashReport.h"

#include <QDir>

void TWCrashReporter::initCrashReporter()
{
    sendPendingReport();
    arm();
}

void TWCrashReporter::sendPendingReport()
{
    if (PendingCrashReport(pendingReportPath()).exists())
        handleCrashReport();
}

bool TWCrashReporter::arm()
{
    // The three-argument arg() fills its places in one pass, so a "%2" inside the display name
    // stays as text. The result has two lines, the second for example "Version: 2.1 (45)".
    const QByteArray header
        = QStringLiteral("Application: %1\nVersion: %2 (%3)\n")
              .arg(BundleInfo::displayName(), BundleInfo::shortVersionString(), BundleInfo::bundleVersion())
              .toUtf8();
    QString error;
    if (CrashHandler::enable(pendingReportPath(), header, &error))
        return true;
    qCWarning(lcKeloTelemetry, "Error enabling crash reporter: %s", qUtf8Printable(error));
    return false;
}

void TWCrashReporter::handleCrashReport()
{
    const PendingCrashReport pending(pendingReportPath());
    // Shared by the three ways out below. A report that cannot be loaded or parsed has to go too,
    // or it would fail again at each start.
    const auto purge = [&pending] {
        QString error;
        if (!pending.purge(&error))
            qCWarning(lcKeloTelemetry, "error purging crash report: %s", qUtf8Printable(error));
    };
    QString error;
    const std::optional<QByteArray> data = pending.load(&error);
    if (!data) {
        qCWarning(lcKeloTelemetry, "Could not load crash report data: %s", qUtf8Printable(error));
        purge();
        return;
    }
    const std::optional<CrashReport> report = CrashReport::fromData(*data, &error);
    if (!report) {
        qCWarning(lcKeloTelemetry, "Could not parse crash report data: %s", qUtf8Printable(error));
        purge();
        return;
    }
    qCInfo(lcKeloTelemetry).noquote() << "Crash Report:" << report->text();
    // Without a session TWFennic drops the event and the purge still follows, so the session has
    // to be started before this runs.
    KeloFennicCrashPayload::logCrashInFennicWithInfo(KeloFennicCrashPayload(report->text()));
    purge();
}

QString TWCrashReporter::pendingReportPath()
{
    return QDir(KeloCache::userDataPath()).filePath(QString::fromLatin1(kPendingReportName));
}
