// Sorting the general-answer table of a class of 2,000: every student typed a different answer.
// Numeric answers (decimal and scientific, positive, negative and zero, a few invalid) and short
// answers, each sorted by response, votes and percent; reports the time per sort of the whole table.
#include "dispatch/ProcessEnd.h"
#include "results/general/TWGeneralAnswerResultsViewModel.h"

#include "records/KeloQuestionFields.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <random>

namespace {

constexpr int kAnswers = 2000;

// The order of the tests decides: 0 divides by all three numbers and is invalid. Of the indexes 0
// to 1999, 21 are invalid and 39 are zero; these return before a value is drawn.
QString numericAnswer(std::mt19937 &random, int i)
{
    if (i % 97 == 0)
        return QStringLiteral("Invalid Response %1").arg(i);
    if (i % 50 == 0)
        return QStringLiteral("0");
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const double v = value(random);
    // Qt writes at least two exponent digits; the replacement drops the leading zero of a positive
    // one, so -123.4 becomes -1.23E+2. Negative exponents keep theirs, as in 5.00E-01.
    if (i % 7 == 0)
        return QString::number(v, 'E', 2).replace(QLatin1String("E+0"), QLatin1String("E+"));
    // No decimals to three, by index: 5 gives one, 7 would give three but is taken by the branch
    // above.
    return QString::number(v, 'f', int(i % 4));
}

QString shortAnswer(std::mt19937 &random)
{
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> length(3, 12);
    QString text;
    const int n = length(random);
    // The first letter takes two draws: an odd code in the first, half of the alphabet, makes the
    // second upper case by subtracting 32 (g, 103, becomes G, 71).
    for (int k = 0; k < n; ++k)
        text.append(QChar(k == 0 && letter(random) % 2 ? letter(random) - 32 : letter(random)));
    return text;
}

std::vector<TWGeneralAnswerAdaptersContainerPtr> table(uint16_t type)
{
    // A fixed seed, so each case and each run sorts the same answers.
    std::mt19937 random(48);
    std::uniform_int_distribution<int> votes(1, 12);
    std::vector<TWGeneralAnswerAdaptersContainerPtr> rows;
    const ResponsesAdapter source(nullptr, nullptr);
    for (int i = 0; i < kAnswers; ++i) {
        const QString text = type == kQuestionTypeNumer ? numericAnswer(random, i) : shortAnswer(random);
        auto bucket = std::make_shared<BucketedResponseAdapter>(source, text);
        bucket->setResponses(votes(random));
        // 1 to 12 votes give about 0.08 to 0.92. With 2,000 rows on 12 values, the votes and
        // percent columns are full of ties.
        bucket->setPercentValue(double(bucket->responses()) / 13.0);
        auto sorting = std::make_shared<TWGeneralAnswerResponseSortingAdapter>(text, type);
        // One response sorting adapter serves the row and both of its other sorting adapters.
        rows.push_back(std::make_shared<TWGeneralAnswerAdaptersContainer>(bucket, sorting,
            std::make_shared<TWGeneralAnswerVotesSortingAdapter>(bucket->responses(), sorting),
            std::make_shared<TWGeneralAnswerPercentSortingAdapter>(bucket->percentValue(), sorting)));
    }
    // The extra row, number 2,001, has no answer text and no sorting adapters. It must stay last,
    // as BM_SortTable leaves the last row out of its shuffle.
    rows.push_back(std::make_shared<TWGeneralAnswerAdaptersContainer>(
        std::make_shared<BucketedResponseAdapter>(source, false)));
    return rows;
}

// range(0): question type; range(1): column. Each iteration sorts the shuffled table once.
void BM_SortTable(benchmark::State &state)
{
    const auto type = uint16_t(state.range(0));
    const int column = int(state.range(1));
    const std::vector<TWGeneralAnswerAdaptersContainerPtr> rows = table(type);
    std::mt19937 random(7);
    Qt::SortOrder order = Qt::AscendingOrder;
    for (auto _ : state) {
        state.PauseTiming();
        // Copies the pointers, not the rows, so the adapters are built once per case, outside the
        // timing.
        std::vector<TWGeneralAnswerAdaptersContainerPtr> work = rows;
        std::shuffle(work.begin(), work.end() - 1, random);
        // Flipped before each sort: the first is descending, and the two directions then
        // alternate, so the mean covers both.
        order = order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
        state.ResumeTiming();
        TWGeneralAnswerResultsViewModel::sortRows(work, column, order);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetLabel(QStringLiteral("%1 answers, %2")
                       .arg(kAnswers)
                       .arg(type == kQuestionTypeNumer ? QStringLiteral("numeric") : QStringLiteral("short"))
                       .toStdString());
}

// Parsing the answers when the table is set up.
void BM_ParseNumericAnswers(benchmark::State &state)
{
    // The table's seed, but no vote counts are drawn between the answers here, so the values
    // differ from the table's while the kind of answer at each index is the same.
    std::mt19937 random(48);
    QStringList answers;
    for (int i = 0; i < kAnswers; ++i)
        answers.append(numericAnswer(random, i));
    for (auto _ : state)
        for (const QString &text : answers) {
            // One iteration covers all 2,000 answers, so the reported time is for the whole table.
            TWGeneralAnswerResponseSortingAdapter adapter(text, kQuestionTypeNumer);
            benchmark::DoNotOptimize(adapter.base());
        }
}

} // namespace

// Two types by three columns make six cases; the order of the lists must match range(0) and
// range(1) in BM_SortTable.
BENCHMARK(BM_SortTable)
    ->ArgNames({ "type", "column" })
    ->ArgsProduct({ { kQuestionTypeNumer, kQuestionTypeShort },
        { TWGeneralAnswerResultsViewModel::ResponseColumn, TWGeneralAnswerResultsViewModel::VotesColumn,
            TWGeneralAnswerResultsViewModel::PercentColumn } })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseNumericAnswers)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ProcessEnd::run();
    return 0;
}
