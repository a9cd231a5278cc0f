/*
 * Defines the toolkit's log category, on from info level upwards.
 */
#include "widgets/WidgetsLog.h"

Q_LOGGING_CATEGORY(lcKeloWidgets, "kelo.widgets", QtInfoMsg)
