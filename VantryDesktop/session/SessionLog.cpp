/*
 * Defines the logging category once, with info as its lowest default level.
 */
#include "session/SessionLog.h"

Q_LOGGING_CATEGORY(lcKeloSession, "kelo.session", QtInfoMsg)
