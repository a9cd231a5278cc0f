#pragma once
// A text view that shows a grey placeholder while it is blank and does not have the focus, and carries out
// the Ctrl editing shortcuts itself. There is one placeholder for the whole program: the last one set on
// any of these views is the one they all show.

#include <QTextEdit>

class TWTextViewWithPlaceholder : public QTextEdit {
    Q_OBJECT
public:
    explicit TWTextViewWithPlaceholder(QWidget *parent = nullptr);

    // Where the placeholder's top left corner is drawn, in the text area.
    static constexpr QPoint kPlaceholderOrigin { 5, 5 };

    const QString &placeHolderString() const { return m_placeHolderString; }
    // Stores the text and makes it the placeholder of every such view.
    void setPlaceHolderString(const QString &placeHolderString);
    // The placeholder all views draw.
    static QString sharedPlaceholder();

    // True when the text is blank (white space and line breaks only) and the view is not focused.
    bool showsPlaceholder() const;

    // Whether the key was taken; see TWEditingShortcuts (Ctrl+A selects all here).
    bool performKeyEquivalent(const QKeyEvent &event);

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_placeHolderString;
};
