#pragma once
// Answers to a multiple-choice question that are none of its choices: a clicker in text mode lets a student
// type a word where a letter was asked for. The chart has no bar for them, so they are counted and said
// under it; a class that answered wrongly must not look like a class that did not answer.

#include "core/JsonValue.h"

#include <QString>

// How many answers of a multiple-choice question (answer text to count, as its chart counts them) match none
// of the choices A to E, case aside.
qint64 answersMatchingNoChoice(const JsonDictPtr &countsByAnswer);
// The line under the chart for that count; empty for none.
QString unmatchedAnswersText(qint64 count);
