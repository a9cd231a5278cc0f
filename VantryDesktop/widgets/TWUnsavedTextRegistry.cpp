#include "widgets/TWUnsavedTextRegistry.h"

#include "widgets/WidgetsLog.h"

#include "alerts/AlertPresenter.h"
#include "dispatch/MainQueue.h"

#include "widgets/TWNumericFieldCheck.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QWidget>

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

namespace {

struct Step {
    QPointer<QObject> owner;
    TWUnsavedTextRegistry::Saver saver;
};

QList<Step> &entries()
{
    static QList<Step> registered;
    return registered;
}

void prune()
{
    entries().removeIf([](const Step &entry) { return entry.owner.isNull(); });
}

// One walk through what quitting ends: the steps as they stood when it began, and the one it has reached.
struct Walk {
    QList<Step> waiting;
    qsizetype reached = 0;
    bool mayAsk = true;
    std::function<void(bool)> done;
    // A signal's walk took over what this one had left: its answers no longer count.
    bool takenOver = false;
};

std::weak_ptr<Walk> &walkUnderWay()
{
    static std::weak_ptr<Walk> walk;
    return walk;
}

void endWalk(const std::shared_ptr<Walk> &walk, bool leave)
{
    if (walkUnderWay().lock() == walk)
        walkUnderWay().reset();
    walk->done(leave);
}

void runFrom(const std::shared_ptr<Walk> &walk, qsizetype index)
{
    if (walk->takenOver)
        return;
    // A window that went meanwhile has nothing left to say.
    while (index < walk->waiting.size() && walk->waiting.at(index).owner.isNull())
        ++index;
    walk->reached = index;
    if (index >= walk->waiting.size()) {
        endWalk(walk, true);
        return;
    }
    const Step entry = walk->waiting.at(index);
    auto finished = std::make_shared<bool>(false);
    auto ownerGoes = std::make_shared<QMetaObject::Connection>();
    const TWUnsavedTextRegistry::Finish finish = [walk, index, finished, ownerGoes](bool leave) {
        if (std::exchange(*finished, true))
            return;
        QObject::disconnect(*ownerGoes);
        // On the next turn of the loop: a saver may answer from inside its own alert or reply.
        MainQueue::async([walk, index, leave] {
            if (walk->takenOver)
                return;
            if (!leave) {
                qCInfo(lcKeloWidgets, "Quitting stopped: the instructor kept a window's unsaved text");
                endWalk(walk, false);
                return;
            }
            runFrom(walk, index + 1);
        });
    };
    // A window destroyed before it answers (its replies go with it) would hold quitting for ever: its
    // going is its answer.
    *ownerGoes = QObject::connect(entry.owner.data(), &QObject::destroyed, [finish] { finish(true); });
    entry.saver(walk->mayAsk, finish);
}

constexpr char kTypedTextProperty[] = "keloTypedTextNotSaved";
constexpr char kFormGuardedProperty[] = "keloFormGuarded";

// Marks the form changed at the first change the instructor makes to any of its fields (typed, or a click
// on a check box, a radio, a pop-up or a spin box's arrows), and forgets it when the form closes or hides;
// a minimized form (a hide from the window system) keeps it.
class FormTyping : public QObject {
public:
    explicit FormTyping(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
        watchFields();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Minimized, the form gets a hide of the window system's and stays shown (visible) all the same.
        if (watched == m_window && event->type() == QEvent::Hide && !m_window->isVisible())
            m_window->setProperty(kTypedTextProperty, false);
        // Fields the form adds after it was guarded are watched from its next showing on.
        if (watched == m_window && event->type() == QEvent::Show)
            watchFields();
        return QObject::eventFilter(watched, event);
    }

private:
    void changed() { m_window->setProperty(kTypedTextProperty, true); }

    // Only what the instructor does: the forms fill their fields from the service as well.
    void watchFields()
    {
        const auto firstTime = [this](QObject *field) {
            if (m_watched.contains(field))
                return false;
            m_watched.insert(field);
            connect(field, &QObject::destroyed, this, [this, field] { m_watched.remove(field); });
            return true;
        };
        for (QLineEdit *field : m_window->findChildren<QLineEdit *>()) {
            if (!firstTime(field))
                continue;
            connect(field, &QLineEdit::textEdited, this, [this] { changed(); });
        }
        // A spin box's arrows, keys and wheel change its value without an edit (its text changes with the
        // signals of its line blocked): its own change counts while the instructor is at it, not while the
        // form fills it.
        for (QAbstractSpinBox *spin : m_window->findChildren<QAbstractSpinBox *>()) {
            if (!firstTime(spin))
                continue;
            const auto byInstructor = [this, spin] {
                if (spin->hasFocus() || spin->underMouse())
                    changed();
            };
            if (auto *whole = qobject_cast<QSpinBox *>(spin))
                connect(whole, &QSpinBox::valueChanged, this, byInstructor);
            else if (auto *real = qobject_cast<QDoubleSpinBox *>(spin))
                connect(real, &QDoubleSpinBox::valueChanged, this, byInstructor);
            else if (auto *time = qobject_cast<QDateTimeEdit *>(spin))
                connect(time, &QDateTimeEdit::dateTimeChanged, this, byInstructor);
        }
        watchTextViews<QPlainTextEdit>(firstTime);
        watchTextViews<QTextEdit>(firstTime);
        for (QAbstractButton *button : m_window->findChildren<QAbstractButton *>()) {
            if (firstTime(button))
                connect(button, &QAbstractButton::clicked, this, [this, button] {
                    if (button->isCheckable())
                        changed();
                });
        }
        for (QComboBox *popUp : m_window->findChildren<QComboBox *>()) {
            if (firstTime(popUp))
                connect(popUp, &QComboBox::activated, this, [this] { changed(); });
        }
    }

    // A text view's text changes as the form fills it too: typed is what changes while it has the focus.
    template <typename TextView> void watchTextViews(const std::function<bool(QObject *)> &firstTime)
    {
        for (TextView *text : m_window->findChildren<TextView *>()) {
            if (firstTime(text))
                connect(text, &TextView::textChanged, this, [this, text] {
                    if (text->hasFocus())
                        changed();
                });
        }
    }

    QWidget *m_window;
    QSet<QObject *> m_watched;
};

// Brings a window the instructor is asked about, or stays in, back to the front: un-minimized, raised and
// active, so that what holds the way is seen.
void bringToFront(QWidget *window)
{
    if (!window)
        return;
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

// Whether the instructor lets what the window holds go: asked, staying being the first answer (the one
// that changes nothing); at a signal's end it goes, logged.
bool letsGo(QWidget *window, bool mayAsk)
{
    const QString title = window->windowTitle();
    if (!mayAsk) {
        qCWarning(lcKeloWidgets) << "The program ends with typed text not saved in" << title;
        return true;
    }
    // The question comes with the window it is about in view (a form minimized meanwhile).
    bringToFront(window);
    Alert alert;
    alert.messageText = QString::fromUtf8(kUnsavedFormMessage).arg(title);
    alert.informativeText = QString::fromUtf8(kUnsavedFormInformative);
    alert.buttons = { QString::fromUtf8(kUnsavedFormStayButton), QString::fromUtf8(kUnsavedFormQuitButton) };
    // Quitting drops the typed text.
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    const int answer = AlertPresenter::current().runModal(alert);
    if (answer == 1)
        qCWarning(lcKeloWidgets) << "Quitting without the typed text of" << title;
    return answer == 1;
}

// Whether the field holds what the instructor typed and it does not take. Only what the instructor changed
// counts: a field showing what the service holds beyond its limits (another client's 1234.5) refuses it
// too, and is not asked about.
bool holdsRefusedEntry(const QLineEdit *field)
{
    if (!field || field->isReadOnly() || !field->isEnabled())
        return false;
    const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
    const bool typed = field->isModified() || (check && check->isEdited());
    return (check && check->refuses() && typed) || (field->isModified() && !field->hasAcceptableInput());
}

// The window's texts its fields refuse once its focused entry is ended: the focused field's first, then a
// checked field left holding one (the focus went on to a button, the graph or the question list).
QList<QPointer<QWidget>> refusedEntries(QWidget *window, TWUnsavedTextRegistry::Entry focused)
{
    QList<QPointer<QWidget>> refused;
    if (focused == TWUnsavedTextRegistry::Entry::Refused && window->focusWidget())
        refused.append(window->focusWidget());
    for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
        if (TWNumericFieldCheck::of(field) && field->isVisibleTo(window) && holdsRefusedEntry(field)
            && !refused.contains(field))
            refused.append(field);
    }
    return refused;
}

// The instructor stays: the first refused field takes the focus and says why, its window in front.
void showRefusal(QWidget *window, const QList<QPointer<QWidget>> &refused)
{
    if (!window)
        return;
    bringToFront(window);
    QWidget *first = refused.isEmpty() ? nullptr : refused.first().data();
    if (!first)
        return;
    first->setFocus();
    if (auto *field = qobject_cast<QLineEdit *>(first))
        if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(field))
            check->check();
}

// The instructor let the refused texts go: they are no longer theirs to be asked about again (by the
// window's close as the program ends, say).
void letGo(const QList<QPointer<QWidget>> &refused)
{
    for (const QPointer<QWidget> &each : refused) {
        auto *field = qobject_cast<QLineEdit *>(each.data());
        if (!field)
            continue;
        field->setModified(false);
        if (TWNumericFieldCheck *check = TWNumericFieldCheck::of(field))
            check->letGo();
    }
}

// Whether the window is a guarded form, or holds one that is shown.
QList<QPointer<QWidget>> formsOf(QWidget *window)
{
    QList<QPointer<QWidget>> forms;
    if (TWUnsavedTextRegistry::isGuardedForm(window))
        forms.append(window);
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (TWUnsavedTextRegistry::isGuardedForm(child) && child->isVisible())
            forms.append(child);
    }
    return forms;
}

// What quitting does with one shown window, as closing it would: a guarded form with changes (the window,
// or one it holds) is asked about; in any other, the focused field's entry is ended (and goes out by the
// window's own handling), a refused one asked about.
void endWindowEditing(
    const QPointer<QWidget> &window, bool mayAsk, const TWUnsavedTextRegistry::Finish &finish)
{
    if (!window || !window->isVisible()) {
        finish(true);
        return;
    }
    const QList<QPointer<QWidget>> forms = formsOf(window);
    if (!forms.isEmpty()) {
        for (const QPointer<QWidget> &form : forms) {
            // An alert before may have taken the form away meanwhile.
            if (form && TWUnsavedTextRegistry::hasTypedText(form) && !letsGo(form, mayAsk)) {
                finish(false);
                return;
            }
        }
        finish(true);
        return;
    }
    const QList<QPointer<QWidget>> refused = refusedEntries(window, TWUnsavedTextRegistry::endEntry(window));
    if (refused.isEmpty()) {
        finish(true);
        return;
    }
    const bool leave = letsGo(window, mayAsk);
    // Staying: the window says why it does not take the text, where the instructor mends it.
    if (leave)
        letGo(refused);
    else
        showRefusal(window, refused);
    finish(leave);
}

bool programEnding = false;
int programCloses = 0;

// Every close of an application window goes through what leaving it does (TWUnsavedTextRegistry::mayLeave)
// first, whatever closes it: the close box, a key, a button of its own.
class WindowExits : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            // A modal window blocks the program's other windows: minimized, it would leave the instructor
            // with windows that take neither keys (Ctrl+Q) nor clicks (the KELO menu) and nothing saying why.
            // It comes back instead, once the window manager is done with the change.
            auto *window = static_cast<QWidget *>(watched);
            if (window->isWindow() && window->isModal() && window->isMinimized()) {
                const QPointer<QWidget> guard(window);
                MainQueue::async([guard] {
                    if (guard && guard->isVisible() && guard->isMinimized())
                        bringToFront(guard);
                });
            }
            return false;
        }
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        if (!window->isWindow() || !window->isVisible() || programEnding || programCloses > 0
            || !formsOf(window).isEmpty())
            return false;
        const QPointer<QWidget> guard(window);
        if (TWUnsavedTextRegistry::mayLeave(window))
            return false;
        // A window deleted while the question was up takes no event.
        if (guard)
            event->ignore();
        return true;
    }
};

// The application's shown windows, the alerts and menus of the moment left out.
QList<QPointer<QWidget>> shownWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (!widget->isVisible() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen
            || type == Qt::Desktop)
            continue;
        windows.append(widget);
    }
    return windows;
}

} // namespace

TWUnsavedTextRegistry::Entry TWUnsavedTextRegistry::endEntry(QWidget *window)
{
    QWidget *focus = window ? window->focusWidget() : nullptr;
    if (!focus || !focus->isEnabled())
        return Entry::None;
    if (auto *field = qobject_cast<QLineEdit *>(focus)) {
        if (field->isReadOnly())
            return Entry::None;
        // Its editing-finished signal is the field's own "taken", which it never gives a text it refuses:
        // the handlers send what they are given, and "-3" would go out as points. A text the instructor did
        // not type is neither refused nor taken.
        if (holdsRefusedEntry(field))
            return Entry::Refused;
        // Nothing typed since the window took its text (or set it): nothing to take again.
        if (!field->isModified())
            return Entry::None;
        // Once: by the field itself when it has the focus of the active window, else by this signal
        // (twice would send twice).
        bool finished = false;
        const QMetaObject::Connection seen
            = QObject::connect(field, &QLineEdit::editingFinished, field, [&finished] { finished = true; });
        field->clearFocus();
        QObject::disconnect(seen);
        if (!finished)
            emit field->editingFinished();
        return Entry::Taken;
    }
    const auto *plain = qobject_cast<const QPlainTextEdit *>(focus);
    const auto *rich = qobject_cast<const QTextEdit *>(focus);
    const bool editor = (plain && !plain->isReadOnly()) || (rich && !rich->isReadOnly())
        || qobject_cast<const QAbstractSpinBox *>(focus);
    if (!editor)
        return Entry::None;
    // A text the field does not take (a meeting time "13:75") stays as typed and is never taken on leaving:
    // asked about, as a refused line is.
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(focus); spin && !spin->hasAcceptableInput())
        return Entry::Refused;
    // These end their editing as the focus leaves them (a spin box fixes its text up, a window's text view
    // sends it): the event comes from Qt only in the active window.
    const bool hadFocus = focus->hasFocus();
    focus->clearFocus();
    if (!hadFocus) {
        QFocusEvent leaving(QEvent::FocusOut, Qt::OtherFocusReason);
        QCoreApplication::sendEvent(focus, &leaving);
    }
    return Entry::Taken;
}

void TWUnsavedTextRegistry::guardForm(QWidget *window)
{
    if (!window || window->property(kFormGuardedProperty).toBool())
        return;
    window->setProperty(kFormGuardedProperty, true);
    new FormTyping(window);
}

bool TWUnsavedTextRegistry::isGuardedForm(const QWidget *window)
{
    return window && window->property(kFormGuardedProperty).toBool();
}

bool TWUnsavedTextRegistry::mayLeave(QWidget *window)
{
    if (!window || programEnding)
        return true;
    const QPointer<QWidget> guard(window);
    const QList<QPointer<QWidget>> refused = refusedEntries(window, endEntry(window));
    if (refused.isEmpty())
        return true;
    Alert alert;
    alert.messageText = QString::fromUtf8(kUnsavedFormMessage).arg(window->windowTitle());
    // Why the field does not take it, where the field says so.
    QString reason;
    if (auto *field = qobject_cast<QLineEdit *>(refused.first().data()))
        if (const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field))
            reason = check->refusal().value_or(QString());
    alert.informativeText
        = (reason.isEmpty() ? QString() : reason + u' ') + QString::fromUtf8(kRefusedEntryInformative);
    alert.buttons
        = { QString::fromUtf8(kRefusedEntryStayButton), QString::fromUtf8(kRefusedEntryLeaveButton) };
    // The question is about this window only: it goes with it.
    alert.closesWith = window;
    // Discard drops what the instructor typed.
    alert.destructiveButton = 1;
    const bool leave = AlertPresenter::current().runModal(alert) == 1;
    // The window may have gone while the question was open (and its controller with it): nobody is left to
    // go on, so the caller stops where it stands, touching nothing of what went.
    if (!guard)
        return false;
    if (leave) {
        qCInfo(lcKeloWidgets) << "Left" << guard->windowTitle() << "without the entry its field refuses";
        letGo(refused);
    } else {
        showRefusal(guard, refused);
    }
    return leave;
}

bool TWUnsavedTextRegistry::mayClose(QWidget *window)
{
    if (!window || programEnding || !window->isVisible())
        return true;
    if (!isGuardedForm(window))
        return mayLeave(window);
    if (!hasTypedText(window))
        return true;
    const QPointer<QWidget> guard(window);
    const QString title = window->windowTitle();
    bringToFront(window);
    Alert alert;
    alert.messageText = QString::fromUtf8(kUnsavedFormMessage).arg(title);
    alert.informativeText = QString::fromUtf8(kUnsavedFormLeaveInformative);
    alert.buttons
        = { QString::fromUtf8(kRefusedEntryStayButton), QString::fromUtf8(kRefusedEntryLeaveButton) };
    alert.closesWith = window;
    // Discard drops the changes.
    alert.destructiveButton = 1;
    alert.windowLevel = kStatusWindowLevel;
    const bool leave = AlertPresenter::current().runModal(alert) == 1;
    if (!guard)
        return false;
    if (leave)
        qCInfo(lcKeloWidgets) << "Closing" << title << "without its changes not saved";
    else
        bringToFront(guard);
    return leave;
}

namespace {

QHash<const QWidget *, QList<TWUnsavedTextRegistry::Move>> &registeredMoves()
{
    static QHash<const QWidget *, QList<TWUnsavedTextRegistry::Move>> moves;
    return moves;
}

void addMoveOf(QWidget *window, TWUnsavedTextRegistry::Move move)
{
    if (!window || !move.make)
        return;
    QHash<const QWidget *, QList<TWUnsavedTextRegistry::Move>> &moves = registeredMoves();
    if (!moves.contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { registeredMoves().remove(window); });
    moves[window].append(std::move(move));
}

} // namespace

void TWUnsavedTextRegistry::addMove(QWidget *window, const QString &name, std::function<void()> make)
{
    addMoveOf(window, { name, std::move(make), false });
}

void TWUnsavedTextRegistry::addServiceMove(QWidget *window, const QString &name, std::function<void()> make)
{
    addMoveOf(window, { name, std::move(make), true });
}

QList<TWUnsavedTextRegistry::Move> TWUnsavedTextRegistry::movesOf(const QWidget *window)
{
    return registeredMoves().value(window);
}

namespace {

QHash<const QWidget *, std::function<QString()>> &registeredEdited()
{
    static QHash<const QWidget *, std::function<QString()>> edited;
    return edited;
}

} // namespace

void TWUnsavedTextRegistry::setEdited(QWidget *window, std::function<QString()> edited)
{
    if (!window || !edited)
        return;
    if (!registeredEdited().contains(window))
        QObject::connect(window, &QObject::destroyed, [window] { registeredEdited().remove(window); });
    registeredEdited().insert(window, std::move(edited));
}

QString TWUnsavedTextRegistry::editedBy(const QWidget *window)
{
    const std::function<QString()> edited = registeredEdited().value(window);
    return edited ? edited() : QString();
}

void TWUnsavedTextRegistry::click(QWidget *widget, const QPointF &at)
{
    const QPointer<QWidget> guard(widget);
    for (const QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        // The press may ask (and the widget go meanwhile).
        if (!guard)
            return;
        QMouseEvent event(type, at, guard->mapToGlobal(at), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &event);
    }
}

bool TWUnsavedTextRegistry::takeEntries(QWidget *window)
{
    if (!window)
        return false;
    const QList<QPointer<QWidget>> refused = refusedEntries(window, endEntry(window));
    for (const QPointer<QWidget> &each : refused) {
        if (auto *field = qobject_cast<QLineEdit *>(each.data()))
            qCWarning(lcKeloWidgets) << "Closed" << window->windowTitle() << "with" << field->text()
                                     << "refused by a field of it: not sent";
    }
    letGo(refused);
    return !refused.isEmpty();
}

QStringList TWUnsavedTextRegistry::takeEntriesFor(QWidget *window, const QString &move)
{
    if (!window)
        return {};
    const QList<QPointer<QWidget>> refused = refusedEntries(window, endEntry(window));
    QStringList dropped;
    for (const QPointer<QWidget> &each : refused) {
        if (auto *field = qobject_cast<QLineEdit *>(each.data())) {
            dropped << field->text();
            qCWarning(lcKeloWidgets) << "Dropped" << field->text() << "refused by a field of"
                                     << window->windowTitle() << "as" << move << "moved it: not sent";
        }
    }
    letGo(refused);
    return dropped;
}

void TWUnsavedTextRegistry::installWindowExits(QObject *owner)
{
    static QPointer<WindowExits> exits;
    QCoreApplication *application = QCoreApplication::instance();
    if (exits || !application || !owner)
        return;
    // Gone with its owner, and out of the application's filters with it.
    exits = new WindowExits(owner);
    application->installEventFilter(exits);
}

void TWUnsavedTextRegistry::setProgramEnding(bool ending)
{
    programEnding = ending;
}

TWUnsavedTextRegistry::ProgramCloses::ProgramCloses()
{
    ++programCloses;
}

TWUnsavedTextRegistry::ProgramCloses::~ProgramCloses()
{
    --programCloses;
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
    entries().removeIf([owner](const Step &entry) { return entry.owner == owner; });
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
    auto walk = std::make_shared<Walk>();
    walk->mayAsk = mayAsk;
    const std::shared_ptr<Walk> asking = walkUnderWay().lock();
    if (!mayAsk && asking && asking->mayAsk) {
        // A signal while quitting asks (a question up, or a save waited for): the question stays unanswered
        // as the program ends, and what quitting has not reached is not left behind. The step it is at goes
        // again without asking, as at a plain signal: it logs what it cannot send and waits for what it sent.
        asking->takenOver = true;
        walk->waiting = asking->waiting.mid(asking->reached);
    } else {
        // Every shown window, as it stands when quitting begins (none is listed), then what registered.
        for (const QPointer<QWidget> &window : shownWindows())
            walk->waiting.append({ window.data(),
                [window](bool ask, Finish finish) { endWindowEditing(window, ask, finish); } });
        walk->waiting.append(entries());
    }
    walk->done = [done = std::move(done), called = std::make_shared<bool>(false)](bool leave) {
        if (!std::exchange(*called, true) && done)
            done(leave);
    };
    walkUnderWay() = walk;
    MainQueue::async([walk] { runFrom(walk, 0); });
}
