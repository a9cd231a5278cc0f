#pragma once
// The log category of the results views. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.results.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloResults)
