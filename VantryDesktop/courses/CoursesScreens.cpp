// The course panels' entries in the screenshot gallery: the course panel filled, with empty values, with each
// banner, and the add-course view.
#include "courses/TWAddCourseView.h"
#include "courses/TWCourseView.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include "records/KeloCourse.h"

#include <QDateTime>
#include <QLabel>

namespace {

// The size matters to the pictures: the course panel derives its rows from the height it is
// created with, so the frames follow from 600 here.
inline constexpr int kWidth = 820;
inline constexpr int kHeight = 600;

// A QDateTime built without a zone is in local time. The course panel converts the seconds back in
// local time too, so the weekday, hour and date shown are the ones written here, whatever zone the
// machine is in.
qint64 localSeconds(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Each value is present, so fillLink and fillDate show it as text instead of the "Not Specified"
// link.
JsonDictPtr filledCourse()
{
    return JsonDict::create({
        { QString::fromUtf8(COURSE_NAME_KEY),
            GalleryText::outside(QStringLiteral("Introduction to Astronomy")) },
        { QString::fromUtf8(COURSE_INSTITUTION_NAME_KEY),
            GalleryText::outside(QStringLiteral("Northfield State University")) },
        { QString::fromUtf8(COURSE_COURSE_ID_KEY), QStringLiteral("AST 101") },
        { QString::fromUtf8(COURSE_TERM_KEY), GalleryText::outside(QStringLiteral("Spring 2024")) },
        { QString::fromUtf8(COURSE_START_DATE_KEY), localSeconds(2024, 1, 15, 0, 0) },
        { QString::fromUtf8(COURSE_END_DATE_KEY), localSeconds(2024, 5, 10, 0, 0) },
        // A Wednesday before a Monday, and a Friday: shown Monday first.
        { QString::fromUtf8(COURSE_MEETING_TIMES_KEY),
            JsonList::create({ localSeconds(2024, 1, 17, 13, 30), localSeconds(2024, 1, 15, 9, 5),
                localSeconds(2024, 1, 19, 9, 5) }) },
    });
}

// Empty strings, zero dates and an empty list are what the panel treats as unset, so its links all
// show. The name and the institution stay filled because the panel has no placeholder for them.
JsonDictPtr emptyCourse()
{
    return JsonDict::create({
        { QString::fromUtf8(COURSE_NAME_KEY), GalleryText::outside(QStringLiteral("Untitled Seminar")) },
        { QString::fromUtf8(COURSE_INSTITUTION_NAME_KEY),
            GalleryText::outside(QStringLiteral("Northfield State University")) },
        { QString::fromUtf8(COURSE_COURSE_ID_KEY), QStringLiteral("") },
        { QString::fromUtf8(COURSE_TERM_KEY), QStringLiteral("") },
        { QString::fromUtf8(COURSE_START_DATE_KEY), 0 },
        { QString::fromUtf8(COURSE_END_DATE_KEY), 0 },
        { QString::fromUtf8(COURSE_MEETING_TIMES_KEY), JsonList::create() },
    });
}

// A white page the size of the dashboard's content pane, the panel widened to it as the dashboard does.
std::unique_ptr<QWidget> page(const std::function<void(QWidget *)> &fill)
{
    // The views set a translucent background, so the white has to come from this host, which fills
    // itself from its palette.
    auto host = std::make_unique<QWidget>();
    host->setFixedSize(kWidth, kHeight);
    QPalette colors = host->palette();
    colors.setColor(QPalette::Window, Qt::white);
    host->setPalette(colors);
    host->setAutoFillBackground(true);
    // The callback gets a bare pointer and creates its view as a child of the host, so the
    // returned host owns the view.
    fill(host.get());
    return host;
}

// The course is filled in before state runs, and the panel, which hides itself when created, is
// shown last.
std::unique_ptr<QWidget> coursePanel(
    const JsonDictPtr &course, const std::function<void(TWCourseView *)> &state)
{
    // Capturing by reference is sound because page calls the function before it returns.
    return page([&](QWidget *host) {
        // The panel starts 0 wide, as the strips inside it do; the resize to 820 is what stretches
        // them to the full width.
        auto *panel = new TWCourseView(QRect(0, 0, 0, kHeight), host);
        panel->resize(kWidth, kHeight);
        panel->setCourseInfoForIndex(course);
        state(panel);
        panel->setHidden(false);
    });
}

// Puts the panel in the state of a current course: buttons shown, banner hidden. A banner wanted
// on top must be set after this call, since it hides whichever banner is showing.
void activeCourse(TWCourseView *panel)
{
    panel->showSessionButtons();
    panel->hideArchivedCoursesBanner();
    // As the login window shows it when a base station is attached.
    panel->moviraImage()->setHidden(false);
    panel->moviraLabel()->setHidden(false);
}

// Registrations are objects at namespace scope, while a widget needs a running QApplication, so
// the panel is built inside the lambda and not here.
const ScreenGallery::Registration filled(QStringLiteral("TWCourseView"), QStringLiteral("filled"),
    [] { return coursePanel(filledCourse(), activeCourse); });

const ScreenGallery::Registration emptyValues(QStringLiteral("TWCourseView"), QStringLiteral("empty-values"),
    [] { return coursePanel(emptyCourse(), activeCourse); });

const ScreenGallery::Registration attendance(
    QStringLiteral("TWCourseView"), QStringLiteral("attendance-banner"), [] {
        return coursePanel(filledCourse(), [](TWCourseView *panel) {
            // Called first, because it would hide the attendance banner that the next line shows.
            activeCourse(panel);
            panel->updateIsAttendanceSessionActiveState(true);
        });
    });

const ScreenGallery::Registration archived(
    QStringLiteral("TWCourseView"), QStringLiteral("archived-banner"), [] {
        return coursePanel(filledCourse(), [](TWCourseView *panel) {
            // The dashboard's order for an archived course.
            panel->updateIsBannerHidden(false);
            // Lays the panel out again, and showArchivedCoursesBanner does not, so the banner flag
            // has to be false before this line for the title to leave room for the banner.
            panel->hideSessionButtons();
            panel->showArchivedCoursesBanner();
        });
    });

const ScreenGallery::Registration addCourse(QStringLiteral("TWAddCourseView"), QStringLiteral("empty"), [] {
    // The view gets its full width at once, as its own frames use fixed x positions. It too starts
    // hidden.
    return page([](QWidget *host) {
        auto *view = new TWAddCourseView(QRect(0, 0, kWidth, kHeight), host);
        view->setHidden(false);
    });
});

} // namespace
