/*
 * Defines the service client's log category, enabled from info level upward.
 */
#include "service/ServiceLog.h"

Q_LOGGING_CATEGORY(lcVantryService, "vantry.service", QtInfoMsg)
