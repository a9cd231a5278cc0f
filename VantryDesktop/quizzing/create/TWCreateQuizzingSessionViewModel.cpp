#include "quizzing/create/TWCreateQuizzingSessionViewModel.h"

#include "widgets/TWDateFormatter.h"

#include "core/VantryDate.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

namespace {

// Spaces and tabs at both ends; line ends count as text.
QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

TWCreateQuizzingSessionViewModel::TWCreateQuizzingSessionViewModel(QObject *parent)
    : QObject(parent)
{
}

TWCreateQuizzingSessionViewModel *TWCreateQuizzingSessionViewModel::model(QObject *parent)
{
    return new TWCreateQuizzingSessionViewModel(parent);
}

void TWCreateQuizzingSessionViewModel::setQuizCount(qint64 count)
{
    m_quizCount = count;
    setQuizName(proposedQuizName(count));
}

void TWCreateQuizzingSessionViewModel::setQuizName(const QString &name)
{
    m_quizName = name;
    emit quizNameChanged();
}

void TWCreateQuizzingSessionViewModel::setNumberOfQuestionsString(const QString &text)
{
    m_numberOfQuestionsString = text;
    emit numberOfQuestionsStringChanged();
}

qint64 TWCreateQuizzingSessionViewModel::numberOfQuestions() const
{
    // The leading whole number, as an integer reading of the text does.
    static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leading.match(m_numberOfQuestionsString);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

void TWCreateQuizzingSessionViewModel::setPointsPerQuestion(double points)
{
    m_pointsPerQuestion = points;
    emit pointsPerQuestionChanged();
}

void TWCreateQuizzingSessionViewModel::resetErrorStates()
{
    m_hasNoError = true;
    m_isErrorHidden = true;
    m_isQuizNameErrorHidden = true;
    m_isNumberOfQuestionsStringHidden = true;
    m_isPointsPerQuestionHidden = true;
    emit errorStatesChanged();
}

void TWCreateQuizzingSessionViewModel::fail(const char *message, bool &fieldErrorHidden)
{
    m_errorMessage = QString::fromLatin1(message);
    m_hasNoError = false;
    m_isErrorHidden = false;
    fieldErrorHidden = false;
    emit errorStatesChanged();
}

bool TWCreateQuizzingSessionViewModel::validate()
{
    resetErrorStates();
    if (trimmedOfSpacesAndTabs(m_quizName).isEmpty()) {
        fail(kQuizNameRequiredMessage, m_isQuizNameErrorHidden);
        return false;
    }
    if (numberOfQuestions() == 0) {
        fail(kNumberOfQuestionsRequiredMessage, m_isNumberOfQuestionsStringHidden);
        return false;
    }
    if (m_pointsPerQuestion < 1.0) {
        fail(kPointsPerQuestionRangeMessage, m_isPointsPerQuestionHidden);
        return false;
    }
    return true;
}

QString TWCreateQuizzingSessionViewModel::proposedQuizName(qint64 quizCount)
{
    // Outside American English's date format the date is the desktop's own short date, whole, as the course
    // dates are written and read: a German instructor reads 15.12.26, not 12/15/2026, and so does one whose
    // language is English or C with German dates set.
    const TWDateConventions conventions = TWDateFormatter().conventions();
    const QDate today = VantryDate::now().toQDateTime().toLocalTime().date();
    // The short date as the desktop's date format writes it: ISO where the C library's LC_TIME writes ISO.
    TWDateFormatter shortDate;
    shortDate.setDateStyle(TWDateFormatter::Style::Short);
    const QString date = TWDateFormatter::writesAmericanDates(conventions)
        ? today.toString(QString::fromLatin1(kProposedQuizDateFormat))
        : shortDate.stringFromDate(today.startOfDay());
    return QString::fromLatin1(kProposedQuizNameFormat)
        .replace(QStringLiteral("%ld"), QString::number(quizCount + 1))
        .replace(QStringLiteral("%@"), date);
}
