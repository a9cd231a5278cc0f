// The toolkit's pure helpers: colours from hexadecimal text, coloured and underlined texts, the image
// frame, the orders of questions and of dictionaries, counts, dates, screen bounds and the remote-id rule.
#include "widgets/TWAttributedString.h"
#include "widgets/TWColor.h"
#include "widgets/TWDate.h"
#include "widgets/TWImageView.h"
#include "widgets/TWScreen.h"
#include "widgets/TWSecondaryStringSortDescriptor.h"
#include "widgets/TWSortedQuestions.h"
#include "widgets/TWStrings.h"
#include "widgets/TWWindowControllerBase.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// rgb() reports every colour as opaque, so the alpha handed to the parser needs a check of its own
// beside the colour. Faulty text gives a colour too, black or white by the digits read, and no
// error.
TEST(TWColor, HexTextTable)
{
    // Built from its three components and not from text, so the expected colour does not depend on
    // the parser under test.
    const QColor link = QColor::fromRgb(0x00, 0x8f, 0xcf);
    const struct {
        const char *text;
        QColor expected;
    } cases[] = {
        { "008fcf", link },
        { "#008fcf", link },
        { "##008FCF", link },
        { "ff008fcf", link }, // only the lowest 24 bits count
        { "", QColor(Qt::black) },
        { "ghij", QColor(Qt::black) }, // no digit at all
        { "#", QColor(Qt::black) },
        { "00 8fcf", QColor(Qt::black) }, // reading stops at the blank
        { "0x1", QColor(Qt::black) }, // "0" then an "x": 0
        { "fffffffff", QColor(Qt::white) }, // too large for 32 bits: all ones
        { "e0f1fa", QColor::fromRgb(224, 241, 250) },
    };
    for (const auto &c : cases) {
        const QColor color = TWColor::colorwithHexString(QString::fromUtf8(c.text), 1.0);
        EXPECT_EQ(color.rgb(), c.expected.rgb()) << c.text;
        EXPECT_EQ(color.alphaF(), 1.0f) << c.text;
    }
    // QColor keeps alpha in 16 bits, so 1.0 comes back exact but 0.5 has no exact step: 0.5 *
    // 65535 is 32767.5. The tolerance of 1e-4 is several such steps wide.
    EXPECT_NEAR(TWColor::colorwithHexString(QStringLiteral("008fcf"), 0.5).alphaF(), 0.5, 1e-4);
    EXPECT_EQ(TWColor::hyperlinkTextColor().rgb(), link.rgb());
}

using TextRun = TWAttributedString::Run;

TEST(TWAttributedString, ClickerIdsAreColouredExactlyAndTheDelimitersNot)
{
    const QColor red(Qt::red);
    const TWAttributedString ids = TWAttributedString::formatStringWithColor(
        red, { QStringLiteral("1A2B3C4D"), QStringLiteral("5E6F7A8B") }, QStringLiteral(", "));
    EXPECT_EQ(ids.string(), QStringLiteral("1A2B3C4D, 5E6F7A8B"));
    // A run holds start, length, colour and underline. The first id fills 0 to 7 and the delimiter
    // takes 8 and 9, so the second run starts at 10.
    EXPECT_EQ(ids.runs(), (QList<TextRun> { { 0, 8, red, false }, { 10, 8, red, false } }));

    // Runs of unequal length show that each start is summed from the texts before it: "a" at 0,
    // "bcd" at 1 + 2 = 3, "é" at 3 + 3 + 2 = 8. The last has length 1 although it is two bytes in
    // UTF-8, since positions count QString characters.
    const TWAttributedString uneven = TWAttributedString::formatStringWithColor(
        red, { QStringLiteral("a"), QStringLiteral("bcd"), QStringLiteral("é") }, QStringLiteral("; "));
    EXPECT_EQ(
        uneven.runs(), (QList<TextRun> { { 0, 1, red, false }, { 3, 3, red, false }, { 8, 1, red, false } }));

    // Without texts there is no delimiter either, and no run of length 0.
    const TWAttributedString none = TWAttributedString::formatStringWithColor(red, {}, QStringLiteral(", "));
    EXPECT_TRUE(none.string().isEmpty());
    EXPECT_TRUE(none.runs().isEmpty());
}

TEST(TWAttributedString, RichTextIsEscapedAndUnderlinesTheLink)
{
    const TWAttributedString link = TWAttributedString::hyperlinkFromString(QStringLiteral("<Terms & Use>"));
    // The 13 characters are counted in the plain text, before escaping lengthens it. The missing
    // colour means that the link sets none of its own, so the HTML below carries only the
    // underline.
    EXPECT_EQ(link.runs(), (QList<TextRun> { { 0, 13, std::nullopt, true } }));
    EXPECT_EQ(link.toHtml(),
        QStringLiteral("<span style=\"text-decoration:underline;\">&lt;Terms &amp; Use&gt;</span>"));

    const TWAttributedString ids = TWAttributedString::formatStringWithColor(
        QColor(Qt::red), { QStringLiteral("A"), QStringLiteral("B") }, QStringLiteral(", "));
    // The delimiter belongs to no run and therefore stands between the spans without any style.
    EXPECT_EQ(ids.toHtml(),
        QStringLiteral("<span style=\"color:#ff0000;\">A</span>, <span style=\"color:#ff0000;\">B</span>"));
}

// The smaller of the two ratios view/image sets the scale, and the rest is halved into bands. For
// 200 x 100 in 100 x 100 the scale is min(0.5, 1) = 0.5, which gives 100 x 50 and a top band of
// (100 - 50) / 2 = 25.
TEST(TWImageView, ImageFrameLetterboxesBothWays)
{
    const struct {
        QSizeF image, view;
        QRectF expected;
    } cases[] = {
        { { 200, 100 }, { 100, 100 }, { 0, 25, 100, 50 } }, // view relatively taller: bands above and below
        { { 200, 100 }, { 400, 100 }, { 100, 0, 200, 100 } }, // view relatively wider: bands left and right
        { { 50, 50 }, { 100, 100 }, { 0, 0, 100, 100 } }, // same ratio: fills, scaled up
        { { 0, 0 }, { 100, 100 }, { 0, 0, 100, 0 } }, // no image: an empty frame, no NaN
        { { 200, 100 }, { 0, 0 }, { 0, 0, 0, 0 } }, // no view
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWImageView::imageFrame(c.image, c.view), c.expected)
            << c.image.width() << " in " << c.view.width();
}

TEST(TWSecondaryStringSortDescriptor, TiesAreOrderedByTheSecondKeyAsPeopleReadNumbers)
{
    const auto item = [](int group, const char *name) {
        return QVariantMap { { QStringLiteral("group"), group },
            { QStringLiteral("name"), QString::fromUtf8(name) } };
    };
    // The flag belongs to the first key only; the second key has no direction of its own.
    const TWSecondaryStringSortDescriptor ascending(QStringLiteral("group"), true, QStringLiteral("name"));
    const TWSecondaryStringSortDescriptor descending(QStringLiteral("group"), false, QStringLiteral("name"));
    // The results are compared as exact numbers, so compareObject has to return -1, 0 or 1 and not
    // just any value of the right sign.
    const struct {
        QVariantMap a, b;
        int ascending, descending;
    } cases[] = {
        { item(1, "item 2"), item(1, "item 10"), -1, -1 }, // the secondary order never reverses
        { item(1, "Item 2"), item(1, "item 2"), 0, 0 }, // case is ignored
        { item(1, "apple"), item(1, "Banana"), -1, -1 },
        { item(1, "item 02"), item(1, "item 2"), 0, 0 }, // by value
        { item(1, "item"), item(1, "item 1"), -1, -1 },
        { item(1, "zzz"), item(2, "aaa"), -1, 1 }, // the primary key decides first
    };
    for (const auto &c : cases) {
        const std::string names = (c.a.value(QStringLiteral("name")).toString() + QStringLiteral(" / ")
            + c.b.value(QStringLiteral("name")).toString())
                                      .toStdString();
        EXPECT_EQ(ascending.compareObject(c.a, c.b), c.ascending) << names;
        EXPECT_EQ(descending.compareObject(c.a, c.b), c.descending) << names;
        // Swapping the operands must turn the sign, or a sort that relies on the comparison would
        // have no consistent order. Ties stay 0.
        EXPECT_EQ(ascending.compareObject(c.b, c.a), -c.ascending) << names;
    }
}

// This type exists only in this test, so the sorting helper has to be generic in the value type;
// the two maps below also differ in their key type.
struct Question {
    uint64_t number;
    uint64_t questionNumber() const { return number; }
};

TEST(TWSortedQuestions, ValuesAscendByNumber)
{
    // By key the map runs 10, 2, 7, so a result of 2, 7, 10 can't come from the map's own order.
    std::map<QString, std::shared_ptr<Question>> questions {
        { QStringLiteral("a"), std::make_shared<Question>(Question { 10 }) },
        { QStringLiteral("b"), std::make_shared<Question>(Question { 2 }) },
        { QStringLiteral("c"), std::make_shared<Question>(Question { 7 }) },
    };
    const auto sorted = TWSortedQuestions::setupSortedQuestions(questions);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0]->number, 2u);
    EXPECT_EQ(sorted[1]->number, 7u);
    EXPECT_EQ(sorted[2]->number, 10u);
    EXPECT_TRUE(TWSortedQuestions::setupSortedQuestions(std::map<int, std::shared_ptr<Question>>()).empty());
}

TEST(TWStrings, Counts)
{
    // Matches don't overlap: in "aaaa" the search goes on behind each match and finds 0 and 2, not
    // 0, 1 and 2. In "aaa" the last letter is left over.
    EXPECT_EQ(TWStrings::countOfSubstring(QStringLiteral("aaaa"), QStringLiteral("aa")), 2);
    EXPECT_EQ(TWStrings::countOfSubstring(QStringLiteral("aaa"), QStringLiteral("aa")), 1);
    // An empty pattern counts as not found, though it could be said to match at every position.
    EXPECT_EQ(TWStrings::countOfSubstring(QStringLiteral("abc"), QString()), 0);
    EXPECT_EQ(TWStrings::countOfSubstring(QString(), QStringLiteral("a")), 0);
    EXPECT_EQ(TWStrings::countOfCharacter(QStringLiteral("1.2.3-"), u'.'), 2);
    EXPECT_EQ(TWStrings::privacyPolicyLabel(), QStringLiteral("Privacy Policy"));
    EXPECT_EQ(TWStrings::termsOfServiceLabel(), QStringLiteral("Terms of Use"));
}

TEST(TWDate, CalendarArithmetic)
{
    const QDateTime leapDay(QDate(2024, 2, 29), QTime(9, 30), Qt::UTC);
    EXPECT_EQ(TWDate::calculateDaysFromDate(1, leapDay), QDateTime(QDate(2024, 3, 1), QTime(9, 30), Qt::UTC));
    // 29 days back from 29 February is 31 January, and 31 more is 31 December. The time of day
    // stays as it was.
    EXPECT_EQ(
        TWDate::calculateDaysFromDate(-60, leapDay), QDateTime(QDate(2023, 12, 31), QTime(9, 30), Qt::UTC));
    // 2025 has no 29 February, so the date falls back to the last day of the month and doesn't run
    // over into March.
    EXPECT_EQ(
        TWDate::calculateOneYearFromDate(leapDay), QDateTime(QDate(2025, 2, 28), QTime(9, 30), Qt::UTC));
}

// The pair is the largest top edge and the largest height, so it may describe no screen that
// exists. Without screens both are 0.
TEST(TWScreen, TopmostBoundsTakeEachLargestOnItsOwn)
{
    EXPECT_EQ(TWScreen::calculateTopmostMenuBarBounds({ QRectF(0, 0, 1440, 877) }),
        (TWScreen::TopmostBounds { 0, 877 }));
    // Side by side: the higher origin of one and the taller height of the other.
    EXPECT_EQ(
        TWScreen::calculateTopmostMenuBarBounds({ QRectF(0, 40, 1440, 800), QRectF(1440, 0, 1920, 1050) }),
        (TWScreen::TopmostBounds { 40, 1050 }));
    EXPECT_EQ(TWScreen::calculateTopmostMenuBarBounds({}), (TWScreen::TopmostBounds { 0, 0 }));
}

// A valid id has eight characters read as four hexadecimal pairs, where the first three combined
// by exclusive or give the fourth. An empty id passes as well, so a caller that requires one must
// test for that itself.
TEST(TWWindowControllerBase, RemoteIdTable)
{
    const struct {
        QString id;
        bool valid;
    } cases[] = {
        { QString(), true },
        { QStringLiteral(""), true },
        { QStringLiteral("1122330"), false }, // 7 characters
        { QStringLiteral("112233000"), false }, // 9 characters
        { QStringLiteral("11223300"), true }, // 0x11 ^ 0x22 ^ 0x33 = 0x00
        { QStringLiteral("11223301"), false },
        { QStringLiteral("a1B2c3D0"), true }, // 0xa1 ^ 0xb2 ^ 0xc3 = 0xd0, either case
        { QStringLiteral("ghijklmn"), true }, // no pair has a digit: all read 0
        { QStringLiteral("zz112233"), true }, // 0 ^ 0x11 ^ 0x22 = 0x33
        { QStringLiteral(" 1 2 3 0"), true }, // a leading blank in a pair is skipped: 1 ^ 2 ^ 3 = 0
        { QStringLiteral("1g223330"), false }, // "1g" reads 1: 1 ^ 0x22 ^ 0x33 = 0x10
        { QStringLiteral("1g223310"), true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(TWWindowControllerBase::isValidInstructorRemoteID(c.id), c.valid) << c.id.toStdString();
}

TEST(TWWindowControllerBase, QuestionTypeLabels)
{
    EXPECT_EQ(
        TWWindowControllerBase::getQuestionTypeLabelForQuestionType(1), QStringLiteral("Multiple Choice"));
    EXPECT_EQ(TWWindowControllerBase::getQuestionTypeLabelForQuestionType(5), QStringLiteral("Target"));
    // 0 and 6 lie just outside the two numbers tested above, and a negative number takes the same
    // fallback text.
    for (int other : { 0, 6, -1 })
        EXPECT_EQ(TWWindowControllerBase::getQuestionTypeLabelForQuestionType(other),
            QStringLiteral("Undefined question type"));
}

} // namespace
