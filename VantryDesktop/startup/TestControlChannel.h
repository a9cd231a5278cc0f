#pragma once
// A local socket through which a whole-program test finds the running application's widgets and reads their
// state: what they show, where they are on screen, which window they belong to and whether a user could
// reach them there. It acts on nothing: a test clicks and types through the X server as a user does, at the
// place this channel reports. Only started when the environment variable KELO_TEST_CONTROL names the
// socket's path; an application started without it has no such socket.
//
// One JSON object per line in, one per line out. A request names a command ("cmd") and a selector: any of
// "name" (object name), "text" (the button's, label's or field's text), "class" (a class the widget
// inherits) and "within" (the object name of one of its ancestors); only visible widgets match, the first
// one counts where a command takes one.
//   {"cmd":"list", selector...}         ->
//   {"ok":true,"widgets":[{"class","name","text","enabled","focused"}...]}
//   {"cmd":"property", selector..., "property":"..."} -> {"ok":true,"value":"..."}
//   {"cmd":"locate", selector...}       -> {"ok":true, "x","y","width","height": its place on screen,
//       "windowX","windowY": its top left corner inside its top-level window, "window": that window's X
//       window id (0 before it has one), "exposed": the window is shown on screen, "enabled",
//       "focused": it has the keyboard focus, "active": its window is the active one,
//       "blockedBy": the modal window that keeps input from its window ("" when none),
//       "coveredBy": what lies over its centre instead of it ("" when nothing)}
//   {"cmd":"locate", selector..., "row":N, ["column":M]} -> the same for an item view's cell, scrolled into
//       view first as a user scrolls to it ("The cell is out of sight" when it cannot be), or a tab bar's
//       tab N
//   {"cmd":"locate", selector..., "item":"title"} -> the same for an open menu's item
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
    void readFrom(QLocalSocket *socket);

    QLocalServer *m_server = nullptr;
};
