#pragma once
// The logging category of the course panels.

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloCourses)
