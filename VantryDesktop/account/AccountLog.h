#pragma once
// The log category of sign-in and the account windows. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.account.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloAccount)
