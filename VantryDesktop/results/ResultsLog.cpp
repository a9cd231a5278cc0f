/*
 * Defines the results views' log category, enabled from info level up.
 */
#include "results/ResultsLog.h"

Q_LOGGING_CATEGORY(lcKeloResults, "kelo.results", QtInfoMsg)
