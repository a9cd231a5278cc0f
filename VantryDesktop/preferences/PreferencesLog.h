#pragma once
// The log category of the preferences window. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.preferences.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloPreferences)
