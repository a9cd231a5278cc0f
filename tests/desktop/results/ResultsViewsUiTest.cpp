// The target results table (its rows, points column, sorting and points entries) and the row of
// answer-points fields.
#include "ResultsFixtures.h"

#include "results/graph/TWTextFieldsView.h"
#include "results/target/TWTargetResultsTableViewController.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "widgets/TWIndexTextField.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace results_fixtures;

namespace {

// A results window's view model and its target table over one session.
struct TargetTable {
    std::shared_ptr<FakeResultsSession> session = std::make_shared<FakeResultsSession>();
    TWResultsViewModel results;
    TWTargetResultsTableViewController table;

    explicit TargetTable(std::vector<KeloQuestionV5Ptr> questions, bool past = true)
    {
        session->questions = std::move(questions);
        if (past)
            session->past = PastSessionV3::pastSession();
        session->settings = points(2, 1);
        results.setPollingSessionModel(session);
        table.model()->setResultsModel(&results);
        table.loadView();
        results.updateResultsViewModelPropertyBindings();
    }
    ~TargetTable() { table.cleanup(); }

    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 0; r < table.tableView()->rowCount(); ++r)
            texts.append(c == TWTargetResultsTableViewController::PointsColumn
                    ? table.pointsField(r)->text()
                    : table.tableView()->item(r, c)->text());
        return texts;
    }
};

// A points post: the question's index and the three points it sends.
void expectScores(const QVariantMap &post, qint64 index, double correct, double incorrect, double ungraded)
{
    EXPECT_EQ(post.value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(), index);
    const QVariantMap sent = post.value(QString::fromLatin1(kScoresKey)).toMap();
    EXPECT_DOUBLE_EQ(sent.value(u"Correct"_s).toDouble(), correct);
    EXPECT_DOUBLE_EQ(sent.value(u"Incorrect"_s).toDouble(), incorrect);
    EXPECT_DOUBLE_EQ(sent.value(u"Ungraded"_s).toDouble(), ungraded);
}

} // namespace

TEST(TargetResultsTableUiTest, UngradedShowsOneTotalRowAndGradedShowsCorrectAndIncorrect)
{
    KeloQuestionV5Ptr q = targetQuestion(4, 1, false);
    Listener ui(kUpdateTargetResultsUINotification);
    TargetTable t({ q });
    using C = TWTargetResultsTableViewController;
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Total"_s }));
    EXPECT_EQ(t.column(C::VotesColumn), QStringList({ u"4"_s }));
    EXPECT_EQ(t.column(C::PercentColumn), QStringList({ u"100"_s }));
    EXPECT_EQ(t.column(C::PointsColumn), QStringList({ u"1"_s }));
    ASSERT_FALSE(ui.posts.isEmpty());
    EXPECT_FALSE(ui.posts.last().value(QString::fromLatin1(kIsTargetQuestionGradedKey)).toBool());

    q->targetData()->setCorrectLocations({ TargetGradeLocationV1::targetGradeLocation() });
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTargetResultsNotification));
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Correct"_s, u"Incorrect"_s }));
    EXPECT_EQ(t.column(C::VotesColumn), QStringList({ u"1"_s, u"3"_s }));
    EXPECT_EQ(t.column(C::PercentColumn), QStringList({ u"25"_s, u"75"_s }));
    EXPECT_EQ(t.column(C::PointsColumn), QStringList({ u"3"_s, u"1"_s }));
    EXPECT_TRUE(ui.posts.last().value(QString::fromLatin1(kIsTargetQuestionGradedKey)).toBool());

    // Sorting lasts across rebuilds: each points field goes on editing the category it showed.
    t.table.sortByColumn(C::VotesColumn, Qt::DescendingOrder);
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Incorrect"_s, u"Correct"_s }));
    t.table.updateTargetResults();
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Incorrect"_s, u"Correct"_s }));
    EXPECT_EQ(t.column(C::PointsColumn), QStringList({ u"1"_s, u"3"_s }));
}

// A click on a header moves the rows under the points fields: the entry open in one is first taken for the
// category it was typed for, or asked about when the field refuses it. Keep Editing keeps the order and the
// entry; Discard drops the entry unsent and sorts.
TEST(TargetResultsTableUiTest, SortingByAHeaderTakesOrAsksAboutTheEntryFirst)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    TargetTable t({ targetQuestion(4, 1, true, { { u"Ungraded"_s, 0.5 } }) });
    using C = TWTargetResultsTableViewController;
    Listener scores(kScoreTargetResponseNotification);
    t.table.show();
    t.table.activateWindow();
    ASSERT_EQ(t.column(C::ResponseColumn), QStringList({ u"Correct"_s, u"Incorrect"_s }));
    const QStringList stored = t.column(C::PointsColumn);
    QHeaderView *header = t.table.tableView()->horizontalHeader();
    const auto typeInFirstRow = [&](const QString &typed) {
        TWIndexTextField *field = t.table.pointsField(0);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
    };

    typeInFirstRow(u"6"_s);
    header->setSortIndicator(C::ResponseColumn, Qt::DescendingOrder);
    EXPECT_TRUE(alerts.alerts().isEmpty());
    ASSERT_EQ(scores.posts.size(), 1);
    expectScores(scores.posts[0], 0, 6, stored[1].toDouble(), 0.5);
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Incorrect"_s, u"Correct"_s }));

    // Refused in the Incorrect row: kept, the order and the header's indicator with it.
    typeInFirstRow(u"-3"_s);
    alerts.answerWith(0);
    header->setSortIndicator(C::ResponseColumn, Qt::AscendingOrder);
    EXPECT_EQ(alerts.alerts().size(), 1);
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Incorrect"_s, u"Correct"_s }));
    EXPECT_EQ(t.table.pointsField(0)->text(), u"-3"_s);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);

    alerts.answerWith(1);
    header->setSortIndicator(C::ResponseColumn, Qt::AscendingOrder);
    EXPECT_EQ(alerts.alerts().size(), 2);
    EXPECT_EQ(scores.posts.size(), 1) << "a discarded entry is not sent";
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Correct"_s, u"Incorrect"_s }));
    EXPECT_EQ(t.column(C::PointsColumn), stored);

    // An order that leaves every row where it is moves nothing, and asks nothing.
    typeInFirstRow(u"-3"_s);
    header->setSortIndicator(C::PercentColumn, Qt::AscendingOrder);
    EXPECT_EQ(alerts.alerts().size(), 2);
    EXPECT_EQ(t.table.pointsField(0)->text(), u"-3"_s);
}

// Votes arriving while a points entry is open leave every category in its row, so the entry (taken or
// refused) stays with the category it was typed for, nothing sent and nothing asked; the instructor's order
// comes back at the first rebuild once the entry has ended.
TEST(TargetResultsTableUiTest, VotesArrivingKeepTheRowsWhileAnEntryIsOpen)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    KeloQuestionV5Ptr q = targetQuestion(4, 1, true);
    TargetTable t({ q });
    using C = TWTargetResultsTableViewController;
    Listener scores(kScoreTargetResponseNotification);
    t.table.show();
    t.table.activateWindow();
    const QStringList stored = t.column(C::PointsColumn);
    const auto votesArrive = [&](int answers, int correct) {
        q->setTargetData(targetQuestion(answers, correct, true)->targetData());
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kUpdateTargetResultsNotification));
    };
    const auto typeInFirstRow = [&](const QString &typed) {
        TWIndexTextField *field = t.table.pointsField(0);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
    };
    t.table.sortByColumn(C::VotesColumn, Qt::DescendingOrder);
    ASSERT_EQ(t.column(C::ResponseColumn), QStringList({ u"Incorrect"_s, u"Correct"_s }));

    typeInFirstRow(u"6"_s);
    votesArrive(6, 5);
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Incorrect"_s, u"Correct"_s }));
    EXPECT_EQ(t.column(C::VotesColumn), QStringList({ u"1"_s, u"5"_s }));
    EXPECT_EQ(t.column(C::PointsColumn), QStringList({ u"6"_s, stored[0] }));
    EXPECT_TRUE(scores.posts.isEmpty());
    EXPECT_TRUE(alerts.alerts().isEmpty());
    // Ended, it goes out for the category it was typed for; the next rebuild sorts again.
    QTest::keyClick(t.table.pointsField(0), Qt::Key_Return);
    ASSERT_EQ(scores.posts.size(), 1);
    const QVariantMap sent = scores.posts[0].value(QString::fromLatin1(kScoresKey)).toMap();
    EXPECT_DOUBLE_EQ(sent.value(u"Incorrect"_s).toDouble(), 6);
    EXPECT_DOUBLE_EQ(sent.value(u"Correct"_s).toDouble(), stored[0].toDouble());
    votesArrive(6, 5);
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Correct"_s, u"Incorrect"_s }));

    // Refused in the Correct row: kept where it was typed while the votes turn the order round.
    typeInFirstRow(u"-3"_s);
    votesArrive(6, 1);
    EXPECT_EQ(t.column(C::ResponseColumn), QStringList({ u"Correct"_s, u"Incorrect"_s }));
    EXPECT_EQ(t.table.pointsField(0)->text(), u"-3"_s);
    EXPECT_EQ(scores.posts.size(), 1);
    EXPECT_TRUE(alerts.alerts().isEmpty());
}

TEST(TargetResultsTableUiTest, IndexOutsideTheQuestionsLeavesTheRows)
{
    TargetTable t({ targetQuestion(2, 0, false) });
    ASSERT_EQ(t.table.tableView()->rowCount(), 1);
    t.session->questions.clear();
    t.table.updateTargetResults();
    EXPECT_EQ(t.table.model()->responses().size(), 1);
    EXPECT_EQ(t.table.tableView()->rowCount(), 1);
}

TEST(TargetResultsTableUiTest, PointsColumnFollowsTheScoreFieldsFlag)
{
    TargetTable past({ targetQuestion(2, 0, false) }, true);
    EXPECT_FALSE(past.table.tableView()->isColumnHidden(TWTargetResultsTableViewController::PointsColumn));
    TargetTable live({ targetQuestion(2, 0, false) }, false);
    EXPECT_TRUE(live.table.tableView()->isColumnHidden(TWTargetResultsTableViewController::PointsColumn));
}

TEST(TargetResultsTableUiTest, PointsEntrySendsAllThreeScoresAndAnEmptyEntryIsIgnored)
{
    TargetTable t({ targetQuestion(4, 1, true, { { u"Ungraded"_s, 0.5 } }) });
    Listener scores(kScoreTargetResponseNotification);
    TWIndexTextField *correct = t.table.pointsField(0);
    ASSERT_NE(correct, nullptr);
    ASSERT_EQ(correct->objectName(), u"Correct"_s);

    correct->setText(u"7.25"_s);
    t.table.controlTextDidEndEditing(correct);
    ASSERT_EQ(scores.posts.size(), 1);
    expectScores(scores.posts[0], 0, 7.25, 1, 0.5);

    TWIndexTextField *incorrect = t.table.pointsField(1);
    incorrect->setText(QString());
    t.table.controlTextDidEndEditing(incorrect);
    EXPECT_EQ(scores.posts.size(), 1);
    EXPECT_EQ(incorrect->text(), u"1"_s);
}

// Answers arriving reload the table: an entry typed and not yet taken (or refused) stays as typed; once
// taken, the stored points show again.
TEST(TargetResultsTableUiTest, AReloadKeepsWhatIsTypedUntilItIsTaken)
{
    TargetTable t({ targetQuestion(4, 1, true, { { u"Ungraded"_s, 0.5 } }) });
    Listener scores(kScoreTargetResponseNotification);
    TWIndexTextField *correct = t.table.pointsField(0);
    ASSERT_NE(correct, nullptr);
    const QString stored = correct->text();
    for (const QString &typed : { u"-3"_s, u"6"_s }) {
        SCOPED_TRACE(typed.toStdString());
        correct->selectAll();
        QTest::keyClicks(correct, typed);
        t.table.updateTargetResults();
        ASSERT_EQ(t.table.pointsField(0), correct);
        EXPECT_EQ(correct->text(), typed);
    }
    t.table.controlTextDidEndEditing(correct);
    ASSERT_EQ(scores.posts.size(), 1);
    t.table.updateTargetResults();
    EXPECT_EQ(correct->text(), stored)
        << "taken: the table shows the stored points until the service's answer";

    // Typed for this question, the entry does not stay for another one.
    correct->selectAll();
    QTest::keyClicks(correct, u"-3"_s);
    t.session->questions.push_back(targetQuestion(4, 1, true, { { u"Ungraded"_s, 0.5 } }));
    t.results.setSelectedQuestionIndex(1);
    t.table.updateTargetResults();
    EXPECT_EQ(t.table.pointsField(0)->text(), stored) << "another question shows its own points";
}

// The instructor's remote starts a question of another kind while points are typed: the table hides, which
// ends the entry, and the points go to the target question they were typed for, with its other points.
TEST(TargetResultsTableUiTest, PointsAreTakenForTheQuestionTheyWereTypedFor)
{
    TargetTable t({ targetQuestion(4, 1, true, { { u"Ungraded"_s, 0.5 } }) });
    Listener scores(kScoreTargetResponseNotification);
    TWIndexTextField *correct = t.table.pointsField(0);
    ASSERT_NE(correct, nullptr);
    correct->selectAll();
    QTest::keyClicks(correct, u"6"_s);
    KeloQuestionV5Ptr next = question(kQuestionTypeMulti, 2);
    t.session->questions.push_back(next);
    t.results.setSelectedQuestionIndex(1);
    t.table.controlTextDidEndEditing(correct);
    ASSERT_EQ(scores.posts.size(), 1);
    expectScores(scores.posts[0], 0, 6, 1, 0.5);
}

TEST(TWTextFieldsViewUiTest, FieldsStartAtFiftyAndCentreOnTheViewsWidth)
{
    TWTextFieldsView view;
    const QStringList letters = TWTextFieldsView::answerLabels();
    ASSERT_EQ(letters, QStringList({ u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s }));
    const auto xs = [&] {
        QList<int> result;
        for (const QString &letter : letters)
            result.append(view.answerTextFields().value(letter)->x());
        return result;
    };
    EXPECT_EQ(xs(), QList<int>({ 50, 150, 250, 350, 450 }));
    for (const QString &letter : letters) {
        EXPECT_EQ(view.answerTextFields().value(letter)->text(), u"0"_s);
        EXPECT_EQ(view.answerTextFields().value(letter)->width(), 54);
    }

    view.resize(650, 28);
    view.grab();
    EXPECT_EQ(xs(), QList<int>({ 98, 198, 298, 398, 498 }));
}
