/*
 * Defines the preferences log category, which passes info and above by default.
 */
#include "preferences/PreferencesLog.h"

Q_LOGGING_CATEGORY(lcKeloPreferences, "kelo.preferences", QtInfoMsg)
