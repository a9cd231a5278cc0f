#pragma once
// The formatter of a polling time typed as minutes and seconds, the way people write a length ("2:30",
// "0:45", "12:05"). As a field's validator (attachTo) it lets every key land, so the field shows what was
// typed, and takes the whole text only when it is such a time within the polling timer's range: a text it
// does not take is neither finished nor returned, and the field's check says why (refusalMessage). Nothing
// is rewritten as it is typed: "2:30" is two and a half minutes, never 23:00. The course settings' polling
// time uses it.

#include <QString>
#include <QValidator>
#include <optional>

class QLineEdit;

inline constexpr char kInvalidDateFormatError[] = "Invalid date format";
// What the field says of a text it does not take.
inline constexpr char kPollingTimerRefusalMessage[]
    = "Enter minutes and seconds as m:ss, from 0:01 to 59:59 (for example 2:30).";
// The range of a count-down, in seconds.
inline constexpr qint64 kPollingTimerShortestSeconds = 1;
inline constexpr qint64 kPollingTimerLongestSeconds = 59 * 60 + 59;

class TWPollingTimerFormatter : public QValidator {
    Q_OBJECT
public:
    explicit TWPollingTimerFormatter(QObject *parent = nullptr);

    // A new formatter of the toolbar's polling time.
    static TWPollingTimerFormatter *toolbarTimerControlFormatter(QObject *parent = nullptr);

    // The field's value is its text.
    static QString stringForObjectValue(const QString &value) { return value; }
    // The seconds a text names: one or two digits of minutes, a colon and two digits of seconds (each at
    // most 59; blanks around the whole are ignored); nothing for any other text.
    static std::optional<qint64> secondsFromString(const QString &text);
    // The text read as minutes and seconds and printed again as "mm:ss"; false with kInvalidDateFormatError
    // when it does not read so.
    static bool getObjectValue(QString *value, const QString &text, QString *errorDescription);
    // Why the field does not take text (kPollingTimerRefusalMessage): not minutes and seconds, or outside
    // the polling timer's range; nothing when it takes it.
    static std::optional<QString> refusalMessage(const QString &text);

    // Installs this formatter as the field's validator.
    void attachTo(QLineEdit *field);

    State validate(QString &input, int &pos) const override;
};
