#pragma once
// The question history of a session: each question of the reply under its identifier text. The
// REST facade and the session socket's facade read the same reply shape, {"questions": [...]}.

#include "core/JsonValue.h"
#include "records/KeloQuestionV5.h"

#include <QHash>
#include <QString>

#include <memory>

using QuestionHistory = QHash<QString, KeloQuestionV5Ptr>;
using QuestionHistoryPtr = std::shared_ptr<QuestionHistory>;

// Reads each element of the reply's "questions" with KeloQuestionV5::questionFromDictionary; a
// later question with the same identifier replaces an earlier one. A question without an
// identifier has no key to stand under and is left out. A reply without "questions" (or one that
// is no dictionary) gives an empty history, never nothing.
QuestionHistoryPtr questionHistoryFromReply(const JsonValue &reply);
