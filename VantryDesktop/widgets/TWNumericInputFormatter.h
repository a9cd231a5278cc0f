#pragma once
// The number formatter of numeric fields and labels: it filters every keystroke of a field (as its
// validator) by the allowed characters, the number of characters and an upper limit, and writes and reads
// numbers with its digit and separator settings. The factories give the application's four configurations,
// already set up.

#include <QString>
#include <QValidator>

#include <optional>

// What a field that refuses a whole text says (refusalMessage): the limits, and the decimals it keeps.
inline constexpr char kNumericFieldWholeNumberMessage[] = "Enter a whole number from %1 to %2.";
inline constexpr char kNumericFieldNumberMessage[]
    = "Enter a number from %1 to %2, with at most %3 decimals.";

class TWNumericInputFormatter : public QValidator {
    Q_OBJECT
public:
    explicit TWNumericInputFormatter(QObject *parent = nullptr);

    // Keystroke rules.
    int allowedStringLength() const { return m_allowedStringLength; }
    void setAllowedStringLength(int length) { m_allowedStringLength = length; }
    const QString &allowedCharacterSet() const { return m_allowedCharacterSet; }
    void setAllowedCharacterSet(const QString &characters) { m_allowedCharacterSet = characters; }
    double upperLimit() const { return m_upperLimit; }
    void setUpperLimit(double limit) { m_upperLimit = limit; }
    // Kept with the formatter; the keystroke check does not consult it.
    double lowerLimit() const { return m_lowerLimit; }
    void setLowerLimit(double limit) { m_lowerLimit = limit; }

    // Number settings.
    int minimumIntegerDigits() const { return m_minimumIntegerDigits; }
    void setMinimumIntegerDigits(int digits) { m_minimumIntegerDigits = digits; }
    int maximumIntegerDigits() const { return m_maximumIntegerDigits; }
    void setMaximumIntegerDigits(int digits) { m_maximumIntegerDigits = digits; }
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    void setMaximumFractionDigits(int digits) { m_maximumFractionDigits = digits; }
    bool allowsFloats() const { return m_allowsFloats; }
    void setAllowsFloats(bool allows) { m_allowsFloats = allows; }
    const QString &decimalSeparator() const { return m_decimalSeparator; }
    void setDecimalSeparator(const QString &separator) { m_decimalSeparator = separator; }
    const QString &negativePrefix() const { return m_negativePrefix; }
    void setNegativePrefix(const QString &prefix) { m_negativePrefix = prefix; }

    // Takes the allowed characters into the check; call it after changing them.
    void setup();

    // A field that refuses a whole text rather than keystrokes: every keystroke lands, so the field shows
    // what was typed (a "-", an exponent, a 23rd digit), and a text the formatter does not take is left
    // Intermediate, which a line edit neither finishes nor returns; refusalMessage says why, for the field to
    // show. Off, keystrokes that break the rules are dropped as they come.
    bool refusesWholeText() const { return m_refusesWholeText; }
    void setRefusesWholeText(bool refuses) { m_refusesWholeText = refuses; }
    // Why the text is not a number the field takes (not a number, outside the limits, more decimals than it
    // keeps); nothing when it is one. The empty text is taken (as 0).
    std::optional<QString> refusalMessage(const QString &text) const;

    // Whether the whole text a field would hold after a keystroke is accepted.
    bool isPartialStringValid(const QString &text) const;
    // As a field's validator: a rejected keystroke leaves the field as it was.
    State validate(QString &input, int &pos) const override;

    // The number a text the field takes stands for, counted exactly in units of its last decimal
    // (hundredths at two decimals) from the digits as typed (the empty text is 0); nothing for a text it
    // refuses. Limits and sums are checked on these.
    std::optional<qint64> unitsFromString(const QString &text) const;
    // The number a text stands for: the empty text is 0, anything else as numberFromString reads it.
    std::optional<double> getObjectValue(const QString &text) const;
    // Digits, at most one decimal separator (when decimals are allowed; the user's language's decimal mark
    // reads as one too) and the negative prefix; nothing else, so a text that is not wholly a number gives
    // none.
    std::optional<double> numberFromString(const QString &text) const;
    // The number rounded to the fraction digits (half to even), with at least the minimum integer digits.
    // Integer digits past the maximum are kept: a total is never cut down to its last digits.
    QString stringFromNumber(double number) const;

    // The application's configurations.
    static TWNumericInputFormatter *questionPointsControlFormatter(QObject *parent = nullptr);
    static TWNumericInputFormatter *positiveLargeFloatNumericFormatter(QObject *parent = nullptr);
    static TWNumericInputFormatter *positiveFloatNumericFormatter(QObject *parent = nullptr);
    static TWNumericInputFormatter *positiveIntegerNumericFormatter(QObject *parent = nullptr);

    // The leading number of a text, as a plain string-to-number reading gives it (leading blanks skipped;
    // no number reads 0; a number too large for a double reads infinite).
    static double leadingFloatValue(const QString &text);

private:
    // The text as a plain decimal ("-12.5"), read as numberFromString reads it; nothing when it is none.
    std::optional<QString> plainNumber(const QString &text) const;
    // A limit in the units of unitsFromString.
    qint64 limitUnits(double limit) const;

    int m_allowedStringLength = 0;
    QString m_allowedCharacterSet;
    double m_upperLimit = 0;
    double m_lowerLimit = 0;
    // The allowed characters as of the last setup (their complement is what the check rejects); before
    // setup no character is rejected.
    std::optional<QString> m_charactersAllowedAtSetup;
    bool m_refusesWholeText = false;

    int m_minimumIntegerDigits = 0;
    int m_maximumIntegerDigits = 42;
    int m_maximumFractionDigits = 0;
    bool m_allowsFloats = true;
    QString m_decimalSeparator;
    QString m_negativePrefix = QStringLiteral("-");
};
