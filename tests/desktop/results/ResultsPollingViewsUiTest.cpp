// A polling session's multiple-choice graph with its points fields and the general-answer table:
// what they show for the selected question, what they post when the instructor grades or scores, and
// how the instructor's remote moves their highlight.
#include "ResultsFixtures.h"

#include "results/general/TWGeneralAnswerResultsViewController.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/graph/TWTextFieldsView.h"

#include "notifications/NotificationCenter.h"
#include "widgets/TWNumericFieldCheck.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace results_fixtures;

namespace {

// Sends a notification that carries nothing but its name, as the remote's moves do. The tests read
// the view right after the call, so the observers have to run within it.
void post(const char *name)
{
    NotificationCenter::defaultCenter().post(QString::fromLatin1(name), nullptr);
}

// Takes a finished dictionary, so that a test can also pass an empty one for a question nobody has
// answered.
KeloQuestionV5Ptr answered(uint16_t type, const JsonDictPtr &answerBuckets)
{
    KeloQuestionV5Ptr q = question(type, 1);
    q->setQuestionAnswerBuckets(answerBuckets);
    return q;
}

// A results window's view model over one session of the given questions.
struct Results {
    // Shared with the view model, so a test that changes the questions here changes what the views
    // find, for instance when a question is deleted while its points are being typed.
    std::shared_ptr<FakeResultsSession> session = std::make_shared<FakeResultsSession>();
    TWResultsViewModel results;

    // The session gets its questions and its past session before the view model receives it, and
    // the bindings are updated last, over the complete session.
    explicit Results(std::vector<KeloQuestionV5Ptr> questions)
    {
        session->questions = std::move(questions);
        session->past = PastSessionV3::pastSession();
        results.setPollingSessionModel(session);
        results.updateResultsViewModelPropertyBindings();
    }
};

// The view model sits in the base, so it is built before the view that points to it and destroyed
// after it.
struct MultipleChoice : Results {
    TWMultipleChoiceResultsViewController view;

    explicit MultipleChoice(std::vector<KeloQuestionV5Ptr> questions)
        : Results(std::move(questions))
    {
        view.setResultsModel(&results);
        view.loadView();
        // The chart is drawn once here, so a question has to be complete, correct answers
        // included, before it is passed in.
        view.updateGraph();
    }
    // Runs while the view and the view model in the base are both still alive.
    ~MultipleChoice() { view.cleanup(); }

    // The fields are keyed by the lower-case choice, "a" to "e", although the bars are labelled
    // "A" to "E".
    QLineEdit *field(const QString &label) const
    {
        return view.answerScoresFieldsView()->answerTextFields().value(label);
    }
};

// Unlike the chart, the table reaches the results through its own model, which gets them before
// the view is loaded. The rows are then built by setup().
struct GeneralAnswer : Results {
    TWGeneralAnswerResultsViewController view;

    explicit GeneralAnswer(std::vector<KeloQuestionV5Ptr> questions)
        : Results(std::move(questions))
    {
        view.model()->setResultsModel(&results);
        view.loadView();
        view.model()->setup();
    }
    ~GeneralAnswer() { view.cleanup(); }

    // A cell with nothing to give for a role returns an invalid QVariant, which the tests tell
    // from an empty text with isValid().
    QVariant cell(int row, int column, int role = Qt::DisplayRole) const
    {
        return view.model()->index(row, column).data(role);
    }
    int selectedRow() const
    {
        // selectedRows() lists only rows selected across all their columns; -1 stands for no such
        // row.
        const QModelIndexList rows = view.tableView()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    // Shows the table, active, beside another field the focus can go to (null if the window did not come up).
    QLineEdit *showBesideAnotherField()
    {
        // The field is a child of the view, which deletes it. It gives the focus a place to go, so
        // that a points entry can end by being left and not only by a key.
        auto *elsewhere = new QLineEdit(&view);
        elsewhere->move(0, 260);
        view.resize(420, 300);
        view.show();
        // Qt gives the keyboard focus only to a widget in the active window, so the tests that
        // depend on focus have to wait for activation first.
        view.activateWindow();
        return QTest::qWaitForWindowActive(&view) ? elsewhere : nullptr;
    }
};

// The points entry of a cell opened as a click opens it, with the focus and its text selected (null if none).
QLineEdit *openPointsEntry(QTableView *view, const QModelIndex &cell)
{
    view->setCurrentIndex(cell);
    view->edit(cell);
    // While a cell is being edited, indexWidget() returns its editor. The tests rely on this both
    // ways: a null result means that no entry is open in the cell.
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(cell));
    if (editor) {
        editor->setFocus();
        // With the stored text selected the first key typed replaces it, so typing -3 gives "-3"
        // and not the old points followed by it.
        editor->selectAll();
    }
    return editor;
}

} // namespace

TEST(MultipleChoiceResultsUiTest, NoResponsesShowOneEmptyBarAndCountsFollowTheBuckets)
{
    MultipleChoice empty({ answered(kQuestionTypeMulti, JsonDict::create()) });
    ASSERT_TRUE(empty.view.graphView()->data());
    // Without any response the data shrinks to a single 0, while the five labels and the points
    // fields stay.
    ASSERT_EQ(empty.view.graphView()->data()->size(), 1);
    EXPECT_EQ(empty.view.graphView()->data()->at(0).toInt64(), 0);
    EXPECT_EQ(empty.view.graphView()->labels(), QStringList({ u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s }));
    EXPECT_EQ(empty.field(u"a"_s)->text(), u"0"_s);

    KeloQuestionV5Ptr q = answered(kQuestionTypeMulti, buckets({ { u"a"_s, 3 }, { u"c"_s, 1 } }));
    // Set before the view is made, since its constructor already draws the bars with their correct
    // marks.
    q->correctAnswerData()->append(u"c"_s);
    MultipleChoice counted({ q });
    const JsonListPtr data = counted.view.graphView()->data();
    // Once there is a response the data has one entry for each choice in the order of the labels,
    // so c is at index 2 and the choices without votes keep their place.
    ASSERT_EQ(data->size(), 5);
    EXPECT_EQ(data->at(0).toInt64(), 3);
    EXPECT_EQ(data->at(2).toInt64(), 1);
    EXPECT_TRUE(counted.view.graphView()->correctForIndex(2));
    EXPECT_FALSE(counted.view.graphView()->correctForIndex(0));
}

TEST(MultipleChoiceResultsUiTest, AnswersThatAreNoChoiceAreCountedUnderTheChart)
{
    // Clickers in text mode: words where letters were asked for. They have no bar, but they are answers.
    MultipleChoice words({ answered(
        kQuestionTypeMulti, buckets({ { u"A"_s, 2 }, { u"yes"_s, 3 }, { u"maybe"_s, 1 }, { u"e"_s, 1 } })) });
    QLabel *line = words.view.unmatchedAnswersLabel();
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->isHidden());
    // Three "yes" and one "maybe" make 4. The votes for "A" and "e" belong to choices whatever
    // their case and are left out.
    EXPECT_EQ(line->text(), u"4 answers match no choice"_s);
    EXPECT_EQ(line->textFormat(), Qt::PlainText);

    MultipleChoice one({ answered(kQuestionTypeMulti, buckets({ { u"b"_s, 2 }, { u"<b>x</b>"_s, 1 } })) });
    // A single answer takes the singular wording.
    EXPECT_EQ(one.view.unmatchedAnswersLabel()->text(), u"1 answer matches no choice"_s);

    MultipleChoice letters({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 3 }, { u"C"_s, 1 } })) });
    // Hidden when each answer is a choice; the upper-case "C" is one too.
    EXPECT_TRUE(letters.view.unmatchedAnswersLabel()->isHidden());
}

TEST(MultipleChoiceResultsUiTest, RemoteMovesTheHighlightAcrossTheBarsAndOffTheEnds)
{
    MultipleChoice mc({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 1 } })) });
    // Nothing is highlighted at first, so the first move to the right lands on bar 0. Bars without
    // votes are reached as well: only a has an answer here.
    QList<int> seen;
    for (int i = 0; i < 3; ++i) {
        post(kMoveHighlightRightForGraphViewNotification);
        seen.append(mc.view.graphView()->hoverIndex());
    }
    EXPECT_EQ(seen, QList<int>({ 0, 1, 2 }));
    mc.view.graphView()->setHoverIndex(0);
    post(kMoveHighlightLeftForGraphViewNotification);
    // Index -1, no highlight, is one stop of a ring with the five bars: left from 0 gives -1, left
    // again gives 4, and right from 4 gives -1 again.
    EXPECT_EQ(mc.view.graphView()->hoverIndex(), -1);
    post(kMoveHighlightLeftForGraphViewNotification);
    EXPECT_EQ(mc.view.graphView()->hoverIndex(), 4);
    post(kMoveHighlightRightForGraphViewNotification);
    EXPECT_EQ(mc.view.graphView()->hoverIndex(), -1);
}

TEST(MultipleChoiceResultsUiTest, BarClickAndPointsEntryPostTheGradingNotifications)
{
    MultipleChoice mc({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 1 } })) });
    Listener toggles(kToggleCorrectResponseNotification);
    Listener scores(kScoreResponseNotification);
    // This overload is what the graph calls for a clicked bar. Called directly with index 1 it
    // must name the choice b, in lower case, and the question's index.
    mc.view.graphView(mc.view.graphView(), 1);
    ASSERT_EQ(toggles.posts.size(), 1);
    EXPECT_EQ(toggles.posts[0].value(u"response"_s).toString(), u"b"_s);
    EXPECT_EQ(toggles.posts[0].value(u"questionIndex"_s).toLongLong(), 0);

    mc.field(u"c"_s)->setText(u"2.5"_s);
    mc.view.controlTextDidEndEditing(mc.field(u"c"_s));
    // An emptied field is a valid entry and is sent as 0 points, not skipped.
    mc.field(u"e"_s)->setText(QString());
    mc.view.controlTextDidEndEditing(mc.field(u"e"_s));
    ASSERT_EQ(scores.posts.size(), 2);
    EXPECT_EQ(scores.posts[0].value(u"response"_s).toString(), u"c"_s);
    EXPECT_DOUBLE_EQ(scores.posts[0].value(u"score"_s).toDouble(), 2.5);
    EXPECT_EQ(scores.posts[1].value(u"response"_s).toString(), u"e"_s);
    EXPECT_DOUBLE_EQ(scores.posts[1].value(u"score"_s).toDouble(), 0.0);

    // With no question left in the session there is nothing to score, so ending an entry posts
    // nothing and the count stays at 2.
    mc.session->questions.clear();
    mc.view.controlTextDidEndEditing(mc.field(u"c"_s));
    EXPECT_EQ(scores.posts.size(), 2);
}

TEST(MultipleChoiceResultsUiTest, PointsTypedAreTakenAsTypedOrRefusedWithTheReasonUnderTheField)
{
    MultipleChoice mc({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 1 } })) });
    Listener scores(kScoreResponseNotification);
    QLineEdit *field = mc.field(u"b"_s);
    // Each text breaks the rule in its own way: -3 is below 0, 1e309 is too large for a double,
    // the row of nines is far above 999.99, and 1.234 has three decimals. None may be clamped or
    // rounded into a number that would be accepted.
    for (const QString &typed : { u"-3"_s, u"1e309"_s, u"99999999999999999999999"_s, u"1.234"_s }) {
        field->clear();
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->text(), typed) << "shown as typed, never as another number";
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_TRUE(scores.posts.isEmpty()) << typed.toStdString();
        // ASSERT and not EXPECT, because the lines below dereference both the check and its label.
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
        ASSERT_TRUE(check && check->messageLabel()) << typed.toStdString();
        EXPECT_FALSE(check->messageLabel()->isHidden()) << typed.toStdString();
        EXPECT_EQ(
            check->messageLabel()->text(), u"Enter a number from 0 to 999.99, with at most 2 decimals."_s);
    }
    // The message goes as soon as the text changes to one that is accepted; no Return is needed.
    field->clear();
    EXPECT_TRUE(TWNumericFieldCheck::of(field)->messageLabel()->isHidden())
        << "gone once the field takes its text";
    QTest::keyClicks(field, u"4.5"_s);
    QTest::keyClick(field, Qt::Key_Return);
    // Exactly one post in the whole test, so the four refused entries have left nothing behind
    // that is sent later.
    ASSERT_EQ(scores.posts.size(), 1);
    EXPECT_DOUBLE_EQ(scores.posts[0].value(u"score"_s).toDouble(), 4.5);
}

// New answers redraw the chart: a points entry typed and not yet taken (or refused) stays as typed; another
// question shows its own points.
TEST(MultipleChoiceResultsUiTest, NewAnswersKeepAPointsEntryAsTypedUntilItIsTaken)
{
    MultipleChoice mc({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 1 } })),
        answered(kQuestionTypeMulti, buckets({ { u"b"_s, 2 } })) });
    QLineEdit *field = mc.field(u"b"_s);
    // The text before any typing. Nothing in this test writes a posted score back to the question,
    // so this is also what the field shows again after an entry was taken.
    const QString stored = field->text();
    // The first text is refused and the second would be accepted but has not been ended yet. A
    // redraw must leave both alone.
    for (const QString &typed : { u"-3"_s, u"2.5"_s }) {
        field->clear();
        QTest::keyClicks(field, typed);
        mc.view.updateGraph();
        EXPECT_EQ(field->text(), typed) << "typed, and answers arrive";
    }
    // Return ends the entry of 2.5. From then on the field follows the question again, which the
    // switch to the second question and back makes visible.
    QTest::keyClick(field, Qt::Key_Return);
    mc.results.setSelectedQuestionIndex(1);
    mc.view.updateGraph();
    mc.results.setSelectedQuestionIndex(0);
    mc.view.updateGraph();
    EXPECT_EQ(field->text(), stored) << "taken: the stored points show again";
    // Typed after the text already there, without clearing it. What matters is only that an entry
    // is still open when the other question is shown.
    QTest::keyClicks(field, u"-3"_s);
    mc.results.setSelectedQuestionIndex(1);
    mc.view.updateGraph();
    EXPECT_EQ(field->text(), stored) << "another question shows its own points";
}

// The instructor's remote starts a question of another kind while points are typed: the chart hides, which
// ends the entry, and the points go to the question they were typed for, never to the new one.
TEST(MultipleChoiceResultsUiTest, PointsAreTakenForTheQuestionTheyWereTypedFor)
{
    MultipleChoice mc({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 1 } })),
        answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 } })) });
    Listener scores(kScoreResponseNotification);
    QLineEdit *field = mc.field(u"b"_s);
    field->selectAll();
    QTest::keyClicks(field, u"2.5"_s);
    // The selection moves before the entry ends, the order in which a remote causes it. The post
    // must still carry index 0, so the view cannot simply ask for the selected question when the
    // editing ends.
    mc.results.setSelectedQuestionIndex(1);
    mc.view.controlTextDidEndEditing(field);
    ASSERT_EQ(scores.posts.size(), 1);
    EXPECT_EQ(scores.posts[0].value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(), 0);
    EXPECT_EQ(scores.posts[0].value(u"response"_s).toString(), u"b"_s);
    EXPECT_DOUBLE_EQ(scores.posts[0].value(u"score"_s).toDouble(), 2.5);

    // A question the session holds no more takes nothing.
    QTest::keyClicks(field, u"1"_s);
    // The short question now moves from index 1 to index 0, so the old index alone would name a
    // different question. The view has to notice this and post nothing.
    mc.session->questions.erase(mc.session->questions.begin());
    mc.view.controlTextDidEndEditing(field);
    EXPECT_EQ(scores.posts.size(), 1);
}

TEST(MultipleChoiceResultsUiTest, BarsOfAQuestionThatCannotBeGradedTakeNoClicks)
{
    MultipleChoice mc({ answered(kQuestionTypeMulti, buckets({ { u"a"_s, 10 } })) });
    TWGraphView *graph = mc.view.graphView();
    // A fixed size and a finished animation put the bars in their final place, so that the clicks
    // below meet them.
    graph->setFixedSize(500, 300);
    graph->flushAnimation();
    Listener toggles(kToggleCorrectResponseNotification);
    // Clicks across the whole width at mid height hit every bar's column.
    const auto clickAcross = [graph] {
        // At a width of 500 this makes 100 clicks, at x = 0, 5 and so on up to 495, each a press
        // followed by a release. The release reports no button held, since the left one has just
        // gone up.
        for (int x = 0; x < graph->width(); x += 5) {
            const QPointF at(x, graph->height() / 2.0);
            QMouseEvent press(QEvent::MouseButtonPress, at, graph->mapToGlobal(at), Qt::LeftButton,
                Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(graph, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, at, graph->mapToGlobal(at), Qt::LeftButton,
                Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(graph, &release);
        }
    };
    // The graph must follow the view model at once, without a redraw in between.
    mc.results.setIsSelectedQuestionGradable(false);
    EXPECT_FALSE(graph->allowSelection());
    clickAcross();
    EXPECT_TRUE(toggles.posts.isEmpty());

    mc.results.setIsSelectedQuestionGradable(true);
    EXPECT_TRUE(graph->allowSelection());
    clickAcross();
    QStringList responses;
    // Several clicks land on the same bar and each may post, so only the first post of a response
    // is kept. Going from left to right, the list must then read a to e.
    for (const QVariantMap &post : std::as_const(toggles.posts))
        if (!responses.contains(post.value(u"response"_s).toString()))
            responses.append(post.value(u"response"_s).toString());
    EXPECT_EQ(responses, QStringList({ u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s }));
}

TEST(GeneralAnswerResultsUiTest, ThreeAnswersShowFourRowsWithOtherLastInItalicsWithoutCounts)
{
    GeneralAnswer table(
        { answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 }, { u"maybe"_s, 1 } })) });
    // The tester watches the model until the end of the test and aborts on a broken signal or
    // index, so it also covers the sort and the rebuild further down.
    QAbstractItemModelTester tester(
        table.view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(table.view.model()->rowCount(), 4);
    // In the answers' order: maybe, no, yes.
    EXPECT_EQ(table.cell(2, TWGeneralAnswerResultsViewModel::ResponseColumn).toString(), u"yes"_s);
    EXPECT_EQ(table.cell(2, TWGeneralAnswerResultsViewModel::VotesColumn).toString(), u"2"_s);
    // 2 of 4 answers.
    EXPECT_EQ(table.cell(2, TWGeneralAnswerResultsViewModel::PercentColumn).toString(), u"50%"_s);
    EXPECT_EQ(table.cell(3, TWGeneralAnswerResultsViewModel::ResponseColumn).toString(), u"Other"_s);
    EXPECT_TRUE(
        table.cell(3, TWGeneralAnswerResultsViewModel::ResponseColumn, Qt::FontRole).value<QFont>().italic());
    // These cells are invalid rather than 0 or empty, so that "Other" shows no numbers at all.
    for (const int column : { TWGeneralAnswerResultsViewModel::VotesColumn,
             TWGeneralAnswerResultsViewModel::PercentColumn, TWGeneralAnswerResultsViewModel::PointsColumn })
        EXPECT_FALSE(table.cell(3, column).isValid()) << column;
    EXPECT_TRUE(table.cell(3, 0, Qt::BackgroundRole).isValid());
    EXPECT_FALSE(table.cell(0, 0, Qt::BackgroundRole).isValid());

    // A rebuild and a sort keep the model sound and "Other" last.
    table.view.tableView()->sortByColumn(TWGeneralAnswerResultsViewModel::VotesColumn, Qt::AscendingOrder);
    EXPECT_EQ(table.cell(0, TWGeneralAnswerResultsViewModel::ResponseColumn).toString(), u"yes"_s);
    EXPECT_EQ(table.cell(3, TWGeneralAnswerResultsViewModel::ResponseColumn).toString(), u"Other"_s);
    post(kSetupGeneralAnswerResponsesNotification);
    // A rebuild replaces the rows; if it added to them there would be more than 4.
    EXPECT_EQ(table.view.model()->rowCount(), 4);
}

TEST(GeneralAnswerResultsUiTest, NumericAnswersShowInValueOrderAndKeepTheChosenOrderThroughNewAnswers)
{
    // The service lists buckets by their text: 11 before 2.
    KeloQuestionV5Ptr q = answered(kQuestionTypeNumer,
        buckets({ { u"-10"_s, 1 }, { u"-2"_s, 4 }, { u"0.5"_s, 1 }, { u"12.5"_s, 2 }, { u"3"_s, 1 } }));
    GeneralAnswer table({ q });
    // Leaves out the last row, which is "Other" in any order.
    const auto responses = [&table] {
        QStringList texts;
        for (int row = 0; row < table.view.model()->rowCount() - 1; ++row)
            texts.append(table.cell(row, TWGeneralAnswerResultsViewModel::ResponseColumn).toString());
        return texts;
    };
    // Numbers start with the highest value first, and that order is marked as ascending on the
    // response column. Compared as text, 3 would come before 12.5.
    EXPECT_EQ(responses(), QStringList({ u"12.5"_s, u"3"_s, u"0.5"_s, u"-2"_s, u"-10"_s }));
    EXPECT_EQ(table.view.tableView()->horizontalHeader()->sortIndicatorSection(),
        TWGeneralAnswerResultsViewModel::ResponseColumn);

    // The instructor's order stays when answers arrive and the table is built again.
    table.view.tableView()->sortByColumn(
        TWGeneralAnswerResultsViewModel::ResponseColumn, Qt::DescendingOrder);
    EXPECT_EQ(responses(), QStringList({ u"-10"_s, u"-2"_s, u"0.5"_s, u"3"_s, u"12.5"_s }));
    // The new buckets go to the question object the session already holds, so the next rebuild
    // reads them. "1E+2" is compared as 100 and so lands behind 12.5 in this order, though its
    // text would sort it elsewhere.
    q->setQuestionAnswerBuckets(buckets({ { u"-10"_s, 1 }, { u"-2"_s, 4 }, { u"0.5"_s, 1 }, { u"1E+2"_s, 1 },
        { u"12.5"_s, 2 }, { u"3"_s, 1 } }));
    post(kSetupGeneralAnswerResponsesNotification);
    EXPECT_EQ(responses(), QStringList({ u"-10"_s, u"-2"_s, u"0.5"_s, u"3"_s, u"12.5"_s, u"1E+2"_s }));
    table.view.tableView()->sortByColumn(TWGeneralAnswerResultsViewModel::VotesColumn, Qt::AscendingOrder);
    post(kSetupGeneralAnswerResponsesNotification);
    // -2 has 4 votes and 12.5 has 2. The other four have one each and follow by value from the
    // highest down: 100, 3, 0.5, -10.
    EXPECT_EQ(responses(), QStringList({ u"-2"_s, u"12.5"_s, u"1E+2"_s, u"3"_s, u"0.5"_s, u"-10"_s }))
        << "the most votes first, ties in the answers' order";
}

TEST(GeneralAnswerResultsUiTest, CheckBoxesAndPointsPostAndLeaveTheRowsAsTheyAre)
{
    KeloQuestionV5Ptr q = answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 } }));
    q->setCorrectAnswerOther(true);
    GeneralAnswer table({ q });
    Listener toggles(kToggleCorrectResponseNotification);
    Listener others(kToggleResponseOtherNotification);
    Listener scores(kScoreResponseNotification);
    TWGeneralAnswerResultsViewModel *model = table.view.model();
    // Two answers make rows 0 and 1, so row 2 is "Other", checked because of the flag set above.
    EXPECT_EQ(table.cell(2, 0, Qt::CheckStateRole).toInt(), Qt::Checked);

    // The box of "Other" has a notification of its own. Each of the two listeners must get exactly
    // one post, so neither kind of row may send the other's.
    model->setData(model->index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole);
    ASSERT_EQ(others.posts.size(), 1);
    EXPECT_EQ(others.posts[0].value(u"response"_s).toString(), u"Other"_s);
    ASSERT_EQ(toggles.posts.size(), 1);
    EXPECT_EQ(toggles.posts[0].value(u"response"_s).toString(), table.cell(1, 1).toString());
    // setData() only posts. The box shows the state of the question, which nobody changes in this
    // test, so it stays unchecked.
    EXPECT_EQ(table.cell(1, 0, Qt::CheckStateRole).toInt(), Qt::Unchecked);

    model->setData(model->index(0, TWGeneralAnswerResultsViewModel::PointsColumn), u"2.5"_s);
    // An empty text counts as 0 points, as it does in the chart's fields.
    model->setData(model->index(1, TWGeneralAnswerResultsViewModel::PointsColumn), QString());
    ASSERT_EQ(scores.posts.size(), 2);
    EXPECT_DOUBLE_EQ(scores.posts[0].value(u"score"_s).toDouble(), 2.5);
    EXPECT_EQ(scores.posts[0].value(u"response"_s).toString(), table.cell(0, 1).toString());
    EXPECT_DOUBLE_EQ(scores.posts[1].value(u"score"_s).toDouble(), 0.0);
}

// A refused points entry in the table says why at Return and after the cell is left, keeps its editor with
// the text as typed, and sends nothing; Escape gives the stored points back, a mended entry is sent.
TEST(GeneralAnswerResultsUiTest, ARefusedPointsEntrySaysWhyAtReturnAndAfterLeavingTheCell)
{
    GeneralAnswer table({ answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 } })) });
    Listener scores(kScoreResponseNotification);
    QLineEdit *elsewhere = table.showBesideAnotherField();
    ASSERT_NE(elsewhere, nullptr);
    QTableView *view = table.view.tableView();
    const QModelIndex cell = table.view.model()->index(0, TWGeneralAnswerResultsViewModel::PointsColumn);
    const auto open = [&] { return openPointsEntry(view, cell); };
    const QString reason = u"Enter a number from 0 to 999.99, with at most 2 decimals."_s;
    // An entry can end in two ways, by Return or by the focus going elsewhere, and a refusal must
    // behave the same in both. The trace tells which pass failed.
    for (const bool byReturn : { true, false }) {
        SCOPED_TRACE(byReturn ? "Return" : "leaving the cell");
        QLineEdit *editor = open();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, u"-3"_s);
        if (byReturn)
            QTest::keyClick(editor, Qt::Key_Return);
        else
            elsewhere->setFocus();
        // The refusal may be handled only once events run, so the test waits for the message
        // instead of looking for it right away.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const TWNumericFieldCheck *check = TWNumericFieldCheck::of(editor);
            return check && check->messageLabel() && check->messageLabel()->isVisible();
        }));
        EXPECT_EQ(TWNumericFieldCheck::of(editor)->messageLabel()->text(), reason);
        // Lets a queued closing of the editor happen, if there is one; without this the next check
        // could pass too early.
        QCoreApplication::processEvents();
        EXPECT_EQ(view->indexWidget(cell), editor) << "the entry stays open, as typed";
        EXPECT_EQ(editor->text(), u"-3"_s);
        EXPECT_TRUE(scores.posts.isEmpty());
        // In the second pass the focus is in the other field, so it goes back to the entry before
        // Escape is pressed there.
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->indexWidget(cell), nullptr) << "Escape gives the stored points back";
        EXPECT_TRUE(scores.posts.isEmpty());
    }
    // The editors of the loop are closed, so a new one is opened. Its valid entry is the first and
    // only thing sent.
    QLineEdit *editor = open();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"2.5"_s);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !scores.posts.isEmpty(); }));
    EXPECT_DOUBLE_EQ(scores.posts[0].value(u"score"_s).toDouble(), 2.5);
}

// Clicking another row (or its points) while an entry is refused neither drops the text nor leaves the
// entry without a word: the click is held, the entry stays open with its reason, and nothing is sent.
TEST(GeneralAnswerResultsUiTest, ClickingAnotherRowKeepsARefusedPointsEntryWithItsReason)
{
    GeneralAnswer table({ answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 } })) });
    Listener scores(kScoreResponseNotification);
    table.view.resize(420, 300);
    table.view.show();
    table.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table.view));
    QTableView *view = table.view.tableView();
    const QModelIndex cell = table.view.model()->index(0, TWGeneralAnswerResultsViewModel::PointsColumn);
    // A click on the response would only select the row, while one on the points could open an
    // entry of its own. Both have to be held back.
    for (const int column : { int(TWGeneralAnswerResultsViewModel::ResponseColumn),
             int(TWGeneralAnswerResultsViewModel::PointsColumn) }) {
        SCOPED_TRACE(column);
        // A QPointer turns null if the view deletes the editor, so a dropped entry fails the test
        // instead of leaving a dangling pointer.
        QPointer<QLineEdit> editor = openPointsEntry(view, cell);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, u"-3"_s);
        // visualRect() is in viewport coordinates, so the clicks go to the viewport and not to the
        // view itself.
        const QRect other = view->visualRect(table.view.model()->index(1, column));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, other.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, other.center());
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor.isNull()) << "the refused entry is not dropped";
        EXPECT_EQ(view->indexWidget(cell), editor.data());
        EXPECT_EQ(editor->text(), u"-3"_s);
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(editor);
        ASSERT_TRUE(check && check->messageLabel());
        EXPECT_TRUE(check->messageLabel()->isVisible());
        // The current cell must stay on the row of the refused entry, though both clicks were on
        // row 1.
        EXPECT_EQ(view->currentIndex().row(), 0);
        EXPECT_TRUE(scores.posts.isEmpty());
        // Closes the entry so that the pass for the other column starts without one.
        QTest::keyClick(editor, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->indexWidget(cell), nullptr);
    }
}

// Each new answer rebuilds and reloads the table while a points entry is open: the entry stays open on its
// answer's row, as typed (refused or not yet taken), with the focus.
TEST(GeneralAnswerResultsUiTest, NewAnswersKeepAnOpenPointsEntryAsTyped)
{
    GeneralAnswer table({ answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 } })),
        answered(kQuestionTypeShort, buckets({ { u"yes"_s, 1 } })) });
    table.view.resize(420, 300);
    table.view.show();
    table.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table.view));
    QTableView *view = table.view.tableView();
    const QModelIndex cell = table.view.model()->index(0, TWGeneralAnswerResultsViewModel::PointsColumn);
    // One text that is refused and one that would be accepted but has not been ended: the rebuild
    // must neither drop the first nor send the second.
    for (const QString &typed : { u"-3"_s, u"2.5"_s }) {
        SCOPED_TRACE(typed.toStdString());
        QPointer<QLineEdit> editor = openPointsEntry(view, cell);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, typed);
        // What each new answer brings: the rows rebuilt, then reloaded.
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kSetupGeneralAnswerResponsesNotification));
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kReloadGeneralAnswerTableNotification));
        QCoreApplication::processEvents();
        // Looked up again because the rebuild may have replaced the editor with a new one; only
        // the text, the cell and the focus have to be the same.
        auto *reopened = qobject_cast<QLineEdit *>(view->indexWidget(cell));
        ASSERT_NE(reopened, nullptr) << "the entry is open on its answer's row";
        EXPECT_EQ(reopened->text(), typed);
        EXPECT_TRUE(reopened->hasFocus());
        QTest::keyClick(reopened, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->indexWidget(cell), nullptr);
    }
    // Another question's table takes nothing typed for this one: its row of the same answer opens no entry.
    QPointer<QLineEdit> editor = openPointsEntry(view, cell);
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"-3"_s);
    // The entry is still open when the question changes. After the rebuild no row may hold an
    // editor, "Other" included, which is why the loop covers the full row count.
    table.results.setSelectedQuestionIndex(1);
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kSetupGeneralAnswerResponsesNotification));
    QCoreApplication::processEvents();
    for (int row = 0; row < table.view.model()->rowCount(); ++row)
        EXPECT_EQ(
            view->indexWidget(table.view.model()->index(row, TWGeneralAnswerResultsViewModel::PointsColumn)),
            nullptr)
            << row;
}

// The window shows another question while a points entry is open (a question of another kind hides the table,
// which ends the entry): the points go to the question whose answer they were typed for, and a question the
// session holds no more takes nothing.
TEST(GeneralAnswerResultsUiTest, PointsAreTakenForTheQuestionTheyWereTypedFor)
{
    GeneralAnswer table({ answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 } })),
        answered(kQuestionTypeMulti, buckets({ { u"a"_s, 3 } })) });
    Listener scores(kScoreResponseNotification);
    QLineEdit *elsewhere = table.showBesideAnotherField();
    ASSERT_NE(elsewhere, nullptr);
    QTableView *view = table.view.tableView();
    const QModelIndex cell = table.view.model()->index(0, TWGeneralAnswerResultsViewModel::PointsColumn);
    // Read while the first question is shown, as the table may hold other rows by the time the
    // post is checked.
    const QString answer = table.cell(0, TWGeneralAnswerResultsViewModel::ResponseColumn).toString();
    // The order of the passes matters: deleting removes the question for good, so it has to come
    // last. The posts add up over both passes, one from the first and none from the second.
    for (const bool deleted : { false, true }) {
        SCOPED_TRACE(deleted ? "question deleted" : "another question shown");
        table.results.setSelectedQuestionIndex(0);
        QLineEdit *editor = openPointsEntry(view, cell);
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, u"2.5"_s);
        if (deleted)
            table.session->questions.erase(table.session->questions.begin());
        // After the deletion the multiple-choice question has moved to index 0, the same index the
        // entry was typed under. The points must not go to it.
        table.results.setSelectedQuestionIndex(deleted ? 0 : 1);
        // Taking the focus away ends the entry, after the selection has already changed.
        elsewhere->setFocus();
        QCoreApplication::processEvents();
        if (deleted) {
            EXPECT_EQ(scores.posts.size(), 1) << "nothing for the question shown now";
            continue;
        }
        ASSERT_EQ(scores.posts.size(), 1);
        EXPECT_EQ(scores.posts[0].value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(), 0);
        EXPECT_EQ(scores.posts[0].value(u"response"_s).toString(), answer);
        EXPECT_DOUBLE_EQ(scores.posts[0].value(u"score"_s).toDouble(), 2.5);
    }
}

TEST(GeneralAnswerResultsUiTest, RemoteMovesTheSelectedRowAndClearsItPastTheEnds)
{
    GeneralAnswer table({ answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 }, { u"no"_s, 1 } })) });
    post(kMoveHighlightLeftForTableViewNotification);
    // The rows are two answers and "Other" at index 2. With no row selected, left goes to the last
    // one, and "Other" can be reached like the rest.
    EXPECT_EQ(table.selectedRow(), 2);
    post(kMoveHighlightRightForTableViewNotification);
    // As with the bars, no selection is a stop between the ends: right from 2 clears it, right
    // again selects row 0, and left from there clears it once more.
    EXPECT_EQ(table.selectedRow(), -1);
    post(kMoveHighlightRightForTableViewNotification);
    EXPECT_EQ(table.selectedRow(), 0);
    post(kMoveHighlightLeftForTableViewNotification);
    EXPECT_EQ(table.selectedRow(), -1);
}

TEST(GeneralAnswerResultsUiTest, HiddenScoreFieldsHideThePointsColumn)
{
    GeneralAnswer table({ answered(kQuestionTypeShort, buckets({ { u"yes"_s, 2 } })) });
    // The view has to follow the flag in both directions at once. The column is hidden in the view
    // only, so the column numbers of the model stay as they are.
    table.results.setIsGeneralAnswerScoreFieldsHidden(true);
    EXPECT_TRUE(table.view.tableView()->isColumnHidden(TWGeneralAnswerResultsViewModel::PointsColumn));
    table.results.setIsGeneralAnswerScoreFieldsHidden(false);
    EXPECT_FALSE(table.view.tableView()->isColumnHidden(TWGeneralAnswerResultsViewModel::PointsColumn));
}
