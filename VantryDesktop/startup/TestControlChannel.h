#pragma once
// A local socket through which a whole-program test drives the running application as a user would: it
// finds visible widgets, reads their texts, types into fields and clicks buttons. Only started when the
// environment variable KELO_TEST_CONTROL names the socket's path; an application started without it has
// no such socket.
//
// One JSON object per line in, one per line out. A request names a command ("cmd") and a selector: any of
// "name" (object name), "text" (the button's, label's or field's text), "class" (a class the widget
// inherits) and "within" (the object name of one of its ancestors); only visible widgets match.
//   {"cmd":"list", selector...}         -> {"ok":true,"widgets":[{"class","name","text","enabled"}...]}
//   {"cmd":"click", selector...}        -> {"ok":true}; the first match is clicked after the reply
//   {"cmd":"click", selector..., "row":N, "column":M} -> {"ok":true}; an item view's cell is clicked
//       at its centre, after scrolling it into view; on a tab bar, the tab N
//   {"cmd":"setText", selector..., "value":"..."} -> {"ok":true}; the text set as a program sets it
//   {"cmd":"type", [selector...,] "value":"...", ["replace":true]} -> {"ok":true}; the value typed key by
//       key, as the keyboard types it, into the first match after focusing it (or, with no selector, into
//       the focused widget); "replace" selects what the widget holds first (Ctrl+A), so the typing replaces
//       it
//   {"cmd":"property", selector..., "property":"..."} -> {"ok":true,"value":"..."}
//   {"cmd":"choose", selector..., "value":"..."} -> {"ok":true}; the pop-up's item is picked after the reply;
//       an open menu's item is clicked
// A tab bar's text is its tabs' titles, a menu's its items' titles, one a line. An item view's text is its
// rows, one a line, their cells' texts joined by " | ". A request that matches nothing answers
// {"ok":false,"error":"..."}.

#include <QJsonObject>
#include <QObject>

class QLocalServer;
class QLocalSocket;
class QWidget;

class TestControlChannel : public QObject {
    Q_OBJECT
public:
    // Listens at path (an existing socket file there is replaced).
    explicit TestControlChannel(const QString &path, QObject *parent = nullptr);

    bool isListening() const;
    // The channel when KELO_TEST_CONTROL is set, else none.
    static TestControlChannel *startFromEnvironment(QObject *parent);

    // What one request line is answered.
    static QJsonObject handle(const QJsonObject &request);
    // The text a widget shows: a button's, label's or field's, a toolbar button's title, a bar chart's
    // bars ("a:3 b:1 ...").
    static QString textOf(const QWidget *widget);

private:
    static QJsonObject type(const QJsonObject &request, const QList<QWidget *> &found);
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};
