#pragma once
// The logging category of the course panels, and the telemetry event of a failed course request.

#include <QLoggingCategory>
#include <QString>

class VantryError;

Q_DECLARE_LOGGING_CATEGORY(lcKeloCourses)

// Sends the service's error to telemetry with the source line, the function and the course's id ("missing"
// for none).
void logCourseHttpError(const VantryError &error, int line, const char *function, const QString &courseId);
