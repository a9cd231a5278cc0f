/*
 * Defines the update's log category, which lets info messages and graver through by default.
 */
#include "update/UpdateLog.h"

Q_LOGGING_CATEGORY(lcKeloUpdate, "kelo.update", QtInfoMsg)
