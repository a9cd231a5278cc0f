#pragma once
// The formatter of a polling time typed as minutes and seconds ("mm:ss"): only digits and the colon may be
// typed, one colon stays after the first two digits, minutes and seconds stop at 59 and the caret goes to
// the end. As a field's validator (attachTo) it rewrites each edit that way. The poll window's timer and the
// course settings' polling time use it.

#include <QString>
#include <QValidator>

class QLineEdit;

inline constexpr char kInvalidDateFormatError[] = "Invalid date format";

class TWPollingTimerFormatter : public QValidator {
    Q_OBJECT
public:
    explicit TWPollingTimerFormatter(QObject *parent = nullptr);

    // A new formatter of at most 5 characters of "1234567890:", set up.
    static TWPollingTimerFormatter *toolbarTimerControlFormatter(QObject *parent = nullptr);

    qint64 allowedStringLength() const { return m_allowedStringLength; }
    void setAllowedStringLength(qint64 length) { m_allowedStringLength = length; }
    QString allowedCharacterSet() const { return m_allowedCharacterSet; }
    void setAllowedCharacterSet(const QString &characters) { m_allowedCharacterSet = characters; }
    // Makes the refused characters the inverse of the allowed ones.
    void setup() { m_disallowedCharacterSetReady = true; }

    // The field's value is its text.
    static QString stringForObjectValue(const QString &value) { return value; }
    // The text read as minutes and seconds and printed again as "mm:ss"; false with kInvalidDateFormatError
    // when it does not read so.
    static bool getObjectValue(QString *value, const QString &text, QString *errorDescription);

    struct Edit {
        // False: the edit is refused and the field keeps its text.
        bool accepted = false;
        QString text;
        int caret = 0;
    };
    // The editing rule: the text as the user's edit would leave it with its caret, and the text and the
    // selection's length before the edit, give what the field takes.
    Edit isPartialStringValid(const QString &proposed, int proposedCaret, const QString &original,
        int originalSelectionLength) const;

    // Installs this formatter on field, which then keeps to the editing rule.
    void attachTo(QLineEdit *field);

    State validate(QString &input, int &pos) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isAllowed(QChar character) const;

    qint64 m_allowedStringLength = 0;
    QString m_allowedCharacterSet;
    bool m_disallowedCharacterSetReady = false;
    // The field's text and selection before the edit being validated.
    QLineEdit *m_field = nullptr;
    mutable QString m_original;
    int m_originalSelectionLength = 0;
};
