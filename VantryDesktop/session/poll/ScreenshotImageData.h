#pragma once
// The picture of the screen under the session's windows, taken as a question starts: every window of other
// applications on the given screen, as one JPEG (quality 0.5) at the screen's full pixel size.
//
// Only the X11 window system lets us read other applications' windows: our own windows are taken off the
// screen for the moment of the grab and put back. Anywhere else (offscreen, Wayland, no display) there is
// no picture.

#include <QByteArray>

class QScreen;

class ScreenshotImageData {
public:
    // The JPEG bytes, or empty when the screen cannot be read. A null screen stands for the primary one.
    static QByteArray createScreenshotImageDataForScreen(QScreen *screen);
};
