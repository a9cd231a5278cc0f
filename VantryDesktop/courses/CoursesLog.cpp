/*
 * Sets up the logging category, which starts at info level unless logging rules change it, and
 * packs a failed request's error, origin and course into one telemetry payload.
 */
#include "courses/CoursesLog.h"

#include "frame/telemetry/KeloFennicHttpErrorPayload.h"

Q_LOGGING_CATEGORY(lcKeloCourses, "kelo.courses", QtInfoMsg)

void logCourseHttpError(const VantryError &error, int line, const char *function, const QString &courseId)
{
    KeloFennicHttpErrorPayload payload(error);
    payload.setLogInfo(QString::asprintf("%d %s\n", line, function));
    payload.setCourseId(courseId.isEmpty() ? QStringLiteral("missing") : courseId);
    KeloFennicHttpErrorPayload::logNetworkErrorInFennicWithInfo(payload);
}
