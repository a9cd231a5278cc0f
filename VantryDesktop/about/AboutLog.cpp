/*
 * Gives the declared log category its single definition, with its name.
 */
#include "about/AboutLog.h"

Q_LOGGING_CATEGORY(lcKeloAbout, "kelo.about", QtInfoMsg)
