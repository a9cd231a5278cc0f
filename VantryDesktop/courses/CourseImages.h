#pragma once
// The course panels' pictures, drawn from their SVG files in the application's resources.

#include <QIcon>
#include <QPixmap>
#include <QString>

inline constexpr char kStartButtonImage[] = "Dashboard_StartButton_MultiFeature_Normal";
inline constexpr char kStartButtonEndImage[] = "Dashboard_StartButton_MultiFeature_End_Normal";
inline constexpr char kMoviraConnectImage[] = "moviraConnectIcon";
inline constexpr char kNewCourseButtonImage[] = "Dashboard_Course_NewButton";
// The roster's mark of a clicker id that another student owns, and the conflict window's mark of a claimant.
inline constexpr char kClickerConflictImage[] = "clickerConflictIcon";
inline constexpr char kSystemWarningImage[] = "system_warning_icon";

class CourseImages {
public:
    static QPixmap pixmap(const char *name, const QSize &size);
    static QIcon icon(const char *name, const QSize &size);
};
