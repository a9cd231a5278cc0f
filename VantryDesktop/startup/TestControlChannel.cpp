#include "startup/TestControlChannel.h"

#include "frame/FrameLog.h"
#include "results/graph/TWGraphView.h"
#include "widgets/TWToolbarButtons.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTimer>

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QList<QWidget *> matches(const QJsonObject &request)
{
    const QString name = request.value(u"name"_s).toString();
    const QString text = request.value(u"text"_s).toString();
    const QByteArray className = request.value(u"class"_s).toString().toLatin1();
    const QString within = request.value(u"within"_s).toString();
    const auto isWithin = [&within](const QWidget *widget) {
        for (const QWidget *parent = widget->parentWidget(); parent != nullptr;
             parent = parent->parentWidget())
            if (parent->objectName() == within)
                return true;
        return false;
    };
    QList<QWidget *> found;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (!widget->isVisible())
            continue;
        if (!name.isEmpty() && widget->objectName() != name)
            continue;
        if (!className.isEmpty() && !widget->inherits(className.constData()))
            continue;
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

// A press and a release at the point, as the pointer would send them.
void pressAndRelease(QWidget *widget, const QPointF &at)
{
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

// A click at the widget's centre.
void clickWidget(QWidget *widget)
{
    if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
        button->click();
        return;
    }
    pressAndRelease(widget, QRectF(widget->rect()).center());
}

// Whatever another widget puts over the point (the widget's centre by default), where the pointer would
// land instead.
QWidget *coveringWidget(QWidget *widget, std::optional<QPoint> at = std::nullopt)
{
    QWidget *top = widget->window();
    const QPoint point = at.value_or(QRect(widget->rect()).center());
    // Another window over this one: the display server knows which is on top at the point.
    QWidget *topAtPoint = QApplication::topLevelAt(widget->mapToGlobal(point));
    if (topAtPoint != nullptr && topAtPoint != top)
        return topAtPoint;
    QWidget *hit = top->childAt(widget->mapTo(top, point));
    return hit != nullptr && hit != widget && !widget->isAncestorOf(hit) ? hit : nullptr;
}

QJsonObject coveredFailure(const QWidget *hit)
{
    return failure(u"The widget is covered by "_s + QString::fromLatin1(hit->metaObject()->className()));
}

// A click on a tab bar's tab or an item view's cell, at its centre, the cell brought into view first as a
// user scrolls to it.
QJsonObject clickCell(QWidget *widget, const QJsonObject &request)
{
    if (auto *tabs = qobject_cast<QTabBar *>(widget)) {
        const QRect tab = tabs->tabRect(request.value(u"row"_s).toInt(-1));
        if (!tab.isValid())
            return failure(u"No such tab"_s);
        if (const QWidget *hit = coveringWidget(tabs, tab.center()))
            return coveredFailure(hit);
        QTimer::singleShot(0, tabs, [target = QPointer<QWidget>(tabs), centre = tab.center()] {
            if (target)
                pressAndRelease(target, centre);
        });
        return { { u"ok"_s, true } };
    }
    auto *view = qobject_cast<QAbstractItemView *>(widget);
    if (view == nullptr || view->model() == nullptr)
        return failure(u"Not an item view or a tab bar"_s);
    const QModelIndex index
        = view->model()->index(request.value(u"row"_s).toInt(-1), request.value(u"column"_s).toInt(0));
    if (!index.isValid())
        return failure(u"No such cell"_s);
    view->scrollTo(index);
    const QPoint centre = view->visualRect(index).center();
    if (!view->viewport()->rect().contains(centre))
        return failure(u"The cell is out of sight"_s);
    if (const QWidget *hit = coveringWidget(view->viewport(), centre))
        return coveredFailure(hit);
    QTimer::singleShot(0, view, [target = QPointer<QWidget>(view->viewport()), centre] {
        if (target)
            pressAndRelease(target, centre);
    });
    return { { u"ok"_s, true } };
}

// An open menu's item, clicked where the pointer would click it.
QJsonObject chooseFromMenu(QMenu *menu, const QString &title)
{
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator() || action->text().remove(u'&') != title)
            continue;
        if (!action->isEnabled())
            return failure(u"The menu item is disabled"_s);
        QTimer::singleShot(
            0, menu, [target = QPointer<QMenu>(menu), at = menu->actionGeometry(action).center()] {
                if (target)
                    pressAndRelease(target, at);
            });
        return { { u"ok"_s, true } };
    }
    return failure(u"No such item"_s);
}

// A key press and its release, to the widget that has the focus in the window, as the keyboard sends them.
void pressKey(QWidget *window, int key, Qt::KeyboardModifiers modifiers, const QString &text)
{
    QWidget *target = window->focusWidget();
    if (target == nullptr)
        return;
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
}

// Types text as the keyboard does, a key event per character, so that a field emits what a user's typing
// makes it emit (textEdited, its validator's and completer's work, a window's reaction to each key).
void typeText(QWidget *window, const QString &text, bool replace)
{
    if (replace)
        pressKey(window, Qt::Key_A, Qt::ControlModifier, QString());
    for (const QChar character : text)
        // Printable ASCII keys' codes are their upper-case characters; anything else comes as an input
        // method would send it.
        pressKey(window,
            character.unicode() < 0x7f ? int(character.toUpper().unicode()) : int(Qt::Key_unknown),
            Qt::NoModifier, QString(character));
}

} // namespace

TestControlChannel::TestControlChannel(const QString &path, QObject *parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    QLocalServer::removeServer(path);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qCWarning(lcKeloFrame, "The test control channel cannot listen at %s: %s", qUtf8Printable(path),
            qUtf8Printable(m_server->errorString()));
        return;
    }
    qCInfo(lcKeloFrame, "Test control channel at %s", qUtf8Printable(path));
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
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
    const QString path = qEnvironmentVariable("KELO_TEST_CONTROL");
    return path.isEmpty() ? nullptr : new TestControlChannel(path, parent);
}

void TestControlChannel::readFrom(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(socket->readLine().trimmed(), &error);
        const QJsonObject reply = document.isObject()
            ? handle(document.object())
            : failure(u"Not a JSON object: "_s + error.errorString());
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
        for (int row = 0; model != nullptr && row < model->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < model->columnCount(); ++column)
                cells.append(model->index(row, column).data().toString());
            rows.append(cells.join(u" | "_s));
        }
        return rows.join(u'\n');
    }
    return QString();
}

// Into the named widget, clicked into first as a user would; with no selector, into whatever has the
// keyboard focus.
QJsonObject TestControlChannel::type(const QJsonObject &request, const QList<QWidget *> &found)
{
    const bool named = request.contains(u"name"_s) || request.contains(u"text"_s)
        || request.contains(u"class"_s) || request.contains(u"within"_s);
    QWidget *widget = named ? found.value(0) : QApplication::focusWidget();
    if (widget == nullptr)
        return failure(named ? u"No visible widget matches "_s
                    + QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact))
                             : u"No widget has the keyboard focus"_s);
    if (!widget->isEnabled())
        return failure(u"The widget is disabled"_s);
    if (named) {
        if (const QWidget *hit = coveringWidget(widget))
            return coveredFailure(hit);
        if (widget->focusPolicy() == Qt::NoFocus)
            return failure(u"The widget takes no keyboard input"_s);
        widget->setFocus(Qt::MouseFocusReason);
    }
    typeText(widget->window(), request.value(u"value"_s).toString(), request.value(u"replace"_s).toBool());
    return { { u"ok"_s, true } };
}

QJsonObject TestControlChannel::handle(const QJsonObject &request)
{
    const QString command = request.value(u"cmd"_s).toString();
    const QList<QWidget *> found = matches(request);
    if (command == "list"_L1) {
        QJsonArray widgets;
        for (const QWidget *widget : found)
            widgets.append(
                QJsonObject { { u"class"_s, QString::fromLatin1(widget->metaObject()->className()) },
                    { u"name"_s, widget->objectName() }, { u"text"_s, textOf(widget) },
                    { u"enabled"_s, widget->isEnabled() } });
        return { { u"ok"_s, true }, { u"widgets"_s, widgets } };
    }
    if (command == "type"_L1)
        return type(request, found);
    if (command != "click"_L1 && command != "setText"_L1 && command != "property"_L1
        && command != "choose"_L1)
        return failure(u"Unknown command "_s + command);
    if (found.isEmpty())
        return failure(u"No visible widget matches "_s
            + QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact)));
    QWidget *widget = found.first();
    if (command == "click"_L1) {
        if (!widget->isEnabled())
            return failure(u"The widget is disabled"_s);
        if (request.contains(u"row"_s))
            return clickCell(widget, request);
        // As the pointer would: a widget that another covers at its centre cannot be clicked.
        if (const QWidget *hit = coveringWidget(widget))
            return coveredFailure(hit);
        // After the reply: a click may run a modal loop of its own.
        QTimer::singleShot(0, widget, [target = QPointer<QWidget>(widget)] {
            if (target)
                clickWidget(target);
        });
        return { { u"ok"_s, true } };
    }
    if (command == "setText"_L1) {
        auto *field = qobject_cast<QLineEdit *>(widget);
        if (field == nullptr)
            return failure(u"Not a text field"_s);
        field->setText(request.value(u"value"_s).toString());
        return { { u"ok"_s, true } };
    }
    if (command == "choose"_L1) {
        if (auto *menu = qobject_cast<QMenu *>(widget))
            return chooseFromMenu(menu, request.value(u"value"_s).toString());
        // A pop-up's item picked as the user picks it: the choice and its activation.
        auto *popUp = qobject_cast<QComboBox *>(widget);
        if (popUp == nullptr)
            return failure(u"Not a pop-up button"_s);
        const int index = popUp->findText(request.value(u"value"_s).toString());
        if (index < 0)
            return failure(u"No such item"_s);
        QTimer::singleShot(0, popUp, [target = QPointer<QComboBox>(popUp), index] {
            if (!target)
                return;
            target->setCurrentIndex(index);
            emit target->activated(index);
            emit target->textActivated(target->itemText(index));
        });
        return { { u"ok"_s, true } };
    }
    const QVariant value = widget->property(request.value(u"property"_s).toString().toLatin1().constData());
    return { { u"ok"_s, value.isValid() }, { u"value"_s, value.toString() } };
}
