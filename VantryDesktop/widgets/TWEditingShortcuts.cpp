#include "widgets/TWEditingShortcuts.h"

#include "widgets/TWAlertFocusReturn.h"
#include "widgets/TWFocusOnClick.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace {

// The few editing operations, on whichever kind of text widget has the focus.
template <typename Editor> bool perform(Editor *editor, int key, TWEditingShortcuts::SelectAll selectAll)
{
    auto hasSelection = [editor] {
        if constexpr (std::is_same_v<Editor, QLineEdit>)
            return editor->hasSelectedText();
        else
            return editor->textCursor().hasSelection();
    };
    auto canUndo = [editor] {
        if constexpr (std::is_same_v<Editor, QLineEdit>)
            return editor->isUndoAvailable();
        else
            return editor->document()->isUndoAvailable();
    };
    switch (key) {
    case Qt::Key_A:
        if (selectAll == TWEditingShortcuts::SelectAll::Perform)
            editor->selectAll();
        return false;
    case Qt::Key_Z:
        if (!canUndo())
            return false;
        editor->undo();
        return true;
    case Qt::Key_X:
        if (!hasSelection())
            return false;
        editor->cut();
        return true;
    case Qt::Key_C:
        if (!hasSelection())
            return false;
        editor->copy();
        return true;
    case Qt::Key_V:
        editor->paste();
        return true;
    default:
        return false;
    }
}

} // namespace

bool TWEditingShortcuts::performKeyEquivalent(QWidget *view, const QKeyEvent &event, SelectAll selectAll)
{
    if (view == nullptr || event.type() != QEvent::KeyPress
        || !event.modifiers().testFlag(Qt::ControlModifier))
        return false;
    QWidget *focus = view->window()->focusWidget();
    if (auto *line = qobject_cast<QLineEdit *>(focus))
        return perform(line, event.key(), selectAll);
    if (auto *text = qobject_cast<QTextEdit *>(focus))
        return perform(text, event.key(), selectAll);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(focus))
        return perform(plain, event.key(), selectAll);
    return false;
}

void TWEditingShortcuts::cancelOnEscape(QWidget *window, QAbstractButton *cancel)
{
    if (!window || !cancel)
        return;
    // Escape reaching the window itself: no control took it (an open pop-up, a combo box's list, takes its
    // own Escape and closes), as a dialog sees it.
    class EscapeFilter : public QObject {
    public:
        EscapeFilter(QWidget *window, QAbstractButton *cancel)
            : QObject(window)
            , m_cancel(cancel)
        {
        }

    protected:
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::KeyPress)
                return false;
            const auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
                return false;
            if (m_cancel && m_cancel->isEnabled() && m_cancel->isVisible())
                m_cancel->click();
            return true;
        }

    private:
        QPointer<QAbstractButton> m_cancel;
    };
    window->installEventFilter(new EscapeFilter(window, cancel));
}

void TWEditingShortcuts::closeOnEscapeAndCtrlW(QWidget *window)
{
    if (!window)
        return;
    auto *closeAction = new QAction(window);
    closeAction->setShortcuts({ QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) });
    QObject::connect(closeAction, &QAction::triggered, window, [window] {
        const QPointer<QWidget> closing(window->window());
        const bool hadKeys = QApplication::activeWindow() == closing;
        closing->close();
        // The window manager hands the keys of a window the program closed to whatever it likes, or to
        // nothing (a toolbar that takes no focus by itself): they go to a window of the program that stays.
        if (!hadKeys || (closing && closing->isVisible()))
            return;
        QWidget *stays = TWAlertFocusReturn::returnTarget(closing, nullptr, nullptr);
        if (stays && stays != closing)
            TWFocusOnClick::takeFocus(stays);
    });
    window->addAction(closeAction);
}
