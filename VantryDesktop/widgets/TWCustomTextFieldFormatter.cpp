#include "widgets/TWCustomTextFieldFormatter.h"

#include "widgets/TWStrings.h"

#include <QLineEdit>

TWCustomTextFieldFormatter::TWCustomTextFieldFormatter(QObject *parent)
    : QValidator(parent)
{
}

TWCustomTextFieldFormatter::TWCustomTextFieldFormatter(qint64 maxLength, QObject *parent)
    : QValidator(parent)
    , m_maxLength(maxLength)
{
}

bool TWCustomTextFieldFormatter::isPartialStringValid(const QString &proposed) const
{
    return proposed.size() <= m_maxLength;
}

QValidator::State TWCustomTextFieldFormatter::validate(QString &input, int &pos) const
{
    if (isPartialStringValid(input))
        return Acceptable;
    if (!m_field)
        return Invalid;
    // A text set by the window (not an edit: the field reads as unmodified) is the record's, shown whole;
    // so is an edit that shortens it.
    if (!m_field->isModified() || input.size() <= m_before.size())
        return Acceptable;
    // What the edit put in: what lies between the start and the end it kept of the text before.
    qsizetype start = 0;
    while (start < m_before.size() && start < input.size() && m_before.at(start) == input.at(start))
        ++start;
    qsizetype end = 0;
    while (end < m_before.size() - start && end < input.size() - start
        && m_before.at(m_before.size() - 1 - end) == input.at(input.size() - 1 - end))
        ++end;
    // Never start or end the kept text inside a pair.
    while (start > 0 && input.at(start - 1).isHighSurrogate())
        --start;
    while (end > 0 && input.at(input.size() - end).isLowSurrogate())
        --end;
    const QString inserted = input.mid(start, input.size() - start - end);
    const QString kept = TWStrings::cutAtCharacterBoundary(inserted, m_maxLength - start - end);
    if (kept.isEmpty())
        return Invalid;
    input = input.left(start) + kept + input.right(end);
    pos = int(start + kept.size());
    return Acceptable;
}

void TWCustomTextFieldFormatter::cutsPastesIn(QLineEdit *field)
{
    m_field = field;
    if (!field)
        return;
    m_before = field->text();
    field->setValidator(this);
    connect(field, &QLineEdit::textChanged, this, [this](const QString &text) { m_before = text; });
}
