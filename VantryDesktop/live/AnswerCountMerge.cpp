/*
 * Compares two sets of answer buckets by their total number of answers.
 */
#include "live/AnswerCountMerge.h"

#include "records/KeloQuestionFields.h"

namespace AnswerCountMerge {

namespace {

    int64_t answersIn(const JsonDictPtr &buckets)
    {
        int64_t answers = 0;
        if (!buckets)
            return answers;
        for (const JsonDict::Entry &bucket : *buckets) {
            const JsonDictPtr dictionary = bucket.second.toDictionary();
            if (dictionary)
                answers += dictionary->value(QString::fromLatin1(kBucketCountValueKey)).toInt64();
        }
        return answers;
    }

} // namespace

// Buckets of 3 and 4 shown stay against a reloaded total of 7, but give way to 8. Missing shown
// buckets are not kept; missing reloaded ones count as 0.
bool keepsShown(const JsonDictPtr &shown, const JsonDictPtr &reloaded)
{
    return shown && answersIn(shown) >= answersIn(reloaded);
}

} // namespace AnswerCountMerge
