// The answer counts reloaded after a reconnect against those a push showed meanwhile: each is a whole count
// of the question at one moment, so the result is one of the two, never a mix that counts a student who
// changed the answer between them twice.
#include "live/AnswerCountMerge.h"

#include "records/KeloQuestionFields.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Counts = std::map<QString, int64_t>;

JsonDictPtr buckets(const Counts &counts)
{
    JsonDictPtr dictionary = JsonDict::create();
    for (const auto &[key, count] : counts)
        dictionary->insert(key,
            JsonDict::create({ { QString::fromLatin1(kBucketLabelKey), key },
                { QString::fromLatin1(kBucketCountValueKey), count } }));
    return dictionary;
}

Counts countsOf(const JsonDictPtr &dictionary)
{
    Counts counts;
    for (const JsonDict::Entry &bucket : *dictionary)
        counts[bucket.first]
            = bucket.second.toDictionary()->value(QString::fromLatin1(kBucketCountValueKey)).toInt64();
    return counts;
}

// The count shown after the reload.
JsonDictPtr shownAfter(const JsonDictPtr &shown, const JsonDictPtr &reloaded)
{
    return AnswerCountMerge::keepsShown(shown, reloaded) ? shown : reloaded;
}

} // namespace

TEST(AnswerCountMergeTest, TakesTheWholeCountThatHoldsMoreAnswers)
{
    const Counts a1 { { "a", 1 } };
    const Counts a0b1 { { "a", 0 }, { "b", 1 } };
    const Counts a3 { { "a", 3 } };
    const Counts a2b0 { { "a", 2 }, { "b", 0 } };
    const Counts a1b2 { { "a", 1 }, { "b", 2 } };
    const struct {
        const char *name;
        Counts shown;
        Counts reloaded;
        Counts expected;
    } cases[] = {
        { "the reload is older: a student changed a to b since", a0b1, a1, a0b1 },
        { "the reload is older and counts fewer", a3, a1, a3 },
        { "the reload is newer: one answer more", a1, a1b2, a1b2 },
        { "the reload is newer and a student changed a to b since the push", a2b0, a1b2, a1b2 },
        { "nothing shown yet", {}, a1, a1 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const JsonDictPtr shown = buckets(c.shown);
        const JsonDictPtr reloaded = buckets(c.reloaded);
        EXPECT_EQ(countsOf(shownAfter(shown, reloaded)), c.expected);
    }
    EXPECT_EQ(countsOf(shownAfter(nullptr, buckets(a1))), a1);
    EXPECT_EQ(countsOf(shownAfter(buckets(a1), nullptr)), a1);
}
