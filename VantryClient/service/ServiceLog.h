#pragma once
// The log category of the service client. Debug lines (addresses, file paths) are off unless
// enabled with QT_LOGGING_RULES="vantry.service.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVantryService)
