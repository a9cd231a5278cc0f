/*
 * Finds the control's text by trying label, line edit and button in turn, then puts it on the
 * application's clipboard. Another kind of widget, or null, matches none of them, and the
 * clipboard ends up with an empty text.
 */
#include "widgets/TWClipboard.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

void TWClipboard::copyStringToClipboardFromControl(const QWidget *control)
{
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(control))
        text = label->text();
    else if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        text = edit->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        text = button->text();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}
