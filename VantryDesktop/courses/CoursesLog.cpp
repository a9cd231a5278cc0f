#include "courses/CoursesLog.h"

Q_LOGGING_CATEGORY(lcKeloCourses, "kelo.courses", QtInfoMsg)
