/*
 * Defines the foundation types' log category, with debug messages off by default.
 */
#include "core/CoreLog.h"

Q_LOGGING_CATEGORY(lcVantryCore, "vantry.core", QtInfoMsg)
