#pragma once
// The log category of the session socket and its messages. Debug lines are off unless enabled
// with QT_LOGGING_RULES="vantry.realtime.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVantryRealtime)
