#include "widgets/TWCustomTextFieldFormatter.h"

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
    Q_UNUSED(pos);
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
