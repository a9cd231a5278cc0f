// The roster's entries in the screenshot gallery: a roster with clicker conflicts, dropped and unregistered
// students; an empty one; checked rows; the removed tab; the attendance banner; and the clicker conflict
// window.
#include "courses/roster/TWClickerConflictWindowController.h"
#include "courses/roster/TWCourseRosterViewController.h"
#include "courses/roster/TWCourseRosterViewModel.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"

#include "records/KeloRoster.h"

#include <QTabBar>

namespace {

inline constexpr int kWidth = 820;
inline constexpr int kHeight = 560;

// The number goes in as eight hex digits, zero padded, and the result is upper case: id(10) starts
// with 0000000A and id(100) with 00000064. Equal numbers give equal ids, which is how a claim
// refers to a student.
QString id(int n)
{
    return QStringLiteral("%1-5A5A-4B4B-8C8C-0D0D0D0D0D0D").arg(n, 8, 16, QLatin1Char('0')).toUpper();
}

// Builds one participant from plain values. The clickers become a list even when there are none,
// so a student without clickers has an empty list rather than a null one.
KeloParticipantPtr student(int n, const QString &first, const QString &last, const QStringList &clickers,
    bool blocked = false, bool dropped = false)
{
    auto p = std::make_shared<KeloParticipant>();
    p->setIdentifier(id(n));
    p->setFirstName(GalleryText::outside(first));
    p->setLastName(GalleryText::outside(last));
    // The address needs both names, so the nameless student 10 gets no email.
    if (!first.isEmpty() && !last.isEmpty())
        p->setEmail(QStringLiteral("%1.%2@students.example.edu").arg(first.toLower(), last.toLower()));
    // Decimal, unlike the hex in id(): student 10 is S1010 here, while the identifier ends its
    // first group in 0A.
    p->setStudentId(QStringLiteral("S%1").arg(1000 + n));
    auto ids = JsonList::create();
    for (const QString &clicker : clickers)
        ids->append(clicker);
    p->setRemoteIds(ids);
    p->setBlockedUser(blocked ? 1 : 0);
    p->setIsSelfRemoved(dropped);
    return p;
}

// Claims clicker on behalf of p, owned by owner, with the others who claim it.
void claim(const KeloParticipantPtr &p, const QString &clicker, int owner, const QList<int> &others)
{
    // Gives p a list with this one conflict, replacing whatever was set before. Owner and
    // claimants are stored as ids, not as participants, so the conflict window has to look them up
    // among the roster's rows.
    auto conflict = std::make_shared<KeloClickerConflict>();
    conflict->setRemoteId(clicker);
    conflict->setCurOwner(id(owner));
    auto users = JsonList::create();
    for (int other : others)
        users->append(id(other));
    conflict->setConflictUsers(users);
    p->setClickerConflicts({ conflict });
}

// Makes new participants on every call, so an entry can change its roster without touching
// another's. Students 6 and 7 are blocked, 3 and 7 dropped out by themselves, and 7 is both.
// Student 10 has neither names nor clickers of the usual kind.
KeloRosterPtr sampleRoster()
{
    std::vector<KeloParticipantPtr> people {
        student(1, QStringLiteral("Ada"), QStringLiteral("Berg"), { QStringLiteral("0A1B2C3D") }),
        student(2, QStringLiteral("Chen"), QStringLiteral("Costa"),
            { QStringLiteral("1122334F"), QStringLiteral("0A1B2C3D") }),
        student(
            3, QStringLiteral("Dana"), QStringLiteral("Dahl"), { QStringLiteral("55AA7711") }, false, true),
        student(4, QStringLiteral("Eli"), QStringLiteral("Evans"), { QStringLiteral("0A1B2C3D") }),
        student(5, QStringLiteral("Fay"), QStringLiteral("Frey"), { QStringLiteral("99887766") }),
        student(6, QStringLiteral("Gus"), QStringLiteral("Grant"), { QStringLiteral("12ABCD34") }, true),
        student(7, QStringLiteral("Hana"), QStringLiteral("Hale"), {}, true, true),
        student(8, QStringLiteral("Ivo"), QStringLiteral("Ito"), { QStringLiteral("4455AA01") }),
        student(9, QStringLiteral("Jun"), QStringLiteral("Jones"),
            { QStringLiteral("77BB3301"), QStringLiteral("44CC0A02") }),
        student(10, QString(), QString(), {}),
    };
    // Ada owns 0A1B2C3D; Chen and Eli claim it too.
    claim(people[0], QStringLiteral("0A1B2C3D"), 1, { 2, 4 });
    // Indexes count from 0 and student numbers from 1, so people[1] is student 2, Chen. The same
    // conflict is repeated on all three rows because setupConflictedStudents reads it from the
    // clicked row alone.
    claim(people[1], QStringLiteral("0A1B2C3D"), 1, { 2, 4 });
    claim(people[3], QStringLiteral("0A1B2C3D"), 1, { 2, 4 });
    // Student 10's clicker id goes in this separate field; the list of remote ids stays empty.
    people[9]->setNonRegisteredClickerId(QStringLiteral("3C3C9E9E"));
    auto roster = std::make_shared<KeloRoster>();
    roster->setParticipants(people);
    return roster;
}

// Makes the panel, fills its model and then runs state, if given. State comes last because it
// works on rows or tabs of a roster that is already set up.
std::unique_ptr<QWidget> rosterPanel(
    const KeloRosterPtr &roster, const std::function<void(TWCourseRosterViewController *)> &state = {})
{
    auto panel = std::make_unique<TWCourseRosterViewController>(ScreenGallery::resolver());
    panel->setFixedSize(kWidth, kHeight);
    // The palette is a copy: the white takes effect once it is set back on the panel, and auto
    // fill has Qt paint it behind the content.
    QPalette colors = panel->palette();
    colors.setColor(QPalette::Window, Qt::white);
    panel->setPalette(colors);
    panel->setAutoFillBackground(true);
    // id(100) belongs to none of the ten sample students, so it matches no row.
    panel->model()->setupActiveAndRemovedStudentsWithRoster(roster, id(100));
    if (state)
        state(panel.get());
    return panel;
}

const ScreenGallery::Registration withConflicts(QStringLiteral("TWCourseRosterViewController"),
    QStringLiteral("conflicts-and-dropped"), [] { return rosterPanel(sampleRoster()); });

// The roster itself exists and simply has no participants set, which is a different case from a
// null roster.
const ScreenGallery::Registration empty(QStringLiteral("TWCourseRosterViewController"),
    QStringLiteral("empty"), [] { return rosterPanel(std::make_shared<KeloRoster>()); });

const ScreenGallery::Registration checked(
    QStringLiteral("TWCourseRosterViewController"), QStringLiteral("checked-rows"), [] {
        return rosterPanel(sampleRoster(), [](TWCourseRosterViewController *panel) {
            // Goes to the model directly, with no mouse event through the cell delegate.
            panel->model()->setupAdapterCheckboxStateWithState(1, 1);
            panel->model()->setupAdapterCheckboxStateWithState(1, 3);
        });
    });

const ScreenGallery::Registration removed(
    QStringLiteral("TWCourseRosterViewController"), QStringLiteral("removed-tab"), [] {
        return rosterPanel(sampleRoster(), [](TWCourseRosterViewController *panel) {
            // The sample's blocked and dropped students give this tab something to show.
            panel->activeAndRemovedStudentsTabView()->setCurrentIndex(
                TWCourseRosterViewController::RemovedStudentsTab);
        });
    });

const ScreenGallery::Registration attendance(
    QStringLiteral("TWCourseRosterViewController"), QStringLiteral("attendance-banner"), [] {
        return rosterPanel(sampleRoster(),
            [](TWCourseRosterViewController *panel) { panel->updateIsAttendanceSessionActiveState(true); });
    });

// Opens the conflict from Chen's row, a claimant. Ada is the owner, so with all three rows on show
// the list has Ada without the mark and Chen and Eli with it.
const ScreenGallery::Registration conflictWindow(
    QStringLiteral("TWClickerConflictWindow"), QStringLiteral("owner-and-claimants"), [] {
        auto model = std::make_unique<TWCourseRosterViewModel>(ScreenGallery::resolver());
        model->setupActiveAndRemovedStudentsWithRoster(sampleRoster(), id(100));
        auto viewModel = std::make_unique<TWClickerConflictViewModel>();
        // setupConflictedStudents returns the rows without storing them, so they are handed back
        // to the view model here. The rows hold their own strings, which lets the window outlive
        // the roster model that ends with this function.
        viewModel->setConflictedStudents(viewModel->setupConflictedStudents(id(2), model->participants()));
        auto window = std::make_unique<TWClickerConflictWindowController>(std::move(viewModel));
        // The constructor asks for deletion on close. Here the returned unique_ptr owns the
        // window, and closing it would otherwise delete it a second time.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // The table is filled once, from the rows stored above, so this has to follow
        // setConflictedStudents. Calling setup rather than runModal keeps the gallery out of a
        // modal run.
        window->setup();
        return window;
    });

const ScreenGallery::Registration conflictWithoutOwner(
    QStringLiteral("TWClickerConflictWindow"), QStringLiteral("owner-not-shown"), [] {
        auto model = std::make_unique<TWCourseRosterViewModel>(ScreenGallery::resolver());
        // Kept in a variable so that the owner can be blocked before the model sorts the students
        // into tabs; after the setup the change would come too late.
        KeloRosterPtr roster = sampleRoster();
        // The owner was removed from the course: the active tab does not show her.
        roster->participants()[0]->setBlockedUser(1);
        model->setupActiveAndRemovedStudentsWithRoster(roster, id(100));
        auto viewModel = std::make_unique<TWClickerConflictViewModel>();
        // Eli's conflict still names Ada as owner, but no row has her id. The view model then
        // reports no owner, the sentence does without a name, and Chen and Eli are left as
        // claimants.
        viewModel->setConflictedStudents(viewModel->setupConflictedStudents(id(4), model->participants()));
        auto window = std::make_unique<TWClickerConflictWindowController>(std::move(viewModel));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setup();
        return window;
    });

} // namespace
