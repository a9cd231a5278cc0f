#pragma once
// Key presses made as if on the keyboard of an X server (the XTEST extension), for the hot-key tests.

#include <QString>

// Alt+Space pressed and let go on the display (":<number>"); false when it cannot be reached.
bool pressAltSpace(const QString &display);
