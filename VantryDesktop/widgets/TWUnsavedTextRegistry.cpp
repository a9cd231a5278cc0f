#include "widgets/TWUnsavedTextRegistry.h"

#include "widgets/WidgetsLog.h"

#include "alerts/AlertPresenter.h"
#include "dispatch/MainQueue.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <QList>
#include <QPointer>

#include <memory>

namespace {

struct Entry {
    QPointer<QObject> owner;
    TWUnsavedTextRegistry::Saver saver;
};

QList<Entry> &entries()
{
    static QList<Entry> registered;
    return registered;
}

void prune()
{
    entries().removeIf([](const Entry &entry) { return entry.owner.isNull(); });
}

void runFrom(const std::shared_ptr<QList<Entry>> &waiting, qsizetype index, bool mayAsk,
    const std::shared_ptr<std::function<void(bool)>> &done)
{
    // A window that went meanwhile has nothing left to say.
    while (index < waiting->size() && waiting->at(index).owner.isNull())
        ++index;
    if (index >= waiting->size()) {
        (*done)(true);
        return;
    }
    const Entry entry = waiting->at(index);
    auto finished = std::make_shared<bool>(false);
    auto ownerGoes = std::make_shared<QMetaObject::Connection>();
    const TWUnsavedTextRegistry::Finish finish
        = [waiting, index, mayAsk, done, finished, ownerGoes](bool leave) {
              if (std::exchange(*finished, true))
                  return;
              QObject::disconnect(*ownerGoes);
              // On the next turn of the loop: a saver may answer from inside its own alert or reply.
              MainQueue::async([waiting, index, mayAsk, done, leave] {
                  if (!leave) {
                      qCInfo(lcKeloWidgets, "Quitting stopped: the instructor kept a window's unsaved text");
                      (*done)(false);
                      return;
                  }
                  runFrom(waiting, index + 1, mayAsk, done);
              });
          };
    // A window destroyed before it answers (its replies go with it) would hold quitting for ever: its
    // going is its answer.
    *ownerGoes = QObject::connect(entry.owner.data(), &QObject::destroyed, [finish] { finish(true); });
    entry.saver(mayAsk, finish);
}

constexpr char kTypedTextProperty[] = "keloTypedTextNotSaved";
constexpr char kFormGuardedProperty[] = "keloFormGuarded";

// Marks the form typed in at the first edit of any of its fields, and forgets it when the form hides.
class FormTyping : public QObject {
public:
    explicit FormTyping(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        const auto typed = [this] { m_window->setProperty(kTypedTextProperty, true); };
        for (QLineEdit *field : window->findChildren<QLineEdit *>())
            connect(field, &QLineEdit::textEdited, this, typed);
        for (QPlainTextEdit *text : window->findChildren<QPlainTextEdit *>())
            connect(text, &QPlainTextEdit::textChanged, this, [this, text, typed] {
                if (text->hasFocus())
                    typed();
            });
        for (QTextEdit *text : window->findChildren<QTextEdit *>())
            connect(text, &QTextEdit::textChanged, this, [this, text, typed] {
                if (text->hasFocus())
                    typed();
            });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Hide)
            m_window->setProperty(kTypedTextProperty, false);
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

void TWUnsavedTextRegistry::guardForm(QWidget *window)
{
    if (!window || window->property(kFormGuardedProperty).toBool())
        return;
    window->setProperty(kFormGuardedProperty, true);
    new FormTyping(window);
    const QPointer<QWidget> form(window);
    add(window, [form](bool mayAsk, Finish finish) {
        if (!form || !form->isVisible() || !hasTypedText(form)) {
            finish(true);
            return;
        }
        const QString title = form->windowTitle();
        if (!mayAsk) {
            qCWarning(lcKeloWidgets) << "The program ends with typed text not saved in" << title;
            finish(true);
            return;
        }
        Alert alert;
        alert.messageText = QString::fromUtf8(kUnsavedFormMessage).arg(title);
        alert.informativeText = QString::fromUtf8(kUnsavedFormInformative);
        alert.buttons
            = { QString::fromUtf8(kUnsavedFormStayButton), QString::fromUtf8(kUnsavedFormQuitButton) };
        alert.windowLevel = kStatusWindowLevel;
        const int answer = AlertPresenter::current().runModal(alert);
        if (answer == 1)
            qCWarning(lcKeloWidgets) << "Quitting without the typed text of" << title;
        finish(answer == 1);
    });
}

bool TWUnsavedTextRegistry::hasTypedText(const QWidget *window)
{
    return window && window->property(kTypedTextProperty).toBool();
}

void TWUnsavedTextRegistry::add(QObject *owner, Saver saver)
{
    if (!owner || !saver)
        return;
    remove(owner);
    entries().append({ owner, std::move(saver) });
}

void TWUnsavedTextRegistry::remove(QObject *owner)
{
    entries().removeIf([owner](const Entry &entry) { return entry.owner == owner; });
    prune();
}

bool TWUnsavedTextRegistry::isEmpty()
{
    prune();
    return entries().isEmpty();
}

void TWUnsavedTextRegistry::saveAll(bool mayAsk, std::function<void(bool leave)> done)
{
    prune();
    auto waiting = std::make_shared<QList<Entry>>(entries());
    auto once = std::make_shared<std::function<void(bool)>>(
        [done = std::move(done), called = std::make_shared<bool>(false)](bool leave) {
            if (!std::exchange(*called, true) && done)
                done(leave);
        });
    MainQueue::async([waiting, mayAsk, once] { runFrom(waiting, 0, mayAsk, once); });
}
