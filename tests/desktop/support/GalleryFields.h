#pragma once
// Walks the screen gallery's registered windows: each entry built and shown in turn, and every field the
// instructor can type into that it shows (line edits, spin boxes, text views) handed to the caller while the
// entry's windows stand. What is registered later is walked without being listed here.

#include "gallery/ScreenGallery.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <functional>
#include <memory>

namespace gallery_fields {

// Whether the instructor can type into the widget as it is shown: enabled, visible, not read-only. A spin
// box's own line edit stands for the spin box, which is the field.
inline bool isEditableField(const QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly() && !qobject_cast<const QAbstractSpinBox *>(line->parentWidget());
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    return false;
}

// The entry built and shown, laid out at its own size (or the one it set); null if it builds nothing.
inline std::unique_ptr<QWidget> shownEntry(const ScreenGallery::Entry &entry)
{
    std::unique_ptr<QWidget> widget = entry.make ? entry.make() : nullptr;
    if (!widget)
        return nullptr;
    if (!widget->testAttribute(Qt::WA_Resized))
        widget->adjustSize();
    widget->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return widget;
}

// Builds each entry, shows it, and calls visit with every editable field of every window then shown (the
// entry's own and the windows it opened); a field gone meanwhile is skipped. The entry's widget goes before
// the next entry is built.
inline void forEachEditableField(
    const std::function<void(const ScreenGallery::Entry &entry, QWidget *field)> &visit)
{
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        const std::unique_ptr<QWidget> widget = shownEntry(entry);
        if (!widget)
            continue;
        QList<QPointer<QWidget>> fields;
        for (QWidget *each : QApplication::allWidgets()) {
            if (isEditableField(each))
                fields.append(each);
        }
        for (const QPointer<QWidget> &field : fields) {
            if (field && isEditableField(field))
                visit(entry, field);
        }
    }
}

} // namespace gallery_fields
