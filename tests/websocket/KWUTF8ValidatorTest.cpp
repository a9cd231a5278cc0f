#include "websocket/Internal/KWUTF8Validator.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

bool valid(const QByteArray &hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    return KWUTF8Validator::isValid(
        reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
}

TEST(KWUTF8Validator, WellFormedSequences)
{
    for (const char *hex : { "", "41", "c2a9", "e282ac", "f09d849e", "efbfbf", "f48fbfbf", "ed9fbf",
             "4142434445464748494a4bc3a4" })
        EXPECT_TRUE(valid(hex)) << hex;
}

TEST(KWUTF8Validator, IllFormedSequences)
{
    const char *cases[] = {
        "80", // lone continuation
        "c0af",
        "c1bf", // overlong 2-byte forms
        "e080af", // overlong 3-byte form
        "f08080af", // overlong 4-byte form
        "eda080",
        "edbfbf", // surrogates
        "f4908080", // above U+10FFFF
        "f5808080",
        "ff",
        "fe", // bytes that never appear
        "c2",
        "e282",
        "f09d84", // cut off at the end
        "c241",
        "e28241", // a continuation missing in the middle
        "41414141414141414141ff",
    };
    for (const char *hex : cases)
        EXPECT_FALSE(valid(hex)) << hex;
}

TEST(KWUTF8Validator, ACharacterMayBeCutAtAnyByte)
{
    const QByteArray text = QByteArray::fromHex("61c3a4e282acf09d849e62");
    for (qsizetype cut = 0; cut <= text.size(); ++cut) {
        KWUTF8Validator validator;
        EXPECT_TRUE(validator.feed(reinterpret_cast<const uint8_t *>(text.constData()), size_t(cut)));
        EXPECT_TRUE(validator.feed(
            reinterpret_cast<const uint8_t *>(text.constData()) + cut, size_t(text.size() - cut)));
        EXPECT_TRUE(validator.isComplete()) << cut;
    }
    // Incomplete at a cut, failed at the first impossible byte.
    KWUTF8Validator validator;
    const uint8_t start[] = { 0xf0, 0x9d, 0x84 };
    EXPECT_TRUE(validator.feed(start, 3));
    EXPECT_FALSE(validator.isComplete());
    const uint8_t wrong[] = { 0x41 };
    EXPECT_FALSE(validator.feed(wrong, 1));
    EXPECT_TRUE(validator.hasFailed());
}

} // namespace
