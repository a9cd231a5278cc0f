// The attendees table's rows: attendance participants, polling joins and leaves and quizzing
// participants merged into the attending and not-attending lists, which list the table shows, and
// the orderings of its columns.
#include "session/TWPollingSessionModel.h"
#include "session/attendees/TWAttendeesSortDescriptor.h"
#include "session/attendees/TWAttendeesTableModel.h"

#include "records/KeloCourse.h"

#include "FakeAttendeesQuizzingSession.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// Feeds TWAttendeesTableModel from its three sources and reads back the attending and
// not-attending lists. Attendance participants come in through setupAttendeesAdapters, polling
// attendees through the add and remove calls, and quizzing participants through
// updateQuizzingSessionAttendees. A row is a shared container whose part is swapped when another
// source takes the user over, so a test can hold a row and watch it change. Users are matched by
// id without regard to case, which is why the same id is often sent again in capitals.
constexpr char kAnaId[] = "0a000000-1111-4222-8333-444444444444";
constexpr char kBenId[] = "0b000000-1111-4222-8333-444444444444";

// The id goes through VantryID, as a parsed identifier rather than the raw text. The clicker id is
// null unless a test gives one, and a row with a clicker id shows that in place of the name.
TWAttendanceSessionParticipantV1Ptr participant(const char *userId, const QString &first, const QString &last,
    const QString &status, const QString &clickerId = QString())
{
    auto p = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
    p->setUserId(VantryID::identifierFromString(QString::fromLatin1(userId)));
    p->setFirstName(first);
    p->setLastName(last);
    p->setAttendanceStatus(status);
    p->setNonRegisteredClickerId(clickerId);
    return p;
}

// Makes an attendee the polling session knows nothing about. That is enough for joins and leaves,
// which match by id; tests of responded marks get their attendees from the session instead. The
// last name is fixed, so the default row reads "Diaz, Ana".
TWPollingSessionAttendeeAdapterPtr attendee(const QString &userId, const QString &first = u"Ana"_s)
{
    return std::make_shared<TWPollingSessionAttendeeAdapter>(userId, first, u"Diaz"_s, false);
}

// A quizzing session whose participants and quiz state the test sets.
class AttendeesTableModelTest : public ::testing::Test {
protected:
    // Owned by the fixture while the table models take it as a raw pointer. The models are locals
    // of the test bodies, so the session outlives them.
    std::unique_ptr<TWPollingSessionModel> polling
        = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, KeloCourse::course(), QString(), nullptr);

    // Runs after the test body and before the members are destroyed, so the session is still whole
    // when it is cleaned up.
    void TearDown() override { polling->cleanup(); }
};

} // namespace

TEST_F(AttendeesTableModelTest, AttendanceRowNamesAndStatusesAreTakenAsSent)
{
    struct Case {
        QString status;
        QString clickerId;
        bool attending;
        QString name;
    };
    // Statuses count by exact spelling: "Checked In" attends but "checked in" does not, and
    // "PRESENT" attends but "Present" does not. In the last case the names are still Ana and Diaz,
    // yet the clicker id wins.
    const Case cases[] = {
        { u"Checked In"_s, QString(), true, u"Diaz, Ana"_s },
        { u"PRESENT"_s, QString(), true, u"Diaz, Ana"_s },
        { u"EXCUSED"_s, QString(), true, u"Diaz, Ana"_s },
        { u"checked in"_s, QString(), false, u"Diaz, Ana"_s },
        { u"Present"_s, QString(), false, u"Diaz, Ana"_s },
        { u"ABSENT"_s, u"1A2B3C4D"_s, false, u"1A2B3C4D"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        const TWAttendanceSessionAttendeeAdapter row(
            *participant(kAnaId, u"Ana"_s, u"Diaz"_s, c.status, c.clickerId));
        EXPECT_EQ(row.isAttending(), c.attending);
        EXPECT_EQ(row.name(), c.name);
        // Lower-cased first because the id has been parsed and written out again; the case it
        // comes back in is not part of this check.
        EXPECT_EQ(row.userId().toLower(), QString::fromLatin1(kAnaId));
    }
}

TEST_F(AttendeesTableModelTest, FullMergeReplacesCheckInsAddAndAnEmptyFullMergeEmptiesBoth)
{
    TWAttendeesTableModel model(polling.get(), nullptr, true);
    // The last argument marks a full merge, where the list stands for everybody. Ben's lower-case
    // "checked in" is not an attending status, so the two start in different lists, one each.
    model.setupAttendeesAdapters({ participant(kAnaId, u"Ana"_s, u"Diaz"_s, u"PRESENT"_s),
                                     participant(kBenId, u"Ben"_s, u"Okafor"_s, u"checked in"_s) },
        true);
    EXPECT_EQ(model.attendingCount(), 1);
    EXPECT_EQ(model.notAttendingCount(), 1);

    // Ben checks in: he leaves the not-attending list and gets an attending row.
    model.setupAttendeesAdapters({ participant(kBenId, u"Ben"_s, u"Okafor"_s, u"Checked In"_s) }, false);
    // A merge with false adds to what is there: Ana is not in the list just sent, yet she keeps
    // her row.
    EXPECT_EQ(model.attendingCount(), 2);
    EXPECT_EQ(model.notAttendingCount(), 0);

    // With the flag true an empty list still means "nobody", so both lists go to 0 instead of the
    // call being skipped.
    model.setupAttendeesAdapters({}, true);
    EXPECT_EQ(model.attendingCount(), 0);
    EXPECT_EQ(model.notAttendingCount(), 0);
}

TEST_F(AttendeesTableModelTest, JoinMatchesIdsWithoutRegardToCaseAndKeepsTheNewerAttendee)
{
    // Matching by id must work the same whether or not an attendance session is running beside the
    // polling session.
    for (const bool attendance : { false, true }) {
        SCOPED_TRACE(attendance);
        TWAttendeesTableModel model(polling.get(), nullptr, attendance);
        model.addPollingSessionAttendee(attendee(QString::fromLatin1(kAnaId)));
        // Same user, but the id now starts "0A" instead of "0a". An exact comparison would add a
        // second row here.
        const auto newer = attendee(QString::fromLatin1(kAnaId).toUpper(), u"Anita"_s);
        model.addPollingSessionAttendee(newer);
        ASSERT_EQ(model.attendingCount(), 1);
        // Compares pointers, so the row must hold the second object itself and not the first one
        // with its name changed.
        EXPECT_EQ(model.attendingAdapters().first()->pollingSessionAttendeeAdapter(), newer);

        // A leave in another case removes the row; one for a stranger removes nothing.
        model.addPollingSessionAttendee(attendee(QString::fromLatin1(kBenId)));
        model.removePollingSessionAttendees({ attendee(u"ffffffff-0000-4000-8000-000000000000"_s) });
        EXPECT_EQ(model.attendingCount(), 2);
        // The attendee passed in is a new object that never joined, so the row can only be found
        // by its id.
        model.removePollingSessionAttendees({ attendee(QString::fromLatin1(kAnaId).toUpper()) });
        ASSERT_EQ(model.attendingCount(), 1);
        EXPECT_EQ(model.attendingAdapters().first()->pollingSessionAttendeeAdapter()->userId(),
            QString::fromLatin1(kBenId));
    }
}

TEST_F(AttendeesTableModelTest, JoinTurnsAnAttendanceRowIntoAPollingRowAndLeavesTheNotAttendingList)
{
    TWAttendeesTableModel model(polling.get(), nullptr, true);
    model.setupAttendeesAdapters({ participant(kAnaId, u"Ana"_s, u"Diaz"_s, u"PRESENT"_s),
                                     participant(kBenId, u"Ben"_s, u"Okafor"_s, u"ABSENT"_s) },
        true);
    // Holds the container itself, so the checks below can tell a row changed in place from a row
    // removed and added again.
    const TWAttendeesTableRow anaRow = model.attendingAdapters().first();
    const auto ana = attendee(QString::fromLatin1(kAnaId).toUpper());
    model.addPollingSessionAttendee(ana);
    ASSERT_EQ(model.attendingCount(), 1);
    // Still the same container: only the part inside it was exchanged. Anything else holding the
    // row sees the polling attendee at once.
    EXPECT_EQ(model.attendingAdapters().first(), anaRow);
    EXPECT_EQ(anaRow->attendanceSessionAttendeeAdapter(), nullptr);
    EXPECT_EQ(anaRow->pollingSessionAttendeeAdapter(), ana);

    // Ben was ABSENT, so he has no attending row to convert. The join has to take him off the
    // other list as well: attending goes from 1 to 2, not attending from 1 to 0.
    model.addPollingSessionAttendee(attendee(QString::fromLatin1(kBenId).toUpper(), u"Ben"_s));
    EXPECT_EQ(model.attendingCount(), 2);
    EXPECT_EQ(model.notAttendingCount(), 0);
}

TEST_F(AttendeesTableModelTest, JoinsFindTheirRowAfterSortsLeavesAndCheckIns)
{
    // The first two users start out present and the last two absent, so the joins below meet both
    // a row to convert and a row to add.
    const QString ids[] = { QString::fromLatin1(kAnaId), QString::fromLatin1(kBenId),
        u"0c000000-1111-4222-8333-444444444444"_s, u"0d000000-1111-4222-8333-444444444444"_s };
    TWAttendeesTableModel model(polling.get(), nullptr, true);
    // Read only as the table reads: nothing here tells the model its rows may have changed.
    const TWAttendeesTableModel &view = model;
    model.setupAttendeesAdapters(
        { participant(kAnaId, u"Ana"_s, u"A"_s, u"PRESENT"_s),
            participant(kBenId, u"Ben"_s, u"B"_s, u"PRESENT"_s),
            participant(ids[2].toLatin1().constData(), u"Cy"_s, u"C"_s, u"ABSENT"_s),
            participant(ids[3].toLatin1().constData(), u"Dee"_s, u"D"_s, u"ABSENT"_s) },
        true);
    // The attendee each user's row is expected to hold, by lower-case id. A user who has not
    // joined has no entry.
    QHash<QString, TWPollingSessionAttendeeAdapterPtr> latest;
    const auto join = [&](const QString &id) {
        // Joins with the id in capitals while the map keeps the lower-case one, so each lookup in
        // the model has to ignore case. Joining twice replaces the expected attendee.
        latest[id] = attendee(id.toUpper(), id.left(2));
        model.addPollingSessionAttendee(latest[id]);
    };
    // Each user has exactly one attending row, holding the newest attendee; nobody joined is missing.
    const auto check = [&](const char *step, qsizetype notAttending) {
        SCOPED_TRACE(step);
        for (const QString &id : ids) {
            // Counted over the whole list instead of stopping at the first match, so a duplicate
            // row shows up as 2.
            qsizetype rows = 0;
            for (const TWAttendeesTableRow &row : view.attendingAdapters()) {
                const auto polling = row->pollingSessionAttendeeAdapter();
                const auto attendance = row->attendanceSessionAttendeeAdapter();
                // The polling part is looked at first and the attendance part only otherwise, so a
                // container is counted once for a user even if it held both.
                if (polling && polling->userId().compare(id, Qt::CaseInsensitive) == 0) {
                    ++rows;
                    EXPECT_EQ(polling, latest.value(id)) << id.toStdString();
                } else if (attendance && attendance->userId().compare(id, Qt::CaseInsensitive) == 0) {
                    ++rows;
                    // A row still showing attendance for somebody who joined means the join missed
                    // it.
                    EXPECT_FALSE(latest.contains(id)) << id.toStdString();
                }
            }
            // Ana and Ben were present from the start and need a row even before joining. The
            // other two need one only once they have joined.
            if (latest.contains(id) || id == ids[0] || id == ids[1]) {
                EXPECT_EQ(rows, 1) << id.toStdString();
            }
        }
        EXPECT_EQ(view.notAttendingCount(), notAttending);
    };

    join(ids[0]);
    join(ids[2]);
    // Cy has moved over from the not-attending list, which leaves only Dee there.
    check("an attendance row taken, a missing student's row added", 1);
    // The shown rows sorted (reversed here): the next join still finds its row.
    std::reverse(model.shownAdapters()->begin(), model.shownAdapters()->end());
    // Ben still has an attendance row, now at another position, while Cy on the next line already
    // has a polling row. A position remembered from before the reversal would point at the wrong
    // user for Cy.
    join(ids[1]);
    join(ids[2]);
    check("after a sort", 1);
    // Taking the entry out of the map also forgets the old attendee, so the join that follows must
    // produce a new row with a new attendee.
    model.removePollingSessionAttendees({ latest.take(ids[0]) });
    join(ids[0]);
    check("after a leave", 1);
    // A partial merge moves Dee from not attending to attending, as an attendance row. Her join
    // must then convert that row, which keeps the total at 4.
    model.setupAttendeesAdapters(
        { participant(ids[3].toLatin1().constData(), u"Dee"_s, u"D"_s, u"PRESENT"_s) }, false);
    join(ids[3]);
    check("after a check-in", 0);
    EXPECT_EQ(view.attendingCount(), 4);
}

TEST_F(AttendeesTableModelTest, RespondedMarksFollowThePollingSession)
{
    TWAttendeesTableModel model(polling.get(), nullptr, false);
    // The session creates the attendee and the table gets that same object, so both know the user
    // when responses arrive.
    model.addPollingSessionAttendee(
        polling->addAttendeeWithFirstName(u"Ana"_s, u"Diaz"_s, QString::fromLatin1(kAnaId)));
    model.addPollingSessionAttendee(
        polling->addAttendeeWithFirstName(u"Ben"_s, u"Okafor"_s, QString::fromLatin1(kBenId)));
    // Tells only the session, again with the id in capitals. The table's rows are brought up to
    // date by the call that follows, so the order matters.
    polling->didReceiveResponsesFromUsersWithIds({ QString::fromLatin1(kBenId).toUpper() });
    model.updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate();
    EXPECT_FALSE(model.attendingAdapters().at(0)->pollingSessionAttendeeAdapter()->isResponded());
    EXPECT_TRUE(model.attendingAdapters().at(1)->pollingSessionAttendeeAdapter()->isResponded());

    // A new question starts with nobody having responded, so Ben's mark goes away.
    model.updatePollingAttendeesRespondedStatusAfterPollDidStart();
    EXPECT_FALSE(model.attendingAdapters().at(1)->pollingSessionAttendeeAdapter()->isResponded());
}

TEST_F(AttendeesTableModelTest, RespondedMarksCopiedStepByStepMatchTheSessionsMarks)
{
    const QStringList ids { QString::fromLatin1(kAnaId), QString::fromLatin1(kBenId),
        u"0c000000-1111-4222-8333-444444444444"_s };
    TWAttendeesTableModel model(polling.get(), nullptr, false);
    for (const QString &id : ids)
        model.addPollingSessionAttendee(polling->addAttendeeWithFirstName(u"S"_s, id.left(2), id));
    // Read through the model as it reads itself: a caller that may change the rows makes it copy all.
    const TWAttendeesTableModel &rows = model;
    // Marks in row order, which is the order of joining until somebody leaves.
    const auto marks = [&rows] {
        QList<bool> result;
        for (const TWAttendeesTableRow &row : rows.attendingAdapters())
            result.append(row->pollingSessionAttendeeAdapter()->isResponded());
        return result;
    };

    polling->didReceiveResponsesFromUsersWithIds({ ids[0].toUpper() });
    // The result says whether a mark changed, so a caller can skip redrawing; the same call again
    // returns false.
    EXPECT_TRUE(model.updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate());
    EXPECT_EQ(marks(), (QList<bool> { true, false, false }));
    EXPECT_FALSE(model.updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate())
        << "nothing new";
    // Two updates of the session before one of the table: both arrive.
    polling->didReceiveResponsesFromUsersWithIds({ ids[1] });
    // The first user is sent a second time here. A repeated id must neither clear the mark nor
    // hide the new one beside it.
    polling->didReceiveResponsesFromUsersWithIds({ ids[2], ids[0] });
    EXPECT_TRUE(model.updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate());
    EXPECT_EQ(marks(), (QList<bool> { true, true, true }));

    // A question starts: the table's marks go, and the session's come back at the next update.
    model.updatePollingAttendeesRespondedStatusAfterPollDidStart();
    EXPECT_EQ(marks(), (QList<bool> { false, false, false }));
    // The empty list names no new responder, but the session still holds all three marks. The
    // update has to restore every one of them, though nothing was added since the last copy.
    polling->didReceiveResponsesFromUsersWithIds({});
    EXPECT_TRUE(model.updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate());
    EXPECT_EQ(marks(), (QList<bool> { true, true, true }));

    // A student who left and came back has a row without the mark, until the next update.
    const QList<TWPollingSessionAttendeeAdapterPtr> left
        = polling->removeAttendeeWithUserId({ *VantryID::identifierFromString(ids[1]) });
    // The session is told first because it hands back the attendees it removed, and those are what
    // the table needs to find the rows.
    model.removePollingSessionAttendees(left);
    model.addPollingSessionAttendee(polling->addAttendeeWithFirstName(u"S"_s, u"Be"_s, ids[1]));
    // The returning row is appended, so the order is now first, third, second user, and the
    // missing mark is at the end.
    EXPECT_EQ(marks(), (QList<bool> { true, true, false }));
    // The session remembered the response while the student was away, so the new row gets its mark
    // from there.
    EXPECT_TRUE(model.updatePollingAttendeesRespondedStatusAfterPollingResponsesDidUpdate());
    EXPECT_EQ(marks(), (QList<bool> { true, true, true }));
}

TEST_F(AttendeesTableModelTest, QuizzingParticipantsTakeOverRowsAndFillTheirProgress)
{
    auto quiz = std::make_shared<FakeAttendeesQuizzingSession>();
    TWAttendeesTableModel model(polling.get(), quiz, true);
    // Ana starts on the not-attending list and Ben as a polling row, so the quiz has to take over
    // one user from each place.
    model.setupAttendeesAdapters({ participant(kAnaId, u"Ana"_s, u"Diaz"_s, u"ABSENT"_s) }, true);
    model.addPollingSessionAttendee(attendee(QString::fromLatin1(kBenId)));
    // After the name come the answer count, whether the quiz is submitted, and whether a clicker
    // is used. The id is in capitals to match Ben's polling row.
    quiz->add(QString::fromLatin1(kBenId).toUpper(), u"Okafor, Ben"_s, 3, false, true);
    quiz->add(QString::fromLatin1(kAnaId), u"Diaz, Ana"_s, 5, true);
    model.updateQuizzingSessionAttendees();

    ASSERT_EQ(model.attendingCount(), 2);
    // Ben's row was already on the attending list and keeps its place; Ana, coming from the other
    // list, is added behind him.
    const TWAttendeesTableRow ben = model.attendingAdapters().at(0);
    EXPECT_EQ(ben->pollingSessionAttendeeAdapter(), nullptr);
    ASSERT_TRUE(ben->quizzingSessionAttendeeAdapter());
    EXPECT_EQ(ben->quizzingSessionAttendeeAdapter()->answerCount(), 3);
    EXPECT_TRUE(ben->quizzingSessionAttendeeAdapter()->isClicker());
    // The progress dictionary repeats the count, the submitted flag and the name that were given
    // for the participant.
    const JsonDictPtr progress
        = model.attendingAdapters().at(1)->quizzingSessionAttendeeAdapter()->progressInfo();
    EXPECT_EQ(progress->value(u"answerCount"_s).toInt64(), 5);
    EXPECT_TRUE(progress->value(u"submitted"_s).toBool());
    EXPECT_EQ(progress->value(u"name"_s).toString(), u"Diaz, Ana"_s);
    EXPECT_EQ(model.notAttendingCount(), 0);

    // The quiz ends: the rows become attendance rows, all attending.
    model.setupAfterQuizzingSessionDidEnd();
    // The row held since before the end is changed in place. Its name comes from the quizzing
    // part, "Okafor, Ben", not from the polling attendee who first made the row and was called
    // "Diaz, Ana".
    EXPECT_EQ(ben->quizzingSessionAttendeeAdapter(), nullptr);
    ASSERT_TRUE(ben->attendanceSessionAttendeeAdapter());
    EXPECT_TRUE(ben->attendanceSessionAttendeeAdapter()->isAttending());
    EXPECT_EQ(ben->attendanceSessionAttendeeAdapter()->name(), u"Okafor, Ben"_s);
}

TEST_F(AttendeesTableModelTest, PollingRowsBecomeAttendanceRowsAtTheEnd)
{
    TWAttendeesTableModel model(polling.get(), nullptr, false);
    model.addPollingSessionAttendee(attendee(QString::fromLatin1(kAnaId)));
    model.setupAfterPollingSessionDidEnd();
    // The row outlives the session's end: its polling part is exchanged for an attendance part
    // that takes over the name and counts as attending, even though the model was built without
    // attendance.
    const TWAttendeesTableRow row = model.attendingAdapters().first();
    EXPECT_EQ(row->pollingSessionAttendeeAdapter(), nullptr);
    ASSERT_TRUE(row->attendanceSessionAttendeeAdapter());
    EXPECT_EQ(row->attendanceSessionAttendeeAdapter()->name(), u"Diaz, Ana"_s);
    EXPECT_TRUE(row->attendanceSessionAttendeeAdapter()->isAttending());
}

TEST_F(AttendeesTableModelTest, TurningAttendanceOffDropsOnlyTheAttendanceRows)
{
    TWAttendeesTableModel model(polling.get(), nullptr, true);
    model.setupAttendeesAdapters({ participant(kAnaId, u"Ana"_s, u"Diaz"_s, u"PRESENT"_s) }, true);
    // Ben has only a polling row, so he must survive when Ana's attendance row is dropped.
    model.addPollingSessionAttendee(attendee(QString::fromLatin1(kBenId)));
    model.setIsAttendanceSessionActive(false);
    ASSERT_EQ(model.attendingCount(), 1);
    EXPECT_TRUE(model.attendingAdapters().first()->pollingSessionAttendeeAdapter());
}

TEST_F(AttendeesTableModelTest, ShownListRightColumnAndTitleFollowSessionsAndDrawers)
{
    // Asks for attendance but gives no session at all; attendance then reports itself as inactive
    // and there is no list to show.
    TWAttendeesTableModel none(nullptr, nullptr, true);
    EXPECT_FALSE(none.isAttendanceSessionActive());
    EXPECT_EQ(none.shownAdapters(), nullptr);
    EXPECT_TRUE(none.isRightColumnHidden());
    EXPECT_EQ(none.rightColumnTitleString(), u""_s);

    TWAttendeesTableModel model(polling.get(), nullptr, true);
    // Compares addresses: the shown list is the model's own list and not a copy, so sorting it in
    // place reorders the model.
    EXPECT_EQ(model.shownAdapters(), &model.attendingAdapters());
    EXPECT_FALSE(model.isRightColumnHidden());
    EXPECT_EQ(model.rightColumnTitleString(), u"Responded"_s);
    model.setIsAttendingDrawerCollapsed(true);
    // Null and not the other list, so the not-attending drawer starts out collapsed.
    EXPECT_EQ(model.shownAdapters(), nullptr);
    model.setIsNotAttendingDrawerCollapsed(false);
    EXPECT_EQ(model.shownAdapters(), &model.notAttendingAdapters());
    // The not-attending list has nothing to put beside the name, so the column goes away with it.
    EXPECT_TRUE(model.isRightColumnHidden());

    TWAttendeesTableModel quizzing(nullptr, std::make_shared<FakeAttendeesQuizzingSession>(), false);
    EXPECT_EQ(quizzing.shownAdapters(), &quizzing.attendingAdapters());
    EXPECT_EQ(quizzing.rightColumnTitleString(), u"Progress"_s);
}

TEST_F(AttendeesTableModelTest, CleanupCleansAndDetachesBothSessions)
{
    auto quiz = std::make_shared<FakeAttendeesQuizzingSession>();
    TWAttendeesTableModel model(polling.get(), quiz, false);
    model.cleanup();
    EXPECT_EQ(quiz->cleanups, 1);
    EXPECT_FALSE(model.isPollingSessionActive());
    EXPECT_FALSE(model.isQuizzingSessionActive());
    // The model lets go of its pointer, but the fixture still owns the session and cleans it up
    // afterwards.
    EXPECT_EQ(model.pollingSessionModel(), nullptr);
}

TEST_F(AttendeesTableModelTest, ProgressOrdersByCountThenSubmittedThenNameWithoutCase)
{
    auto quiz = std::make_shared<FakeAttendeesQuizzingSession>();
    TWAttendeesTableModel model(nullptr, quiz, false);
    // Three participants share the count 2, so the later sort keys have to decide among them.
    quiz->add(u"1"_s, u"bea"_s, 2);
    quiz->add(u"2"_s, u"Abe"_s, 2);
    quiz->add(u"3"_s, u"Cy"_s, 2, true);
    quiz->add(u"4"_s, u"Dee"_s, 7);
    model.updateQuizzingSessionAttendees();
    // Sorts the list it is given in place. Dee leads with 7, Cy is first among those with 2
    // because he submitted, and the names settle the rest.
    TWAttendeesSortDescriptor::sort(
        model.attendingAdapters(), { TWAttendeesSortDescriptor::progressDescriptor() });
    QStringList order;
    for (const TWAttendeesTableRow &row : model.attendingAdapters())
        order.append(row->quizzingSessionAttendeeAdapter()->name());
    EXPECT_EQ(order, (QStringList { u"Dee"_s, u"Cy"_s, u"Abe"_s, u"bea"_s }));

    // By name the comparison is case-sensitive: capitals first.
    TWAttendeesSortDescriptor::sort(model.attendingAdapters(),
        { TWAttendeesSortDescriptor::nameDescriptor(
            QString::fromLatin1(kQuizzingSessionAttendeeAdapterKey)) });
    // Emptied because the loop below appends.
    order.clear();
    for (const TWAttendeesTableRow &row : model.attendingAdapters())
        order.append(row->quizzingSessionAttendeeAdapter()->name());
    // Capital letters have lower code points than small ones, so "bea" comes after "Dee".
    EXPECT_EQ(order, (QStringList { u"Abe"_s, u"Cy"_s, u"Dee"_s, u"bea"_s }));
}
