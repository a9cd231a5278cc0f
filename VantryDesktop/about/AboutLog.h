#pragma once
// The log category of the about window. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.about.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloAbout)
