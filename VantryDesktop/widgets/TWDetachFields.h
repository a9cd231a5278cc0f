#pragma once
// A window's base destructor hides it, and the field that had the focus then finishes its editing: what the
// field calls must not reach an owner whose members are gone by then. An owner whose fields call it detaches
// them first thing in its destructor.

#include <QLineEdit>
#include <QObject>
#include <QWidget>

namespace TWDetachFields {

inline void from(const QWidget *window, const QObject *owner)
{
    if (window == nullptr)
        return;
    for (QLineEdit *field : window->findChildren<QLineEdit *>())
        field->disconnect(owner);
}

} // namespace TWDetachFields
