#pragma once
// The length limiter of plain text fields: as a field's validator it refuses any edit, typed or pasted,
// that would make the text longer than the maximum, leaving the field as it was. A formatter that cuts
// pastes for one field (cutsPastesIn) takes instead as much of what was pasted as there is room for, cut
// between two characters (never half of an emoji's pair, nor a letter without its accent).

#include <QPointer>
#include <QString>
#include <QValidator>

class QLineEdit;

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

    // Makes this formatter the field's validator and cuts what the instructor pastes or types past the
    // limit to the room left. A text the field is given (a course's name longer than the form takes) is
    // shown whole, and may be shortened.
    void cutsPastesIn(QLineEdit *field);

private:
    qint64 m_maxLength = kUnlimitedLength;
    QPointer<QLineEdit> m_field;
    // The field's text before the edit being checked.
    QString m_before;
};
