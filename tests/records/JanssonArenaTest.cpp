#include "core/JanssonArena.h"
#include "core/VantryJSON.h"

#include <gtest/gtest.h>
#include <jansson.h>

#include <thread>
#include <vector>

namespace {

QByteArray numberList(int count)
{
    QByteArray text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? ",{\"n\":" : "{\"n\":") + QByteArray::number(i) + ",\"s\":\"item "
            + QByteArray::number(i) + "\"}";
    return text + "]";
}

} // namespace

// A tree Jansson made outside any scope is the caller's: a parse on the same thread in between
// neither frees nor reuses its memory, and it is released the usual way afterwards.
TEST(JanssonArena, TreesMadeOutsideAScopeOutliveParsesInBetween)
{
    json_error_t error;
    json_t *outside = json_loads(R"({"kept":[1,2,3],"name":"outside"})", 0, &error);
    ASSERT_TRUE(outside);

    for (int i = 0; i < 3; ++i) {
        const JsonValue parsed = VantryJSON::loadFromJSON(numberList(2000));
        ASSERT_EQ(parsed.toList()->size(), 2000);
        EXPECT_EQ(parsed.toList()->at(1999).toDictionary()->value("s").toString(), "item 1999");
    }

    EXPECT_EQ(VantryJSON::toJSONData(VantryJSON::loadFromJSONT(outside)),
        QByteArray(R"({"kept":[1,2,3],"name":"outside"})"));
    json_decref(outside);
}

// An inner scope (a parse made while the caller reads a tree of its own) leaves the outer tree
// alone; only the outermost scope empties the arena.
TEST(JanssonArena, InnerScopesLeaveTheOuterTreeReadable)
{
    const JanssonArenaScope outer;
    json_error_t error;
    const json_t *root = json_loads(R"({"a":"first","b":[true,false]})", 0, &error);
    ASSERT_TRUE(root);
    const JsonValue inner = VantryJSON::loadFromJSON(numberList(500));
    EXPECT_EQ(inner.toList()->size(), 500);
    EXPECT_STREQ(json_string_value(json_object_get(root, "a")), "first");
    EXPECT_EQ(VantryJSON::toJSONData(VantryJSON::loadFromJSONT(root)),
        QByteArray(R"({"a":"first","b":[true,false]})"));
}

// A large document takes what it needs while it is read; afterwards the thread keeps no more
// than it kept after a small one.
TEST(JanssonArena, ALargeDocumentLeavesNoMoreBehindThanASmallOne)
{
    ASSERT_TRUE(VantryJSON::loadFromJSON(QByteArray("[1]")).isList());
    const std::size_t afterSmall = JanssonArenaScope::retainedBytes();
    EXPECT_GT(afterSmall, 0u);
    ASSERT_EQ(VantryJSON::loadFromJSON(numberList(100000)).toList()->size(), 100000);
    EXPECT_EQ(JanssonArenaScope::retainedBytes(), afterSmall);
}

// A thread that reads one large document after another keeps their memory between them, and gives
// it back with the first smaller document.
TEST(JanssonArena, LargeDocumentsInARowShareTheirMemoryUntilASmallOneComes)
{
    const QByteArray large = numberList(100000);
    ASSERT_TRUE(VantryJSON::loadFromJSON(QByteArray("[1]")).isList());
    const std::size_t afterSmall = JanssonArenaScope::retainedBytes();
    ASSERT_EQ(VantryJSON::loadFromJSON(large).toList()->size(), 100000);
    ASSERT_EQ(VantryJSON::loadFromJSON(large).toList()->size(), 100000);
    EXPECT_GT(JanssonArenaScope::retainedBytes(), afterSmall + large.size());
    const JsonValue again = VantryJSON::loadFromJSON(large);
    ASSERT_EQ(again.toList()->size(), 100000);
    EXPECT_EQ(again.toList()->at(99999).toDictionary()->value("s").toString(), "item 99999");

    ASSERT_TRUE(VantryJSON::loadFromJSON(QByteArray("[1]")).isList());
    EXPECT_EQ(JanssonArenaScope::retainedBytes(), afterSmall);
}

// However large the documents in a row, what the thread keeps between them stays bounded.
TEST(JanssonArena, WhatHugeDocumentsInARowLeaveBehindIsBounded)
{
    const QByteArray huge = numberList(200000);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(VantryJSON::loadFromJSON(huge).toList()->size(), 200000);
    EXPECT_LE(JanssonArenaScope::retainedBytes(), std::size_t(40) * 1024 * 1024);
}

// Failed parses (Jansson gives up part way, after allocating) report the parser's message and
// leave the next parse unharmed.
TEST(JanssonArena, FailedParsesLeaveTheNextOneUnharmed)
{
    const QByteArray broken = numberList(300).chopped(2);
    VantryError error;
    EXPECT_TRUE(VantryJSON::loadFromJSON(broken, &error).isNothing());
    EXPECT_FALSE(error.message().value_or(QString()).isEmpty());
    EXPECT_EQ(VantryJSON::loadFromJSON(numberList(300)).toList()->size(), 300);
}

// Each thread parses in its own arena: threads parsing at once all read their own documents.
TEST(JanssonArena, ThreadsParsingAtOnceEachReadTheirOwnDocument)
{
    std::vector<std::thread> threads;
    std::vector<int> matched(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &matched] {
            const QByteArray text = numberList(200 + t);
            const QByteArray expected = VantryJSON::toJSONData(VantryJSON::loadFromJSON(text));
            for (int i = 0; i < 50; ++i)
                matched[std::size_t(t)] += VantryJSON::toJSONData(VantryJSON::loadFromJSON(text)) == expected;
            // Jansson used outside a scope on a thread that also parses in one still frees normally.
            json_decref(json_pack("{s:[i,i]}", "x", t, t));
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(matched, std::vector<int>(4, 50));
}
