#pragma once
// The length limiter of plain text fields: as a field's validator it refuses any edit, typed or pasted,
// that would make the text longer than the maximum, leaving the field as it was.

#include <QString>
#include <QValidator>

class TWCustomTextFieldFormatter : public QValidator {
    Q_OBJECT
public:
    static constexpr qint64 kUnlimitedLength = 2147483647;

    explicit TWCustomTextFieldFormatter(QObject *parent = nullptr);
    explicit TWCustomTextFieldFormatter(qint64 maxLength, QObject *parent = nullptr);

    qint64 maxLength() const { return m_maxLength; }
    void setMaxLength(qint64 maxLength) { m_maxLength = maxLength; }
    qint64 maximumLength() const { return maxLength(); }
    void setMaximumLength(qint64 maxLength) { setMaxLength(maxLength); }

    // The text is its own value.
    static QString stringForObjectValue(const QString &value) { return value; }
    static QString getObjectValue(const QString &text) { return text; }

    // Accepts a proposed text of at most maxLength UTF-16 units; nothing else is checked.
    bool isPartialStringValid(const QString &proposed) const;
    State validate(QString &input, int &pos) const override;

private:
    qint64 m_maxLength = kUnlimitedLength;
};
