// The attendees table's entries in the screenshot gallery: a polling session with some students
// answered, sorted by the responded column, and a quizzing session under way with its progress.
#include "session/attendees/TWAttendeesTableViewController.h"

#include "gallery/ScreenGallery.h"

#include "records/KeloCourse.h"

#include <QTableView>
#include <QVBoxLayout>

namespace {

// A quiz of eight questions, running, with the participants the gallery shows.
class GalleryQuizzingSession : public TWAttendeesQuizzingSession {
public:
    bool isQuizActive() const override { return true; }
    bool isQuizComplete() const override { return false; }
    int64_t numberOfQuestions() const override { return 8; }
    QStringList currentParticipantUserIds() const override
    {
        // u3 is left out here but is in the full list below, so the table also has a participant
        // who is not current.
        return { QStringLiteral("u1"), QStringLiteral("u2"), QStringLiteral("u4") };
    }
    JsonListPtr allParticipantsDictionaries() const override
    {
        JsonListPtr list = JsonList::create();
        const auto add = [&](const char *id, const char *name, int answers, bool submitted, bool clicker) {
            list->append(JsonDict::create({ { QStringLiteral("userId"), id },
                { QStringLiteral("name"), name }, { QStringLiteral("answerCount"), answers },
                { QStringLiteral("isQuizSubmitted"), submitted },
                { QStringLiteral("isClicker"), clicker } }));
        };
        // The rows differ in what matters to the right column: 3 of 8 answered, all 8 and
        // submitted, 5 of 8, and all 8 answered but not submitted. The last is also the only
        // clicker.
        add("u1", "de la Cruz, Ana", 3, false, false);
        add("u2", "Okafor, Ben", 8, true, false);
        add("u3", "Rostropovich-Vasilievsky, Dmitri Alexandrovich", 5, false, false);
        add("u4", "Chloé", 8, false, true);
        return list;
    }
    void cleanup() override { }
};

// The table in a host of the attendees window's table width; the host owns the controller.
std::unique_ptr<QWidget> hostedTable(
    const std::function<TWAttendeesTableViewController *(QWidget *host)> &makeTable, int rows)
{
    auto host = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(host.get());
    layout->setContentsMargins(0, 0, 0, 0);
    TWAttendeesTableViewController *table = makeTable(host.get());
    layout->addWidget(table->view());
    // The height follows the row count: seven rows give 26 + 22 * 7 = 180, four give 114. A
    // student added to a table needs its count raised too, or the host stays too short.
    host->setFixedSize(300, 26 + 22 * rows);
    return host;
}

std::unique_ptr<QWidget> pollingTable()
{
    return hostedTable(
        [](QWidget *host) {
            // The session gets the same host as the table, so that both last as long as the widget
            // the gallery holds.
            auto *session
                = new TWPollingSessionModel(nullptr, nullptr, KeloCourse::course(), QString(), nullptr, host);
            auto *table = new TWAttendeesTableViewController(session, nullptr, false, host);
            // Covers the name cases: both parts, a first name alone (u3), and no name at all (u7).
            // Three of the seven have responded, which gives the sort two groups to separate.
            const struct {
                const char *id, *first, *last;
                bool responded;
            } students[] = {
                { "u1", "Ana", "de la Cruz", true },
                { "u2", "Ben", "Okafor", false },
                { "u3", "Chloé", "", true },
                { "u4", "Dmitri Alexandrovich", "Rostropovich-Vasilievsky", false },
                { "u5", "Eve", "Nakamura", true },
                { "u6", "Mary Ann", "Smith", false },
                { "u7", "", "", false },
            };
            for (const auto &s : students) {
                // Names are read as UTF-8 because "Chloé" has a letter outside ASCII; read as
                // Latin-1, its two bytes would show as two characters. The ids are plain ASCII.
                table->updateAfterPollingSessionAttendeeDidJoin(
                    std::make_shared<TWPollingSessionAttendeeAdapter>(QString::fromLatin1(s.id),
                        QString::fromUtf8(s.first), QString::fromUtf8(s.last), s.responded));
            }
            // Clicked after the loop, so the sort acts on all seven rows, by way of the header as
            // a user would do it.
            table->clickColumnHeader(TWAttendeesTableViewController::RightColumn);
            return table;
        },
        7);
}

std::unique_ptr<QWidget> quizzingTable()
{
    return hostedTable(
        [](QWidget *host) {
            // The polling session is null here and the quizzing one set, the reverse of the
            // polling table.
            auto *table = new TWAttendeesTableViewController(
                nullptr, std::make_shared<GalleryQuizzingSession>(), false, host);
            table->updateQuizzingSessionAttendees();
            return table;
        },
        4);
}

// Constructed while the program starts, when no widget may exist yet because Qt needs its
// application object first. The function is therefore passed uncalled.
const ScreenGallery::Registration polling(
    QStringLiteral("AttendeesTable"), QStringLiteral("polling-sorted-by-responded"), pollingTable);
const ScreenGallery::Registration quizzing(
    QStringLiteral("AttendeesTable"), QStringLiteral("quizzing-in-progress"), quizzingTable);

} // namespace
