#pragma once
// The live session's pictures (the master toolbar's buttons, header and network-activity frames),
// drawn from their SVG files in the application's resources.

#include <QPixmap>
#include <QSize>

class SessionImages {
public:
    // A null pixmap when there is no such picture.
    static QPixmap pixmap(const char *name, const QSize &size);
};
