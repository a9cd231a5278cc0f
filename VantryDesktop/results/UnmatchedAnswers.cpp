/*
 * Counts the answers that fall outside choices A to E and words that count for display; a missing
 * table counts as none.
 */
#include "results/UnmatchedAnswers.h"

#include "records/KeloQuestionFields.h"

#include <algorithm>

qint64 answersMatchingNoChoice(const JsonDictPtr &countsByAnswer)
{
    if (!countsByAnswer)
        return 0;
    static const QStringList choices { QString::fromLatin1(kVantryChoiceA),
        QString::fromLatin1(kVantryChoiceB), QString::fromLatin1(kVantryChoiceC),
        QString::fromLatin1(kVantryChoiceD), QString::fromLatin1(kVantryChoiceE) };
    qint64 count = 0;
    // A negative count adds nothing. For example, "b" with 4 and "dog" with 2 give 2.
    for (const auto &[answer, n] : *countsByAnswer)
        if (!choices.contains(answer, Qt::CaseInsensitive))
            count += std::max<qint64>(0, n.toInt64());
    return count;
}

QString unmatchedAnswersText(qint64 count)
{
    if (count <= 0)
        return {};
    return count == 1 ? QStringLiteral("1 answer matches no choice")
                      : QStringLiteral("%1 answers match no choice").arg(count);
}
