#pragma once
// A label that shows its text as it stands. Course, student, session and question names, terms,
// institutions and the service's messages come from the service, an LMS or other instructors: a tag in
// one must not restyle or fake a part of a window, as Qt's automatic rich-text guess would let it. A
// label of the program's own rich text says so (setTextFormat(Qt::RichText), with outside text escaped:
// TWAttributedString).

#include <QLabel>
#include <QString>
#include <QTextDocument>

class TWLabel : public QLabel {
public:
    explicit TWLabel(QWidget *parent = nullptr, Qt::WindowFlags flags = {})
        : QLabel(parent, flags)
    {
        setTextFormat(Qt::PlainText);
    }
    explicit TWLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags flags = {})
        : TWLabel(parent, flags)
    {
        setText(text);
    }

    // A tool tip that shows the text as it stands: Qt shows a tip that looks like rich text as rich text,
    // so such a text goes in escaped, as rich text of its own; any other is left as it is.
    static QString plainToolTip(const QString &text)
    {
        return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
    }
};
