// Sorting the general-answer rows: numeric answers by value in decimal and scientific form (zero in
// its place, the same in every locale), short answers as texts, votes and percent with the answer as
// tie-break, and invalid answers and "Other" kept at the bottom.
#include "LogCapture.h"

#include "results/general/TWGeneralAnswerResultsViewModel.h"

#include "records/KeloQuestionFields.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

using Rows = std::vector<TWGeneralAnswerAdaptersContainerPtr>;
using Column = TWGeneralAnswerResultsViewModel::Column;

// The votes and percent keys are handed the same answer key, so rows that tie on votes or percent
// can still be ordered by their answer.
TWGeneralAnswerAdaptersContainerPtr row(
    const QString &text, uint16_t type, qint64 votes = 1, double percent = 0)
{
    auto bucket = std::make_shared<BucketedResponseAdapter>(ResponsesAdapter(nullptr, nullptr), text);
    bucket->setResponses(votes);
    bucket->setPercentValue(percent);
    auto sorting = std::make_shared<TWGeneralAnswerResponseSortingAdapter>(text, type);
    return std::make_shared<TWGeneralAnswerAdaptersContainer>(bucket, sorting,
        std::make_shared<TWGeneralAnswerVotesSortingAdapter>(votes, sorting),
        std::make_shared<TWGeneralAnswerPercentSortingAdapter>(percent, sorting));
}

// The answers as rows of one question type, followed by the "Other" row.
Rows rows(const QStringList &texts, uint16_t type = kQuestionTypeNumer)
{
    // The extra row is built from a bucket alone and has no sort keys; texts() recognises it by
    // its null answer key. It goes in last, so a sort has to keep it there rather than move it
    // there.
    Rows result;
    for (const QString &text : texts)
        result.push_back(row(text, type));
    result.push_back(std::make_shared<TWGeneralAnswerAdaptersContainer>(
        std::make_shared<BucketedResponseAdapter>(ResponsesAdapter(nullptr, nullptr), false)));
    return result;
}

// The answers' texts in the rows' order; "Other" for the row without sort keys.
QStringList texts(const Rows &sorted)
{
    QStringList result;
    for (const TWGeneralAnswerAdaptersContainerPtr &r : sorted)
        result.append(r->responseSortingAdapter() ? r->responseSortingAdapter()->stringValue() : u"Other"_s);
    return result;
}

// Sorts the answers through the view model and returns their texts without the last row. That row
// is dropped unchecked: were "Other" to end up elsewhere, a real answer would be cut and the
// caller's comparison would fail.
QStringList sorted(const QStringList &answers, Qt::SortOrder order = Qt::AscendingOrder,
    uint16_t type = kQuestionTypeNumer, int column = Column::ResponseColumn)
{
    Rows list = rows(answers, type);
    TWGeneralAnswerResultsViewModel::sortRows(list, column, order);
    QStringList result = texts(list);
    result.removeLast();
    return result;
}

// A result of -1 means a is listed before b in ascending order, which for numbers means that a is
// the larger one.
int compare(const QString &a, const QString &b)
{
    return TWGeneralAnswerResponseSortingAdapter::compare(
        TWGeneralAnswerResponseSortingAdapter(a, kQuestionTypeNumer),
        TWGeneralAnswerResponseSortingAdapter(b, kQuestionTypeNumer));
}

// Numeric orderings that must hold in every locale.
void expectNumericOrders()
{
    // Ascending order lists the largest number first, so 12.5 leads and -10 ends; descending order
    // is the exact reverse.
    EXPECT_EQ(sorted({ u"3"_s, u"12.5"_s, u"-2"_s, u"0.5"_s, u"-10"_s }),
        QStringList({ u"12.5"_s, u"3"_s, u"0.5"_s, u"-2"_s, u"-10"_s }));
    EXPECT_EQ(sorted({ u"3"_s, u"12.5"_s, u"-2"_s, u"0.5"_s, u"-10"_s }, Qt::DescendingOrder),
        QStringList({ u"-10"_s, u"-2"_s, u"0.5"_s, u"3"_s, u"12.5"_s }));
    // The notation must not matter: 100 and 1E+2 both come apart into 1.0 and power 2, so they
    // tie.
    EXPECT_EQ(compare(u"100"_s, u"1E+2"_s), 0);
    // Both answers have power 2, so the significands decide: 2.5 against 1.5 puts 250 first.
    EXPECT_EQ(compare(u"250"_s, u"1.5E+2"_s), -1);
    EXPECT_EQ(compare(u"1.5E+3"_s, u"1.4E+3"_s), -1);
    // 0.0025 is 2.5 at power -3, the same parts as the scientific form.
    EXPECT_EQ(compare(u"2.5E-3"_s, u"0.0025"_s), 0);
    // Zero, however written, lies below every positive answer and above every negative one.
    EXPECT_EQ(sorted({ u"0"_s, u"-0.5"_s, u"5"_s, u"0.5"_s, u"0.001"_s, u"-3"_s }),
        QStringList({ u"5"_s, u"0.5"_s, u"0.001"_s, u"0"_s, u"-0.5"_s, u"-3"_s }));
    EXPECT_EQ(compare(u"0.0"_s, u"0"_s), 0);
    // Zero has no leading digit to take a power from, so it needs its own place: after 50 here,
    // and before -0.5 below.
    EXPECT_EQ(compare(u"0.000"_s, u"50"_s), 1);
    EXPECT_EQ(compare(u"0E+0"_s, u"0.5"_s), 1);
    EXPECT_EQ(compare(u"-0"_s, u"-0.5"_s), -1);
    // Spellings such as 0.0 and 0 tie, but a minus sign still counts: plain zero goes ahead of -0.
    EXPECT_EQ(compare(u"0"_s, u"-0"_s), -1);
}

} // namespace

TEST(GeneralAnswerSortingTest, NumericAnswersTakeApartIntoSignPowerAndSignificand)
{
    // The sign is 1 for zero and above and 0 for negative answers, and the base carries no sign:
    // -0.05 gives sign 0, power -2 and base 5. Type 0 is plain decimal, 1 scientific and 2 an
    // invalid response.
    struct Case {
        QString text;
        unsigned type;
        int sign;
        int exponent;
        float base;
    };
    // The 23-digit answer is larger than a 64-bit integer can hold; it must still give power 22,
    // with its digits rounded to float precision.
    const Case cases[] = {
        { u"0.05"_s, 0, 1, -2, 5.0f },
        { u"-0.05"_s, 0, 0, -2, 5.0f },
        { u"12.5"_s, 0, 1, 1, 1.25f },
        { u"250"_s, 0, 1, 2, 2.5f },
        { u"0.005"_s, 0, 1, -3, 5.0f },
        { u"100"_s, 0, 1, 2, 1.0f },
        { u"1.5E+3"_s, 1, 1, 3, 1.5f },
        { u"-2.5E-4"_s, 1, 0, -4, 2.5f },
        { u"12345678901234567890123"_s, 0, 1, 22, 1.2345679f },
        { u"Invalid Response"_s, 2, 1, 0, 0.0f },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const TWGeneralAnswerResponseSortingAdapter adapter(c.text, kQuestionTypeNumer);
        EXPECT_EQ(adapter.numericResponseType(), c.type);
        EXPECT_EQ(adapter.sign(), c.sign);
        EXPECT_EQ(adapter.exponent(), c.exponent);
        EXPECT_FLOAT_EQ(adapter.base(), c.base);
    }
    // A short answer is only its text.
    const TWGeneralAnswerResponseSortingAdapter text(u"-1.5E+3"_s, kQuestionTypeShort);
    // The text would read as a negative scientific number, yet for a short answer it keeps type 0
    // and sign 1, so its look has no effect on its place.
    EXPECT_EQ(text.numericResponseType(), 0u);
    EXPECT_EQ(text.sign(), 1);
}

TEST(GeneralAnswerSortingTest, AnAnswerToANumericQuestionThatIsNoNumberIsTextAndNoFault)
{
    // A class of clickers answers a numeric question with letters: each vote is an answer, with no line on
    // the console and no telemetry event (a hall of 300 sent one each).
    LogCapture log;
    // 1E5 counts as text because its exponent has no sign, unlike 1E+2; 12-3 begins like a number
    // but does not go on as one.
    for (const QString &text : { u"a"_s, u"abc"_s, u"1E5"_s, u"12-3"_s }) {
        SCOPED_TRACE(text.toStdString());
        const TWGeneralAnswerResponseSortingAdapter answer(text, kQuestionTypeNumer);
        EXPECT_EQ(answer.numericResponseType(), unsigned(TWGeneralAnswerResponseSortingAdapter::Text));
        EXPECT_EQ(answer.sign(), 1);
        EXPECT_EQ(answer.exponent(), 0);
        EXPECT_EQ(answer.base(), 0.0f);
    }
    // The capture was set up before the adapters were made, so a line logged while any of the four
    // answers was parsed would show here.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    // Numbers by value, then the texts by their text, then the invalid answers.
    EXPECT_EQ(sorted({ u"b"_s, u"Invalid Response"_s, u"2"_s, u"a"_s, u"-1"_s, u"1E5"_s }),
        QStringList({ u"2"_s, u"-1"_s, u"1E5"_s, u"a"_s, u"b"_s, u"Invalid Response"_s }));
    EXPECT_EQ(compare(u"a"_s, u"a"_s), 0);
}

// Runs under whatever default locale the process has; the next test repeats the same checks where
// the comma is the decimal separator.
TEST(GeneralAnswerSortingTest, NumericAnswersOrderByValueWithZeroInItsPlace)
{
    expectNumericOrders();
}

TEST(GeneralAnswerSortingTest, NumericOrderIsTheSameInACommaDecimalLocale)
{
    // A default-constructed QLocale copies the current default, so it has to be taken before the
    // switch.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    expectNumericOrders();
    // The default locale belongs to the whole process and would leak into later tests. The shared
    // checks use EXPECT, not ASSERT, so a failed one still lets control reach this line.
    QLocale::setDefault(previous);
}

TEST(GeneralAnswerSortingTest, ShortAnswersOrderAsCaseSensitiveTexts)
{
    // Upper case sorts before lower case, and ascending texts run from A onwards, whereas
    // ascending numbers start with the largest.
    EXPECT_EQ(sorted({ u"banana"_s, u"apple"_s, u"Apple"_s }, Qt::AscendingOrder, kQuestionTypeShort),
        QStringList({ u"Apple"_s, u"apple"_s, u"banana"_s }));
}

TEST(GeneralAnswerSortingTest, VotesAndPercentBreakTiesByTheAnswer)
{
    // Votes and percent rise together in these rows, so both columns must give the same order.
    for (const int column : { int(Column::VotesColumn), int(Column::PercentColumn) }) {
        SCOPED_TRACE(column);
        Rows list { row(u"9"_s, kQuestionTypeNumer, 4, 40), row(u"20"_s, kQuestionTypeNumer, 4, 40),
            row(u"1"_s, kQuestionTypeNumer, 5, 50), row(u"3"_s, kQuestionTypeNumer, 1, 10) };
        list.push_back(std::make_shared<TWGeneralAnswerAdaptersContainer>(
            std::make_shared<BucketedResponseAdapter>(ResponsesAdapter(nullptr, nullptr), false)));
        TWGeneralAnswerResultsViewModel::sortRows(list, column, Qt::AscendingOrder);
        // Five votes come first and one vote last; 20 and 9 tie at four votes, and the larger
        // answer goes ahead.
        EXPECT_EQ(texts(list), QStringList({ u"1"_s, u"20"_s, u"9"_s, u"3"_s, u"Other"_s }));
    }
}

TEST(GeneralAnswerSortingTest, InvalidAnswersFollowTheValidOnesInTheirOrderAndOtherStaysLast)
{
    // The invalid answers are numbered 2, 1, 3 on purpose: sorting them by text would give 1, 2,
    // 3, so the test can tell kept order from sorted order.
    const QStringList answers = { u"Invalid Response 2"_s, u"3"_s, u"Invalid Response 1"_s,
        u"Invalid Response 3"_s, u"7"_s, u"-1"_s };
    for (const int column :
        { int(Column::ResponseColumn), int(Column::VotesColumn), int(Column::PercentColumn) })
        for (const Qt::SortOrder order : { Qt::AscendingOrder, Qt::DescendingOrder }) {
            SCOPED_TRACE(column);
            // The rows are rebuilt for each pass, so an earlier sort cannot prepare the order for
            // the next one.
            Rows list = rows(answers);
            TWGeneralAnswerResultsViewModel::sortRows(list, column, order);
            const QStringList result = texts(list);
            // Skips the three valid answers. The rest must read the same in descending order too,
            // so reversing the whole sorted list would not do.
            EXPECT_EQ(result.mid(3),
                QStringList({ u"Invalid Response 2"_s, u"Invalid Response 1"_s, u"Invalid Response 3"_s,
                    u"Other"_s }));
        }
    Rows list = rows(answers);
    TWGeneralAnswerResultsViewModel::sortRows(list, Column::ResponseColumn, Qt::AscendingOrder);
    EXPECT_EQ(texts(list).mid(0, 3), QStringList({ u"7"_s, u"3"_s, u"-1"_s }));
    // An empty list, without even the "Other" row, must pass through the sort and stay empty.
    Rows empty;
    TWGeneralAnswerResultsViewModel::sortRows(empty, Column::ResponseColumn, Qt::AscendingOrder);
    EXPECT_TRUE(empty.empty());
}
