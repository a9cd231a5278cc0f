/*
 * Checks the JSON layer from both sides: parsing bytes or text into JsonValue trees, writing trees
 * back as exact text, and the conversions that records use for keys, dates and identifiers.
 * Parsing drops nulls, keeps the kinds of numbers and accepts only an object or an array at the
 * top. Writing is more lenient and also takes single values. Generated trees tie the two together
 * by going through the writer, Jansson and the tree reader, with Qt's parser as a second check.
 */
#include "core/VantryJSON.h"
#include "core/RecordConventions.h"

#include <QJsonDocument>
#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <jansson.h>

using namespace Qt::Literals::StringLiterals;

namespace {

QString written(const JsonValue &value)
{
    return VantryJSON::toJSON(value);
}

} // namespace

TEST(VantryJSONParse, NullsAreDroppedAtEveryDepth)
{
    // A dropped null leaves no gap: the 2 moves from the third place to the second, so positions
    // in a parsed list may differ from those in the text.
    const JsonValue list = VantryJSON::loadFromJSON(QByteArray("[1,null,2]"));
    ASSERT_TRUE(list.isList());
    EXPECT_EQ(list, JsonValue(JsonList::create({ 1, 2 })));

    const JsonValue dict = VantryJSON::loadFromJSON(QByteArray(R"({"a":null})"));
    ASSERT_TRUE(dict.isDictionary());
    EXPECT_TRUE(dict.toDictionary()->isEmpty());

    // A container left without entries by dropped nulls stays as an empty container; only the
    // nulls themselves disappear.
    const JsonValue deep
        = VantryJSON::loadFromJSON(QByteArray(R"({"x":null,"y":[1,null,{"z":null}],"w":{"v":[null]}})"));
    EXPECT_EQ(written(deep), QStringLiteral(R"({"y":[1,{}],"w":{"v":[]}})"));
}

TEST(VantryJSONParse, OnlyAnObjectOrAnArrayAtTheTopWithNothingAfterIt)
{
    // Covers single values at the top, empty input, leftovers after a complete document, and
    // containers that are cut short or lack a value.
    const char *failing[] = { "42", "\"text\"", "", "true", "{} x", "[1,2", "{\"a\":}", "[] []" };
    for (const char *text : failing) {
        VantryError error;
        const JsonValue value = VantryJSON::loadFromJSON(QByteArray(text), &error);
        EXPECT_TRUE(value.isNothing()) << text;
        ASSERT_TRUE(error) << text;
        EXPECT_EQ(error.domain(), QStringLiteral("com.talwerk.vantry"));
        // The code is 0 even for a real failure, so callers have to test the error object itself
        // rather than its code.
        EXPECT_EQ(error.code(), 0);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
    }
    VantryError error;
    EXPECT_TRUE(VantryJSON::loadFromJSON(QByteArray("  {} \n\t "), &error).isDictionary());
    EXPECT_FALSE(error);
    // Without a place for the error nothing is reported, and nothing crashes.
    EXPECT_TRUE(VantryJSON::loadFromJSON(QByteArray("nope")).isNothing());
}

TEST(VantryJSONParse, NoInputGivesNothingWithoutAnError)
{
    // One error object serves all three null inputs and must still be unset after them. Absent
    // input is therefore told from bad input by the error, since both return nothing.
    VantryError error;
    EXPECT_TRUE(VantryJSON::loadFromJSON(QString(), &error).isNothing());
    EXPECT_TRUE(VantryJSON::loadFromJSON(static_cast<const char *>(nullptr), &error).isNothing());
    EXPECT_TRUE(VantryJSON::loadFromJSON(std::optional<QByteArray>(), &error).isNothing());
    EXPECT_FALSE(error);
    // Bytes that are there but empty are input, and not JSON.
    EXPECT_TRUE(VantryJSON::loadFromJSON(std::optional<QByteArray>(QByteArray("")), &error).isNothing());
    EXPECT_EQ(error.code(), 0);
    EXPECT_TRUE(error);
}

TEST(VantryJSONParse, TextIsReadUpToItsFirstZeroCharacter)
{
    const QString text = QStringLiteral("[1]") + QChar(0) + QStringLiteral("garbage");
    EXPECT_EQ(VantryJSON::loadFromJSON(text), JsonValue(JsonList::create({ 1 })));
    // A byte buffer is taken whole, so the same bytes fail there.
    EXPECT_TRUE(VantryJSON::loadFromJSON(text.toUtf8()).isNothing());
}

TEST(VantryJSONParse, TextsHoldingTheZeroCharacterAreReadWhole)
{
    // One course's term with U+0000 (any client can store one) must not fail the others in the reply.
    VantryError error;
    const JsonValue reply = VantryJSON::loadFromJSON(
        QByteArray(R"({"courses":[{"name":"Physics","term":"Fall\u0000 2026"},{"name":"Chemistry"}]})"),
        &error);
    EXPECT_FALSE(error) << qPrintable(error.localizedDescription());
    // The conditional keeps a failed parse from dereferencing a null dictionary; the assertion
    // below then reports it.
    const JsonListPtr courses
        = reply.toDictionary() ? reply.toDictionary()->value(u"courses"_s).toList() : nullptr;
    ASSERT_NE(courses, nullptr);
    ASSERT_EQ(courses->size(), 2);
    const QString term = courses->at(0).toDictionary()->value(u"term"_s).toString();
    EXPECT_EQ(term, u"Fall"_s + QChar(0) + u" 2026"_s);
    EXPECT_EQ(courses->at(1).toDictionary()->value(u"name"_s).toString(), u"Chemistry"_s);
    // Written back, the character is escaped again.
    EXPECT_EQ(VantryJSON::toJSONData(courses->at(0).toDictionary()->value(u"term"_s)),
        QByteArray(R"("Fall\u0000 2026")"));
}

TEST(VantryJSONParse, NumbersKeepTheirKinds)
{
    // 5.0 and 1e3 stay real although their values are whole, because the notation decides the
    // kind. The negative number is the smallest 64-bit integer, the edge of what the integer kind
    // can hold.
    const JsonValue v
        = VantryJSON::loadFromJSON(QByteArray(R"([5,5.0,true,false,-9223372036854775808,1e3,"é😀"])"));
    const JsonListPtr list = v.toList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 7);
    EXPECT_EQ(list->at(0).kind(), JsonValue::Kind::Integer);
    EXPECT_EQ(list->at(1).kind(), JsonValue::Kind::Real);
    EXPECT_EQ(list->at(2).kind(), JsonValue::Kind::Bool);
    EXPECT_TRUE(list->at(2).toBool());
    EXPECT_FALSE(list->at(3).toBool());
    EXPECT_EQ(list->at(4).toInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(list->at(5).kind(), JsonValue::Kind::Real);
    EXPECT_EQ(list->at(6).toString(), QStringLiteral("é😀"));
}

TEST(VantryJSONParse, ParsedTreesAreChangeableInPlace)
{
    const JsonValue v = VantryJSON::loadFromJSON(QByteArray(R"({"list":[1]})"));
    const JsonListPtr shared = v.toDictionary()->value("list").toList();
    // The getter hands out the list held by the tree, not a copy, so this append must show when
    // the tree is written.
    shared->append(2);
    EXPECT_EQ(written(v), QStringLiteral(R"({"list":[1,2]})"));
}

// Parsed keys are shared between documents and added without a look-up: every key still reads its
// own value, in order, whatever its length, however many keys share a slot, and once changed.
TEST(VantryJSONParse, EveryKeyReadsItsOwnValueAcrossDocuments)
{
    QStringList keys;
    // Each key gets i % 41 filler characters, x for odd numbers and é for even ones: 2 gives
    // "k2éé", 3 gives "k3xxx" and 41 gives "k41" with no filler. This varies the length and mixes
    // ASCII with wider text, while the number keeps the keys distinct.
    for (int i = 0; i < 600; ++i)
        keys.append(QStringLiteral("k%1").arg(i) + QString(i % 41, i % 2 ? QChar(u'x') : QChar(u'\u00e9')));
    QByteArray text = "{";
    for (int i = 0; i < keys.size(); ++i)
        text += (i ? ",\"" : "\"") + keys[i].toUtf8() + "\":" + QByteArray::number(i);
    text += "}";
    // The second pass parses the same bytes after the first has changed its dictionary. Shared
    // keys must not carry those changes over into the new document.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        const JsonDictPtr dict = VantryJSON::loadFromJSON(text).toDictionary();
        ASSERT_TRUE(dict);
        EXPECT_EQ(dict->keys(), keys);
        for (int i = 0; i < keys.size(); ++i)
            ASSERT_EQ(dict->value(keys[i]).toInt64(), i) << keys[i].toStdString();
        // Replacing an existing key must find the parsed entry instead of adding a second one. The
        // size therefore grows by one in total, for "new" alone.
        dict->insert(keys[7], -1);
        dict->insert(QStringLiteral("new"), 1);
        EXPECT_EQ(dict->size(), keys.size() + 1);
        EXPECT_EQ(dict->value(keys[7]).toInt64(), -1);
        EXPECT_EQ(dict->value(QStringLiteral("new")).toInt64(), 1);
    }
}

TEST(VantryJSONWrite, ExactTextOfEachKind)
{
    const auto id = VantryID::identifierFromString(QStringLiteral("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"));
    // 9007199254740993 is 2^53 + 1, which a double can't hold, so it shows that integers are not
    // written by way of a double. Whole reals lose their fraction, 1.0 becoming 1, and NaN and
    // infinity become null because JSON has no form for them.
    const struct {
        JsonValue value;
        const char *text;
    } cases[] = {
        { JsonDict::create(), "{}" },
        { JsonList::create(), "[]" },
        { JsonValue(), "null" },
        { true, "true" },
        { false, "false" },
        { 0, "0" },
        { -42, "-42" },
        { int64_t(9007199254740993), "9007199254740993" },
        { 1.0, "1" },
        { 0.5, "0.5" },
        { -2.25, "-2.25" },
        { 1765177544123.0, "1765177544123" },
        { 999.99, "999.99" },
        { 0.1, "0.1" },
        { std::numeric_limits<double>::quiet_NaN(), "null" },
        { std::numeric_limits<double>::infinity(), "null" },
        { *id, "\"0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3\"" },
        { VantryDate(0), "\"1970-01-01 00:00:00 +0000\"" },
        { "é😀", "\"é😀\"" },
        { JsonList::create({ 1, "a", JsonDict::create({ { "k", JsonList::create({ true, 2.5 }) } }) }),
            "[1,\"a\",{\"k\":[true,2.5]}]" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(VantryJSON::toJSONData(c.value), QByteArray(c.text)) << c.text;
}

TEST(VantryJSONWrite, DictionariesKeepTheOrderOfTheirKeys)
{
    // The order starts as z, a, m. Replacing a keeps it in place, b goes to the end, and storing
    // nothing under z removes it, which leaves a, m, b.
    auto dict = JsonDict::create({ { "z", 1 }, { "a", 2 }, { "m", 3 } });
    dict->insert("a", 4); // replacing keeps the place
    dict->insert("b", 5);
    dict->insert("z", JsonValue()); // nothing removes
    EXPECT_EQ(written(dict), QStringLiteral(R"({"a":4,"m":3,"b":5})"));

    // Large dictionaries are indexed; order and lookups still hold.
    auto big = JsonDict::create();
    // Keys run from "49" down to "0" while the values run upwards, so insertion order is neither
    // numeric nor alphabetical.
    for (int i = 0; i < 50; ++i)
        big->insert(QString::number(49 - i), i);
    // "49" was inserted before the removed key and "0" after it. Looking up both shows that
    // entries on either side are still found once the later ones have moved up.
    big->remove("10");
    EXPECT_EQ(big->size(), 49);
    EXPECT_EQ(big->value("49").toInt64(), 0);
    EXPECT_EQ(big->value("0").toInt64(), 49);
    EXPECT_FALSE(big->contains("10"));
    EXPECT_EQ(big->keys().first(), QStringLiteral("49"));
}

TEST(VantryJSONWrite, TextsAreEscapedOnceAndAlwaysMakeValidJson)
{
    // Backslash, quote and line feed each escaped once: the backslash before the quote is not doubled.
    EXPECT_EQ(VantryJSON::toJSONData(QStringLiteral("a\\b\"c\nd")), QByteArray(R"("a\\b\"c\nd")"));
    // Every other control character is escaped too, so the text stays valid JSON.
    EXPECT_EQ(VantryJSON::toJSONData(QStringLiteral("\t\r\b\f") + QChar(1) + QChar(0x1F)),
        QByteArray(R"("\t\r\b\f\u0001\u001f")"));
    // Keys go through the same escaping as values.
    EXPECT_EQ(VantryJSON::toJSONData(JsonDict::create({ { "k\"ey", "v" } })), QByteArray(R"({"k\"ey":"v"})"));
    // A text holding a zero character survives the round trip through a strict parser.
    const QString withZero = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(VantryJSON::toJSONData(withZero), QByteArray(R"("a\u0000b")"));
}

TEST(VantryJSONWrite, DataWithJSONObjectRefusesWhatIsNotJson)
{
    // This writer is stricter than toJSONData, which writes an identifier as text, infinity as
    // null and a single number as it stands. Here each of those gives no data at all.
    EXPECT_EQ(VantryJSON::dataWithJSONObject(JsonDict::create({ { "a", 1 } })), QByteArray(R"({"a":1})"));
    EXPECT_FALSE(VantryJSON::dataWithJSONObject(JsonList::create({ VantryID() })));
    EXPECT_FALSE(VantryJSON::dataWithJSONObject(JsonValue(1)));
    EXPECT_FALSE(
        VantryJSON::dataWithJSONObject(JsonList::create({ std::numeric_limits<double>::infinity() })));
}

namespace {

// Random trees for the round trip, with texts that hold every kind of troublesome character.
class TreeGenerator {
public:
    // The seed fixes the random sequence, so a seed named in a failure message can be run again on
    // its own.
    explicit TreeGenerator(quint32 seed)
        : m_random(seed)
    {
    }

    // The top has to be a dictionary or a list, since the reader accepts nothing else there.
    JsonValue container(int depth)
    {
        return m_random.bounded(2) ? JsonValue(dict(depth)) : JsonValue(list(depth));
    }

private:
    JsonValue value(int depth)
    {
        // At depth 0 only the first six cases can be drawn, none of which nests, and that ends the
        // recursion. Text takes three of the cases, so it turns up more often than the other
        // kinds.
        switch (m_random.bounded(depth > 0 ? 8 : 6)) {
        case 0:
            return bool(m_random.bounded(2));
        case 1:
            // All 64 random bits are used, so negative and very large integers occur as well.
            return int64_t(m_random.generate64());
        case 2: {
            // A whole real is written without a fraction and reads back as an integer, by design;
            // keep the reals here fractional so the round trip can compare kinds.
            const double real = (m_random.generateDouble() - 0.5) * std::pow(10.0, m_random.bounded(-20, 12));
            // A whole result, including 0, is moved up by one half. The magnitude stays at or
            // below about 5e10, where a double still holds the half exactly.
            return std::trunc(real) == real ? real + 0.5 : real;
        }
        case 3:
        case 4:
        case 5:
            return text();
        case 6:
            return dict(depth - 1);
        default:
            return list(depth - 1);
        }
    }

    JsonDictPtr dict(int depth)
    {
        auto d = JsonDict::create();
        // Between none and five entries are drawn. Random keys may repeat, in which case the later
        // value replaces the earlier one and the dictionary ends up smaller.
        const int n = m_random.bounded(6);
        for (int i = 0; i < n; ++i)
            d->insert(text().remove(QChar(0)), value(depth)); // Jansson refuses a zero in a key
        return d;
    }

    JsonListPtr list(int depth)
    {
        auto l = JsonList::create();
        const int n = m_random.bounded(6);
        for (int i = 0; i < n; ++i)
            l->append(value(depth));
        return l;
    }

    QString text()
    {
        // Holds quotes, backslashes, control characters, the zero character and code points beyond
        // 16 bits. The element type is char32_t so that each entry is one whole code point.
        static const char32_t pool[] = { U'a', U'Z', U'0', U' ', U'"', U'\\', U'/', U'\n', U'\r', U'\t',
            U'\b', U'\f', U'\x01', U'\x1f', U'\x7f', U'\0', U'é', U'€', U'\u2028', U'😀', U'\U0010FFFF' };
        QString s;
        const int n = m_random.bounded(12);
        for (int i = 0; i < n; ++i) {
            // Picking whole code points means that those beyond 16 bits enter the string as
            // complete surrogate pairs, so a lone half can't occur.
            const char32_t c = pool[m_random.bounded(int(std::size(pool)))];
            s.append(QString::fromUcs4(&c, 1));
        }
        return s;
    }

    QRandomGenerator m_random;
};

} // namespace

TEST(VantryJSONWrite, GeneratedTreesRoundTripThroughStrictParsers)
{
    for (quint32 seed = 1; seed <= 400; ++seed) {
        TreeGenerator generator(seed);
        // Containers can nest five levels deep, from depth 4 down to depth 0.
        const JsonValue tree = generator.container(4);
        const QByteArray text = VantryJSON::toJSONData(tree);

        // Jansson (strict: it refuses raw control characters) must accept the text...
        json_error_t error;
        // The generated texts may hold U+0000, which Jansson rejects in string values unless
        // JSON_ALLOW_NUL is given.
        json_t *parsed = json_loadb(text.constData(), std::size_t(text.size()), JSON_ALLOW_NUL, &error);
        ASSERT_NE(parsed, nullptr) << "seed " << seed << ": " << error.text << "\n" << text.constData();
        // ...and read back exactly the tree that was written.
        EXPECT_EQ(VantryJSON::loadFromJSONT(parsed), tree) << "seed " << seed;
        // The test owns the tree from json_loadb and releases it only after the comparison has
        // read it.
        json_decref(parsed);

        // Qt's parser is a second, independent judge of validity.
        QJsonParseError qtError;
        // Only the reported error matters here; the document that Qt builds is discarded.
        QJsonDocument::fromJson(text, &qtError);
        EXPECT_EQ(qtError.error, QJsonParseError::NoError)
            << "seed " << seed << ": " << qPrintable(qtError.errorString());
    }
}

TEST(RecordConventions, KeysDatesAndIdentifiers)
{
    // Only the part after the dot becomes the key; a constant without a dot is used whole.
    EXPECT_EQ(RecordConventions::keyFromConstant("answerUpdate.count"), QStringLiteral("count"));
    EXPECT_EQ(RecordConventions::keyFromConstant("self.answerScoring"), QStringLiteral("answerScoring"));
    EXPECT_EQ(RecordConventions::keyFromConstant("name"), QStringLiteral("name"));

    // Whole seconds are cut towards zero, so -1500 gives -1 and not -2. The exact reader keeps the
    // half second.
    EXPECT_EQ(RecordConventions::readWholeSecondsDate(JsonValue(-1500)).timeIntervalSince1970(), -1.0);
    EXPECT_EQ(RecordConventions::readWholeSecondsDate(JsonValue(1500)).timeIntervalSince1970(), 1.0);
    EXPECT_EQ(RecordConventions::readExactSecondsDate(JsonValue(1500)).timeIntervalSince1970(), 1.5);
    // An absent untested date reads as 1970, not as nothing.
    EXPECT_EQ(RecordConventions::readWholeSecondsDate(JsonValue()).timeIntervalSince1970(), 0.0);
    // Writing goes to whole milliseconds by cutting: the trailing 0.9 of a millisecond is dropped,
    // not rounded up to 124.
    EXPECT_EQ(RecordConventions::writeDate(VantryDate(1765177544.1239)).toInt64(), 1765177544123);
    EXPECT_EQ(RecordConventions::writeDate(VantryDate(-1.5)).toInt64(), -1500);

    EXPECT_FALSE(RecordConventions::readIdentifier(JsonValue("not an id")));
    EXPECT_TRUE(RecordConventions::writeIdentifier(std::nullopt).isNothing());
}

TEST(JsonValue, ValuesOfAnUnexpectedKindReadLeniently)
{
    // A list has no number, truth value or text of its own, so each getter falls back to 0, false
    // or a null text instead of failing.
    const JsonValue list = JsonList::create({ 1 });
    EXPECT_EQ(list.toInt64(), 0);
    EXPECT_FALSE(list.toBool());
    EXPECT_TRUE(list.toString().isNull());
    // Leading blanks are skipped and reading stops at the first character that does not belong to
    // the number.
    EXPECT_EQ(JsonValue(" 12abc").toInt64(), 12);
    EXPECT_EQ(JsonValue("2.5").toDouble(), 2.5);
    EXPECT_TRUE(JsonValue("yes").toBool());
    EXPECT_FALSE(JsonValue("0").toBool());
    EXPECT_EQ(JsonValue(2.9).toInt64(), 2);
    EXPECT_EQ(JsonValue(-2.9).toInt64(), -2);
    // Too large a real is held at the largest 64-bit integer, while NaN becomes 0.
    EXPECT_EQ(JsonValue(1e300).toInt64(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(JsonValue(std::numeric_limits<double>::quiet_NaN()).toInt64(), 0);
    EXPECT_EQ(JsonValue(true).toInt64(), 1);
    // The narrow getter wraps instead of clamping: 70000 - 65536 gives 4464.
    EXPECT_EQ(JsonValue(int64_t(70000)).toUInt16(), uint16_t(70000 - 65536));
    EXPECT_FALSE(JsonValue("x").toDictionary());
}

TEST(JsonValue, DeepCopiesShareNothing)
{
    auto inner = JsonList::create({ 1 });
    const JsonValue tree = JsonDict::create({ { "l", inner } });
    // Copying a JsonValue copies only the handle, so both values refer to the same dictionary and
    // list.
    const JsonValue shallow = tree;
    const JsonValue deep = tree.deepCopy();
    // The append comes after both copies were made, so it separates them: the shallow one shows
    // the 2 and the deep one does not.
    inner->append(2);
    EXPECT_EQ(written(shallow), QStringLiteral(R"({"l":[1,2]})"));
    EXPECT_EQ(written(deep), QStringLiteral(R"({"l":[1]})"));
}
