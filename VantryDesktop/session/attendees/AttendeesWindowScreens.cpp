// The attendees window's entries in the screenshot gallery: a polling session without attendance, an
// attendance session with either drawer open, and a quizzing session under way with its class progress.
#include "session/attendees/TWAttendeesTableViewController.h"
#include "session/attendees/TWAttendeesWindowController.h"
#include "session/attendees/TWProgressViewController.h"

#include "gallery/ScreenGallery.h"

#include "notifications/NotificationCenter.h"
#include "records/KeloCourse.h"
#include "records/TWAttendanceSessionParticipantV1.h"

namespace {

// Shared by the course, the window, the quiz and the posted notification. The window takes
// attendance news of its own course only, so a different id in one place would leave the drawers
// without participants.
constexpr char kGalleryCourseId[] = "6b1f0c1e-3a52-4c8b-9e57-0d5a4f1b2c3d";

// A quiz of eight questions under way: 5 of the class's 8 answered.
class GalleryQuizzingSession : public TWAttendeesQuizzingSession {
public:
    bool isQuizActive() const override { return true; }
    bool isQuizComplete() const override { return false; }
    int64_t numberOfQuestions() const override { return 8; }
    QStringList currentParticipantUserIds() const override
    {
        return { QStringLiteral("u1"), QStringLiteral("u2") };
    }
    JsonListPtr allParticipantsDictionaries() const override
    {
        JsonListPtr list = JsonList::create();
        const auto add = [&](const char *id, const char *name, int answers, bool submitted) {
            list->append(JsonDict::create({ { QString::fromLatin1(kParticipantUserIdKey), id },
                { QString::fromLatin1(kParticipantNameKey), name },
                { QString::fromLatin1(kParticipantAnswerCountKey), answers },
                { QString::fromLatin1(kParticipantIsQuizSubmittedKey), submitted },
                { QString::fromLatin1(kParticipantIsClickerKey), false } }));
        };
        // One student is part way, one has submitted all 8, and u3 has answers but is missing from
        // the current participants above.
        add("u1", "de la Cruz, Ana", 3, false);
        add("u2", "Okafor, Ben", 8, true);
        add("u3", "Nakamura, Eve", 5, false);
        return list;
    }
    void cleanup() override { }
    QString courseIdentifier() const override { return QString::fromLatin1(kGalleryCourseId); }
    int64_t effectiveTotalQuestions() const override { return 8; }
    // Matches the 5 of 8 that is set on the progress bar further down; change them together.
    int64_t effectiveAnsweredQuestions() const override { return 5; }
};

QList<TWAttendanceSessionParticipantV1Ptr> classParticipants()
{
    // Three present and two absent, so both drawers have rows. The third has no name, only a
    // clicker id, which the attendance adapter then uses as its display name.
    const struct {
        const char *first, *last, *clicker, *status;
    } students[] = {
        { "Ana", "de la Cruz", "", "PRESENT" },
        { "Ben", "Okafor", "", "PRESENT" },
        { "", "", "1A2B3C4D", "PRESENT" },
        { "Dmitri Alexandrovich", "Rostropovich-Vasilievsky", "", "ABSENT" },
        { "Eve", "Nakamura", "", "ABSENT" },
    };
    QList<TWAttendanceSessionParticipantV1Ptr> participants;
    for (const auto &s : students) {
        auto participant = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
        participant->setFirstName(QString::fromUtf8(s.first));
        participant->setLastName(QString::fromUtf8(s.last));
        // Set to an empty string for the four named students, which makes the adapter build their
        // display name from first and last name.
        participant->setNonRegisteredClickerId(QString::fromLatin1(s.clicker));
        participant->setAttendanceStatus(QString::fromLatin1(s.status));
        participants.append(participant);
    }
    return participants;
}

// Polling is the one state without attendance. The other three share the attendance steps, to
// which NotAttending adds a click on its drawer and Quizzing a quiz and its progress.
enum class State { Polling, Attending, NotAttending, Quizzing };

std::unique_ptr<QWidget> attendeesWindow(State state)
{
    // The holder owns the window's content and its controller; the gallery's resolver has no services.
    auto holder = std::make_unique<QWidget>();
    // Stays null for a quiz, so the controller starts without a polling session and gets the
    // quizzing one below.
    TWPollingSessionModel *polling = nullptr;
    if (state != State::Quizzing) {
        KeloCoursePtr course = KeloCourse::course();
        course->setIdentifier(QString::fromLatin1(kGalleryCourseId));
        polling = new TWPollingSessionModel(nullptr, nullptr, course, QString(), nullptr, holder.get());
    }
    // The empty weak pointer locks to null, so the controller has no socket to reach.
    auto *controller = new TWAttendeesWindowController(polling, nullptr, false,
        std::weak_ptr<FacilitatorSocketApi>(), ScreenGallery::resolver(), holder.get());
    // Set before the notification is posted, because the window compares the course id of the news
    // with its own.
    controller->updateCourseId(QString::fromLatin1(kGalleryCourseId));
    if (state == State::Quizzing)
        controller->updateQuizzingSessionModel(std::make_shared<GalleryQuizzingSession>());
    if (state == State::Polling) {
        const struct {
            const char *id, *first, *last;
            bool responded;
        } students[] = { { "u1", "Ana", "de la Cruz", true }, { "u2", "Ben", "Okafor", false },
            { "u3", "Eve", "Nakamura", true } };
        for (const auto &s : students)
            controller->updateAfterPollingSessionAttendeeDidJoin(
                std::make_shared<TWPollingSessionAttendeeAdapter>(QString::fromLatin1(s.id),
                    QString::fromUtf8(s.first), QString::fromUtf8(s.last), s.responded));
    } else {
        // Attendance is marked active before the layout call, which arranges the drawers for the
        // state it finds.
        controller->updateIsAttendanceSessionActiveState(true, QString());
        controller->setupUIState();
        // The participants arrive by the notification that real attendance news uses, so the
        // controller must already exist to receive it. The variant holds exactly the list type
        // returned by classParticipants(); a receiver has to ask for that same type.
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kDidLoadAttendanceInfoNotification),
            nullptr,
            { { QString::fromLatin1(kAttendanceParticipantsKey), QVariant::fromValue(classParticipants()) },
                { QString::fromLatin1(kAttendanceCourseIdKey), QString::fromLatin1(kGalleryCourseId) } });
        if (state == State::Quizzing) {
            // The maximum goes in before the value, so 5 is set against a range that already
            // reaches 8.
            controller->progressViewController()->updateProgressBarMaxValue(8);
            controller->progressViewController()->updateProgressBarValue(5);
        }
        // Comes after the participants are posted, so the drawer opens on a filled list.
        if (state == State::NotAttending)
            controller->drawerViewWasClicked(controller->notAttendingDrawerViewController()->view());
    }
    QWidget *window = controller->window();
    // Turns the top-level window into a plain child, so it is drawn inside the holder. Both
    // setting the parent and changing the flags hide a widget in Qt, which is why show() has to
    // follow them.
    window->setParent(holder.get());
    window->setWindowFlags(Qt::Widget);
    window->move(0, 0);
    window->show();
    // The size is read last, once the controller has laid out the window for its state.
    holder->setFixedSize(window->size());
    return holder;
}

// The lambda fixes the state, as the registration takes a function without arguments, and puts off
// building the window until it is called.
const ScreenGallery::Registration polling(QStringLiteral("TWAttendeesWindow"),
    QStringLiteral("polling-no-attendance"), [] { return attendeesWindow(State::Polling); });
const ScreenGallery::Registration attending(QStringLiteral("TWAttendeesWindow"),
    QStringLiteral("attendance-attending-open"), [] { return attendeesWindow(State::Attending); });
const ScreenGallery::Registration notAttending(QStringLiteral("TWAttendeesWindow"),
    QStringLiteral("attendance-not-attending-open"), [] { return attendeesWindow(State::NotAttending); });
const ScreenGallery::Registration quizzing(QStringLiteral("TWAttendeesWindow"),
    QStringLiteral("quizzing-with-attendance"), [] { return attendeesWindow(State::Quizzing); });

} // namespace
