#pragma once
// The log category of the polling session. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.session.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloSession)
