#pragma once
// A meeting time of the course form: a time field of hours and minutes in the language's short form. Typed
// as in any time field: a click selects the part under it, which digits then replace, and a separator moves
// on to the next part; or the whole field is typed over with a time such as "10:30", "2:15 PM" or "14:45"
// (without a morning or afternoon mark, hours count as on a day's clock).

#include <QDateTimeEdit>

#include <optional>

class TWMeetingTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TWMeetingTimeEdit(QWidget *parent = nullptr);

    // The time a typed text names, in whatever form: none for a text that names no time (yet).
    static std::optional<QTime> timeFromTypedText(const QString &text);
    // The text could still become a time as more is typed.
    static bool mayBecomeTime(const QString &text);

    QValidator::State validate(QString &input, int &pos) const override;

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
