#include "GlobalHotKey.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

Q_LOGGING_CATEGORY(lcPlatformHotkey, "platform.hotkey", QtInfoMsg)

namespace {

// A grab counts whatever Caps Lock and Num Lock (Mod2 on common keyboards) happen to be.
constexpr unsigned kLockVariants[] = { 0, LockMask, Mod2Mask, LockMask | Mod2Mask };

// Set by the error handler while a grab is checked; Xlib reports errors through one process-wide
// function, so it is swapped in only for that moment, on the main thread.
Display *g_checkedDisplay = nullptr;
bool g_grabRefused = false;

int noteGrabError(Display *display, XErrorEvent *error)
{
    if (display == g_checkedDisplay && error->request_code == X_GrabKey)
        g_grabRefused = true;
    return 0;
}

} // namespace

GlobalHotKey::GlobalHotKey(QObject *parent)
    : QObject(parent)
{
}

GlobalHotKey::~GlobalHotKey()
{
    unregisterKey();
}

bool GlobalHotKey::registerKey()
{
    if (m_display != nullptr)
        return true;
    m_heldElsewhere = false;
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        qCInfo(lcPlatformHotkey, "No X display: the hot key Alt+Space is not available");
        return false;
    }
    const KeyCode keyCode = XKeysymToKeycode(display, XK_space);
    const Window root = DefaultRootWindow(display);
    XSync(display, False);
    g_checkedDisplay = display;
    g_grabRefused = false;
    XErrorHandler previous = XSetErrorHandler(&noteGrabError);
    for (unsigned locks : kLockVariants)
        XGrabKey(display, keyCode, Mod1Mask | locks, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    g_checkedDisplay = nullptr;
    if (keyCode == 0 || g_grabRefused) {
        qCWarning(lcPlatformHotkey,
            "Alt+Space is held by another application (the window manager's menu?); the hot key is not "
            "available");
        XCloseDisplay(display);
        m_heldElsewhere = keyCode != 0;
        return false;
    }
    m_display = display;
    m_keyCode = keyCode;
    m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &GlobalHotKey::readEvents);
    // XSync may have read events into Xlib's queue already; the socket will not tell of those.
    readEvents();
    return true;
}

void GlobalHotKey::unregisterKey()
{
    if (m_display == nullptr)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    const Window root = DefaultRootWindow(m_display);
    for (unsigned locks : kLockVariants)
        XUngrabKey(m_display, int(m_keyCode), Mod1Mask | locks, root);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void GlobalHotKey::deliverPress()
{
    emit pressed();
}

void GlobalHotKey::readEvents()
{
    while (m_display != nullptr && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        // Only the grabbed combinations reach this connection; a held key repeats as presses.
        if (event.type == KeyPress && event.xkey.keycode == m_keyCode)
            deliverPress();
    }
}
