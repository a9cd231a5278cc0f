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

#include <functional>
#include <optional>

class TWNumericFieldCheck : public QObject {
    Q_OBJECT
public:
    // Makes the formatter refuse whole texts, sets it as the field's validator and watches the field (the
    // check is the field's child).
    static TWNumericFieldCheck *attach(QLineEdit *field, TWNumericInputFormatter *formatter);
    // The same with the numeric formatter the field already has as its validator (nothing without one).
    static TWNumericFieldCheck *attach(QLineEdit *field);
    // Why a text is refused; nothing when it is taken.
    using Refusal = std::function<std::optional<QString>(const QString &text)>;
    // A check of another kind of field (a time typed as minutes and seconds), whose validator keeps its
    // own editing rule: refusal says why a whole text is refused, and a keystroke the validator refuses
    // shows rejectedKeyMessage rather than vanishing without a word.
    static TWNumericFieldCheck *attach(QLineEdit *field, Refusal refusal, const QString &rejectedKeyMessage);
    // The check attached to the field, if any.
    static TWNumericFieldCheck *of(const QLineEdit *field);
    // What a form runs before it saves: every shown and enabled checked field of the window says whether it
    // takes its text; the first that refuses takes the focus, its reason shown, and the answer is false, so
    // the form sends nothing.
    static bool checkFields(QWidget *window);

    // Shows why the field's text is refused, or hides the reason; true when the text is taken.
    bool check();
    // Whether the field's text is refused now, nothing shown.
    bool refuses() const { return m_field && m_refusal && m_refusal(m_field->text()).has_value(); }
    // Why the field's text is refused now; nothing when it is taken.
    std::optional<QString> refusal() const
    {
        return m_field && m_refusal ? m_refusal(m_field->text()) : std::nullopt;
    }
    // Whether the text is the instructor's: changed by hand since the program last put one in. What the
    // service holds (another client's 1234.5) shows as it is and is not the instructor's to answer for,
    // however the field judges it; a rewrite of what was typed, made while it is typed, keeps it typed.
    bool isEdited() const { return m_edited; }
    // The instructor let what was typed go: the text is no longer theirs, and its reason goes.
    void letGo();
    // The reason shown; null before the first refusal.
    QLabel *messageLabel() const { return m_label; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TWNumericFieldCheck(QLineEdit *field, Refusal refusal);
    static TWNumericFieldCheck *watch(QLineEdit *field, Refusal refusal);
    void showMessage(const QString &message);
    void hideMessage();
    void markField(bool refused);

    QPointer<QLineEdit> m_field;
    Refusal m_refusal;
    QPointer<QLabel> m_label;
    bool m_marked = false;
    bool m_edited = false;
    // The text of the edit being told: a change of the text that comes within it is part of it.
    std::optional<QString> m_editing;
};
