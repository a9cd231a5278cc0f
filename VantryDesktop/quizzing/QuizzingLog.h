#pragma once
// The log category of quizzing. Debug lines are off unless enabled with
// QT_LOGGING_RULES="kelo.quizzing.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcKeloQuizzing)
