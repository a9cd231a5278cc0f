/*
 * Checks the 16-byte identifier type: parsing from text and raw bytes, printing, comparison,
 * hashing and random creation. Readers return an optional, so malformed input gives no identifier
 * instead of a null one. Text is accepted in either case but printed in upper case, which makes
 * the printed form suitable for comparison.
 */
#include "core/VantryID.h"
#include "core/JsonValue.h"
#include "core/RecordConventions.h"

#include <gtest/gtest.h>

#include <unordered_set>

TEST(VantryID, NullTextParsesToTheNullIdentifierAndPrintsBack)
{
    const QString text = QStringLiteral("00000000-0000-0000-0000-000000000000");
    const auto id = VantryID::identifierFromString(text);
    ASSERT_TRUE(id);
    EXPECT_TRUE(id->isNull());
    EXPECT_EQ(id->description(), text);
    EXPECT_TRUE(VantryID().isNull());
}

TEST(VantryID, EitherCaseInUpperCaseOut)
{
    const auto lower = VantryID::identifierFromString(QStringLiteral("0a1b2c3d-4e5f-6a7b-8c9d-aebfc0d1e2f3"));
    const auto upper = VantryID::identifierFromString(QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"));
    ASSERT_TRUE(lower && upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->description(), QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F3"));
    // Bytes follow the order of the text: the first pair of digits, 0A, is byte 0 and the last
    // pair, F3, is byte 15.
    EXPECT_EQ(lower->bytes()[0], 0x0A);
    EXPECT_EQ(lower->bytes()[15], 0xF3);
}

TEST(VantryID, MalformedTextGivesNoIdentifier)
{
    // The brace case and both moved-hyphen cases are exactly 36 characters long, so a check of the
    // length alone would let them through.
    const char *cases[] = {
        "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F", // 35 characters
        "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F30", // 37 characters
        "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F ", // a space
        "0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2Fg", // the letter g
        "0A1B2C3-D4E5F-6A7B-8C9D-AEBFC0D1E2F3", // a hyphen moved
        "0A1B2C3D4E5F-6A7B-8C9D-AEBFC0D1E2F3-", // hyphens moved to the end
        "{0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2}",
        "",
    };
    for (const char *text : cases) {
        EXPECT_FALSE(VantryID::identifierFromString(QString::fromLatin1(text))) << text;
        EXPECT_FALSE(VantryID::identifierFromCString(text)) << text;
    }
    EXPECT_FALSE(VantryID::identifierFromString(QString()));
    EXPECT_FALSE(VantryID::identifierFromCString(nullptr));
    EXPECT_FALSE(VantryID::identifierWithBytes(nullptr));
    // A non-Latin-1 character in a 36-character text must not sneak through a lossy conversion.
    EXPECT_FALSE(VantryID::identifierFromString(QStringLiteral("0A1B2C3D-4E5F-6A7B-8C9D-AEBFC0D1E2F\u0663")));
}

TEST(VantryID, ValuesOfAnotherKindThanTextAreMalformed)
{
    const VantryID id = VantryID::randomVantryID();
    EXPECT_EQ(RecordConventions::readIdentifier(JsonValue(id.description())), id);
    EXPECT_FALSE(RecordConventions::readIdentifier(JsonValue(42)));
    // A list holding a valid identifier text is not unwrapped.
    EXPECT_FALSE(RecordConventions::readIdentifier(JsonValue(JsonList::create({ id.description() }))));
    EXPECT_FALSE(RecordConventions::readIdentifier(JsonValue()));
}

TEST(VantryID, EqualityComparesAllBytesHashReadsTheFirst)
{
    // The two differ only in their last byte, 0x55 against 0x56.
    const auto a = VantryID::identifierFromString(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    const auto b = VantryID::identifierFromString(QStringLiteral("11111111-2222-3333-4444-555555555556"));
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_FALSE(a->isEqualToVantryID(b));
    EXPECT_FALSE(a->isEqualToVantryID(std::nullopt));
    // Equal hashes don't mean equal identifiers. Only the first byte, 0x11, is hashed, so
    // containers depend on the full comparison to tell these two apart.
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_EQ(a->hash(), 0x11u);
    const VantryID copy = *a;
    EXPECT_TRUE(copy.isEqualToVantryID(a));
    EXPECT_EQ(std::hash<VantryID>()(copy), std::hash<VantryID>()(*a));

    // The copy equals the first entry and is dropped; the other stays despite its equal hash.
    std::unordered_set<VantryID> set { *a, *b, copy };
    EXPECT_EQ(set.size(), 2u);
}

TEST(VantryID, RandomIsVersionFourAndClearMakesItNull)
{
    VantryID id = VantryID::randomVantryID();
    EXPECT_FALSE(id.isNull());
    // In a version 4 UUID the upper half of byte 6 is 4, and the top two bits of byte 8 are binary
    // 10.
    EXPECT_EQ(id.bytes()[6] >> 4, 4);
    EXPECT_EQ(id.bytes()[8] & 0xC0, 0x80);
    EXPECT_NE(id, VantryID::randomVantryID());
    id.clear();
    EXPECT_TRUE(id.isNull());
}

TEST(VantryID, BytesRoundTrip)
{
    const VantryID id = VantryID::randomVantryID();
    const QByteArray data = id.toData();
    // The reader takes a bare pointer without a length, so the size has to be confirmed before the
    // bytes are handed over.
    ASSERT_EQ(data.size(), 16);
    const auto back = VantryID::identifierWithBytes(reinterpret_cast<const uint8_t *>(data.constData()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, id);
    EXPECT_EQ(VantryID::identifierFromString(id.description()), id);
}
