/*
 * Maps a virtual key code to an X keysym, finds the keycode for it on a freshly opened display,
 * and sends a press and a release through XTEST. The connection lasts for one call, and each early
 * exit logs its reason and returns false.
 */
#include "keys/SyntheticKeys.h"

#include <QLoggingCategory>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

Q_LOGGING_CATEGORY(lcPlatformKeys, "platform.keys", QtInfoMsg)

KeySym keySymOf(int virtualKey)
{
    switch (virtualKey) {
    case kVirtualKeyLeftArrow:
        return XK_Left;
    case kVirtualKeyRightArrow:
        return XK_Right;
    default:
        return NoSymbol;
    }
}

} // namespace

SyntheticKeys &SyntheticKeys::realInstance()
{
    static XTestSyntheticKeys keys;
    return keys;
}

XTestSyntheticKeys::XTestSyntheticKeys(const QString &display)
    : m_display(display)
{
}

bool XTestSyntheticKeys::postKeyPress(int virtualKey)
{
    const KeySym symbol = keySymOf(virtualKey);
    if (symbol == NoSymbol) {
        qCWarning(lcPlatformKeys, "No key to post for the virtual key %d", virtualKey);
        return false;
    }
    const QByteArray name = m_display.toLocal8Bit();
    // A null name makes Xlib use DISPLAY. The bytes sit in a local, so the pointer stays valid
    // during the call.
    Display *display = XOpenDisplay(m_display.isEmpty() ? nullptr : name.constData());
    if (display == nullptr) {
        qCWarning(lcPlatformKeys, "No X display to post the key %d to", virtualKey);
        return false;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // Keycodes belong to the display's keyboard mapping, so the lookup needs the open connection;
    // 0 means no key carries the symbol.
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const bool sent = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) && code != 0;
    if (sent) {
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        // Without the release the server would take the key as still held down.
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    } else {
        qCWarning(lcPlatformKeys, "The X display cannot post keys (no XTEST extension)");
    }
    XCloseDisplay(display);
    return sent;
}
