/*
 * Defines the dashboard's log category, which starts at info level.
 */
#include "dashboard/DashboardLog.h"

Q_LOGGING_CATEGORY(lcKeloDashboard, "kelo.dashboard", QtInfoMsg)
