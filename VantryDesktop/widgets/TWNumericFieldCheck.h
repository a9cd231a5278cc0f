#pragma once
// Says, next to a numeric field, why it does not take what it holds. The field's formatter refuses whole
// texts (every keystroke lands, so the field shows what was typed); when editing ends (Return, Enter, the
// focus leaving) on a text the formatter refuses, the reason shows under the field, and it goes as soon as
// the field holds a number it takes. Nothing refused is finished or returned, so nothing refused is sent.

#include "widgets/TWNumericInputFormatter.h"

#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPointer>

class TWNumericFieldCheck : public QObject {
    Q_OBJECT
public:
    // Makes the formatter refuse whole texts, sets it as the field's validator and watches the field (the
    // check is the field's child).
    static TWNumericFieldCheck *attach(QLineEdit *field, TWNumericInputFormatter *formatter);
    // The check attached to the field, if any.
    static TWNumericFieldCheck *of(const QLineEdit *field);

    // Shows why the field's text is refused, or hides the reason; true when the text is taken.
    bool check();
    // The reason shown; null before the first refusal.
    QLabel *messageLabel() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TWNumericFieldCheck(QLineEdit *field, TWNumericInputFormatter *formatter);
    void showMessage(const QString &message);
    void hideMessage();

    QPointer<QLineEdit> m_field;
    QPointer<TWNumericInputFormatter> m_formatter;
    QPointer<QLabel> m_label;
};
