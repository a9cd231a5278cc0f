/*
 * Lays a line naming the changes still being sent along the bottom of the window they began in.
 * Each change is recorded with that window when it starts, becomes due after a set moment and is
 * dropped when it finishes; refresh() then rebuilds the lines from the pending list. An
 * application-wide event filter follows window activation, hiding and resizing, so that lines can
 * move to another window and keep their place at the edge. One notice at a time is installed, and
 * it lives as long as its owner.
 */
#include "widgets/TWSendingNotice.h"

#include "widgets/TWAlertFocusReturn.h"

#include "service/RestChangesInFlight.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

constexpr char kNoticeName[] = "sendingNotice";
// The whole text of a line, which its label may show cut to the window's width.
constexpr char kFullTextProperty[] = "sendingNoticeText";
// Room between the line and the window's edges.
constexpr int kInset = 6;

class SendingNotice : public QObject {
public:
    // The filter is installed only after construction, so m_activated is still empty while the
    // running changes are collected, and only an active window can be recorded for them.
    SendingNotice(QObject *owner, std::chrono::milliseconds moment)
        : QObject(owner)
        , m_moment(moment)
    {
        RestChangesNotifier *notifier = RestChangesInFlight::notifier();
        connect(notifier, &RestChangesNotifier::started, this, &SendingNotice::started);
        connect(notifier, &RestChangesNotifier::finished, this, &SendingNotice::finished);
        // Changes that started before the watch belong to no window yet: the one the instructor is in.
        for (const RestChangesInFlight::Change &change : RestChangesInFlight::changes())
            started(change.id, change.what);
    }

    ~SendingNotice() override
    {
        // The labels are children of the windows, not of the notice, so they must be deleted here.
        // A label that went with its window has left a null pointer, and deleting that does
        // nothing.
        for (const Shown &shown : std::as_const(m_shown))
            delete shown.label.data();
    }
    SendingNotice(const SendingNotice &) = delete;
    SendingNotice &operator=(const SendingNotice &) = delete;

protected:
    // Sees the events of the application's objects, so it returns false to let them go on to their
    // receivers.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (auto *window = qobject_cast<QWidget *>(watched); TWAlertFocusReturn::isWorkWindow(window)) {
                // Removing the window first keeps it from being listed twice when it comes to the
                // front.
                m_activated.removeAll(window);
                m_activated.prepend(window);
                m_activated.removeIf([](const QPointer<QWidget> &gone) { return gone.isNull(); });
                // A line whose window went moves to the one the instructor is in now.
                refresh();
            }
            break;
        case QEvent::Hide:
            // A window closed under its line: the line moves to the window the instructor is in, once the
            // closing is through.
            for (const Shown &shown : std::as_const(m_shown))
                if (shown.window == watched)
                    QMetaObject::invokeMethod(this, &SendingNotice::refresh, Qt::QueuedConnection);
            break;
        case QEvent::Resize:
        // A new child would lie on top of the line, so place() raises the label again. The label's
        // own arrival finds no live entry in m_shown yet and is passed over.
        case QEvent::ChildAdded:
            for (const Shown &shown : std::as_const(m_shown))
                if (shown.window == watched && shown.label)
                    place(shown.label);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A change still running. The window is null if none was found at the start or if it has since
    // been deleted.
    struct Pending {
        quint64 id;
        QString what;
        QPointer<QWidget> window;
        bool due = false;
    };
    // The line laid in one window. Deleting the window takes the child label along, and both
    // pointers then turn null.
    struct Shown {
        QPointer<QWidget> window;
        QPointer<QLabel> label;
    };

    // The window the instructor is in: the active one, else the one activated last that still shows.
    QWidget *instructorsWindow() const
    {
        if (QWidget *active = QApplication::activeWindow();
            TWAlertFocusReturn::isWorkWindow(active) && active->isVisible())
            return active;
        // Only work windows enter m_activated, so visibility is all that is left to check.
        for (const QPointer<QWidget> &window : m_activated)
            if (window && window->isVisible())
                return window;
        return nullptr;
    }

    void started(quint64 id, const QString &what)
    {
        m_pending.append({ id, what, instructorsWindow() });
        dueAfterMoment(id);
    }

    void dueAfterMoment(quint64 id)
    {
        // A change that finishes sooner has already left m_pending, so its timer marks nothing and
        // it never gets a line. With this as context, the timer cannot fire into a deleted notice.
        QTimer::singleShot(m_moment, this, [this, id] {
            for (Pending &pending : m_pending)
                if (pending.id == id)
                    pending.due = true;
            refresh();
        });
    }

    void finished(quint64 id)
    {
        m_pending.removeIf([id](const Pending &pending) { return pending.id == id; });
        refresh();
    }

    void refresh()
    {
        QList<QPair<QWidget *, QStringList>> lines;
        for (const Pending &pending : std::as_const(m_pending)) {
            if (!pending.due)
                continue;
            // A change whose window is hidden or gone is shown in the window in use now. If there
            // is none either, it stays pending and waits for a later refresh.
            QWidget *window
                = pending.window && pending.window->isVisible() ? pending.window.data() : instructorsWindow();
            if (window == nullptr)
                continue;
            auto line = std::find_if(
                lines.begin(), lines.end(), [window](const auto &entry) { return entry.first == window; });
            if (line == lines.end())
                line = lines.insert(lines.end(), qMakePair(window, QStringList()));
            QStringList &names = line->second;
            // Changes of the same name in one window are named once: "A", "B", "A" give "A, B".
            if (!names.contains(pending.what))
                names.append(pending.what);
        }
        // Lines no longer due go first.
        for (Shown &shown : m_shown) {
            // A deleted window reads as null here and matches no entry, so its line is dropped
            // too.
            const bool stays = std::any_of(lines.cbegin(), lines.cend(),
                [&shown](const auto &entry) { return entry.first == shown.window; });
            if (!stays)
                delete std::exchange(shown.label, nullptr).data();
        }
        m_shown.removeIf([](const Shown &shown) { return shown.label.isNull(); });
        for (const auto &[window, names] : std::as_const(lines))
            show(window, QString::fromUtf8(kStillSendingMessage).arg(names.join(QStringLiteral(", "))));
    }

    void show(QWidget *window, const QString &text)
    {
        QLabel *label = nullptr;
        for (const Shown &shown : std::as_const(m_shown))
            if (shown.window == window)
                label = shown.label;
        if (label == nullptr) {
            label = new QLabel(window);
            label->setObjectName(QLatin1String(kNoticeName));
            label->setTextFormat(Qt::PlainText);
            // A word beside the window's own controls, never in their way.
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            label->setFocusPolicy(Qt::NoFocus);
            label->setStyleSheet(
                QStringLiteral("QLabel { color: #4a4a4a; background: rgba(255, 255, 255, 235);"
                               " border: 1px solid #c8c8c8; border-radius: 3px;"
                               " padding: 1px 6px; font-size: 11px; }"));
            m_shown.append({ window, label });
        }
        // The whole text is stored before place() runs, because place() cuts from this property
        // and not from the label's shown text; widening the window thus brings cut words back.
        label->setProperty(kFullTextProperty, text);
        label->setToolTip(text);
        place(label);
        label->show();
    }

    // Along the window's bottom edge, at its left, cut to the window's width.
    static void place(QLabel *label)
    {
        const QWidget *window = label->parentWidget();
        const int room = std::max(0, window->width() - 2 * kInset);
        const QString text = label->property(kFullTextProperty).toString();
        const QFontMetrics metrics(label->font());
        // What the style adds around the text: a hint of 114 for a text 100 wide gives 14. In a
        // window 300 wide the room is 288, which leaves 274 for the text.
        const int frame = label->sizeHint().width() - metrics.horizontalAdvance(label->text());
        label->setText(metrics.elidedText(text, Qt::ElideRight, std::max(0, room - frame)));
        label->adjustSize();
        // Padding and border remain even when no text fits, so the width is capped once more for
        // very narrow windows.
        label->resize(std::min(label->width(), room), label->height());
        label->move(kInset, std::max(0, window->height() - label->height() - kInset));
        label->raise();
    }

    const std::chrono::milliseconds m_moment;
    QList<Pending> m_pending;
    QList<Shown> m_shown;
    // Most recent first.
    QList<QPointer<QWidget>> m_activated;
};

// Turns null when the notice is deleted with its owner, after which install() can create a new
// one.
QPointer<SendingNotice> &installed()
{
    static QPointer<SendingNotice> notice;
    return notice;
}

} // namespace

void TWSendingNotice::install(QObject *owner, std::chrono::milliseconds moment)
{
    QCoreApplication *application = QCoreApplication::instance();
    // A second call while a notice lives changes nothing, not even the moment. Without an owner
    // nothing would delete the notice.
    if (installed() || application == nullptr || owner == nullptr)
        return;
    // Gone with its owner, and out of the application's filters with it.
    installed() = new SendingNotice(owner, moment);
    application->installEventFilter(installed());
}

// Gives the uncut text, whatever the label shows, and an empty string when the window is null or
// has no visible line.
QString TWSendingNotice::textIn(const QWidget *window)
{
    if (window == nullptr)
        return {};
    for (const QLabel *label :
        window->findChildren<QLabel *>(QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly))
        if (label->isVisible())
            return label->property(kFullTextProperty).toString();
    return {};
}
