#pragma once
// The log category of the foundation types (the files kept to their owner).

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcVantryCore)
