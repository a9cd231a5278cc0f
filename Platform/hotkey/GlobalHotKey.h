#pragma once
// Alt+Space from whichever application has the focus: a key grab on the X11 root window, over a
// connection of its own to the display that DISPLAY names. Where there is no X display, or another
// client (often the window manager's window menu) holds the key, the grab is logged and the owner may ask
// which of the two it was, to tell the user.

#include <QObject>

struct _XDisplay;
class QSocketNotifier;

class GlobalHotKey : public QObject {
    Q_OBJECT
public:
    explicit GlobalHotKey(QObject *parent = nullptr);
    ~GlobalHotKey() override;

    // Grabs the key; true when it is ours (or was already), false (logged) when it cannot be had.
    bool registerKey();
    // Lets the key go; safe when it is not held.
    void unregisterKey();
    bool isRegistered() const { return m_display != nullptr; }
    // Whether the last registerKey() failed because another client holds the key (not for want of a
    // display); cleared when the key is had.
    bool isHeldElsewhere() const { return m_heldElsewhere; }

    // One press of the key: the X server's presses come here, and tests press the key through it.
    void deliverPress();

signals:
    void pressed();

private:
    void readEvents();

    _XDisplay *m_display = nullptr;
    unsigned m_keyCode = 0;
    QSocketNotifier *m_notifier = nullptr;
    bool m_heldElsewhere = false;
};
