#include "live/AnswerCountMerge.h"

#include "records/KeloQuestionFields.h"

namespace AnswerCountMerge {

namespace {

    int64_t countOf(const JsonValue &bucket)
    {
        const JsonDictPtr dictionary = bucket.toDictionary();
        return dictionary ? dictionary->value(QString::fromLatin1(kBucketCountValueKey)).toInt64() : 0;
    }

} // namespace

JsonDictPtr mergedBuckets(const JsonDictPtr &shown, const JsonDictPtr &reloaded)
{
    JsonDictPtr merged = reloaded ? reloaded->copy() : JsonDict::create();
    if (!shown)
        return merged;
    for (const JsonDict::Entry &bucket : *shown) {
        if (!merged->contains(bucket.first) || countOf(bucket.second) > countOf(merged->value(bucket.first)))
            merged->insert(bucket.first, bucket.second);
    }
    return merged;
}

} // namespace AnswerCountMerge
