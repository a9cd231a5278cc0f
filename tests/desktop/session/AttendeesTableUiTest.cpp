// The attendees table as the attendees window shows it: its rows, the name and right-hand cells of
// polling and quizzing rows, and sorting by a click on a column header.
#include "session/attendees/TWAttendeesTableViewController.h"

#include "session/TWPollingSessionModel.h"
#include "session/attendees/NameColumnTableCellView.h"
#include "session/attendees/RightColumnTableCellView.h"

#include "widgets/TWColor.h"

#include "notifications/NotificationCenter.h"
#include "records/KeloCourse.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QTableView>

#include "FakeAttendeesQuizzingSession.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Works on TWAttendeesTableViewController as its owner would: joins, leaves, quiz updates and
// header clicks go in, and the results are read as cell contents, cell views or through the Qt
// model behind the table view. Responses and question starts reach the table from the polling
// session itself, without a call from the test. A model tester is attached in several tests, so a
// change announced wrongly to the view fails there too.
const QString kCheckMark = QString(QChar(0x2713));

// The last name is left empty, so the name cell shows the first name alone, without a comma.
TWPollingSessionAttendeeAdapterPtr attendee(
    const QString &userId, const QString &first, bool responded = false)
{
    return std::make_shared<TWPollingSessionAttendeeAdapter>(userId, first, QString(), responded);
}

// Asks for each cell afresh, from top to bottom, so comparing the result checks the number of
// rows, their order and their texts together.
QStringList column(TWAttendeesTableViewController &table, TWAttendeesTableViewController::Column which)
{
    QStringList texts;
    for (qsizetype row = 0; row < table.numberOfRows(); ++row)
        texts.append(table.cellContent(which, row).text);
    return texts;
}

class AttendeesTableUiTest : public ::testing::Test {
protected:
    std::unique_ptr<TWPollingSessionModel> polling
        = std::make_unique<TWPollingSessionModel>(nullptr, nullptr, KeloCourse::course(), QString(), nullptr);

    void TearDown() override { polling->cleanup(); }
};

} // namespace

TEST_F(AttendeesTableUiTest, PollingCellsShowTheNameAndACentredMarkOrNothing)
{
    TWAttendeesTableViewController table(polling.get(), nullptr, false);
    // Attached before the first join so that it follows each change. In Fatal mode a broken model
    // rule ends the run at that point.
    QAbstractItemModelTester tester(
        table.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.updateAfterPollingSessionAttendeeDidJoin(attendee(u"a"_s, u"Ana"_s, true));
    table.updateAfterPollingSessionAttendeeDidJoin(attendee(u"b"_s, u"Ben"_s));
    ASSERT_EQ(table.tableView()->model()->rowCount(), 2);
    EXPECT_FALSE(table.tableView()->isColumnHidden(TWAttendeesTableViewController::RightColumn));
    EXPECT_EQ(table.tableView()->model()->headerData(1, Qt::Horizontal).toString(), u"Responded"_s);

    // The cast relies on the right column giving this type of cell view. Row 1 is Ben, who has not
    // responded.
    auto *right = static_cast<RightColumnTableCellView *>(
        table.viewForTableColumn(TWAttendeesTableViewController::RightColumn, 1));
    EXPECT_EQ(right->rightColumnLabel()->text(), u""_s);
    EXPECT_TRUE(right->rightColumnLabel()->alignment() & Qt::AlignHCenter);
    right = static_cast<RightColumnTableCellView *>(
        table.viewForTableColumn(TWAttendeesTableViewController::RightColumn, 0));
    EXPECT_EQ(right->rightColumnLabel()->text(), kCheckMark);
    auto *name = static_cast<NameColumnTableCellView *>(
        table.viewForTableColumn(TWAttendeesTableViewController::NameColumn, 1));
    EXPECT_EQ(name->nameLabel()->text(), u"Ben"_s);

    // Another session's question start leaves the marks; a start of the attached session (which its
    // model passes on) takes them away.
    QObject otherSession;
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOnPollingStartedNotification), &otherSession);
    // The notification had the right name but another sender, so the marks must still be there.
    EXPECT_EQ(
        column(table, TWAttendeesTableViewController::RightColumn), (QStringList { kCheckMark, u""_s }));
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kOnPollingStartedNotification), polling.get());
    EXPECT_EQ(column(table, TWAttendeesTableViewController::RightColumn), (QStringList { u""_s, u""_s }));

    // The leaving attendee is a new object with the id "A"; the row joined as "a" is found all the
    // same.
    table.updateAfterPollingSessionAttendeesDidLeave({ attendee(u"A"_s, u"Ana"_s) });
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn), QStringList { u"Ben"_s });
    // The tester is still attached here, so emptying the table has to be announced properly too.
    table.cleanup();
    EXPECT_EQ(table.tableView()->model()->rowCount(), 0);
}

TEST_F(AttendeesTableUiTest, ResponsesRedrawTheMarksWithoutResettingTheTable)
{
    TWAttendeesTableViewController table(polling.get(), nullptr, false);
    QAbstractItemModelTester tester(
        table.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The attendees come from the session, because responses are matched against the users it
    // knows.
    for (const QString &id : { u"a"_s, u"b"_s, u"c"_s })
        table.updateAfterPollingSessionAttendeeDidJoin(polling->addAttendeeWithFirstName(id, QString(), id));
    int resets = 0;
    QList<QPair<QModelIndex, QModelIndex>> changes;
    // Connected only after the joins, so resets caused by adding rows are not counted.
    QObject::connect(table.tableView()->model(), &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    QObject::connect(table.tableView()->model(), &QAbstractItemModel::dataChanged,
        [&changes](const QModelIndex &from, const QModelIndex &to) {
            changes.append({ from, to });
        });

    // No update call on the table follows: the session's news must reach it by itself.
    polling->didReceiveResponsesFromUsersWithIds({ u"B"_s });
    EXPECT_EQ(column(table, TWAttendeesTableViewController::RightColumn),
        (QStringList { u""_s, kCheckMark, u""_s }));
    EXPECT_EQ(resets, 0);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].first.column(), TWAttendeesTableViewController::RightColumn);
    EXPECT_EQ(changes[0].second.column(), TWAttendeesTableViewController::RightColumn);
    EXPECT_EQ(changes[0].first.row(), 0);
    // One change covers the right column from row 0 to row 2, although only row 1 got a mark. The
    // name column is left out.
    EXPECT_EQ(changes[0].second.row(), 2);

    polling->didReceiveResponsesFromUsersWithIds({ u"b"_s });
    EXPECT_EQ(changes.size(), 1) << "no new mark, nothing to redraw";
    table.cleanup();
}

TEST_F(AttendeesTableUiTest, QuizzingProgressCells)
{
    auto quiz = std::make_shared<FakeAttendeesQuizzingSession>();
    TWAttendeesTableViewController table(nullptr, quiz, false);
    // After the name come the answer count, the submitted flag and the clicker flag.
    quiz->add(u"a"_s, u"Diaz, Ana"_s, 3, false, false);
    quiz->add(u"b"_s, u"Okafor, Ben"_s, 10, false, true);
    quiz->add(u"c"_s, u"Cy"_s, 4, true, false);
    quiz->add(u"d"_s, u"Dee"_s, 9, false, true);
    table.updateQuizzingSessionAttendees();
    EXPECT_EQ(table.tableView()->model()->headerData(1, Qt::Horizontal).toString(), u"Progress"_s);

    // Before the quiz starts every row reads "-".
    EXPECT_EQ(column(table, TWAttendeesTableViewController::RightColumn),
        (QStringList { u"-"_s, u"-"_s, u"-"_s, u"-"_s }));
    // Without a running or finished quiz a cell carries no colour of its own.
    EXPECT_FALSE(table.cellContent(TWAttendeesTableViewController::RightColumn, 0).color);

    // The fake is changed directly and the table is not told; cell contents are worked out when
    // asked for, so the next read shows the new state.
    quiz->active = true;
    // The ids of those now joined; "A" must match the row "a". Cy and Dee are left out on purpose.
    quiz->current = QStringList { u"A"_s, u"b"_s };
    // Ana has 3 of 10 answers. Ben, on a clicker, is done once all 10 are in, while Cy is done by
    // submitting, even with only 4. Dee's clicker is one answer short and still shows the count.
    EXPECT_EQ(column(table, TWAttendeesTableViewController::RightColumn),
        (QStringList { u"3 of 10"_s, kCheckMark, kCheckMark, u"9 of 10"_s }));
    const TWAttendeesTableViewController::CellContent ana
        = table.cellContent(TWAttendeesTableViewController::RightColumn, 0);
    EXPECT_TRUE(ana.alignment & Qt::AlignLeft);
    // Joined and still answering: black; a clicker done or someone not joined: greyed.
    const QColor grey = TWColor::quizzingParticipantsQuizCompleteTableRowTextColor();
    EXPECT_EQ(ana.color, QColor(Qt::black));
    EXPECT_EQ(table.cellContent(TWAttendeesTableViewController::NameColumn, 0).color, QColor(Qt::black));
    // Ben is joined, so his grey comes only from having finished on a clicker.
    EXPECT_EQ(table.cellContent(TWAttendeesTableViewController::RightColumn, 1).color, grey);
    EXPECT_EQ(table.cellContent(TWAttendeesTableViewController::NameColumn, 2).color, grey);

    quiz->active = false;
    quiz->complete = true;
    // After the quiz the progress stays readable instead of going back to "-", but Ana, black a
    // moment ago, is now greyed.
    EXPECT_EQ(table.cellContent(TWAttendeesTableViewController::RightColumn, 0).text, u"3 of 10"_s);
    EXPECT_EQ(table.cellContent(TWAttendeesTableViewController::NameColumn, 0).color, grey);
}

TEST_F(AttendeesTableUiTest, HeaderClicksSortTheShownListInPlace)
{
    auto quiz = std::make_shared<FakeAttendeesQuizzingSession>();
    TWAttendeesTableViewController table(nullptr, quiz, false);
    QAbstractItemModelTester tester(
        table.tableView()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    quiz->add(u"a"_s, u"bea"_s, 2, false, false);
    quiz->add(u"b"_s, u"Abe"_s, 2, false, false);
    quiz->add(u"c"_s, u"Cy"_s, 2, true, false);
    quiz->add(u"d"_s, u"Dee"_s, 7, false, false);
    table.updateQuizzingSessionAttendees();
    // A copy of the rows in the order they were added, kept to compare with after sorting.
    const TWAttendeesTableRows before = table.model()->attendingAdapters();

    // Emits the header's own signal, so the connection to the controller is tested as well; the
    // later clicks call the controller directly.
    table.tableView()->horizontalHeader()->sectionClicked(TWAttendeesTableViewController::RightColumn);
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn),
        (QStringList { u"Dee"_s, u"Cy"_s, u"Abe"_s, u"bea"_s }));
    // The very row that was added fourth is now first: sorting moves rows and does not rebuild
    // them.
    EXPECT_EQ(table.model()->attendingAdapters().first(), before.at(3));

    table.clickColumnHeader(TWAttendeesTableViewController::NameColumn);
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn),
        (QStringList { u"Abe"_s, u"Cy"_s, u"Dee"_s, u"bea"_s }));
    // A second click on the same column turns the order round.
    table.clickColumnHeader(TWAttendeesTableViewController::NameColumn);
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn),
        (QStringList { u"bea"_s, u"Dee"_s, u"Cy"_s, u"Abe"_s }));

    // A later participant is appended to the sorted list.
    quiz->add(u"e"_s, u"Al"_s, 1, false, false);
    table.updateQuizzingSessionAttendees();
    // In the current descending order "Al" would belong before "Abe". Finding it last shows that
    // an update does not sort again.
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn).last(), u"Al"_s);
}

TEST_F(AttendeesTableUiTest, RespondedColumnSortsRespondedFirst)
{
    TWAttendeesTableViewController table(polling.get(), nullptr, false);
    table.updateAfterPollingSessionAttendeeDidJoin(attendee(u"a"_s, u"Ana"_s));
    table.updateAfterPollingSessionAttendeeDidJoin(attendee(u"b"_s, u"Ben"_s, true));
    table.updateAfterPollingSessionAttendeeDidJoin(attendee(u"c"_s, u"Cy"_s));
    // Ana and Cy, both without a mark, stay in the order they joined.
    table.clickColumnHeader(TWAttendeesTableViewController::RightColumn);
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn),
        (QStringList { u"Ben"_s, u"Ana"_s, u"Cy"_s }));
}

TEST_F(AttendeesTableUiTest, AttendanceWithBothDrawersCollapsedShowsNoRows)
{
    TWAttendeesTableViewController table(polling.get(), nullptr, true);
    // Neither participant gets a user id; the status alone decides which list each one goes to.
    auto present = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
    present->setFirstName(u"Ana"_s);
    present->setLastName(u"Diaz"_s);
    present->setAttendanceStatus(u"PRESENT"_s);
    auto absent = TWAttendanceSessionParticipantV1::attendanceSessionParticipant();
    absent->setNonRegisteredClickerId(u"1A2B3C4D"_s);
    absent->setAttendanceStatus(u"ABSENT"_s);
    table.setupAttendeesAdapters({ present, absent }, true);
    // The attending drawer starts open and the other one collapsed, so only Ana is listed.
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn), QStringList { u"Diaz, Ana"_s });

    table.updateIsAttendingDrawerCollapsedState(true);
    EXPECT_EQ(table.tableView()->model()->rowCount(), 0);
    table.updateIsNotAttendingDrawerCollapsedState(false);
    // The absent participant has no name, only a clicker id, and that fills the name column.
    EXPECT_EQ(column(table, TWAttendeesTableViewController::NameColumn), QStringList { u"1A2B3C4D"_s });
    EXPECT_TRUE(table.tableView()->isColumnHidden(TWAttendeesTableViewController::RightColumn));
    // The counts cover both lists whatever the drawers show: Ana is still counted while her drawer
    // is collapsed.
    EXPECT_EQ(table.getAttendingCount(), 1);
    EXPECT_EQ(table.getNotAttendingCount(), 1);
}
