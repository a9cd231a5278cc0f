#pragma once
// The live session's pictures (the master toolbar's buttons, header and network-activity frames, the poll
// view's controls), drawn from their SVG files in the application's resources.

#include <QPixmap>
#include <QSize>

inline constexpr char kPollPlayImage[] = "template_polling_toolbar_play";
inline constexpr char kPollPlayHoverImage[] = "template_polling_toolbar_playrollover";
inline constexpr char kPollStopImage[] = "template_polling_toolbar_activestop";
inline constexpr char kPollStopHoverImage[] = "template_polling_toolbar_activestoprollover";
inline constexpr char kArrowUpImage[] = "Arrow_Up_Normal";
inline constexpr char kArrowUpHoverImage[] = "Arrow_Up_Hover";
inline constexpr char kArrowDownImage[] = "Arrow_Down_Normal";
inline constexpr char kArrowDownHoverImage[] = "Arrow_Down_Hover";

class SessionImages {
public:
    // The picture drawn at size (the session's or the toolkit's); a null pixmap when there is none.
    static QPixmap pixmap(const char *name, const QSize &size);
};
