#include "widgets/TWDefaultButtonKey.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

namespace {

class DefaultButtonFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Only once the key has come up to the window itself, none of its controls having taken it.
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || qobject_cast<QDialog *>(window))
            return false;
        // As in a dialog, a button with the focus takes Return itself (a focused Cancel cancels); the
        // default button takes it only from the other controls.
        if (auto *focused = qobject_cast<QPushButton *>(window->focusWidget());
            focused && focused->isVisibleTo(window) && focused->isEnabled()) {
            focused->click();
            return true;
        }
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->isDefault() && button->isVisibleTo(window) && button->isEnabled()
                && button->window() == window) {
                button->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

void TWDefaultButtonKey::install()
{
    static QPointer<DefaultButtonFilter> filter;
    QCoreApplication *application = QCoreApplication::instance();
    if (filter != nullptr || application == nullptr)
        return;
    filter = new DefaultButtonFilter(application);
    application->installEventFilter(filter);
}
