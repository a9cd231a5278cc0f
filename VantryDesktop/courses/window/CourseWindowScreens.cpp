// The course window in the screenshot gallery: a new course (also with the institution list open), an edited
// course on each of its panes (the LMS pane loading, with its link copied, and after a failed fetch), frozen
// while a save runs, and each failure of its checks as the user sees it (a marked field, or the alert over
// the window).
#include "courses/window/TWCreateCourseWindowController.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "widgets/TWAlertPresenter.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWTextFieldWithError.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "records/KeloCourse.h"
#include "records/KeloCourseSettings.h"

#include "alerts/AlertPresenter.h"
#include "alerts/CurrentInstance.h"

#include <QDialog>
#include <QLineEdit>

namespace {

QString latin1(const char *text)
{
    return QString::fromLatin1(text);
}

// The course of the editing pictures: a dictionary under the record's own keys, with its dates in
// seconds since the epoch and its settings nested as dictionaries of their own.
// initForCourseEditing() takes it as it would take a course of the dashboard's list.
JsonDictPtr course()
{
    // Counted from today, so that the course is under way whenever the picture is made: on 31
    // October it starts on 1 October at midnight and ends 120 days after that, on 29 January.
    const QDateTime start(QDate::currentDate().addDays(-30), QTime(0, 0));
    return JsonDict::create(
        { { latin1(COURSE_ID_KEY), QStringLiteral("6B1F0C1E-3A52-4C8B-9E57-0D5A4F1B2C3D") },
            { latin1(COURSE_NAME_KEY), GalleryText::outside(QStringLiteral("Introduction to Astronomy")) },
            { latin1(COURSE_INSTITUTION_NAME_KEY),
                GalleryText::outside(QStringLiteral("Northfield State University")) },
            { latin1(COURSE_COURSE_ID_KEY), QStringLiteral("AST-101") },
            { latin1(COURSE_TERM_KEY), GalleryText::outside(QStringLiteral("Fall 2026")) },
            { latin1(COURSE_START_DATE_KEY), start.toSecsSinceEpoch() },
            { latin1(COURSE_END_DATE_KEY), start.addDays(120).toSecsSinceEpoch() },
            { latin1(COURSE_SETTINGS_KEY),
                JsonDict::create({ { latin1(COURSE_SETTINGS_BASE_FREQUENCY_CODE_1_KEY), QStringLiteral("C") },
                    { latin1(COURSE_SETTINGS_SCREENSHOT_VISIBILITY_KEY),
                        QStringLiteral("SHOW_ON_QUESTION_END") } }) },
            { QStringLiteral("quizSettings"),
                JsonDict::create({ { QStringLiteral("defaultPointsPerQuestion"), 2.0 } }) } });
}

// The alerts a check shows, kept for the picture instead of shown.
class KeptAlerts : public AlertPresenter {
public:
    // Returns 0 at once instead of waiting for a button, so a check that raises an alert runs on
    // to its end with no window open. The list keeps a copy, since the caller's alert may be gone
    // when the picture is put together.
    int runModal(const Alert &alert) override
    {
        alerts.append(alert);
        return 0;
    }
    // In the order they were raised; withAlert() shows the first and leaves out the rest.
    QList<Alert> alerts;
};

// Takes the setup steps of the controller's open() without showing the window.
// setIsCourseEditing() has to come before loadWindow(), which builds the toolbar and the further
// panes for an edited course alone; so does the institution, which loadWindow() copies from the
// model into a new course's field. The course comes last, because initForCourseEditing() returns
// without effect while there is no form.
TWCreateCourseWindowController *makeWindow(bool editing)
{
    auto *controller = new TWCreateCourseWindowController(ScreenGallery::resolver(), false);
    controller->setIsCourseEditing(editing);
    controller->model()->setInstitutionId(QStringLiteral("inst-1"));
    controller->model()->setInstitutionName(
        GalleryText::outside(QStringLiteral("Northfield State University")));
    controller->loadWindow();
    controller->setCreateButtonAsDefault();
    if (editing)
        controller->initForCourseEditing(course());
    return controller;
}

// The pictures here all end in this call, directly or through withAlert(). It comes after a
// picture's clicks and typing, so that the guard meets a form that already holds its text.
std::unique_ptr<QWidget> framed(TWCreateCourseWindowController *controller)
{
    // Guarded as the window the program opens is (open()), once it is set up.
    TWUnsavedTextRegistry::guardForm(controller->courseWindow());
    return ScreenGallery::framedWithOwner(controller, controller->courseWindow());
}

std::unique_ptr<QWidget> withAlert(TWCreateCourseWindowController *controller, const QList<Alert> &alerts);

// The window after a failed check: its marks, and the alert (if any) over its middle.
std::unique_ptr<QWidget> failedCheck(
    bool editing, const std::function<void(TWCreateCourseWindowController &)> &arrange)
{
    // arrange() puts the mistake into the window, then the real check runs, so the marks, the
    // focus and the pane in front come about as they do on a Save. The check's result is dropped:
    // the picture shows its effects.
    TWCreateCourseWindowController *controller = makeWindow(editing);
    arrange(*controller);
    KeptAlerts kept;
    {
        // kept is the current presenter inside this block alone, which is where the check may
        // raise an alert. It is declared outside, because its list is read after the scope has
        // ended.
        ScopedCurrent<AlertPresenter> scoped(&kept);
        controller->validateCourseCreate();
    }
    return withAlert(controller, kept.alerts);
}

// The framed window, with the first of alerts (if any) over its middle.
std::unique_ptr<QWidget> withAlert(TWCreateCourseWindowController *controller, const QList<Alert> &alerts)
{
    std::unique_ptr<QWidget> frame = framed(controller);
    if (!alerts.isEmpty()) {
        auto alert = TWAlertPresenter::alertWindowFor(alerts.first(), [](int) {});
        QDialog *window = alert->window();
        // Qt::Widget turns the dialog from a window of its own into a child drawn inside the
        // frame. A child does not fill its background by itself, hence the next line.
        window->setParent(frame.get(), Qt::Widget);
        window->setAutoFillBackground(true);
        // Both sizes must be final before the alert is centred: a frame 800 wide and an alert 400
        // wide give x = 200. The distance from the top stays 120 whatever the heights.
        window->adjustSize();
        frame->adjustSize();
        window->move((frame->width() - window->width()) / 2, 120);
        window->raise();
        // The frame becomes the QObject parent of the alert's controller, so the alert lives as
        // long as the picture; without release() the unique_ptr would delete it at the end of this
        // block.
        alert.release()->setParent(frame.get());
    }
    return frame;
}

// Enters text as a user would. QLineEdit::setText() does not emit textEdited, the signal by which
// the controller passes text to the model and takes back old marks, so it is emitted by hand.
void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    emit field->textEdited(text);
}

const ScreenGallery::Registration newCourse(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("new"), [] { return framed(makeWindow(false)); });

const ScreenGallery::Registration editDetails(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit"), [] { return framed(makeWindow(true)); });

const ScreenGallery::Registration editPolling(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-polling"), [] {
        TWCreateCourseWindowController *controller = makeWindow(true);
        controller->togglePollingOptions();
        return framed(controller);
    });

const ScreenGallery::Registration editScoring(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-scoring"), [] {
        TWCreateCourseWindowController *controller = makeWindow(true);
        // Tab 1 holds the points fields. It is picked before the polling options come forward, so
        // that togglePollingOptions() finds the scoring pane open.
        controller->createCourseView()->tabWasPressed(1);
        controller->togglePollingOptions();
        return framed(controller);
    });

const ScreenGallery::Registration editToolbar(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-toolbar-timer"), [] {
        TWCreateCourseWindowController *controller = makeWindow(true);
        controller->createCourseView()->tabWasPressed(2);
        controller->model()->setPollingTimerType(QStringLiteral("DOWN"));
        controller->togglePollingOptions();
        return framed(controller);
    });

// The LMS pane with a link already fetched (no request goes out for the picture).
TWCreateCourseWindowController *lmsPane(const QString &link)
{
    TWCreateCourseWindowController *controller = makeWindow(true);
    // toggleLmsSync() fetches a link when the model has none, so one is put there first and
    // swapped for the wanted one afterwards. An empty link then leaves the pane as it looks while
    // loading or after a failure.
    controller->model()->setLmsLink(QStringLiteral("https://lms.kelo.invalid/polling/6B1F0C1E"));
    controller->toggleLmsSync();
    controller->model()->setLmsLink(link);
    return controller;
}

const ScreenGallery::Registration editLms(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-lms-sync"), [] {
        TWCreateCourseWindowController *controller
            = lmsPane(QStringLiteral("https://lms.kelo.invalid/polling/6B1F0C1E"));
        // Comes after the pane is shown, because toggleLmsSync() hides the note about the copied
        // link that this call shows.
        controller->copyLink();
        return framed(controller);
    });

const ScreenGallery::Registration editLmsLoading(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-lms-sync-loading"), [] {
        TWCreateCourseWindowController *controller = lmsPane(QString());
        // A real fetch puts up the overlays only after a delay; this shows them at once.
        controller->startSpinnerAnimation();
        return framed(controller);
    });

const ScreenGallery::Registration editLmsFailed(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-lms-sync-failed"), [] {
        // No fetch fails here: the message of a failed one is raised by hand, caught, and laid
        // over a pane with an empty link.
        KeptAlerts kept;
        {
            ScopedCurrent<AlertPresenter> scoped(&kept);
            TWWindowControllerBase::showErrorWithMessage(latin1(kLmsLinkFailedMessage));
        }
        return withAlert(lmsPane(QString()), kept.alerts);
    });

const ScreenGallery::Registration institutionList(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("new-institution-list"), [] {
        TWCreateCourseWindowController *controller = makeWindow(false);
        // Set without an edit, so that no search starts for the picture.
        controller->createCourseView()->institutionNameField()->setText(QStringLiteral("North"));
        JsonListPtr institutions = JsonList::create();
        for (const char *name : { "Northfield State University", "Northgate College", "North Ridge Academy",
                 "Northwood Institute of Technology" })
            institutions->append(JsonDict::create(
                { { QStringLiteral("name"), latin1(name) }, { QStringLiteral("id"), latin1(name) } }));
        controller->takeInstitutionSearchReply(
            JsonDict::create({ { latin1(kInstitutionSearchReplyListKey), institutions } }));
        return framed(controller);
    });

const ScreenGallery::Registration editQuizzing(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-quizzing"), [] {
        TWCreateCourseWindowController *controller = makeWindow(true);
        controller->toggleQuizzing();
        return framed(controller);
    });

const ScreenGallery::Registration editClickers(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-clickers"), [] {
        TWCreateCourseWindowController *controller = makeWindow(true);
        controller->toggleClickersOptions();
        return framed(controller);
    });

const ScreenGallery::Registration editFrozen(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("edit-saving"), [] {
        TWCreateCourseWindowController *controller = makeWindow(true);
        // What create() does just before it sends the course, without the sending.
        controller->startSpinnerAnimation();
        return framed(controller);
    });

const ScreenGallery::Registration totalPoints(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("invalid-total-points"), [] {
        return failedCheck(true, [](TWCreateCourseWindowController &c) {
            c.createCourseView()->tabWasPressed(1);
            c.togglePollingOptions();
            // 600 + 500 is 1100, more than a course's total may be, and the larger of the two, the
            // points for a correct response, gets the mark.
            type(c.pointsForCorrectResponseTextField(), QStringLiteral("600"));
            type(c.pointsForRespondingTextField(), QStringLiteral("500"));
        });
    });

const ScreenGallery::Registration quizPoints(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("invalid-quiz-points"), [] {
        return failedCheck(true, [](TWCreateCourseWindowController &c) {
            c.toggleQuizzing();
            // Below the 1.0 that validateCourseCreate() asks for at least, so the quizzing field
            // is marked.
            type(c.quizzingPointsForCorrectResponseField(), QStringLiteral("0.5"));
        });
    });

const ScreenGallery::Registration newInstitution(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("invalid-new-institution"), [] {
        return failedCheck(false, [](TWCreateCourseWindowController &c) {
            // Only the beginning of the name the model holds. The check wants the two equal, so a
            // near match is refused as well.
            type(c.createCourseView()->institutionNameField(), QStringLiteral("Northfield State Univ"));
        });
    });

// Nothing is arranged: the institution is filled in from the model, so the empty course name is
// what the check refuses.
const ScreenGallery::Registration noName(QStringLiteral("TWCreateCourseWindow"),
    QStringLiteral("invalid-no-name"),
    [] { return failedCheck(false, [](TWCreateCourseWindowController &) {}); });

const ScreenGallery::Registration noStart(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("invalid-no-start-date"), [] {
        return failedCheck(false, [](TWCreateCourseWindowController &c) {
            // The check looks at the name before the dates, so the name has to be there for the
            // missing start date to be reached.
            type(c.createCourseView()->courseNameField(), QStringLiteral("Optics"));
            c.model()->setStartDate(QDate());
        });
    });

const ScreenGallery::Registration noEnd(
    QStringLiteral("TWCreateCourseWindow"), QStringLiteral("invalid-no-end-date"), [] {
        return failedCheck(false, [](TWCreateCourseWindowController &c) {
            type(c.createCourseView()->courseNameField(), QStringLiteral("Optics"));
            // An invalid QDate stands for no date. The start date is left alone, since its check
            // comes first.
            c.model()->setEndDate(QDate());
        });
    });

} // namespace
