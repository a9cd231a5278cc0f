#pragma once
// The formatter of a polling time typed as minutes and seconds ("mm:ss"): only digits and the colon may be
// typed, one colon stays after the first two digits and the caret goes to the end. As a field's validator
// (attachTo) it rewrites each edit that way. Minutes or seconds past 59 stay as typed (never made 59 behind
// the instructor's back): the field's check refuses them with refusalMessage. The course settings' polling
// time uses it.

#include <QString>
#include <QValidator>
#include <optional>

class QLineEdit;

inline constexpr char kInvalidDateFormatError[] = "Invalid date format";
// What the field says of a time it does not take, and of a key it does not take.
inline constexpr char kPollingTimerRefusalMessage[]
    = "Enter minutes and seconds as mm:ss, each from 00 to 59.";
inline constexpr char kPollingTimerRejectedKeyMessage[] = "Only digits can be typed here, at most four.";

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
    // Why the field does not take text (kPollingTimerRefusalMessage); nothing when it reads as a time.
    static std::optional<QString> refusalMessage(const QString &text);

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
