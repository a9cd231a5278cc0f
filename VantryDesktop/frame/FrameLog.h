#pragma once
// The log category of the application frame (start-up, quitting, the main window). Debug lines are
// off unless enabled with QT_LOGGING_RULES="kelo.frame.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloFrame)
