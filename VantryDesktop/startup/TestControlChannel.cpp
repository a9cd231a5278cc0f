/*
 * Answers JSON requests about the program's widgets over a local socket. Each complete line goes
 * from readFrom to handle, which picks the visible widgets that fit the selector and then lists
 * them, reads a property or works out a place on screen. Places all come from placeOf, directly
 * for a whole widget and through locatePart for a tab, cell or menu item. The one state shared
 * between requests is the set of blocked windows, kept by an application-wide event filter that
 * the constructor puts in before it starts to listen.
 */
#include "startup/TestControlChannel.h"

#include "frame/FrameLog.h"
#include "results/graph/TWGraphView.h"
#include "widgets/TWCollectionView.h"
#include "widgets/TWToolbarButtons.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// All given conditions must hold together. A missing or empty one is skipped, so a request without
// a selector finds every visible widget. The order is that of QApplication::allWidgets, which Qt
// does not promise, so a selector for a single widget should fit just one.
QList<QWidget *> matches(const QJsonObject &request)
{
    const QString name = request.value(u"name"_s).toString();
    const QString text = request.value(u"text"_s).toString();
    const QByteArray className = request.value(u"class"_s).toString().toLatin1();
    const QString within = request.value(u"within"_s).toString();
    // The search starts at the parent: a widget is not within itself.
    const auto isWithin = [&within](const QWidget *widget) {
        for (const QWidget *parent = widget->parentWidget(); parent != nullptr;
             parent = parent->parentWidget())
            if (parent->objectName() == within)
                return true;
        return false;
    };
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::allWidgets()) {
        // Visible in Qt's sense: a widget that is scrolled away or covered still passes, one with
        // a hidden ancestor does not.
        if (!widget->isVisible())
            continue;
        if (!name.isEmpty() && widget->objectName() != name)
            continue;
        if (!className.isEmpty() && !widget->inherits(className.constData()))
            continue;
        // The whole text must be equal, and a button's keeps its mnemonic mark: "&Save" is not
        // found by "Save".
        if (!text.isEmpty() && TestControlChannel::textOf(widget) != text)
            continue;
        if (!within.isEmpty() && !isWithin(widget))
            continue;
        found.append(widget);
    }
    return found;
}

QJsonObject failure(const QString &error)
{
    return { { u"ok"_s, false }, { u"error"_s, error } };
}

// For example QPushButton "quitButton", or just the class name when the widget has no object name.
QString describe(const QWidget *widget)
{
    const QString className = QString::fromLatin1(widget->metaObject()->className());
    return widget->objectName().isEmpty() ? className : className + u" \""_s + widget->objectName() + u'"';
}

// Whatever another widget puts over the point of the widget, where the pointer would land instead.
QWidget *coveringWidget(QWidget *widget, QPoint point)
{
    // Two things can lie over the point: another window of the program, looked for first, or
    // another widget of the same window. The point is in the widget's own coordinates and null
    // means that nothing covers it.
    QWidget *top = widget->window();
    // Another window of the program over this one: the display server knows which is on top at the point.
    QWidget *topAtPoint = QApplication::topLevelAt(widget->mapToGlobal(point));
    if (topAtPoint != nullptr && topAtPoint != top)
        return topAtPoint;
    QWidget *hit = top->childAt(widget->mapTo(top, point));
    // No hit means that only the window itself is there. A descendant is not a cover, since a
    // click on it still lands inside the widget.
    return hit != nullptr && hit != widget && !widget->isAncestorOf(hit) ? hit : nullptr;
}

// The windows that Qt's modality keeps input from now, as Qt itself decides and tells each window; a click on
// one of them is dropped.
class ModalityWatch : public QObject {
public:
    // Made at the first call and owned by the application object, which must therefore exist by
    // then; the reference is good only as long as the application lives.
    static ModalityWatch &instance()
    {
        static auto *watch = new ModalityWatch(QCoreApplication::instance());
        return *watch;
    }

    bool isBlocked(const QWidget *top) const
    {
        // A window without a native handle cannot have been recorded, so it counts as not blocked.
        return top->windowHandle() != nullptr && m_blocked.contains(top->windowHandle());
    }

protected:
    // Only watches: every path returns false, so the events go on to their receivers unchanged.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::WindowBlocked && event->type() != QEvent::WindowUnblocked)
            return false;
        // The set is kept by QWindow, so a blocking event sent to any other kind of object is
        // passed over.
        auto *window = qobject_cast<QWindow *>(watched);
        if (window == nullptr)
            return false;
        if (event->type() == QEvent::WindowUnblocked) {
            m_blocked.remove(window);
        } else if (!m_blocked.contains(window)) {
            m_blocked.insert(window);
            // The set holds bare addresses. Without this removal, a new window made at the address
            // of a destroyed one would read as blocked.
            connect(window, &QObject::destroyed, this, [this, window] { m_blocked.remove(window); });
        }
        return false;
    }

private:
    explicit ModalityWatch(QObject *parent)
        : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

    // Used as keys and never dereferenced, which lets an entry be removed even while its window is
    // being destroyed.
    QSet<const QObject *> m_blocked;
};

// What blocks the window: the modal window in front, as the user sees it.
QString blockerOf(const QWidget *top)
{
    // The empty text stands for "not blocked", so every path below has to return some text.
    if (!ModalityWatch::instance().isBlocked(top))
        return QString();
    // There may be no active modal widget although the block is still recorded; the answer then
    // says so instead of passing for unblocked.
    const QWidget *modal = QApplication::activeModalWidget();
    if (modal == nullptr)
        return u"a modal window that is gone"_s;
    return modal->isVisible() ? describe(modal) : describe(modal) + u" (hidden)"_s;
}

// Where a part of the widget (area, in its own coordinates) is and whether a user could reach it there.
QJsonObject placeOf(QWidget *widget, const QRect &area, bool enabled)
{
    QWidget *top = widget->window();
    // The same corner in two systems: in a window whose contents start at (100, 50) on screen, a
    // corner at (20, 30) inside it is (120, 80) globally.
    const QPoint global = widget->mapToGlobal(area.topLeft());
    const QPoint inWindow = widget->mapTo(top, area.topLeft());
    // Only the centre is tested: a widget covered at its edge alone reports no cover, so the
    // centre is the point to click.
    const QWidget *cover = coveringWidget(widget, area.center());
    const QWidget *focused = QApplication::focusWidget();
    // The native window as the QWindow has it now: on X11, changing a shown window's flags (its level) makes
    // its native window anew, and the widget's own idea of its id may be the old one's.
    const QWindow *handle = top->windowHandle();
    // The platform window is checked first because winId() would create one where there is none;
    // asking for a place must not change the window.
    const WId window = handle != nullptr && handle->handle() != nullptr ? handle->winId() : 0;
    // A part is enabled only if its widget is too. Focus counts on the widget itself, on anything
    // inside it and on its focus proxy.
    return { { u"ok"_s, true }, { u"x"_s, global.x() }, { u"y"_s, global.y() }, { u"width"_s, area.width() },
        { u"height"_s, area.height() }, { u"windowX"_s, inWindow.x() }, { u"windowY"_s, inWindow.y() },
        { u"window"_s, qint64(window) }, { u"exposed"_s, handle != nullptr && handle->isExposed() },
        { u"enabled"_s, enabled && widget->isEnabled() },
        { u"focused"_s,
            focused != nullptr
                && (focused == widget || widget->isAncestorOf(focused) || focused == widget->focusProxy()) },
        { u"active"_s, top->isActiveWindow() }, { u"blockedBy"_s, blockerOf(top) },
        { u"coveredBy"_s, cover != nullptr ? describe(cover) : QString() } };
}

// A tab bar's tab, an item view's or a collection view's cell (brought into view first, as a user scrolls to
// it) or an open menu's item.
QJsonObject locatePart(QWidget *widget, const QJsonObject &request)
{
    if (auto *menu = qobject_cast<QMenu *>(widget)) {
        const QString title = request.value(u"item"_s).toString();
        // Titles are compared without mnemonic marks, so "&Open" is found as "Open". Hidden items
        // and separators are passed over, and the first match wins.
        for (QAction *action : menu->actions())
            if (action->isVisible() && !action->isSeparator() && action->text().remove(u'&') == title)
                return placeOf(menu, menu->actionGeometry(action), action->isEnabled());
        return failure(u"No such item"_s);
    }
    if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        // A missing row becomes -1, for which the tab bar gives an invalid rectangle, the same
        // answer as for a row past the end.
        const int tab = request.value(u"row"_s).toInt(-1);
        const QRect area = tabs->tabRect(tab);
        if (!area.isValid())
            return failure(u"No such tab"_s);
        return placeOf(tabs, area, tabs->isTabEnabled(tab));
    }
    if (auto *grid = qobject_cast<TWCollectionView *>(widget)) {
        const qint64 row = request.value(u"row"_s).toInteger(-1);
        // A missing row reads as -1. The sign is tested before the cast, which would turn a
        // negative row into a huge unsigned number.
        if (row < 0 || quint64(row) >= grid->numberOfCells())
            return failure(u"No such cell"_s);
        // Rounded outwards to whole pixels, so that no part of the cell is cut off.
        const QRect cell = grid->rectForCellAtIndex(quint64(row)).toAlignedRect();
        for (QWidget *parent = grid->parentWidget(); parent != nullptr; parent = parent->parentWidget())
            if (auto *scroll = qobject_cast<QScrollArea *>(parent)) {
                // The centre with half the cell's size as margins asks for the whole cell: one of
                // 100 by 80 gets margins of 50 and 40. Only the nearest enclosing scroll area is
                // moved.
                scroll->ensureVisible(
                    cell.center().x(), cell.center().y(), cell.width() / 2, cell.height() / 2);
                break;
            }
        // Cut to what shows after scrolling, so it must be read only now. The cell's centre has to
        // be in it: with 60 of 100 pixels showing from one side the cell is accepted, with 40 it
        // is not.
        const QRect area = cell.intersected(grid->visibleRect());
        if (!area.contains(cell.center()))
            return failure(u"The cell is out of sight"_s);
        return placeOf(grid, area, true);
    }
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (view == nullptr || view->model() == nullptr)
        return failure(u"Not an item view, a collection view, a tab bar or a menu"_s);
    // The column may be left out and is then 0; a missing row gives -1 and with it an invalid
    // index.
    const QModelIndex index
        = view->model()->index(request.value(u"row"_s).toInt(-1), request.value(u"column"_s).toInt(0));
    if (!index.isValid())
        return failure(u"No such cell"_s);
    view->scrollTo(index);
    // The rectangle is in the viewport's coordinates, which is why the viewport and not the view
    // goes to placeOf. It changes with scrolling, so scrollTo comes first. An empty rectangle
    // contains no point and so ends as out of sight.
    const QRect area = view->visualRect(index).intersected(view->viewport()->rect());
    if (!area.contains(view->visualRect(index).center()))
        return failure(u"The cell is out of sight"_s);
    return placeOf(view->viewport(), area, (index.flags() & Qt::ItemIsEnabled) != 0);
}

} // namespace

TestControlChannel::TestControlChannel(const QString &path, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // From the start: a window learns that it is blocked only when it becomes so.
    ModalityWatch::instance();
    // A socket file left behind by a run that crashed would make listen fail, so it goes first.
    QLocalServer::removeServer(path);
    // Limits access to the user who runs the program; it takes effect only if set before listen.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A failure is not fatal: the object stays, unconnected, and isListening tells the caller.
    if (!m_server->listen(path)) {
        qCWarning(lcKeloFrame, "The test control channel cannot listen at %s: %s", qUtf8Printable(path),
            qUtf8Printable(m_server->errorString()));
        return;
    }
    qCInfo(lcKeloFrame, "Test control channel at %s", qUtf8Printable(path));
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so all of them are taken.
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
            // The server owns its sockets until it is destroyed itself; this frees each one as
            // soon as its client leaves.
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool TestControlChannel::isListening() const
{
    return m_server->isListening();
}

TestControlChannel *TestControlChannel::startFromEnvironment(QObject *parent)
{
    // A variable that is set but empty counts as not set.
    const QString path = qEnvironmentVariable("KELO_TEST_CONTROL");
    return path.isEmpty() ? nullptr : new TestControlChannel(path, parent);
}

void TestControlChannel::readFrom(QLocalSocket *socket)
{
    // One arrival may bring several lines or only part of one. Complete lines are answered in
    // order; an unfinished one stays in the socket's buffer until the rest has come.
    while (socket->canReadLine()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(socket->readLine().trimmed(), &error);
        // Valid JSON that is not an object, such as [1], is refused too, although the parser then
        // has no error to report.
        const QJsonObject reply = document.isObject()
            ? handle(document.object())
            : failure(u"Not a JSON object: "_s + error.errorString());
        // Compact output has no line breaks of its own, so the newline marks the reply's end.
        socket->write(QJsonDocument(reply).toJson(QJsonDocument::Compact) + '\n');
        socket->flush();
    }
}

QString TestControlChannel::textOf(const QWidget *widget)
{
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    if (const auto *toolbarButton = qobject_cast<const TWToolbarButtons *>(widget))
        return toolbarButton->stringValue();
    if (const auto *graph = qobject_cast<const TWGraphView *>(widget)) {
        // The bars as "label:count", one per option.
        QStringList bars;
        const JsonListPtr counts = graph->data();
        // Stops at the shorter of the two lists: labels a, b, c with counts 3, 1 give "a:3 b:1".
        // Without data the text is empty.
        for (qsizetype i = 0; counts && i < counts->size() && i < graph->labels().size(); ++i)
            bars.append(graph->labels().at(i) + u':' + QString::number(counts->at(i).toInt32()));
        return bars.join(u' ');
    }
    if (const auto *menu = qobject_cast<const QMenu *>(widget)) {
        // The items' titles, one a line.
        QStringList titles;
        for (const QAction *action : menu->actions())
            if (action->isVisible() && !action->isSeparator())
                titles.append(action->text().remove(u'&'));
        return titles.join(u'\n');
    }
    if (const auto *tabs = qobject_cast<const QTabBar *>(widget)) {
        // The tabs' titles, one a line.
        QStringList titles;
        for (int tab = 0; tab < tabs->count(); ++tab)
            titles.append(tabs->tabText(tab));
        return titles.join(u'\n');
    }
    if (const auto *view = qobject_cast<const QAbstractItemView *>(widget)) {
        // The rows, one a line, their cells' texts joined by " | ".
        QStringList rows;
        const QAbstractItemModel *model = view->model();
        // Read from the model, so rows scrolled out of sight are included; only top-level rows
        // are, not the children in a tree.
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells.join(u" | "_s));
        }
        return rows.join(u'\n');
    }
    // Any other kind of widget has no text, so a selector with "text" cannot match it.
    return QString();
}

QJsonObject TestControlChannel::handle(const QJsonObject &request)
{
    const QString command = request.value(u"cmd"_s).toString();
    // Selected before the command is looked at: "list" takes all matches and may answer with an
    // empty list, the other commands need at least one.
    const QList<QWidget *> found = matches(request);
    if (command == "list"_L1) {
        QJsonArray widgets;
        for (const QWidget *widget : found)
            widgets.append(
                QJsonObject { { u"class"_s, QString::fromLatin1(widget->metaObject()->className()) },
                    { u"name"_s, widget->objectName() }, { u"text"_s, textOf(widget) },
                    { u"enabled"_s, widget->isEnabled() },
                    { u"focused"_s, widget == QApplication::focusWidget() } });
        return { { u"ok"_s, true }, { u"widgets"_s, widgets } };
    }
    if (command != "locate"_L1 && command != "property"_L1)
        return failure(u"Unknown command "_s + command);
    if (found.isEmpty())
        return failure(u"No visible widget matches "_s
            + QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    QWidget *widget = found.first();
    // Either key asks for a part of the widget, and a widget without such parts then gets a
    // failure, not its own place.
    if (command == "locate"_L1)
        return request.contains(u"row"_s) || request.contains(u"item"_s)
            ? locatePart(widget, request)
            : placeOf(widget, widget->rect(), true);
    // An unknown property answers ok false with an empty value and no error text. One whose type
    // has no text form gives ok true, also with an empty value.
    const QVariant value = widget->property(request.value(u"property"_s).toString().toLatin1().constData());
    return { { u"ok"_s, value.isValid() }, { u"value"_s, value.toString() } };
}
