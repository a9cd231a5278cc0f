// The dashboard's hand-offs, signed in against the fake service: past sessions opened from the history (a
// poll in its results windows, a quiz in its answers window, the dashboard away meanwhile and back with a
// fresh history), the roster's odd replies, deleting a course and the course window's hold on the controls.
#include "SignedInDashboardFixture.h"

#include "courses/roster/TWCourseRosterViewController.h"
#include "dashboard/SessionWindowFactories.h"
#include "dashboard/TWDashboardCourseListController.h"
#include "dashboard/TWDashboardLeftViewController.h"
#include "dashboard/TWDashboardPastSessions.h"
#include "dashboard/TWDashboardToolbarViewController.h"
#include "dashboard/TWSessionHistoryViewController.h"
#include "quizzing/model/TWQuizzingSessionModel.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "session/TWPollingSessionModel.h"
#include "widgets/TWIndexButton.h"
#include "widgets/TWWindowFrameMemory.h"

#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"
#include "service/RestChangesInFlight.h"
#include "widgets/TWToolbarButtons.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>
#include <QWidget>
#include <QWindow>

using namespace Qt::Literals::StringLiterals;

namespace {

// Drives a signed-in dashboard through its notifications and panels while a fake service gives
// scripted replies and a scripted presenter answers the alerts. The fixture signs in with two
// courses, and its helpers load a history of three sessions. Opening a past session hides the
// dashboard, and closing that session's window brings it back with the history loaded again. The
// tests follow that round trip, its failures and the refusal of further clicks meanwhile, then the
// roster, the deletion of courses and the modal course window. Replies have to be scripted before
// the action that asks for them, and most results are waited for because they arrive through the
// event loop.
const QString kPhysics = u"A1B2C3D4-0000-4000-8000-00000000000A"_s;
const QString kChemistry = u"A1B2C3D4-0000-4000-8000-00000000000B"_s;
const QString kPoll = u"11111111-2222-4333-8444-555555555555"_s;
const QString kQuiz = u"66666666-7777-4888-8999-AAAAAAAAAAAA"_s;
// The history's session of type 7, neither a poll nor a quiz.
const QString kOdd = u"BBBBBBBB-CCCC-4DDD-8EEE-FFFFFFFFFFFF"_s;
const QString kHistoryPath = u"/vantry/v3/course/session/history"_s;
const QString kSettingsPath = u"/vantry/v1/scoring/settings/session"_s;
const QString kQuestionsPath = u"/vantry/v4/question"_s;
// The form with the star is for scripting replies; the prefix below finds the recorded requests,
// whose paths end in a real id.
const QString kSessionInfoPath = u"/vantry/v2/session/info/*"_s;
const QString kSessionInfoPrefix = u"/vantry/v2/session/info/"_s;

// Service order: the quiz, the poll, then a session of a type the dashboard does not open.
QByteArray historyReply()
{
    // The arguments are numbered poll, quiz, odd, while the rows stand as %2, %1, %3. Type 2 is
    // the poll and type 3 the quiz.
    return uR"({"sessions":[
        {"id":"%2","type":3,"sessionName":"B quiz","questionCount":1,"questionGradedCount":1,
         "dateAdded":1700000000000,"endDate":1700003600000},
        {"id":"%1","type":2,"sessionName":"A poll","questionCount":1,"questionGradedCount":1,
         "dateAdded":1700100000000,"endDate":1700103600000},
        {"id":"%3","type":7,"sessionName":"C other","questionCount":0,"questionGradedCount":0,
         "dateAdded":1700200000000,"endDate":1700203600000}]})"_s.arg(kPoll, kQuiz, kOdd)
        .toUtf8();
}

// A past quiz's window as the answers window offers it: shown by the model's flag, telling its close.
struct FakeAnswersWindow : QuizzingAnswersAndResultsWindow {
    explicit FakeAnswersWindow(TWQuizzingSessionModel *model)
        : model(model)
    {
        shown.setObjectName(u"FakeAnswersWindow"_s);
        // The widget is the connection's context, so the connection ends with it and the lambda
        // cannot run on a destroyed window.
        QObject::connect(model, &TWQuizzingSessionModel::isAnswersAndResultsWindowVisibleChanged, &shown,
            [this](bool visible) { shown.setVisible(visible); });
    }
    // The interface hands out a changeable widget from a const method, and here the widget is a
    // member, hence the cast.
    QWidget *window() const override { return const_cast<QWidget *>(&shown); }
    void setWindowWillCloseHandler(std::function<void()> handler) override { onClose = std::move(handler); }
    void cleanup() override { ++cleanups; }
    // Needs the close handler to be set already, since calling an empty function throws. The
    // handler comes last because the past session, this window included, is torn down as a result.
    void close()
    {
        shown.hide();
        onClose();
    }

    // Turns null when the model is destroyed, so a late look at it finds null and no dangling
    // pointer.
    QPointer<TWQuizzingSessionModel> model;
    QWidget shown;
    std::function<void()> onClose;
    int cleanups = 0;
};

class DashboardPastSessionsTest : public SignedInDashboardTest {
protected:
    // The window factories are put in place before the base set-up, so that the dashboard finds
    // them from its beginning. The course list is scripted before signing in, which loads it:
    // Physics becomes row 0 and Chemistry row 1.
    void SetUp() override
    {
        // Starts from the standard factories, so the answers window is the one kind replaced and
        // the results windows stay the application's own.
        SessionWindowFactories factories = SessionWindowFactories::standard();
        if (!m_realAnswersWindow)
            factories.answersAndResultsWindow = [this](TWQuizzingSessionModel *model) {
                // The plain pointer is noted before ownership passes to the caller. The list does
                // not keep the window alive, so its entries must not be used once the session has
                // closed.
                auto window = std::make_unique<FakeAnswersWindow>(model);
                m_answersWindows.append(window.get());
                return std::unique_ptr<QuizzingAnswersAndResultsWindow>(std::move(window));
            };
        m_factories.emplace(factories);
        SignedInDashboardTest::SetUp();
        service().script(u"GET"_s, kCoursesPath,
            FakeReply::json(200,
                u"{\"courses\":[{\"id\":\"%1\",\"name\":\"Physics\"},{\"id\":\"%2\",\"name\":\"Chemistry\"}]}"_s
                    .arg(kPhysics, kChemistry)
                    .toUtf8()));
        signIn();
        // The overlay covers the dashboard while it loads; the tests start once it is gone.
        ASSERT_TRUE(waitUntil([this] { return m_controller->overlayView()->isHidden(); }));
        m_controller->window()->show();
    }
    // The reverse of the set-up: the dashboard goes first, then the factories it may still use.
    void TearDown() override
    {
        SignedInDashboardTest::TearDown();
        m_factories.reset();
    }

    TWSessionHistoryViewController *history() const { return m_controller->sessionHistoryController(); }
    TWDashboardPastSessions *past() const { return m_controller->pastSessions(); }
    bool idle() const { return m_controller->overlayView()->isHidden(); }
    // Counts since the start of the test, so a test notes the number before an action and expects
    // one more after it.
    int historyLoads() { return int(service().requests(u"GET"_s, kHistoryPath).size()); }
    // The requests of a method whose path starts with the prefix.
    QList<RecordedRequest> requestsUnder(const QString &method, const QString &prefix)
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service().requests())
            if (request.method == method && request.path.startsWith(prefix))
                found.append(request);
        return found;
    }

    // Scripts the reply, posts what the toolbar's history button posts, and waits for the three
    // rows and the end of loading. A failed assertion leaves this helper but not the test that
    // called it.
    void showHistory()
    {
        service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, historyReply()));
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kCourseToolbarSessionHistoryButtonPressedNotification));
        ASSERT_TRUE(waitUntil([this] { return history()->model()->rowCount() == 3 && idle(); }));
    }
    // The row now showing the session of that name.
    int rowNamed(const QString &name) const
    {
        // Reads the names the table shows, so the answer follows the current sorting and must be
        // asked for again after a sort.
        for (int row = 0; row < history()->model()->rowCount(); ++row)
            if (history()->sessionNameButton(row)->text() == name)
                return row;
        return -1;
    }
    // While this flag is set the panel ignores clicks on sessions, so a flag left on would block
    // the history for good.
    bool historyReady() const { return !history()->model()->isAnswerAndResultsWindowVisible(); }
    // The quiz's row double-clicked, its session's information scripted.
    void doubleClickQuiz()
    {
        service().script(u"GET"_s, kSessionInfoPath,
            FakeReply::json(200,
                R"({"session":{"sessionName":"B quiz","questionCount":1,"defaultQuestionType":1},
                    "questions":[{"id":"C0000000-0000-4000-8000-000000000002","questionNumber":1,
                    "questionType":1}],"participants":[]})"));
        // The double-click handler takes no row and works on the current one, which therefore has
        // to be set first.
        history()->getTable()->setCurrentIndex(history()->model()->index(rowNamed(u"B quiz"_s), 0));
        history()->rowDoubleClicked();
    }

    // Set before SetUp: the application's own answers window in place of the fake.
    bool m_realAnswersWindow = false;
    // Filled in SetUp and not on construction, so that a derived class can choose the real answers
    // window in its constructor first.
    std::optional<ScopedSessionWindowFactories> m_factories;
    QList<FakeAnswersWindow *> m_answersWindows;
    // Declared before the object that makes it current. Members are destroyed in reverse order, so
    // the presenter is withdrawn before it goes; the window levels below follow the same rule.
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
};

} // namespace

TEST_F(DashboardPastSessionsTest, APastPollOpensTheClickedRowsSessionAndTheDashboardReturnsWithAFreshHistory)
{
    showHistory();
    // Sorted by name the rows no longer follow the service's order: the poll is now the first row.
    history()->model()->sort(TWSessionHistoryModel::SessionNameColumn, Qt::AscendingOrder);
    const int row = rowNamed(u"A poll"_s);
    // The service listed the quiz first. Using the table's row 0 as an index into the service's
    // order would open the quiz here.
    ASSERT_EQ(row, 0);
    // A past poll needs two replies, its scoring settings and its questions; both are scripted
    // before the click.
    service().script(u"GET"_s, kSettingsPath, FakeReply::json(200, R"({"pointsResponding":0.5})"));
    service().script(u"GET"_s, kQuestionsPath,
        FakeReply::json(200,
            uR"({"questions":[{"id":"C0000000-0000-4000-8000-000000000001","sessionId":"%1",
                "questionNumber":1,"questionType":1}]})"_s.arg(kPoll)
                .toUtf8()));
    history()->sessionNameClicked(row);

    // The dashboard hides once the poll's windows take over, which marks the end of opening.
    ASSERT_TRUE(waitUntil([this] { return m_controller->window()->isHidden(); }));
    // Compared in capitals, so the letter case the id is sent in does not matter. Asking for value
    // 0 of an empty list gives an empty request, and the check fails without a crash.
    EXPECT_EQ(QUrlQuery(service().requests(u"GET"_s, kSettingsPath).value(0).query)
                  .queryItemValue(u"id"_s)
                  .toUpper(),
        kPoll);
    TWResultsWindowsCollectionController *collection = past()->resultsCollectionController();
    ASSERT_NE(collection, nullptr);
    // The same collection class can show a running session; a past one must not count as active.
    EXPECT_FALSE(collection->isActiveSession());
    ASSERT_EQ(collection->getResultsWindows().size(), 1);
    EXPECT_TRUE(collection->getResultsWindows()[0]->window()->isVisible());
    // The dashboard's model and the past session share one polling model, and both let go of it on
    // closing.
    EXPECT_EQ(m_controller->model()->pollingSessionModel(), past()->pollingSessionModel());
    EXPECT_NE(past()->pollingSessionModel()->exportModel(), nullptr) << "the results windows export it";
    EXPECT_FALSE(m_controller->model()->isWindowVisible());
    // The hidden dashboard refuses to close while a past session is open.
    EXPECT_FALSE(m_controller->windowShouldClose());
    // While it shows, the panel opens no second session.
    history()->sessionNameClicked(rowNamed(u"B quiz"_s));
    EXPECT_TRUE(requestsUnder(u"GET"_s, kSessionInfoPrefix).isEmpty());

    // Noted before closing, since closing is what loads the history again.
    const int loadsBefore = historyLoads();
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, historyReply()));
    collection->getResultsWindows()[0]->close();
    // Exactly one more load: closing must refresh the history, and must do it once.
    ASSERT_TRUE(waitUntil([&] { return historyLoads() == loadsBefore + 1 && idle(); }));
    EXPECT_TRUE(m_controller->window()->isVisible());
    EXPECT_TRUE(m_controller->model()->isWindowVisible());
    // The collection is gone by now, so the local pointer to it must not be used from here on.
    EXPECT_EQ(past()->resultsCollectionController(), nullptr);
    EXPECT_EQ(m_controller->model()->pollingSessionModel(), nullptr);
    EXPECT_TRUE(m_controller->windowShouldClose());
    EXPECT_TRUE(historyReady());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

// A click where the widget is on screen, taken by whatever lies there on top (a veil over a greyed window).
void clickAsUser(QWidget *widget)
{
    QWidget *window = widget->window();
    // Finds the topmost visible child at the widget's centre, given in window coordinates. If an
    // overlay covers the button, the overlay gets the click and the button does not, just as for a
    // user.
    const QPoint centre = widget->mapTo(window, widget->rect().center());
    QWidget *target = window->childAt(centre);
    ASSERT_NE(target, nullptr);
    // The click's position is read in the coordinates of the widget that receives it, which may
    // not be the one asked for, hence the second mapping.
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(window, centre));
}

TEST_F(DashboardPastSessionsTest, APastPollsShareResultsTakesANewerClickWhileTheOlderIsSent)
{
    // The past poll's results window, its results hidden from students. On, then Off before the service
    // answered On: the window is not greyed, the switch shows each click with "Still sending" beside it, and
    // the service gets On then Off, the last click winning.
    showHistory();
    service().script(u"GET"_s, kSettingsPath, FakeReply::json(200, R"({"pointsResponding":0.5})"));
    service().script(u"GET"_s, kQuestionsPath,
        FakeReply::json(200,
            uR"({"questions":[{"id":"C0000000-0000-4000-8000-000000000001","sessionId":"%1",
                "questionNumber":1,"questionType":1}]})"_s.arg(kPoll)
                .toUtf8()));
    history()->sessionNameClicked(rowNamed(u"A poll"_s));
    // The collection may not exist yet while the replies are on their way, so it is tested for
    // null before its windows are counted.
    ASSERT_TRUE(waitUntil([this] {
        return past()->resultsCollectionController() != nullptr
            && past()->resultsCollectionController()->getResultsWindows().size() == 1;
    }));
    TWResultsWindowsCollectionController *collection = past()->resultsCollectionController();
    TWResultsWindowController *results = collection->getResultsWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(results->window()));
    // The requests made on opening have to be over, or a greyed window could come from them and
    // not from the switch.
    ASSERT_TRUE(waitUntil([&] { return past()->pollingSessionModel()->networkActivityCount() == 0; }));
    TWToolbarButtons *share = results->resultsShareButton();
    ASSERT_TRUE(share->isVisible());
    // State 0 is Off and state 1 is On.
    ASSERT_EQ(share->state(), 0);
    const QString path = u"/vantry/v1/session/setCombinedResultsVisibility/*"_s;
    // One script answers both the On and the Off request.
    service().script(u"POST"_s, path, FakeReply::json(200, R"({"ok":true})"));

    // Nothing waits between this click and the next, so the answer to On cannot have been handled
    // when Off is clicked.
    clickAsUser(share);
    EXPECT_TRUE(results->blockingOverlay()->isHidden()) << "the window is not greyed while On is sent";
    EXPECT_EQ(share->state(), 1);
    EXPECT_TRUE(results->resultsShareSendingLabel()->isVisible());
    clickAsUser(share);
    EXPECT_EQ(share->state(), 0) << "the newer click is taken";
    EXPECT_TRUE(results->resultsShareSendingLabel()->isVisible());

    // The count covers the change being sent and the one waiting behind it, so zero means that
    // both are settled.
    ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
    QStringList sent;
    // Dropping the star from the pattern leaves the prefix that the recorded paths start with.
    for (const RecordedRequest &request : requestsUnder(u"POST"_s, path.chopped(1)))
        sent.append(request.query);
    // Both are sent, in the order of the clicks; a service told Off first would end with the
    // results shown.
    EXPECT_EQ(sent.join(u' '), u"viewable=true viewable=false"_s);
    EXPECT_EQ(share->state(), 0);
    EXPECT_FALSE(results->resultsShareSendingLabel()->isVisible());
    EXPECT_TRUE(results->blockingOverlay()->isHidden());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(DashboardPastSessionsTest, APastPollsShareResultsOnOffOnEndsOnWhenTheServiceRefusesTheOff)
{
    // On, Off, On, each clicked before the service answered the one before; the service refuses the Off.
    // The last click wins: the switch ends On, and the last the service was told is On.
    showHistory();
    service().script(u"GET"_s, kSettingsPath, FakeReply::json(200, R"({"pointsResponding":0.5})"));
    service().script(u"GET"_s, kQuestionsPath,
        FakeReply::json(200,
            uR"({"questions":[{"id":"C0000000-0000-4000-8000-000000000001","sessionId":"%1",
                "questionNumber":1,"questionType":1}]})"_s.arg(kPoll)
                .toUtf8()));
    history()->sessionNameClicked(rowNamed(u"A poll"_s));
    ASSERT_TRUE(waitUntil([this] {
        return past()->resultsCollectionController() != nullptr
            && past()->resultsCollectionController()->getResultsWindows().size() == 1;
    }));
    TWResultsWindowController *results = past()->resultsCollectionController()->getResultsWindows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(results->window()));
    ASSERT_TRUE(waitUntil([&] { return past()->pollingSessionModel()->networkActivityCount() == 0; }));
    TWToolbarButtons *share = results->resultsShareButton();
    ASSERT_TRUE(share->isVisible());
    ASSERT_EQ(share->state(), 0);
    const QString path = u"/vantry/v1/session/setCombinedResultsVisibility/*"_s;
    // The replies are used in order: On is accepted, Off is refused and the second On is accepted.
    service().script(u"POST"_s, path,
        { FakeReply::json(200, R"({"ok":true})"), FakeReply::json(500, R"({"error":"refused"})"),
            FakeReply::json(200, R"({"ok":true})") });

    // On is held unanswered while Off is clicked; then Off is held, sent once On is answered, while On is
    // clicked again.
    const auto posts = [&] { return requestsUnder(u"POST"_s, path.chopped(1)).size(); };
    // While frozen the service still records requests but holds back its answers, so the test
    // decides which click meets which unanswered request.
    service().freeze();
    clickAsUser(share);
    clickAsUser(share);
    EXPECT_EQ(share->state(), 0);
    // Two clicks but one request: Off waits until On has been answered.
    ASSERT_TRUE(waitUntil([&] { return posts() == 1; }));
    // Thawing lets the answer to On go out, and freezing again at once holds the answer to Off,
    // which is sent as soon as On is settled.
    service().thaw();
    service().freeze();
    ASSERT_TRUE(waitUntil([&] { return posts() == 2; }));
    // This click comes while Off is unanswered, so the coming refusal must neither turn the switch
    // back nor raise an alert.
    clickAsUser(share);
    EXPECT_EQ(share->state(), 1);
    EXPECT_TRUE(results->resultsShareSendingLabel()->isVisible());
    service().thaw();

    ASSERT_TRUE(waitUntil([&] { return RestChangesInFlight::count() == 0; }));
    QStringList sent;
    for (const RecordedRequest &request : requestsUnder(u"POST"_s, path.chopped(1)))
        sent.append(request.query);
    // The refused Off was sent once and not repeated; the On that followed replaced it.
    EXPECT_EQ(sent.join(u' '), u"viewable=true viewable=false viewable=true"_s);
    EXPECT_EQ(share->state(), 1) << "the last click wins";
    EXPECT_FALSE(results->resultsShareSendingLabel()->isVisible());
    EXPECT_TRUE(results->blockingOverlay()->isHidden());
    EXPECT_TRUE(m_alerts.alerts().isEmpty()) << "the refused Off was taken over by the On after it";
}

TEST_F(DashboardPastSessionsTest, AFailedPastPollShowsNothingAndLeavesTheHistoryReady)
{
    showHistory();
    // Both requests of the poll fail, so two failures arrive for one session and the second must
    // cope with what the first has already cleared.
    service().script(u"GET"_s, kSettingsPath, FakeReply::json(500, R"({"error":"no"})"));
    service().script(u"GET"_s, kQuestionsPath, FakeReply::json(500, R"({"error":"no"})"));
    history()->sessionNameClicked(rowNamed(u"A poll"_s));
    // The polling model is dropped when opening fails, which makes its absence the sign that the
    // failure was handled.
    ASSERT_TRUE(waitUntil([this] { return past()->pollingSessionModel() == nullptr && idle(); }));
    // A failed past poll is silent, unlike a failed past quiz, which raises an alert.
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    EXPECT_TRUE(m_controller->window()->isVisible());
    EXPECT_EQ(past()->resultsCollectionController(), nullptr);
    EXPECT_TRUE(m_controller->windowShouldClose());
    EXPECT_TRUE(historyReady());
    // The second failing reply finds nothing left to tear down.
    QTest::qWait(100);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(DashboardPastSessionsTest, APastQuizOpensItsAnswersWindowAndTheDashboardReturnsWhenItCloses)
{
    showHistory();
    // Double-clicking the selected row opens it like its name does.
    doubleClickQuiz();
    ASSERT_TRUE(waitUntil([this] { return m_answersWindows.size() == 1; }));
    // The id is the end of the path here and not a query value; capitals again make the letter
    // case irrelevant.
    EXPECT_TRUE(requestsUnder(u"GET"_s, kSessionInfoPrefix).value(0).path.toUpper().endsWith(kQuiz));
    FakeAnswersWindow *window = m_answersWindows[0];
    // Asserted because the lines below go through the model. It is the very model the past session
    // holds, not a second one.
    ASSERT_EQ(window->model, past()->quizzingSessionHistoryModel());
    EXPECT_TRUE(window->model->isOpenedFromSessionHistory());
    // The quiz shares the dashboard's settings object, so both see the same values.
    EXPECT_EQ(window->model->allUserSettings(), m_controller->model()->allUserSettings());
    EXPECT_TRUE(window->shown.isVisible());
    // The window sits at the normal level and does not float above other windows.
    EXPECT_EQ(m_levels.windowLevel(&window->shown), kNormalWindowLevel);
    EXPECT_TRUE(m_controller->window()->isHidden());
    EXPECT_FALSE(m_controller->model()->isWindowVisible());
    EXPECT_TRUE(idle());

    const int loadsBefore = historyLoads();
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, historyReply()));
    // Calls the handler the dashboard installed, after which the window is to be released; it is
    // not touched again below.
    window->close();
    ASSERT_TRUE(waitUntil([&] { return historyLoads() == loadsBefore + 1 && idle(); }));
    // The window's controller may go later than the history's reload ends, so it has a wait of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return past()->answerAndResultsController() == nullptr; }));
    EXPECT_TRUE(m_controller->window()->isVisible());
    EXPECT_TRUE(m_controller->model()->isWindowVisible());
    EXPECT_EQ(past()->quizzingSessionHistoryModel(), nullptr);
    EXPECT_TRUE(historyReady());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

class PastQuizWindowTest : public DashboardPastSessionsTest {
protected:
    // The flag is set in the constructor because SetUp reads it when it chooses the factories.
    PastQuizWindowTest() { m_realAnswersWindow = true; }
    // Remembered frames outlast a single test, so they are forgotten here lest a later test open
    // its window where this one left it.
    ~PastQuizWindowTest() override { TWWindowFrameMemory::forgetAllFrames(); }

    // Uses expectations because a fatal assertion cannot stand in a function that returns a value.
    // It returns null when nothing opened, so callers assert on the result before using it.
    QWidget *openQuiz()
    {
        doubleClickQuiz();
        EXPECT_TRUE(waitUntil([this] { return past()->answerAndResultsController() != nullptr; }));
        QWidget *window
            = past()->answerAndResultsController() ? past()->answerAndResultsController()->window() : nullptr;
        EXPECT_TRUE(window != nullptr && window->isVisible());
        return window;
    }
};

// A past quiz's window opens centred on the dashboard's screen, never at its corner, and where the
// instructor left it the next time.
TEST_F(PastQuizWindowTest, OpensCentredAndThenWhereItWasLeft)
{
    // With no frame remembered, the first opening has to fall back to the centre.
    TWWindowFrameMemory::forgetAllFrames();
    const QRect screen = m_controller->window()->screen()->geometry();
    showHistory();
    QWidget *window = openQuiz();
    ASSERT_NE(window, nullptr);
    // Allows two pixels in all, across plus down, for the rounding of centres to whole pixels.
    EXPECT_LE((window->geometry().center() - screen.center()).manhattanLength(), 2)
        << window->geometry().x() << "," << window->geometry().y();

    // Measured from the screen's own corner, so the test also holds on a screen that does not
    // start at 0,0. It is far enough from the centre for the two places not to be confused.
    window->move(screen.topLeft() + QPoint(123, 77));
    // Closing loads the history again, so its reply has to be ready first.
    service().script(u"GET"_s, kHistoryPath, FakeReply::json(200, historyReply()));
    window->close();
    ASSERT_TRUE(waitUntil([&] { return past()->answerAndResultsController() == nullptr && idle(); }));
    window = openQuiz();
    ASSERT_NE(window, nullptr);
    // Both move and pos count the window's frame, so the two values can be compared directly.
    EXPECT_EQ(window->pos(), screen.topLeft() + QPoint(123, 77));
    window->close();
    ASSERT_TRUE(waitUntil([&] { return past()->answerAndResultsController() == nullptr && idle(); }));
}

TEST_F(DashboardPastSessionsTest, AFailedPastQuizSaysSoAndLeavesTheHistoryReady)
{
    showHistory();
    service().script(u"GET"_s, kSessionInfoPath, FakeReply::json(500, "{}"));
    history()->sessionNameClicked(rowNamed(u"B quiz"_s));
    // The alert marks the end of the failed request; the state is checked after it.
    ASSERT_TRUE(waitUntil([this] { return m_alerts.alerts().size() == 1; }));
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kQuizzingSessionInfoFailedMessage));
    // The factory was not called at all: the window is made after the session's information has
    // arrived.
    EXPECT_TRUE(m_answersWindows.isEmpty());
    EXPECT_EQ(past()->quizzingSessionHistoryModel(), nullptr);
    EXPECT_TRUE(m_controller->window()->isVisible());
    EXPECT_TRUE(idle());
    EXPECT_TRUE(historyReady());
}

// Whatever opens nothing must not leave the panel refusing every later click.
TEST_F(DashboardPastSessionsTest, ARequestThatOpensNothingLeavesTheHistoryReady)
{
    showHistory();
    // Does by hand what a click in the panel does: raises the flag that blocks further clicks,
    // then posts the notification. The dashboard must lower the flag itself when it opens nothing.
    const auto post = [this](const QVariantMap &userInfo) {
        history()->model()->setIsAnswerAndResultsWindowVisible(true);
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kCourseSessionNameWasClickedNotification), history(), userInfo);
    };
    // The user info carries a table row and not a session id, so the dashboard has to check it
    // against the table.
    const QString row = QString::fromLatin1(kSessionHistoryRowKey);
    const struct {
        const char *what;
        QVariantMap userInfo;
    } cases[] = {
        { "a type that is neither poll nor quiz", { { row, rowNamed(u"C other"_s) } } },
        { "no row", {} },
        { "row -1", { { row, -1 } } },
        { "a row past the table", { { row, 9 } } },
    };
    // The history has rows 0 to 2, so -1 and 9 lie outside on either side, and the empty map has
    // no row at all.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        post(c.userInfo);
        // Checked without waiting: the flag is lowered before the post returns.
        EXPECT_TRUE(historyReady());
    }
    // Nothing of a past session was asked for (the attendance round robin may ask meanwhile).
    for (const QString &prefix : { kSettingsPath, kQuestionsPath, kSessionInfoPrefix })
        EXPECT_TRUE(requestsUnder(u"GET"_s, prefix).isEmpty()) << prefix.toStdString();
    // Neither kind of session left anything behind.
    EXPECT_EQ(past()->resultsCollectionController(), nullptr);
    EXPECT_EQ(past()->quizzingSessionHistoryModel(), nullptr);
}

TEST_F(DashboardPastSessionsTest, TheRostersMissingCourseAndEmptyReplyAreSaid)
{
    const QString rosterPath = u"/vantry/v4/roster/course/*"_s;
    const QString rosterPrefix = u"/vantry/v4/roster/course/"_s;
    // No course selected: the roster shows, nothing is asked.
    m_controller->model()->setSelectedViewMode(PROFILE_VIEW_MODE);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseToolbarRosterButtonPressedNotification));
    EXPECT_EQ(m_controller->model()->selectedViewMode(), ROSTER_VIEW_MODE);
    EXPECT_FALSE(m_controller->rosterView()->isHidden());
    // Time for a stray request to be sent, since there is no event to wait for when nothing should
    // happen.
    QTest::qWait(50);
    EXPECT_TRUE(requestsUnder(u"GET"_s, rosterPrefix).isEmpty());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());

    // Asked for outright with a null id, the roster reports a failure at once and sends no
    // request. The button pressed with no course, just above, stays silent.
    m_controller->loadRosterWithCourseID(QString());
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    EXPECT_EQ(m_alerts.alerts()[0].messageText, QString::fromLatin1(kCourseRosterFailedMessage));
    EXPECT_TRUE(requestsUnder(u"GET"_s, rosterPrefix).isEmpty());

    // A reply that is no roster at all.
    service().script(u"GET"_s, rosterPath, FakeReply::json(200, "null"));
    m_controller->loadRosterWithCourseID(kPhysics);
    // The reply has status 200 and valid JSON but holds no roster, so it gets a message of its own
    // and not that of a failed request.
    ASSERT_TRUE(waitUntil([this] { return m_alerts.alerts().size() == 2 && idle(); }));
    EXPECT_EQ(m_alerts.alerts()[1].messageText, QString::fromLatin1(kCourseRosterNilMessage));
}

namespace {

class DashboardDeleteCourseTest : public DashboardPastSessionsTest {
protected:
    // The star pattern scripts the reply and the prefix below finds the requests, as with the
    // session information.
    static inline const QString kDeletePath = u"/vantry/v1/account/course/delete/*"_s;
    static inline const QString kDeletePrefix = u"/vantry/v1/account/course/delete/"_s;

    int deletes() { return int(requestsUnder(u"DELETE"_s, kDeletePrefix).size()); }
    void pressDelete()
    {
        // Posts what the delete button posts. No course is passed, so the dashboard deletes the
        // one selected at that moment.
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kDeleteCourseButtonWasPressedNotification));
    }
};

} // namespace

TEST_F(DashboardDeleteCourseTest, CancelSendsNothingAndOkRemovesTheCourseByItsLowerCasedId)
{
    service().script(u"DELETE"_s, kDeletePath, FakeReply::json(200, "{}"));
    // The answer is the index of a button, 0 for OK and 1 for Cancel. It is queued before the
    // press because the alert is answered as soon as it is shown.
    m_alerts.answerWith(1);
    pressDelete();
    ASSERT_EQ(m_alerts.alerts().size(), 1);
    const Alert &alert = m_alerts.alerts()[0];
    EXPECT_EQ(alert.messageText, QString::fromLatin1(kDeleteCourseMessage));
    EXPECT_EQ(alert.informativeText, QString::fromLatin1(kDeleteCourseInformative));
    EXPECT_EQ(alert.buttons, QStringList({ u"OK"_s, u"Cancel"_s }));
    // Leaves time for a request that must not come.
    QTest::qWait(50);
    EXPECT_EQ(deletes(), 0);
    EXPECT_EQ(m_controller->model()->activeCourses().size(), 2);

    // The list holds the id in capitals; the service is asked with it in lower case, and the course goes.
    m_controller->courseListController()->updateAfterTableRowSelected(1);
    // Row 1, Chemistry, is selected by now, so this OK deletes the second course and not the
    // first.
    m_alerts.answerWith(0);
    pressDelete();
    ASSERT_TRUE(waitUntil([this] { return m_controller->model()->activeCourses().size() == 1; }));
    // The id is compared exactly and not in capitals, because the lower case is the point here.
    EXPECT_EQ(requestsUnder(u"DELETE"_s, kDeletePrefix).value(0).path,
        u"/vantry/v1/account/course/delete/"_s + kChemistry.toLower());
    EXPECT_EQ(m_controller->model()->activeCourses()[0]->value(u"name"_s).toString(), u"Physics"_s);
    // The deleted row was the last, so the selection moves to the remaining course in row 0 and
    // its view is shown.
    EXPECT_EQ(m_controller->model()->selectedCourseIndex(), 0);
    EXPECT_EQ(m_controller->model()->selectedViewMode(), COURSE_VIEW_MODE);
}

TEST_F(DashboardDeleteCourseTest, WithNoCourseLeftTheEmptyStateShowsUnlessTheProfileDoes)
{
    service().script(u"DELETE"_s, kDeletePath, FakeReply::json(200, "{}"));
    // Each press raises one confirmation, so two answers are queued for the two deletions.
    for (int i = 0; i < 2; ++i)
        m_alerts.answerWith(0);
    pressDelete();
    // The second press has to wait for this: until the first course has left the list, it could
    // still be the selected one.
    ASSERT_TRUE(waitUntil([this] { return m_controller->model()->activeCourses().size() == 1; }));
    pressDelete();
    ASSERT_TRUE(waitUntil([this] { return m_controller->model()->activeCourses().isEmpty(); }));
    EXPECT_EQ(m_controller->model()->selectedViewMode(), ADD_COURSE_VIEW_MODE);
    // With both lists empty there is no row to select, and the view becomes the one for adding a
    // course.
    EXPECT_EQ(m_controller->model()->selectedCourseIndex(), -1);

    // The profile in view stays: a course deleted from an archive list that then is empty.
    const JsonDictPtr archived = JsonDict::create({ { u"id"_s, kPhysics }, { u"name"_s, u"Old"_s } });
    m_controller->model()->setArchivedCourses({ archived });
    // Switching to the archive takes both flags and then the row, since the flags alone do not
    // tell observers of a new selected course.
    m_controller->model()->setIsActiveCourseSelected(false);
    m_controller->model()->setIsArchivedCourseSelected(true);
    m_controller->model()->setSelectedCourseIndex(0);
    m_controller->model()->setSelectedViewMode(PROFILE_VIEW_MODE);
    m_controller->model()->setSelectedCourseIndex(0);
    m_alerts.answerWith(0);
    pressDelete();
    ASSERT_TRUE(waitUntil([this] { return m_controller->model()->archivedCourses().isEmpty(); }));
    // Once the archive is empty the selection returns to the active list, though that is empty
    // too.
    EXPECT_TRUE(m_controller->model()->isActiveCourseSelected());
    // The same empty lists led to the add-course view above; the profile is the exception and is
    // not replaced.
    EXPECT_EQ(m_controller->model()->selectedViewMode(), PROFILE_VIEW_MODE);
}

TEST_F(DashboardDeleteCourseTest, AFailedDeleteSaysSoAndKeepsTheLists)
{
    service().script(u"DELETE"_s, kDeletePath, FakeReply::json(500, R"({"error":"no"})"));
    m_alerts.answerWith(0);
    pressDelete();
    // Two alerts in all: first the confirmation, then the failure, which is why the message is
    // read from index 1.
    ASSERT_TRUE(waitUntil([this] { return m_alerts.alerts().size() == 2; }));
    EXPECT_EQ(m_alerts.alerts()[1].messageText, QString::fromLatin1(kDeleteCourseFailedMessage));
    EXPECT_EQ(m_controller->model()->activeCourses().size(), 2);
    // One request went out; a refused deletion is not tried again.
    EXPECT_EQ(deletes(), 1);
}

// The real course window: application-modal over a dashboard whose controls are off until it closes.
TEST_F(DashboardPastSessionsTest, TheCourseWindowIsModalOverDisabledControlsUntilItCloses)
{
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCourseSettingsButtonWasPressedNotification));
    // Checked without waiting: the window exists as soon as the notification has been posted.
    ASSERT_NE(m_controller->courseWindow(), nullptr);
    // A guarded pointer, since the widget is destroyed after it closes.
    QPointer<QWidget> window = m_controller->courseWindow()->courseWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Application-modal blocks input to the dashboard itself, in addition to the disabled controls
    // and the overlay checked below.
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(m_controller->model()->controlsShouldBeEnabled());
    EXPECT_FALSE(m_controller->addCourseButton()->isEnabled());
    EXPECT_TRUE(m_controller->blockingOverlay()->isVisible());

    window->close();
    // The controller is let go some time after the widget closes, and the checks below rely on
    // that having happened.
    ASSERT_TRUE(waitUntil([this] { return m_controller->courseWindow() == nullptr; }));
    EXPECT_TRUE(m_controller->model()->controlsShouldBeEnabled());
    EXPECT_TRUE(m_controller->addCourseButton()->isEnabled());
    EXPECT_FALSE(m_controller->blockingOverlay()->isVisible());

    // The dashboard takes clicks again: a click that comes through the window system, as the user's does,
    // reaches the New Course button.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QToolButton *add = m_controller->addCourseButton();
    QWindow *dashboard = add->window()->windowHandle();
    ASSERT_NE(dashboard, nullptr);
    // Sent to the native window and not to the button, so it passes the same modality check as a
    // user's click. The button's centre goes through global coordinates to reach those of that
    // window.
    QTest::mouseClick(
        dashboard, Qt::LeftButton, {}, dashboard->mapFromGlobal(add->mapToGlobal(add->rect().center())));
    ASSERT_NE(m_controller->courseWindow(), nullptr);
    QPointer<QWidget> again = m_controller->courseWindow()->courseWindow();
    // Escape closes the window as well, and must release it and its modal state just as closing it
    // does.
    QTest::keyClick(again, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([this] { return m_controller->courseWindow() == nullptr; }));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}
