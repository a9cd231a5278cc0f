#pragma once
// The log category of the dashboard (course lists, selection, the dashboard's own requests). Debug lines
// are off unless enabled with QT_LOGGING_RULES="kelo.dashboard.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloDashboard)
