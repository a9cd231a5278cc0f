/*
 * Turns a reply's question list into a hash for lookup by identifier text; QHash is unordered, so
 * the order of the list is lost.
 */
#include "service/QuestionHistory.h"

#include "service/ServiceLog.h"

using namespace Qt::Literals::StringLiterals;

QuestionHistoryPtr questionHistoryFromReply(const JsonValue &reply)
{
    auto history = std::make_shared<QuestionHistory>();
    const JsonDictPtr object = reply.toDictionary();
    const JsonListPtr questions = object ? object->value(u"questions"_s).toList() : nullptr;
    // Null both for a reply that is no dictionary and for a missing list, so one check covers
    // both.
    if (!questions)
        return history;
    for (const JsonValue &element : *questions) {
        const KeloQuestionV5Ptr question = KeloQuestionV5::questionFromDictionary(element);
        // The key below is built from the identifier; skipping here costs only this element.
        if (!question->identifier()) {
            qCWarning(lcVantryService, "A question of the history has no identifier; it is left out");
            continue;
        }
        history->insert(question->identifier()->description(), question);
    }
    return history;
}
