/*
 * Opens its own connection to the named display, fakes the chord through XTEST and closes the
 * connection again.
 */
#include "XTestKeys.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

bool pressAltSpace(const QString &display)
{
    Display *connection = XOpenDisplay(display.toLocal8Bit().constData());
    if (connection == nullptr)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const bool haveTest = XTestQueryExtension(connection, &eventBase, &errorBase, &major, &minor);
    if (haveTest) {
        const KeyCode alt = XKeysymToKeycode(connection, XK_Alt_L);
        const KeyCode space = XKeysymToKeycode(connection, XK_space);
        // Alt goes down first and comes up last, so that Space is pressed and released while Alt
        // is held.
        XTestFakeKeyEvent(connection, alt, True, CurrentTime);
        XTestFakeKeyEvent(connection, space, True, CurrentTime);
        XTestFakeKeyEvent(connection, space, False, CurrentTime);
        XTestFakeKeyEvent(connection, alt, False, CurrentTime);
        // Waits until the server has processed the four events; False keeps any queued events.
        XSync(connection, False);
    }
    XCloseDisplay(connection);
    return haveTest;
}
