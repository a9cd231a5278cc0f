#pragma once
// The feedback editor of the answers window: every change that would insert text (typing, Return, Tab,
// a paste, a drop, an input method's commit) is first put to its owner, which may refuse it or carry out a
// cut version itself; deletions go through. Losing the focus ends editing.

#include <QPlainTextEdit>

#include <functional>

class TWFeedbackTextView : public QPlainTextEdit {
    Q_OBJECT
public:
    // (position, length) of the text to replace, in UTF-16 units, and the replacement; true lets the
    // editor make the change as asked.
    using ShouldChange = std::function<bool(int position, int length, const QString &replacement)>;

    explicit TWFeedbackTextView(QWidget *parent = nullptr);

    void setShouldChangeText(ShouldChange shouldChange) { m_shouldChange = std::move(shouldChange); }
    void setTextShouldEndEditing(std::function<void()> handler) { m_endEditing = std::move(handler); }
    // Replaces the range without asking (what the owner does with a cut paste).
    void replaceRange(int position, int length, const QString &replacement);
    // What an insertion of text at the selection would be asked as.
    bool shouldInsert(const QString &replacement);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    ShouldChange m_shouldChange;
    std::function<void()> m_endEditing;
};
