// The quizzing answers-and-results window against the fake service on loopback: the question list's
// colours and arrow keys, the feedback limit, feedback saved to the question it was typed for and only when
// changed, the graph's counts and clicks, the slide panel's sizes, the session-end alert and the settings
// sheet's effects on the window.
#include "CredentialedApi.h"
#include "LogCapture.h"
#include "QuizzingFixtures.h"
#include "SignalCount.h"

#include "frame/ApplicationNotifications.h"
#include "quizzing/answers/QuestionTableCellView.h"
#include "quizzing/answers/TWFeedbackTextView.h"
#include "quizzing/answers/TWQuizzingAnswersAndResultsWindowController.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWTextFieldsView.h"
#include "startup/DesktopApplication.h"

#include "core/VantryJSON.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "widgets/TWColor.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <csignal>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The sheet as the window sees it: a plain window that says when it closes.
class FakeQuizSettingsWindow : public QuizSettingsWindow {
public:
    // The fake keeps ownership of the widget; the returned pointer is good for as long as the fake
    // itself lives.
    QWidget *window() const override { return m_window.get(); }
    void setWindowWillCloseHandler(std::function<void()> handler) override { m_handler = std::move(handler); }
    // The handler is moved out of the member before it is called. It therefore runs at most once
    // for each time it is set, and the callable stays alive even if the call leads to this object
    // being destroyed. Without a handler the close does nothing.
    void close()
    {
        if (m_handler)
            std::exchange(m_handler, nullptr)();
    }

private:
    std::unique_ptr<QWidget> m_window = std::make_unique<QWidget>();
    std::function<void()> m_handler;
};

// A session info reply with the questions numbered as given, each with its feedback.
QByteArray sessionReply(const QList<int> &numbers, const QStringList &feedback = {})
{
    // The numbers pick which fixture questions appear, while questionNumber is simply the place in
    // the reply. For { 1, 3 } the second entry has the identifier of quizQuestion(3) but
    // questionNumber 2, just as a real list closes up after a delete. Feedback missing at the end
    // of the list becomes an empty string. Texts go into the JSON unescaped, so they must hold no
    // quotes, backslashes or control characters.
    QStringList list;
    for (qsizetype i = 0; i < numbers.size(); ++i)
        list.append(
            u"{\"id\":\"%1\",\"questionNumber\":%2,\"questionType\":1,\"instructorFeedback\":\"%3\"}"_s
                .arg(quizQuestion(numbers[i])->identifier()->description())
                .arg(i + 1)
                .arg(feedback.value(i)));
    return u"{\"session\":{\"sessionName\":\"Quiz 3\",\"questionCount\":%1},\"questions\":[%2]}"_s
        .arg(numbers.size())
        .arg(list.join(u','))
        .toUtf8();
}

// Each test gets a fresh fixture with a signed-in resolver, a fake gateway and scripted alerts.
// The model and the window are not made until open() is called, so a test can set up replies or
// the gateway first.
class AnswersWindowTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base is set up first because the sign-in and the scripted replies below use its
        // service.
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        signInResolver(service(), m_resolver, VantryID::randomVantryID().description(), QDir(m_dir.path()));
        GatewayPort::setCurrent(&m_gateway);
        // Feedback and grades succeed unless a test says otherwise. A test that needs failures or
        // delays scripts the same path again, and its replies then take the place of these.
        service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s, FakeReply::json(200, "{}"));
        service().script(u"POST"_s, u"/vantry/v1/question/grade/update/*"_s, FakeReply::json(200, "{}"));
    }

    void TearDown() override
    {
        // The window may already be gone, since several tests drop it themselves. Where it exists,
        // it is cleaned up and destroyed before the model, because the controller was given a bare
        // pointer to that model.
        if (m_window)
            m_window->cleanup();
        m_window.reset();
        m_model.reset();
        // The current gateway is a pointer to a member of this fixture, so it must be cleared
        // before the fixture goes.
        GatewayPort::setCurrent(nullptr);
        FakeServiceTest::TearDown();
    }

    // A past quiz of n questions (feedback as given), its window open.
    void open(int questions, const QStringList &feedback = {}, bool live = false)
    {
        // The live model is built with a quiz and user settings, the past one from the session's
        // identifier alone. Both use the same m_sessionId, which the tests put into the add and
        // delete paths.
        if (live)
            m_model = std::make_unique<TWQuizzingSessionModel>(KeloQuizV1::quiz(), KeloCourse::course(),
                JsonDict::create(), KeloAllUserSettingsV1::allUserSettings(), m_sessionId, nullptr,
                m_resolver);
        else
            m_model = std::make_unique<TWQuizzingSessionModel>(m_sessionId, KeloCourse::course(), m_resolver);
        // The questions and their feedback are put in place before the window is made, so the
        // window finds them as stored feedback and not as an edit. The feedback list may be
        // shorter than the questions but must not be longer, since it indexes straight into them.
        KeloSessionInfoV2Ptr info = quizSessionInfo(questions);
        for (qsizetype i = 0; i < feedback.size(); ++i)
            info->questionList()->questions()[std::size_t(i)]->setInstructorFeedback(feedback[i]);
        m_model->setSessionInfo(info);
        // The factory hands the sheet over to its caller and keeps a bare pointer in m_sheet. A
        // test can thus tell that a sheet was asked for and can close it later.
        m_window = std::make_unique<TWQuizzingAnswersAndResultsWindowController>(
            m_model.get(), [this](TWQuizzingSessionModel *) -> std::unique_ptr<QuizSettingsWindow> {
                auto sheet = std::make_unique<FakeQuizSettingsWindow>();
                m_sheet = sheet.get();
                return sheet;
            });
        // The model's flag is what brings the window up; nothing here calls show(). The wait then
        // makes sure that sizes, focus and mouse positions are real before the test goes on.
        m_model->setIsAnswersAndResultsWindowVisible(true);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window->window()));
    }

    TWHoverTableView *table() const { return m_window->tableView(); }
    TWFeedbackTextView *feedback() const { return m_window->feedbackTextView(); }
    // Questions are counted from 1 here, while rows and sortedQuestions() count from 0:
    // feedbackPath(1) belongs to row 0.
    QString feedbackPath(int number) const
    {
        return u"/vantry/v1/question/feedback/"_s + quizQuestion(number)->identifier()->description();
    }
    // The requests come in the order in which the service recorded them, so a test may index them.
    // A request is listed from its arrival, even while its reply is still being held back.
    QList<RecordedRequest> feedbackRequests()
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service().requests())
            if (request.method == u"POST"_s && request.path.startsWith(u"/vantry/v1/question/feedback/"_s))
                found.append(request);
        return found;
    }
    // Waits join this with a count of requests or questions. The count alone could be reached
    // while a reply is still outstanding, and a zero here alone could simply mean that nothing has
    // started yet.
    bool settled() const { return m_model->networkRequestCount() == 0; }
    // What a row looks like: background, number label, type label.
    std::tuple<QColor, QColor, QColor> colours(int row) const
    {
        QuestionTableCellView *cell = table()->cellForRow(row);
        return { cell->backgroundColor(), QuestionTableCellView::textColor(cell->questionNumberLabel()),
            QuestionTableCellView::textColor(cell->questionTypeLabel()) };
    }
    // The point is in the coordinates of the table's viewport, which is why the mouse clicks below
    // are sent to table()->viewport() and not to the table.
    QPoint rowCentre(int row) const { return table()->visualRect(table()->model()->index(row, 0)).center(); }
    // The text travels through the clipboard and the view's own paste(), so the length limit has
    // its say. setFeedback() by contrast puts its text in directly.
    void pasteText(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        feedback()->paste();
    }
    // Without a start the cursor goes to the end. Otherwise the anchor is set at the start and the
    // position moved on by the length: (text, 0, 10) selects the first ten characters, and (text,
    // 490) puts a bare cursor after the 490th.
    void setFeedback(const QString &text, int selectionStart = -1, int selectionLength = 0)
    {
        feedback()->setPlainText(text);
        QTextCursor cursor = feedback()->textCursor();
        cursor.setPosition(selectionStart < 0 ? int(text.size()) : selectionStart);
        cursor.setPosition(cursor.position() + selectionLength, QTextCursor::KeepAnchor);
        feedback()->setTextCursor(cursor);
    }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    FakeGatewayPort m_gateway;
    ScriptedAlertPresenter m_alerts;
    // Declared after m_alerts because it takes its address, and so undone before m_alerts is
    // destroyed.
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    VantryID m_sessionId = VantryID::randomVantryID();
    // The model stands before the window so that, even without TearDown(), members destroyed in
    // reverse order would take the window down first.
    std::unique_ptr<TWQuizzingSessionModel> m_model;
    std::unique_ptr<TWQuizzingAnswersAndResultsWindowController> m_window;
    // Not owned. It is set whenever a sheet is made and is not cleared when the sheet closes, so
    // after a close it tells that there once was a sheet and must not be followed.
    FakeQuizSettingsWindow *m_sheet = nullptr;
};

const QColor kBlue = TWColor::colorwithHexString(u"3399ff"_s, 1.0);
const QColor kGrey = TWColor::colorwithHexString(u"cccccc"_s, 1.0);

} // namespace

TEST_F(AnswersWindowTest, RowsShowTheCurrentQuestionBlueAndTheHoveredOneGrey)
{
    open(4);
    // The type label's usual colour is asked of the cell itself, so the test fixes when that
    // colour is used and not which one it is.
    const QColor typeDefault = table()->cellForRow(0)->questionTypeLabelDefaultTextColor();
    EXPECT_EQ(colours(0), std::make_tuple(kBlue, QColor(Qt::white), QColor(Qt::white)));
    EXPECT_EQ(colours(1), std::make_tuple(QColor(Qt::white), QColor(Qt::black), typeDefault));
    EXPECT_EQ(table()->cellForRow(2)->questionNumberLabel()->text(), u"Question 3"_s);
    EXPECT_EQ(table()->cellForRow(2)->questionTypeLabel()->text(), u"Multiple Choice"_s);

    SignalCount reloads(table(), &TWHoverTableView::rowsReloaded);
    // Entering reloads once but does not yet mark a row. The first move over row 2 brings the
    // second reload and the grey, the small move within the row brings none, and the move to row 0
    // brings the third.
    table()->mouseEntered(rowCentre(2));
    EXPECT_EQ(reloads.size(), 1);
    EXPECT_EQ(colours(2), std::make_tuple(QColor(Qt::white), QColor(Qt::black), typeDefault))
        << "the grey shows from the first movement on";
    table()->mouseMoved(rowCentre(2));
    EXPECT_EQ(colours(2), std::make_tuple(kGrey, QColor(Qt::black), typeDefault));
    table()->mouseMoved(rowCentre(2) + QPoint(3, 2));
    EXPECT_EQ(reloads.size(), 2) << "moving within one row reloads nothing";
    table()->mouseMoved(rowCentre(0));
    EXPECT_EQ(reloads.size(), 3);
    EXPECT_EQ(colours(0), std::make_tuple(kBlue, QColor(Qt::white), QColor(Qt::white)))
        << "current stays blue";
    EXPECT_EQ(colours(2), std::make_tuple(QColor(Qt::white), QColor(Qt::black), typeDefault));
    // Row 3 is hovered so that leaving the table has a grey row to clear. Afterwards lastRow() is
    // -1, meaning that no row is under the mouse.
    table()->mouseMoved(rowCentre(3));
    table()->mouseExited();
    EXPECT_EQ(colours(3), std::make_tuple(QColor(Qt::white), QColor(Qt::black), typeDefault));
    EXPECT_EQ(table()->lastRow(), -1);
}

TEST_F(AnswersWindowTest, ArrowKeysStepWithoutWrappingAndDoNothingWhileTheSheetIsOpen)
{
    open(3);
    struct Case {
        int from;
        Qt::Key key;
        int to;
    };
    // With three questions the ends are 0 and 2. Up and Left at 0 stay at 0, Down and Right at 2
    // stay at 2, and between them Up and Left take one off while Down and Right add one.
    for (const Case &c : { Case { 0, Qt::Key_Up, 0 }, Case { 0, Qt::Key_Left, 0 },
             Case { 0, Qt::Key_Down, 1 }, Case { 1, Qt::Key_Right, 2 }, Case { 2, Qt::Key_Down, 2 },
             Case { 2, Qt::Key_Right, 2 }, Case { 2, Qt::Key_Up, 1 }, Case { 1, Qt::Key_Left, 0 } }) {
        // The starting row is chosen afresh for each case, so a failing case does not upset those
        // after it.
        m_window->tableView(table(), c.from);
        QTest::keyClick(table(), c.key);
        EXPECT_EQ(m_model->currentQuestionIndex(), c.to) << c.from << " key " << c.key;
        // The model's index and the table's selection are held in two places and must move
        // together.
        EXPECT_EQ(table()->selectedRow(), c.to);
    }

    QObject listener;
    QList<Notification> levels;
    // The observer's block writes to a local list, so it is removed straight after the one call of
    // interest. Later level changes then cannot add to the list or reach it once it is gone.
    NotificationCenter::defaultCenter().addObserver(&listener,
        QString::fromLatin1(kWindowLevelsShouldChangeNotification), nullptr,
        [&](const Notification &n) { levels.append(n); });
    m_window->settingsButton();
    NotificationCenter::defaultCenter().removeObserver(&listener);
    ASSERT_NE(m_sheet, nullptr);
    EXPECT_TRUE(m_model->isSessionSettingsWindowVisible());
    ASSERT_EQ(levels.size(), 1);
    EXPECT_EQ(levels[0].userInfo.value(QString::fromLatin1(kWindowLevelKey)).toInt(), kNormalWindowLevel);
    EXPECT_FALSE(m_window->isMovable());
    const QPoint before = m_window->window()->pos();
    // If the window could still be moved, this drag would shift it by 60 pixels both ways.
    QTest::mousePress(m_window->window(), Qt::LeftButton, {}, QPoint(300, 20));
    QTest::mouseMove(m_window->window(), QPoint(360, 80));
    QTest::mouseRelease(m_window->window(), Qt::LeftButton, {}, QPoint(360, 80));
    EXPECT_EQ(m_window->window()->pos(), before);
    // The last case above left the index at 0. Were the keys still working, Up would stay at 0,
    // Down go to 1, Left back to 0 and Right to 1, so the order of the keys makes sure that the
    // check for 0 notices it.
    for (Qt::Key key : { Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right })
        QTest::keyClick(table(), key);
    EXPECT_EQ(m_model->currentQuestionIndex(), 0);

    // Closing goes through the handler the window gave the sheet. That call must clear the model's
    // flag, make the window movable, give the keys back and let go of the settings controller.
    m_sheet->close();
    EXPECT_FALSE(m_model->isSessionSettingsWindowVisible());
    EXPECT_TRUE(m_window->isMovable());
    QTest::keyClick(table(), Qt::Key_Down);
    EXPECT_EQ(m_model->currentQuestionIndex(), 1);
    EXPECT_EQ(m_window->settingsController(), nullptr);
}

TEST_F(AnswersWindowTest, FeedbackStopsAtOneThousandCharactersWhateverIsTypedOrPasted)
{
    open(1);
    const QString pasted = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX"_s; // 50
    // Typing the 1001st character, Return or Tab at the limit.
    for (Qt::Key key : { Qt::Key_Z, Qt::Key_Return, Qt::Key_Tab }) {
        // The text is filled up again for each key, so one key getting through cannot hide what
        // the next one does.
        setFeedback(QString(1000, u'x'));
        QTest::keyClick(feedback(), key);
        EXPECT_EQ(feedback()->toPlainText(), QString(1000, u'x')) << key;
    }
    // The limit itself is allowed: 999 characters and one more make 1000, and the model's count
    // follows the view.
    setFeedback(QString(999, u'x'));
    QTest::keyClick(feedback(), Qt::Key_Z);
    EXPECT_EQ(feedback()->toPlainText().size(), 1000);
    EXPECT_EQ(m_model->feedbackTextCount(), 1000);

    struct Case {
        const char *what;
        int length;
        int selectionStart;
        int selectionLength;
        QString paste;
        QString expected;
    };
    const QString x980(980, u'x');
    // The room left is 1000 less the text that stays. At 980 it is 20; at 995 with 10 selected it
    // is 1000 - 985 = 15. A full text refuses a longer paste outright, so even the ten selected
    // characters stay. At 990 the nine digits leave room for one unit, but the emoji takes two in
    // UTF-16; it is dropped together with the z behind it, and the text ends at 999.
    const Case cases[] = {
        { "50 into 980 at the middle", 980, 490, 0, pasted,
            QString(490, u'x') + pasted.left(20) + QString(490, u'x') },
        { "50 over 10 in 995", 995, 0, 10, pasted, pasted.left(15) + QString(985, u'x') },
        { "lengthening paste at 1000", 1000, 1000, 0, pasted, QString(1000, u'x') },
        { "lengthening paste over a selection at 1000", 1000, 0, 10, pasted, QString(1000, u'x') },
        { "a tab is counted too", 998, 998, 0, u"\t\t\tab"_s, QString(998, u'x') + u"\t\t"_s },
        { "a pair is never split", 990, 990, 0, u"123456789\U0001F600z"_s,
            QString(990, u'x') + u"123456789"_s },
        { "what fits goes in whole", 990, 990, 0, u"\tab"_s, QString(990, u'x') + u"\tab"_s },
    };
    for (const Case &c : cases) {
        setFeedback(QString(c.length, u'x'), c.selectionStart, c.selectionLength);
        pasteText(c.paste);
        EXPECT_EQ(feedback()->toPlainText(), c.expected) << c.what;
        // The model must hold the shortened text too, since that is where the feedback to be saved
        // is taken from.
        EXPECT_EQ(m_model->feedbackString(), c.expected) << c.what;
    }
}

TEST_F(AnswersWindowTest, OpeningAndClosingWithoutEditsWritesNoFeedback)
{
    // Only question 1 is given feedback. Showing it fills the view from code, which must not count
    // as an edit.
    open(3, { u"Well done"_s });
    EXPECT_EQ(feedback()->toPlainText(), u"Well done"_s);
    EXPECT_EQ(m_model->feedbackString(), u"Well done"_s);
    // Changing the row leaves a question, and leaving is a moment at which changed text is sent.
    // Both leaves and the close must find nothing changed.
    m_window->tableView(table(), 1);
    m_window->tableView(table(), 0);
    m_window->closeButton();
    // A request that should not come cannot be waited for, so the test gives a wrong one 100 ms to
    // turn up.
    QTest::qWait(100);
    EXPECT_TRUE(feedbackRequests().isEmpty());
    EXPECT_FALSE(m_model->isAnswersAndResultsWindowVisible());
}

TEST_F(AnswersWindowTest, FeedbackIsSavedToTheQuestionItWasTypedFor)
{
    open(3);
    // The keys go to the focused view one by one, so this covers the way from typing to the model,
    // which setFeedback() skips in part.
    feedback()->setFocus();
    QTest::keyClicks(feedback(), u"Look at the units"_s);
    EXPECT_EQ(m_model->feedbackString(), u"Look at the units"_s);
    m_window->nextQuestionButton();
    EXPECT_EQ(m_model->currentQuestionIndex(), 1);
    // Both halves matter: the request has reached the service, and its reply has been taken in.
    // The question's stored feedback is checked below and depends on the reply.
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 1 && settled(); }));
    const JsonDictPtr body
        = VantryJSON::loadFromJSON(service().lastRequest(u"POST"_s, feedbackPath(1)).body).toDictionary();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value(u"instructorFeedback"_s).toString(), u"Look at the units"_s);
    EXPECT_EQ(m_model->sortedQuestions()[0]->instructorFeedback(), u"Look at the units"_s);
    EXPECT_TRUE(feedback()->toPlainText().isEmpty()) << "question 2 has none";

    // Back and forth without an edit: nothing more.
    m_window->previousQuestionButton();
    // The text comes back from the question itself now. Leaving it again with that same text is no
    // change, so the count of requests stays at one.
    EXPECT_EQ(feedback()->toPlainText(), u"Look at the units"_s);
    m_window->nextQuestionButton();
    QTest::qWait(100);
    EXPECT_EQ(feedbackRequests().size(), 1);
}

TEST_F(AnswersWindowTest, FeedbackWhoseSaveFailedIsSentAgainAtEveryLaterLeaveAndAtTheClose)
{
    // Each request takes the next reply. Question 1's text fails twice and is stored the third
    // time; question 2's fails once and is stored at the close. This makes five requests in all,
    // and the counts below follow that order.
    service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s,
        { FakeReply::json(500, "{}"), FakeReply::json(500, "{}"), FakeReply::json(200, "{}"),
            FakeReply::json(500, "{}"), FakeReply::json(200, "{}") });
    open(3);
    feedback()->setFocus();
    QTest::keyClicks(feedback(), u"Mind the units"_s);
    m_window->nextQuestionButton();
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 1 && settled(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCouldNotUpdateFeedbackMessage).arg(1));
    // The question's own feedback changes on success alone, so after a failure it still shows what
    // the service holds.
    EXPECT_TRUE(m_model->sortedQuestions()[0]->instructorFeedback().isEmpty());

    // Question 1 is left already: leaving question 2 sends its text again, and a failure is told once.
    m_window->nextQuestionButton();
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 2 && settled(); }));
    EXPECT_EQ(m_alerts.alerts().size(), 1);
    // Capturing starts here so that the log holds the third attempt's lines and not those of the
    // two failures.
    LogCapture log;
    // This goes from question 3 to question 2, so question 1 is neither the one left nor the one
    // shown when its text is finally stored.
    m_window->previousQuestionButton();
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 3 && settled(); }));
    EXPECT_EQ(feedbackRequests()[2].path, feedbackPath(1));
    EXPECT_EQ(m_model->sortedQuestions()[0]->instructorFeedback(), u"Mind the units"_s);
    EXPECT_EQ(log.lines().filter(u"Feedback updated for question"_s),
        QStringList({ u"kelo.quizzing: Question Feedback updated for question 1"_s }))
        << "the question it was stored on, not the one shown now";
    m_window->previousQuestionButton();
    EXPECT_EQ(feedback()->toPlainText(), u"Mind the units"_s);
    m_window->nextQuestionButton();
    QTest::qWait(100);
    EXPECT_EQ(feedbackRequests().size(), 3) << "a saved text is not sent again";

    // Question 2's failed text goes again at the close, and the past quiz's window stays until it is saved.
    setFeedback(u"Two"_s);
    // Question 2's text is sent as it is left and gets the fourth reply, a failure. It is a
    // different question from the first, so the instructor is told once more.
    m_window->previousQuestionButton();
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 4 && settled(); }));
    ASSERT_EQ(m_alerts.alerts().size(), 2);
    EXPECT_EQ(m_alerts.alerts()[1].messageText, QString::fromLatin1(kCouldNotUpdateFeedbackMessage).arg(2));
    // The close starts the fifth request. The window must still be visible straight after the
    // click and go once the reply is in.
    m_window->closeButton();
    EXPECT_TRUE(m_window->window()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !m_window->window()->isVisible(); }));
    EXPECT_EQ(feedbackRequests().size(), 5);
    EXPECT_EQ(feedbackRequests()[4].path, feedbackPath(2));
    EXPECT_EQ(m_model->sortedQuestions()[1]->instructorFeedback(), u"Two"_s);
    EXPECT_FALSE(m_model->isAnswersAndResultsWindowVisible());
    EXPECT_EQ(m_alerts.alerts().size(), 2);
}

TEST_F(AnswersWindowTest, APastQuizsWindowClosesOnlyOnceItsLastSaveIsDoneOrDiscarded)
{
    // The first reply is held back for 200 ms, so that the window can be seen waiting. The second
    // comes without a delay.
    service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s,
        { FakeReply::json(500, "{}").after(200ms), FakeReply::json(500, "{}") });
    open(3);
    setFeedback(u"Last words"_s);
    // Answers are given out in the order they are queued, as indexes into the alert's buttons: 0
    // is Send Again, 1 is Discard. The close sends, fails and asks; the first answer sends again,
    // that fails and asks again; the second answer lets the window go.
    m_alerts.answerWith(0); // send again
    m_alerts.answerWith(1); // discard
    m_window->closeButton();
    EXPECT_TRUE(m_window->window()->isVisible()) << "its save is still under way";
    ASSERT_TRUE(waitUntil([&] { return !m_window->window()->isVisible(); }));

    EXPECT_EQ(feedbackRequests().size(), 2);
    ASSERT_EQ(m_alerts.alerts().size(), 2) << "asked, not only told";
    for (const Alert &alert : m_alerts.alerts()) {
        EXPECT_EQ(alert.messageText, u"Your feedback on question 1 has not been saved."_s);
        EXPECT_EQ(alert.buttons, QStringList({ u"Send Again"_s, u"Discard"_s }));
    }
    // Discarding drops the waiting text without pretending that it was saved: nothing is left
    // unsaved, yet the question's stored feedback is still empty.
    EXPECT_FALSE(m_model->hasUnsavedFeedback());
    EXPECT_TRUE(m_model->sortedQuestions()[0]->instructorFeedback().isEmpty());
}

// Runs the program's main loop with the application's own end asked for (the Quit menu item, Ctrl+Q and
// closing the dashboard all call quit(); a signal raises); the exit code, or -1 if it never ended.
int quitThroughTheApplication(bool bySignal)
{
    // The application object has to exist before the signal is raised. Left to its default action,
    // SIGTERM would end the test program itself instead of the loop.
    DesktopApplication desktop;
    // A zero timer fires once exec() is running, so the end is asked for from inside the loop, as
    // it would be by a user.
    QTimer::singleShot(0, &desktop, [&desktop, bySignal] {
        if (bySignal)
            std::raise(SIGTERM);
        else
            desktop.quit();
    });
    // If the end never comes, the loop is left after 20 seconds with -1, and the test fails
    // instead of hanging. The timer is local, so after a normal end it dies with the function.
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    failsafe.start(20000);
    return QApplication::exec();
}

// Quitting with feedback typed and not saved sends it before the program ends; with feedback whose save
// fails, the instructor is asked as at the window's close, naming the question. A past quiz's window and a
// live quiz's alike. A signal does not ask: it sends, waits its bounded time and logs what it lost.
TEST_F(AnswersWindowTest, QuittingSendsTheTypedFeedbackOrAsksNamingTheQuestion)
{
    // The three switches make eight rounds. All send the text exactly once; an alert belongs to
    // the two rounds with a failing save and a plain Quit, and the log line to the two with a
    // failing save and a signal.
    for (const bool live : { false, true })
        for (const bool fails : { false, true })
            for (const bool bySignal : { false, true }) {
                SCOPED_TRACE(std::string(live ? "live" : "past") + (fails ? ", failing" : ", saved")
                    + (bySignal ? ", signal" : ", Quit"));
                // The service lives through all rounds. Its list is emptied so that the single
                // request expected below is this round's own.
                service().clearRequests();
                service().script(
                    u"POST"_s, u"/vantry/v1/question/feedback/*"_s, FakeReply::json(fails ? 500 : 200, "{}"));
                open(3, {}, live);
                feedback()->setFocus();
                QTest::keyClicks(feedback(), u"Mind the units"_s);
                ASSERT_TRUE(feedbackRequests().isEmpty()) << "typed, not yet sent";
                // The alerts are kept from round to round, so each round compares with the number
                // it started from.
                const qsizetype asked = m_alerts.alerts().size();
                // The answer is queued in every round, though an alert comes in just some of them.
                // One that was not used is taken out at the end of the round.
                m_alerts.answerWith(1); // discard, when asked
                LogCapture log;
                EXPECT_EQ(quitThroughTheApplication(bySignal), 0);
                // One request even where the save fails: Discard ends the matter, and a signal
                // does not try again.
                ASSERT_EQ(feedbackRequests().size(), 1);
                EXPECT_EQ(feedbackRequests()[0].path, feedbackPath(1));
                const JsonDictPtr body = VantryJSON::loadFromJSON(feedbackRequests()[0].body).toDictionary();
                ASSERT_TRUE(body);
                EXPECT_EQ(body->value(u"instructorFeedback"_s).toString(), u"Mind the units"_s);
                if (fails && !bySignal) {
                    ASSERT_EQ(m_alerts.alerts().size(), asked + 1);
                    EXPECT_EQ(m_alerts.alerts().last().messageText,
                        u"Your feedback on question 1 has not been saved."_s);
                } else {
                    EXPECT_EQ(m_alerts.alerts().size(), asked) << "nothing to ask, or a signal";
                }
                if (fails && bySignal) {
                    EXPECT_FALSE(
                        log.lines().filter(u"Feedback not saved before the program ended"_s).isEmpty());
                }
                // Blank alerts use up the answers left over. Otherwise they would pile up and
                // answer questions in later rounds.
                while (m_alerts.pendingAnswers() > 0)
                    m_alerts.runModal(Alert());
                // The old window must be gone before the next open(), which replaces the model
                // first and would leave this window pointing at a destroyed one.
                m_window->cleanup();
                m_window.reset();
                m_model.reset();
            }
}

// Quit asked twice while the feedback's save is still on its way: the program waits for that one save and
// ends once, after the service has the text; the second Quit starts nothing more.
TEST_F(AnswersWindowTest, QuitTwiceWhileTheFeedbackIsOnItsWayEndsOnceAfterTheSave)
{
    service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s, FakeReply::json(200, "{}").after(300ms));
    open(3);
    setFeedback(u"Mind the units"_s);
    // Ending the edit starts the save without leaving the question, so the text is already on its
    // way when the program is asked to quit.
    m_window->textShouldEndEditing();
    // This waits for the request alone and not for settled(): with the reply 300 ms away, the save
    // is still open when the loop starts.
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 1; }));
    const qsizetype asked = m_alerts.alerts().size();
    DesktopApplication desktop;
    // Both calls are made in one turn of the event loop, so the second finds the first still
    // waiting for the save.
    QTimer::singleShot(0, &desktop, [&desktop] {
        desktop.quit();
        desktop.quit();
    });
    QTimer failsafe;
    failsafe.setSingleShot(true);
    QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    failsafe.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(feedbackRequests().size(), 1) << "the text on its way is not sent again";
    // No request is open any more, which shows that the loop ended after the reply and not merely
    // after the request was sent.
    EXPECT_TRUE(settled());
    EXPECT_FALSE(m_model->hasUnsavedFeedback());
    EXPECT_EQ(m_alerts.alerts().size(), asked);
    m_window->cleanup();
}

// The save at the end of editing is still under way when the leave sends a newer text: the older one's
// success, arriving last, must not put its text back.
TEST_F(AnswersWindowTest, AnOlderSaveEndingLastChangesNothing)
{
    // Held back by 500 ms, the first save's success arrives after that of the second, so the
    // replies come in the opposite order to the texts.
    service().script(u"POST"_s, u"/vantry/v1/question/feedback/*"_s,
        { FakeReply::json(200, "{}").after(500ms), FakeReply::json(200, "{}") });
    open(2);
    setFeedback(u"First thought"_s);
    m_window->textShouldEndEditing();
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 1; }));
    setFeedback(u"Second thought"_s);
    m_window->nextQuestionButton();
    // Waiting for both requests to settle makes sure the late reply has been taken in; checked any
    // sooner, the stored text would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return feedbackRequests().size() == 2 && settled(); }));
    EXPECT_EQ(m_model->sortedQuestions()[0]->instructorFeedback(), u"Second thought"_s);

    // Returning to question 1 and leaving it again would send a third request if the older reply
    // had upset what counts as saved.
    m_window->previousQuestionButton();
    EXPECT_EQ(feedback()->toPlainText(), u"Second thought"_s);
    m_window->nextQuestionButton();
    QTest::qWait(100);
    ASSERT_EQ(feedbackRequests().size(), 2) << "the newer text stays on the service";
    const JsonDictPtr body = VantryJSON::loadFromJSON(feedbackRequests()[1].body).toDictionary();
    ASSERT_TRUE(body);
    EXPECT_EQ(body->value(u"instructorFeedback"_s).toString(), u"Second thought"_s);
}

// A gear that cannot act looks it (its picture faded, not the working one) and says why in its tooltip.
TEST_F(AnswersWindowTest, QuizSettingsDoNotOpenWhileTheQuizRunsOrOnceItIsOverAndTheGearSaysWhy)
{
    open(3);
    // The gear is looked up as a widget and clicked with the mouse. Calling settingsButton() on
    // the controller, as another test does, would pass by the button's disabled state.
    auto *button = m_window->window()->findChild<TWToolbarButtons *>(u"settingsButton"_s);
    ASSERT_TRUE(button);
    // The result says whether a sheet has been made at any time in this test, as m_sheet is not
    // cleared. The click that should succeed must therefore come last.
    const auto click = [&] {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        return m_sheet != nullptr;
    };
    // Equal cache keys mean that the two pictures share the same data, so no pixels are compared.
    // The last condition makes sure the disabled picture is not the working one under another
    // name.
    const auto looksOff = [&] {
        return !button->isEnabled() && button->image().cacheKey() == button->disabled().cacheKey()
            && button->disabled().cacheKey() != button->primary().cacheKey();
    };
    EXPECT_FALSE(looksOff());
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(kQuizSettingsToolTip));
    m_model->setIsQuizActive(true);
    EXPECT_FALSE(click()) << "running";
    EXPECT_TRUE(looksOff()) << "running";
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(kQuizSettingsWhileRunningToolTip));
    // Running is switched off before complete is switched on, so that the tooltip and the look
    // checked next have the finished quiz as their reason.
    m_model->setIsQuizActive(false);
    m_model->setIsQuizComplete(true);
    EXPECT_FALSE(click()) << "complete";
    EXPECT_TRUE(looksOff()) << "complete";
    EXPECT_EQ(button->toolTip(), QString::fromLatin1(kQuizSettingsAfterEndToolTip));
    m_model->setIsQuizComplete(false);
    EXPECT_FALSE(looksOff());
    EXPECT_TRUE(click()) << "before the start";
    m_sheet->close();
}

TEST_F(AnswersWindowTest, DeletingOrAddingQuestionsNeverMovesFeedbackOntoAnotherQuestion)
{
    open(3);
    const QString deletePath = u"/vantry/v1/session/quiz/question/delete/"_s + m_sessionId.description();
    const QString addPath = u"/vantry/v1/session/quiz/question/add/"_s + m_sessionId.description();

    // Question 2 is deleted with unsaved text: question 3 moves into its place and keeps its own feedback.
    m_window->tableView(table(), 1);
    // The text is in the view and has not been sent. Once its question is deleted it has nowhere
    // to go and must not be sent for the question that moves up.
    setFeedback(u"About question 2"_s);
    service().script(
        u"POST"_s, deletePath, FakeReply::json(200, sessionReply({ 1, 3 }, { QString(), u"Three"_s })));
    m_window->deleteQuestionButton();
    ASSERT_TRUE(waitUntil([&] { return m_model->sortedQuestions().size() == 2 && settled(); }));
    QTest::qWait(100);
    EXPECT_TRUE(feedbackRequests().isEmpty());
    // The index has not changed, but it now stands for question 3. A window that looked at the
    // index alone would take it for the same question and keep the deleted one's text.
    EXPECT_EQ(m_model->currentQuestionIndex(), 1);
    EXPECT_EQ(feedback()->toPlainText(), u"Three"_s);

    // Text typed for the last question goes to it after an add, not to the new question.
    setFeedback(u"Three, revised"_s);
    // The reply still carries the old text "Three" for question 3, since the revised one has not
    // been sent. The typed text must outlive that reply and go out as the one feedback request of
    // this test.
    service().script(u"POST"_s, addPath,
        FakeReply::json(200, sessionReply({ 1, 3, 4 }, { QString(), u"Three"_s, QString() })));
    m_window->addQuestionButton();
    ASSERT_TRUE(
        waitUntil([&] { return m_model->sortedQuestions().size() == 3 && feedbackRequests().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(feedbackRequests()[0].path, feedbackPath(3));
    // The window moves on to the new question by itself, which is what makes question 3's text due
    // for saving.
    EXPECT_EQ(m_model->selectedQuestion()->identifier(), quizQuestion(4)->identifier());
    EXPECT_TRUE(feedback()->toPlainText().isEmpty());
}

// Points typed while an added or deleted question is on its way: the service's answer moves the window to
// another question, which ends the entry; the points go to the question whose fields they were typed in (a
// deleted one takes nothing), never to the one shown after.
TEST_F(AnswersWindowTest, PointsTypedWhileQuestionsChangeGoToTheQuestionTheyWereTypedFor)
{
    open(3);
    // The fields take and lose the keyboard focus as they would for a user only in an active
    // window, and the end of an entry depends on that.
    m_window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window->window()));
    const QString deletePath = u"/vantry/v1/session/quiz/question/delete/"_s + m_sessionId.description();
    const QString addPath = u"/vantry/v1/session/quiz/question/add/"_s + m_sessionId.description();
    // All grade paths are joined into one string, so a single comparison checks both how many were
    // sent and for which question. An empty string means none.
    const auto gradePaths = [&] {
        QStringList paths;
        for (const RecordedRequest &request : service().requests())
            if (request.path.startsWith(u"/vantry/v1/question/grade/update/"_s))
                paths.append(request.path);
        return paths.join(u", "_s);
    };
    // The field is looked up anew at each use, as the window may show another question by then.
    // The old points are selected so that the digits replace them, and no Return follows: the
    // entry stays open.
    const auto typePoints = [&](const QString &points) {
        QLineEdit *field = m_window->answerScoresView()->answerTextFields().value(u"b"_s);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, points);
    };

    // Question 2 goes while points are typed for it: question 3 takes its place and nothing of them.
    m_window->tableView(table(), 1);
    service().script(u"POST"_s, deletePath, FakeReply::json(200, sessionReply({ 1, 3 })));
    // The delete is asked for before the typing, and its reply is waited for after it. The points
    // are thus still being entered when question 3 takes over the place.
    m_window->deleteQuestionButton();
    typePoints(u"4"_s);
    ASSERT_TRUE(waitUntil([&] { return m_model->sortedQuestions().size() == 2 && settled(); }));
    EXPECT_EQ(gradePaths(), QString()) << "nothing for question 3";

    // Points typed for the last question go to it after an add, not to the new question.
    service().script(u"POST"_s, addPath, FakeReply::json(200, sessionReply({ 1, 3, 4 })));
    // After the delete the window shows question 3, now the last. The 5 is typed for it before the
    // reply brings question 4 and moves the window there.
    m_window->addQuestionButton();
    typePoints(u"5"_s);
    ASSERT_TRUE(waitUntil([&] { return m_model->sortedQuestions().size() == 3 && settled(); }));
    EXPECT_EQ(
        gradePaths(), u"/vantry/v1/question/grade/update/"_s + quizQuestion(3)->identifier()->description());
}

// Points the field refuses, open while the service's answer moves the window to another question: they
// cannot stay with a question no longer shown, and are not sent; the instructor did not make the move, so
// nothing is asked, and a notice says plainly which text was not sent.
TEST_F(AnswersWindowTest, RefusedPointsMovedAwayByTheServiceAreSaidNotSent)
{
    open(3);
    m_window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window->window()));
    const QString deletePath = u"/vantry/v1/session/quiz/question/delete/"_s + m_sessionId.description();
    m_window->tableView(table(), 1);
    service().script(u"POST"_s, deletePath, FakeReply::json(200, sessionReply({ 1, 3 })));
    m_window->deleteQuestionButton();
    QLineEdit *field = m_window->answerScoresView()->answerTextFields().value(u"b"_s);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    // Negative points are refused by the field, so this entry can be neither taken nor carried
    // over to question 3.
    QTest::keyClicks(field, u"-3"_s);
    // The count is taken before the reply is waited for, so exactly one more alert means that the
    // notice came with the move.
    const qsizetype asked = m_alerts.alerts().size();
    ASSERT_TRUE(waitUntil([&] { return m_model->sortedQuestions().size() == 2 && settled(); }));
    for (const RecordedRequest &request : service().requests())
        EXPECT_FALSE(request.path.startsWith(u"/vantry/v1/question/grade/update/"_s))
            << "refused points sent";
    ASSERT_EQ(m_alerts.alerts().size(), asked + 1);
    const Alert &notice = m_alerts.alerts().last();
    // The notice quotes the refused text as it was typed, so the instructor can tell what was
    // lost.
    EXPECT_EQ(notice.messageText, QString::fromUtf8(kDroppedEntryMessage).arg(u"-3"_s));
    EXPECT_EQ(notice.buttons, QStringList { u"OK"_s }) << "nothing to choose: the move is the service's";
}

// The program takes the window away with its quiz (the session's end): points typed and not yet taken go out
// first, for their question; a text the field refuses is never sent; nothing is asked.
TEST_F(AnswersWindowTest, TheSessionsEndTakesThePointsTypedInTheWindowFirst)
{
    // One text the field takes and one it refuses go through the same steps, each with a live quiz
    // of its own.
    for (const QString &typed : { u"2.5"_s, u"-3"_s }) {
        SCOPED_TRACE(typed.toStdString());
        open(2, {}, true);
        m_window->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window->window()));
        QLineEdit *field = m_window->answerScoresView()->answerTextFields().value(u"b"_s);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
        const qsizetype asked = m_alerts.alerts().size();
        // The service keeps its requests from the round before. Only those recorded from here on
        // are looked at, so the first round's grade cannot be taken for one of the second.
        const qsizetype before = service().requests().size();
        // Called directly, as at the session's end, while the entry is still open: there has been
        // no Return, no change of question and no click on the close button.
        m_window->cleanup();
        const auto grades = [&] {
            QList<RecordedRequest> found;
            for (const RecordedRequest &request : service().requests().mid(before))
                if (request.path.startsWith(u"/vantry/v1/question/grade/update/"_s))
                    found.append(request);
            return found;
        };
        if (typed == u"2.5"_s) {
            ASSERT_TRUE(waitUntil([&] { return !grades().isEmpty(); })) << "the typed points went out";
            EXPECT_EQ(grades().first().path,
                u"/vantry/v1/question/grade/update/"_s + quizQuestion(1)->identifier()->description());
            // The body is searched for the typed value, so a request that merely repeated the old
            // points would not pass.
            EXPECT_TRUE(grades().first().body.contains("2.5")) << grades().first().body.toStdString();
        } else {
            EXPECT_TRUE(grades().isEmpty());
        }
        EXPECT_EQ(m_alerts.alerts().size(), asked);
        // The window goes before the model it points to, and both go before the next round opens
        // new ones.
        m_window.reset();
        m_model.reset();
    }
}

// Points taken as the window lost the keys (a question of the program's opened over it, the quit's) are not
// taken again when the window then goes: one grade, not the same one twice.
TEST_F(AnswersWindowTest, PointsTakenAsTheWindowLostTheKeysAreNotTakenAgainAsItGoes)
{
    open(2, {}, true);
    m_window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window->window()));
    QLineEdit *field = m_window->answerScoresView()->answerTextFields().value(u"b"_s);
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"2"_s);
    const auto grades = [&] {
        qsizetype found = 0;
        for (const RecordedRequest &request : service().requests())
            found += request.path.startsWith(u"/vantry/v1/question/grade/update/"_s) ? 1 : 0;
        return found;
    };
    // A second top-level window takes the activation away, and with it the keyboard focus from the
    // points field, without the quiz window being closed.
    QWidget question;
    question.setWindowTitle(u"Quit KELO Dedezeraz?"_s);
    question.show();
    question.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&question));
    // The first grade has to be sent and answered before the cleanup. Otherwise the final count
    // could not tell a repeated grade from a late one.
    ASSERT_TRUE(waitUntil([&] { return grades() == 1 && settled(); }))
        << "the points went out as the keys left";
    m_window->cleanup();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_EQ(grades(), 1);
}

TEST_F(AnswersWindowTest, GraphShowsTheSelectedQuestionsCountsAndAClickTogglesTheAnswer)
{
    open(2);
    const QuestionAnswerAdapterPtr adapter = m_model->adapterForQuestion(m_model->sortedQuestions()[0]);
    // A clicker's bucket is labelled in upper case.
    adapter->setAnswers(JsonDict::create({ { u"A"_s, 3 }, { u"a"_s, 0 }, { u"b"_s, 5 }, { u"d"_s, 1 } }));
    m_window->updateGraphData();
    QStringList counts;
    for (const JsonValue &v : *m_window->graphView()->data())
        counts.append(QString::number(v.toDouble()));
    // The bars run from A to E. The buckets "A" with 3 and "a" with 0 share one bar of 3, "b"
    // gives 5, "d" gives 1, and C and E, which nobody chose, are still there with 0.
    EXPECT_EQ(counts, (QStringList { u"3"_s, u"5"_s, u"0"_s, u"1"_s, u"0"_s }));
    EXPECT_EQ(m_window->graphView()->labels(), (QStringList { u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s }));

    SignalCount reloads(table(), &TWHoverTableView::rowsReloaded);
    const int heightBefore = m_window->graphView()->height();
    // This calls the handler for a click on the second bar. The label says B, but the correct
    // answer is stored in lower case, as "b".
    m_window->graphView(m_window->graphView(), 1);
    EXPECT_EQ(texts(adapter->correctAnswers()), QStringList { u"b"_s });
    EXPECT_EQ(reloads.size(), 1);
    // Marking an answer is sent to the service, so the checks on the graded look wait for the
    // reply.
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(table()->cellForRow(0)->gradedCheckmarkIconView()->isVisibleTo(table()->cellForRow(0)));
    EXPECT_TRUE(m_window->graphView()->correctForIndex(1));
    // A graded question takes a fixed strip of height from the graph, and the field of the answer
    // just marked shows its points.
    EXPECT_EQ(m_window->graphView()->height(), heightBefore - kGradedGraphShift);
    EXPECT_EQ(m_window->answerScoresView()->answerTextFields().value(u"b"_s)->text(), u"2"_s);

    // Without any answers at all the graph has nothing to draw.
    TWQuizzingSessionModel empty(m_sessionId, KeloCourse::course(), m_resolver);
    // The empty factory will do, as no settings are opened here. The window is declared after its
    // model, so it is destroyed first.
    TWQuizzingAnswersAndResultsWindowController window(&empty, {});
    EXPECT_TRUE(window.graphView()->data()->isEmpty());
    window.cleanup();
}

TEST_F(AnswersWindowTest, AnswersThatAreNoChoiceAreCountedUnderTheGraph)
{
    open(1);
    QLabel *line = m_window->unmatchedAnswersLabel();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isHidden());
    // Taken while the line is hidden, so that it can be compared both with the shrunken graph and
    // with the one restored at the end.
    const int graphHeight = m_window->graphView()->height();
    // A clicker class in text mode types words into a multiple-choice question: no bar, but answers all the
    // same.
    const QuestionAnswerAdapterPtr adapter = m_model->adapterForQuestion(m_model->sortedQuestions()[0]);
    adapter->setAnswers(JsonDict::create({ { u"A"_s, 2 }, { u"yes"_s, 3 }, { u"maybe"_s, 1 } }));
    m_window->updateGraphData();
    // "yes" with 3 and "maybe" with 1 make the 4 in the text; the 2 for "A" have their bar and are
    // not counted here.
    EXPECT_FALSE(line->isHidden());
    EXPECT_EQ(line->text(), u"4 answers match no choice"_s);
    EXPECT_EQ(line->textFormat(), Qt::PlainText);
    // The line lies under the score row and takes its room from the graph.
    EXPECT_LT(m_window->graphView()->height(), graphHeight);
    EXPECT_GE(line->y(), m_window->answerScoresView()->geometry().bottom());

    // Both keys now name a choice, whatever their case, so nothing is left over. The line must go
    // and give the graph its whole height back.
    adapter->setAnswers(JsonDict::create({ { u"A"_s, 2 }, { u"b"_s, 1 } }));
    m_window->updateGraphData();
    EXPECT_TRUE(line->isHidden());
    EXPECT_EQ(m_window->graphView()->height(), graphHeight);
}

TEST_F(AnswersWindowTest, SlidePanelShutsByTheListsWidthDownToAMinimum)
{
    open(2);
    QWidget *window = m_window->window();
    struct Case {
        int width;
        int shut;
        int reopened;
    };
    // Reopening keeps the minimum of a window with its list.
    for (const Case &c : { Case { 700, 490, 750 }, Case { 1000, 750, 1000 } }) {
        // A window with its list open may not be narrower than 750, so the minimum is lifted first
        // or the resize to 700 would not take.
        window->setMinimumSize(0, 0);
        window->resize(c.width, kAnswersWindowHeight);
        m_window->slidePanelButton();
        EXPECT_TRUE(m_window->isSlidePanelHidden());
        EXPECT_EQ(window->width(), c.shut) << c.width;
        EXPECT_EQ(window->minimumSize(), QSize(490, 503));
        // With the list shut, the right pane and the warning must start at the left edge and fill
        // the window, or a gap would remain where the list was.
        EXPECT_EQ(m_window->rightView()->geometry().x(), 0);
        EXPECT_EQ(m_window->rightView()->width(), c.shut);
        EXPECT_EQ(m_window->warningMessageView()->geometry().x(), 0);
        EXPECT_EQ(m_window->warningMessageView()->width(), c.shut);
        m_window->slidePanelButton();
        EXPECT_FALSE(m_window->isSlidePanelHidden());
        EXPECT_EQ(window->width(), c.reopened) << c.width;
        EXPECT_EQ(window->minimumSize(), QSize(750, 503));
        EXPECT_EQ(m_window->rightView()->geometry().x(), kAnswersLeftPaneWidth);
        EXPECT_EQ(m_window->rightView()->width(), c.reopened - kAnswersLeftPaneWidth);
        const QWidget *container = m_window->warningButtonsAndLabelContainer();
        // The warning's buttons are centred over the right pane and not over the whole window. The
        // halving is in whole pixels, as in the expected value.
        EXPECT_EQ(container->x(), (m_window->warningMessageView()->width() - container->width()) / 2);
    }
}

TEST_F(AnswersWindowTest, NothingReactsWhileTheSessionEndAlertShows)
{
    open(3);
    m_model->setIsSessionEndAlertHidden(false);
    // A real click on the viewport is needed, since calling the controller's row handler would not
    // show whether the table lets the mouse through.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(m_model->currentQuestionIndex(), 0);
    EXPECT_FALSE(m_window->graphView()->allowSelection());
    for (QLineEdit *field : m_window->answerScoresView()->answerTextFields())
        EXPECT_FALSE(field->isEnabled());
    // The same click on the same row now works, which shows that it was the alert that held it
    // back and not the position.
    m_model->setIsSessionEndAlertHidden(true);
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, rowCentre(2));
    EXPECT_EQ(m_model->currentQuestionIndex(), 2);
    EXPECT_TRUE(m_window->graphView()->allowSelection());
}

TEST_F(AnswersWindowTest, AddingPastNinetyNineWithABaseStationAsksFirst)
{
    const QString addPath = u"/vantry/v1/session/quiz/question/add/"_s + m_sessionId.description();
    m_gateway.setGatewayConnected(true);
    open(98);
    // The add fails on purpose: what counts is whether it was sent, and the quiz need not grow for
    // that.
    service().script(u"POST"_s, addPath, FakeReply::json(500, "{}"));
    // Alerts are picked by their text, so others, such as one about the failed add, do not upset
    // the count.
    const auto lengthAlerts = [this] {
        QList<Alert> found;
        for (const Alert &alert : m_alerts.alerts())
            if (alert.messageText == QString::fromLatin1(kQuizLengthNotSupportedMessage))
                found.append(alert);
        return found;
    };
    // 98 questions and one more make 99, the most that goes without asking.
    m_window->addQuestionButton();
    ASSERT_TRUE(waitUntil([&] { return settled(); }));
    EXPECT_TRUE(lengthAlerts().isEmpty()) << "99 questions need no question";
    EXPECT_EQ(service().requests(u"POST"_s, addPath).size(), 1);
    m_window->cleanup();
    m_window.reset();

    open(99);
    // Here 99 and one more make 100, so the question comes. The No is queued beforehand because
    // the alert is answered while the button's call is still running.
    m_alerts.answerWith(0); // "No"
    m_window->addQuestionButton();
    ASSERT_EQ(lengthAlerts().size(), 1);
    EXPECT_TRUE(lengthAlerts()[0].informativeText.contains(u"will have 100 questions"_s));
    EXPECT_EQ(lengthAlerts()[0].buttons, (QStringList { u"No"_s, u"Yes"_s }));
    EXPECT_EQ(m_model->networkRequestCount(), 0);
    EXPECT_EQ(m_model->windowLevel(), kStatusWindowLevel);
    // The count of add requests is still the one from the first half; the short wait gives a
    // wrongly sent one time to arrive.
    QTest::qWait(50);
    EXPECT_EQ(service().requests(u"POST"_s, addPath).size(), 1);
}

// The header's buttons stand out from its dark ground as working controls do (the contrast asked of a
// control's picture, 3:1), not in the grey of disabled ones.
TEST_F(AnswersWindowTest, TheHeadersButtonsStandOutFromItsGround)
{
    open(2);
    QWidget *header = m_window->window()->findChild<QWidget *>(u"headerView"_s);
    ASSERT_NE(header, nullptr);
    const QImage ground = header->grab().toImage();
    // The ground is sampled in the middle, just above the bottom edge, so the comparison needs no
    // fixed colour. The point must stay clear of any button or text.
    const QColor background = ground.pixelColor(ground.width() / 2, ground.height() - 2);
    // This is the relative luminance of the WCAG contrast rule: each channel is made linear and
    // weighted by how bright it looks. Black gives 0 and white 1, so their contrast is 1.05 / 0.05
    // = 21.
    const auto luminance = [](const QColor &c) {
        const auto channel
            = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    for (const char *name : { "closeButton", "slidePanelButton", "exportButton", "settingsButton" }) {
        SCOPED_TRACE(name);
        auto *button = header->findChild<QWidget *>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible());
        EXPECT_TRUE(button->isEnabled());
        // The header is drawn together with the button, so the see-through parts of the picture
        // show the real ground. The button's geometry is relative to its parent, hence it has to
        // be a direct child of the header.
        const QImage drawn = header->grab(button->geometry()).toImage();
        double best = 1.0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const double a = luminance(drawn.pixelColor(x, y)) + 0.05;
                const double b = luminance(background) + 0.05;
                // The lighter value is divided by the darker, so a button may stand out either
                // way. The strongest pixel decides, since the softened edges of a picture always
                // lie close to the ground.
                best = std::max(best, std::max(a, b) / std::min(a, b));
            }
        EXPECT_GE(best, 3.0);
    }
}

// A past quiz without questions: the window says so in place of the chart, and offers nothing to edit: no
// feedback box whose text would go nowhere, no results switch that would change the service, no settings.
TEST_F(AnswersWindowTest, APastQuizWithoutQuestionsSaysSoAndOffersNothingToEdit)
{
    open(0);
    // This makes sure that the window is treated as a past quiz, on which the message and the
    // disabled controls below depend.
    ASSERT_TRUE(m_model->isSavedSession());
    QLabel *message = m_window->noQuestionsLabel();
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), u"This session has no questions."_s);
    EXPECT_FALSE(m_window->graphView()->isVisible());
    EXPECT_FALSE(feedback()->isVisible());
    // The box is hidden and also read-only, so text cannot get in by another way, such as a focus
    // that stayed behind.
    EXPECT_TRUE(feedback()->isReadOnly());
    auto *results = m_window->window()->findChild<QCheckBox *>(u"studentFeedbackButton"_s);
    ASSERT_NE(results, nullptr);
    EXPECT_FALSE(results->isVisible());
    // The switch, too, is checked for both: hidden from view, and disabled so that nothing else
    // can set it off.
    EXPECT_FALSE(results->isEnabled());
    for (const QString &name : { u"settingsButton"_s, u"addQuestionButton"_s, u"deleteQuestionButton"_s }) {
        auto *button = m_window->window()->findChild<QWidget *>(name);
        ASSERT_NE(button, nullptr) << qPrintable(name);
        EXPECT_FALSE(button->isEnabled()) << qPrintable(name);
    }
    EXPECT_TRUE(feedbackRequests().isEmpty());
}

TEST_F(AnswersWindowTest, APastQuizWithQuestionsShowsNoSuchMessage)
{
    // The counterpart of the test before it: with questions the chart and an editable feedback box
    // are there, so the empty state cannot have become the usual one.
    open(2);
    EXPECT_FALSE(m_window->noQuestionsLabel()->isVisible());
    EXPECT_TRUE(m_window->graphView()->isVisible());
    EXPECT_TRUE(feedback()->isVisible());
    EXPECT_FALSE(feedback()->isReadOnly());
}
