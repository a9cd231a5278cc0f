/*
 * Defines the log category that the quizzing sources write to.
 */
#include "quizzing/QuizzingLog.h"

// The default level is info, so debug lines need a rule.
Q_LOGGING_CATEGORY(lcKeloQuizzing, "kelo.quizzing", QtInfoMsg)
