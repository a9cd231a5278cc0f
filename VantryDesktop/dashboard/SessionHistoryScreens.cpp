// The session history panel's entries in the screenshot gallery: a course's sessions (running, graded,
// without questions) with one selected, an empty history, and an export under way with the attendance banner.
#include "dashboard/TWSessionHistoryViewController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "results/TWExportModel.h"

#include <QProgressBar>
#include <QTableView>

namespace {

// Gives each row a fresh random identifier, so no two sample sessions share one. An end date is
// set only when endSeconds holds a value; the rows given std::nullopt stay without one.
PastSessionV3Ptr session(const QString &name, uint64_t type, uint64_t questions, uint64_t graded,
    double addedSeconds, std::optional<double> endSeconds)
{
    PastSessionV3Ptr s = PastSessionV3::pastSession();
    s->setIdentifier(VantryID::randomVantryID());
    s->setSessionName(GalleryText::outside(name));
    s->setType(type);
    s->setQuestionCount(questions);
    s->setQuestionGradedCount(graded);
    s->setDateAdded(VantryDate(addedSeconds));
    if (endSeconds)
        s->setEndDate(VantryDate(*endSeconds));
    return s;
}

// Builds the panel for all three history entries. The two flags are independent here, but the
// registrations below only ask for an export together with sessions.
std::unique_ptr<QWidget> panel(bool withSessions, bool exporting)
{
    auto view
        = std::make_unique<TWSessionHistoryViewController>(QRect(0, 0, 824, 520), ScreenGallery::resolver());
    if (withSessions) {
        view->updateSessions({
            session(QStringLiteral("Lecture 12: Thermodynamics"), 2, 6, 2, 1778500000, std::nullopt),
            session(QStringLiteral("Weekly quiz 4"), 3, 10, 10, 1778240000, 1778243600),
            session(QStringLiteral("Lecture 11: Entropy"), 2, 8, 8, 1777900000, 1777905400),
            session(QStringLiteral("Attendance only"), 2, 0, 0, 1777640000, 1777642700),
            session(QStringLiteral("Lecture 10: Heat engines"), 2, 7, 3, 1777300000, 1777305000),
            session(QStringLiteral("Second running session"), 3, 1, 0, 1777000000, std::nullopt),
        });
        view->updateCourseId(VantryID::randomVantryID().description());
    }
    // Comes after the sessions and the course id are in place, so that the table is refreshed from
    // the finished state.
    view->updateIsControlsEnabled(false);
    view->updateTable();
    // Rows count from zero, so this picks the third one. It has to follow updateTable(), since an
    // empty table has no row to select.
    if (withSessions && !exporting)
        view->getTable()->selectRow(2);
    if (exporting) {
        view->updateIsAttendanceSessionActiveState(true);
        // What a running download shows: the indicator at a third of the way.
        view->exportProgressIndicator()->setHidden(false);
        // The range must be set before the value: QProgressBar ignores a value outside its current
        // range, and 333 lies beyond the default maximum of 100.
        view->exportProgressIndicator()->setRange(0, 1000);
        view->exportProgressIndicator()->setValue(333);
    }
    view->show();
    return view;
}

// The entry hands over a lambda, not a finished widget: constants at namespace scope are normally
// initialised before main(), when there is no QApplication and no widget can be made.
const ScreenGallery::Registration withRows(
    QStringLiteral("TWSessionHistoryView"), QStringLiteral("sessions"), [] { return panel(true, false); });
const ScreenGallery::Registration empty(
    QStringLiteral("TWSessionHistoryView"), QStringLiteral("empty"), [] { return panel(false, false); });
const ScreenGallery::Registration exporting(QStringLiteral("TWSessionHistoryView"),
    QStringLiteral("exporting-with-banner"), [] { return panel(true, true); });

const ScreenGallery::Registration deleteSession(QStringLiteral("TWSessionHistoryView"),
    QStringLiteral("delete-session-question"),
    [] { return ScreenGallery::presentedAlert(TWSessionHistoryViewController::deleteSessionAlert()); });

} // namespace
