#pragma once
// The toolkit's pictures, drawn from the SVG files of the application's resources at the size asked for.

#include <QIcon>
#include <QPixmap>
#include <QString>

// The alert icon of the error alerts and the alert windows.
inline constexpr char kAlertIconImage[] = "template_desktop_login_alert_icon";
// The warning icon of the inline error display.
inline constexpr char kErrorIndicatorImage[] = "CreateAccountErrorIndicator";
// The close button of the session's floating windows, and its hover look.
inline constexpr char kToolbarCloseImage[] = "MAC_Toolbar_Close";
inline constexpr char kToolbarCloseHoverImage[] = "MAC_Toolbar_Close_Hover";
// The cursor over the resize corner of borderless panels (hot spot 10, 10).
inline constexpr char kResizeCursorImage[] = "cursor_1only_";

class TWImages {
public:
    // The resource path of a named picture (":/widgets/<name>.svg").
    static QString path(const QString &name);
    // The picture drawn at size; a null pixmap when there is no such picture.
    static QPixmap pixmap(const QString &name, const QSize &size);
    // The same for any SVG file or resource.
    static QPixmap pixmapFromSvg(const QString &path, const QSize &size);
    static QIcon icon(const QString &name, const QSize &size);
};
