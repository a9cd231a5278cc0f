#pragma once
// A meeting time of the course form: a time field of hours and minutes in the language's short form. Typed
// as people write a time: the whole field typed over ("10:30", "2:15 PM", "14:45"; without a morning or
// afternoon mark, hours count as on a day's clock), or a part clicked and typed over, a separator moving on
// to the next part. Every key lands as typed: a text that names no time ("13:75", "25:00") stays as it
// stands with the reason under the field, and the save refuses it; the field never makes another time of
// it nor puts the last one back without a word.

#include <QDateTimeEdit>

#include <functional>
#include <optional>

class QLineEdit;

// What the field says of a text that names no time.
inline constexpr char kMeetingTimeRefusalMessage[] = "Enter a time of day such as 10:30, 2:15 PM or 14:45.";

class TWMeetingTimeEdit : public QDateTimeEdit {
    Q_OBJECT
public:
    explicit TWMeetingTimeEdit(QWidget *parent = nullptr);

    // The time a typed text names, in whatever form: none for a text that names no time (yet).
    static std::optional<QTime> timeFromTypedText(const QString &text);
    // Why the field does not take text (kMeetingTimeRefusalMessage); nothing when it names a time.
    static std::optional<QString> refusalMessage(const QString &text);

    QValidator::State validate(QString &input, int &pos) const override;

protected:
    QDateTime dateTimeFromText(const QString &text) const override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The time a text names, typed in any of the ways above or as the field itself shows it.
    std::optional<QTime> typedTime(const QString &text) const;
    bool holdsRefusedText() const;
    // The time the text names, made the field's (the text is edited out of the field's hearing).
    void takeTypedTime();
    // Runs an edit of the text as typed.
    void typeAsText(const std::function<void(QLineEdit *)> &edit);
};
