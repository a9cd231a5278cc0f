// The course form's institution list in the screenshot gallery: a few names, and more than it shows at once,
// hanging under a field as the form places it.
#include "courses/form/TWScrollListView.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include <QLineEdit>

namespace {

constexpr int kWidth = 340;
constexpr int kFieldHeight = 22;
// The same height as the form's own completion list, kCompletionListHeight.
constexpr int kListHeight = 350;

// Builds a 340 by 372 host with the field in the top 22 points and the list directly below it.
// Field and list are children of the host, so the returned pointer owns them too.
std::unique_ptr<QWidget> institutionList(const QStringList &names)
{
    auto host = std::make_unique<QWidget>();
    host->setFixedSize(kWidth, kFieldHeight + kListHeight);
    QPalette colors = host->palette();
    colors.setColor(QPalette::Window, QColor(236, 236, 236));
    host->setPalette(colors);
    host->setAutoFillBackground(true);
    auto *field = new QLineEdit(host.get());
    field->setGeometry(0, 0, kWidth, kFieldHeight);
    // The field shows the start of the first name, as if it were being typed: "Northfield State
    // University" gives "Nort". Without names it stays empty.
    field->setText(names.isEmpty() ? QString() : names.first().left(4));
    auto *list = new TWScrollListView(QRect(0, kFieldHeight, kWidth, kListHeight), host.get());
    list->setData(names);
    list->reloadTable();
    return host;
}

// Counts from 1, so 40 gives Campus 1 to Campus 40; a count of 0 gives an empty list.
QStringList numberedNames(int count)
{
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << GalleryText::outside(QStringLiteral("Northfield Institute of Technology, Campus %1").arg(i));
    return names;
}

// This constant is constructed during static initialisation, when no QApplication need exist yet,
// so the widgets are made inside the lambda and not here.
const ScreenGallery::Registration fewNames(
    QStringLiteral("TWScrollListView"), QStringLiteral("course-form-three-names"), [] {
        return institutionList(
            { QStringLiteral("Northfield State University"), QStringLiteral("Northfield Community College"),
                QStringLiteral(
                    "Northfield University of Applied Arts and Sciences, School of Continuing Education") });
    });

const ScreenGallery::Registration manyNames(QStringLiteral("TWScrollListView"),
    QStringLiteral("course-form-forty-names"), [] { return institutionList(numberedNames(40)); });

} // namespace

// The course form itself: a new course, its start calendar dropped, and an existing course in the settings
// window with its toolbar, its polling options' frame, and frozen while a save runs.
#include "courses/form/TWCreateCourseView.h"
#include "courses/form/TWCreateCourseViewModel.h"

#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"
#include "widgets/TWColor.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The form's page has the size of the view's polling options' frame (kPollingOptionsWidth by
// kPollingOptionsHeight), so that frame can cover it exactly.
constexpr int kFormWidth = 596;
constexpr int kFormHeight = 688;

// The host owns the model and the page, and the page owns the view. Moving the host out of a Form
// therefore takes the whole tree along, and the raw pointers here stay valid only as long as the
// host does.
struct Form {
    // Must stay the first member: the model's initialiser below already uses it as parent.
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    TWCreateCourseViewModel *model = new TWCreateCourseViewModel(host.get());
    TWCreateCourseView *view = nullptr;
    QWidget *page = nullptr;

    explicit Form(bool editing)
    {
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        QPalette colors = host->palette();
        colors.setColor(QPalette::Window, TWColor::createCourseWindowBackgroundColor());
        host->setPalette(colors);
        // The form view has a translucent background, so the host's colour is what shows behind
        // its fields.
        host->setAutoFillBackground(true);
        page = new QWidget(host.get());
        page->setFixedSize(kFormWidth, kFormHeight);
        // Cancel and Create are placed from this frame: with 596 by 688 they sit at y 639 (688 -
        // 17 - 32), Cancel from x 331 and Create from x 451.
        view = new TWCreateCourseView(QRect(0, 0, kFormWidth, kFormHeight), model, page);
        if (editing) {
            // The order matters: initDataForCourseEditing reads the course from the model, and
            // puts its name into the tooltips of the toolbar that initViewsForCourseEditing makes.
            model->initForCourseEditing(course());
            view->initViewsForCourseEditing();
            view->initDataForCourseEditing();
            // The toolbar is made without a parent; the layout gives it to the host. Added before
            // the page, it lies above it.
            layout->addWidget(view->toolbar());
        }
        layout->addWidget(page);
    }

    // A course running from 30 days ago to 90 days ahead, so its dates move with the day the
    // gallery is run.
    static JsonDictPtr course()
    {
        const QDateTime start(QDate::currentDate().addDays(-30), QTime(0, 0));
        // The form takes the weekday from each moment, so the boxes ticked depend on today: run on
        // a Wednesday, the start is a Monday and days 0, 2 and 4 tick Monday, Wednesday and
        // Friday.
        auto meeting = [&start](int days, int hour, int minute) {
            return QDateTime(start.date().addDays(days), QTime(hour, minute)).toSecsSinceEpoch();
        };
        // Dates are whole seconds since 1970, as the form reads them. The settings hold the first
        // base-frequency code only; the second falls back to SUBFREQUENCY_CODE_A in the view.
        return JsonDict::create({ { QString::fromLatin1(COURSE_ID_KEY), QStringLiteral("c-1") },
            { QString::fromLatin1(COURSE_NAME_KEY),
                GalleryText::outside(QStringLiteral("Introduction to Astronomy")) },
            { QString::fromLatin1(COURSE_INSTITUTION_NAME_KEY),
                GalleryText::outside(QStringLiteral("Northfield State University")) },
            { QString::fromLatin1(COURSE_COURSE_ID_KEY), QStringLiteral("AST-101") },
            { QString::fromLatin1(COURSE_TERM_KEY), GalleryText::outside(QStringLiteral("Fall 2026")) },
            { QString::fromLatin1(COURSE_START_DATE_KEY), start.toSecsSinceEpoch() },
            { QString::fromLatin1(COURSE_END_DATE_KEY), start.addDays(120).toSecsSinceEpoch() },
            { QString::fromLatin1(COURSE_MEETING_TIMES_KEY),
                JsonList::create({ meeting(0, 9, 30), meeting(2, 9, 30), meeting(4, 14, 0) }) },
            { QString::fromLatin1(COURSE_SETTINGS_KEY),
                JsonDict::create({ { QString::fromLatin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY),
                    QStringLiteral("C") } }) } });
    }
};

const ScreenGallery::Registration newForm(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("new"), [] { return std::move(Form(false).host); });

const ScreenGallery::Registration newFormFilled(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("new-filled"), [] {
        Form form(false);
        form.view->institutionNameField()->setText(QStringLiteral("Northfield State University"));
        form.view->courseNameField()->setText(QStringLiteral("Introduction to Astronomy"));
        form.view->termField()->setText(QStringLiteral("Spring 2027"));
        // Days count from Monday as 0, so these are Tuesday and Thursday; ticking a box brings out
        // its time picker.
        form.view->meetingTimeButton(1)->setChecked(true);
        form.view->meetingTimeButton(3)->setChecked(true);
        // A changed time is copied to the unticked days only. Thursday is already ticked and keeps
        // its first value.
        form.view->meetingTimeSelectionDatePicker(1)->setTime(QTime(10, 30));
        // setText does not emit textEdited, so Create would stay disabled; ending the editing by
        // hand makes the form check its fields again and enable it.
        emit form.view->courseNameField()->editingFinished();
        return std::move(form.host);
    });

// A course name at the limit (a longer paste cut to it), its counter beside it.
const ScreenGallery::Registration newFormNameAtLimit(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("new-name-at-limit"), [] {
        Form form(false);
        form.view->institutionNameField()->setText(QStringLiteral("Northfield State University"));
        // Inserted at the cursor, as a paste is, rather than set. At the limit the counter has 0
        // left, which takes the plural wording, as only 1 takes the singular.
        form.view->courseNameField()->insert(
            QStringLiteral("Introduction to the Geology of the Northern Coast, Part One"));
        return std::move(form.host);
    });

const ScreenGallery::Registration newFormCalendar(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("new-start-calendar"), [] {
        Form form(false);
        // Does what a click on the field does: Monday's row is hidden to make room and the
        // calendar opens on the start date.
        form.view->clickableTextFieldClicked(form.view->startDateField());
        return std::move(form.host);
    });

const ScreenGallery::Registration editForm(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("edit"), [] { return std::move(Form(true).host); });

const ScreenGallery::Registration editFormFrozen(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("edit-frozen"), [] {
        Form form(true);
        form.view->controlsShouldBeEnabled(false);
        // The toolbar's items follow this model flag and not controlsShouldBeEnabled, so both
        // calls are needed to freeze the whole window.
        form.model->setIsControlsEnabled(false);
        return std::move(form.host);
    });

const ScreenGallery::Registration editPollingOptions(
    QStringLiteral("TWCreateCourseView"), QStringLiteral("edit-polling-options"), [] {
        Form form(true);
        QWidget *options = form.view->containerViewForPollingOptions();
        // The frame was made without a parent, and the view deletes it only while it has none;
        // from here the page owns it. setParent also hides it, hence the show() below.
        options->setParent(form.page);
        options->setGeometry(0, 0, kFormWidth, kFormHeight);
        form.view->hide();
        // Item 3 is the polling one, after course details, LMS sync and clickers. Triggering it
        // moves Cancel and Create into the options' frame, so they stay in sight although the form
        // view is hidden.
        form.view->toolbar()->actions().at(3)->trigger();
        options->show();
        return std::move(form.host);
    });

} // namespace
