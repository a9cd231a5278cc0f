// The results windows collection of a live and a past session: closing the only window, showing the
// results again, closing everything, compare windows, the remote's keys, question deletion moving the
// windows' selection (never past the end), controls blocked and freed, target grading swapped in and
// out, and the scoring settings window's outcome applied to the session.
#include "ResultsFixtures.h"

#include "results/grading/TWTargetGradingViewModel.h"
#include "results/grading/TWTargetGradingWindowController.h"
#include "results/graph/TWGraphView.h"
#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/graph/TWTextFieldsView.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "widgets/TWCollectionView.h"

#include "startup/DesktopApplication.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWWindowFrameMemory.h"

#include "QuitRun.h"
#include "alerts/CurrentInstance.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <csignal>

using namespace results_fixtures;

namespace {

// A session the collection can act on: it records what it was asked.
class CollectionSession : public FakeResultsSession {
public:
    KeloScoreSettingsPtr storedSettings;
    int historyLoads = 0;
    bool anyGraded = false;

    bool isAnyQuestionGraded() const override { return anyGraded; }
    void setScoreSettings(const KeloScoreSettingsPtr &scoreSettings) override
    {
        storedSettings = scoreSettings;
        settings = scoreSettings;
    }
    void loadQuestionHistory() override { ++historyLoads; }
};

// A settings window the test finishes by hand.
class FakeSettingsWindow : public TWSessionSettingsWindow {
public:
    FakeSettingsWindow() { m_window.installEventFilter(this); }
    QWidget *window() override { return &m_window; }
    bool isWindowVisible() const override { return m_visible; }
    void setIsWindowVisible(bool visible) override { m_visible = visible; }
    void setIsOverwritePrompt(bool prompt) override { overwritePrompt = prompt; }
    void setSessionId(const QString &id) override { sessionId = id; }
    KeloScoreSettingsPtr scoringSettings() const override { return settings; }
    void setScoringSettings(const KeloScoreSettingsPtr &value) override { settings = value; }
    bool isSettingsUpdated() const override { return updated; }
    void saveFrame() override { }
    void clearReferences() override { ++cleared; }

    void finishSaving()
    {
        updated = true;
        emit isSettingsUpdatedChanged();
    }

    bool overwritePrompt = false;
    QString sessionId;
    KeloScoreSettingsPtr settings;
    bool updated = false;
    int cleared = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &m_window && event->type() == QEvent::Close)
            emit windowWillClose();
        return false;
    }

private:
    QWidget m_window;
    bool m_visible = false;
};

// The 2.5 typed as b's points went out once, for the question the window showed (a past window opens on the
// first, a live one on the latest).
void expectTakenForTheQuestionShown(const Listener &scores, qint64 shown = 0)
{
    ASSERT_EQ(scores.posts.size(), 1);
    EXPECT_EQ(scores.posts[0].value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(), shown);
    EXPECT_EQ(scores.posts[0].value(QString::fromLatin1(kResponseKey)).toString(), u"b"_qs);
    EXPECT_DOUBLE_EQ(scores.posts[0].value(QString::fromLatin1(kScoreKey)).toDouble(), 2.5);
}

class ResultsWindowsCollectionUiTest : public ::testing::Test {
protected:
    void make(bool live, std::vector<KeloQuestionV5Ptr> questions)
    {
        TWWindowFrameMemory::forgetAllFrames();
        m_session->questions = std::move(questions);
        if (!live)
            m_session->past = PastSessionV3::pastSession();
        m_collection = std::make_unique<TWResultsWindowsCollectionController>(live);
        m_collection->model()->setPollingSessionModel(m_session);
        m_collection->model()->setParentWindow(&m_parent);
        m_collection->model()->setParentController(&m_owner);
        m_collection->setModalRunner([](QWidget *window) { window->show(); });
        m_collection->createObservers();
    }
    void TearDown() override
    {
        if (m_collection) {
            m_collection->closeAll();
            m_collection->cleanup();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QList<TWResultsWindowController *> windows() const { return m_collection->getResultsWindows(); }
    // The windows closed with their session and released, for the next round of a table.
    void closeEverything()
    {
        m_collection->closeAll();
        m_collection->cleanup();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Whether the field says, under it, why it refuses what it holds.
    static bool reasonShown(const QLineEdit *field)
    {
        const TWNumericFieldCheck *check = field ? TWNumericFieldCheck::of(field) : nullptr;
        return check && check->messageLabel() && check->messageLabel()->isVisible();
    }
    // A past poll of two multiple-choice questions in its one window, active, with the focus in the points
    // field of answer b of the first, its text selected (null if any of it did not come about).
    QLineEdit *focusedPointsField(bool live = false)
    {
        make(live, { question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) });
        m_collection->unhideWithWindowLevel(live ? kStatusWindowLevel : kNormalWindowLevel);
        if (windows().size() != 1)
            return nullptr;
        QWidget *window = windows().first()->window();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            return nullptr;
        QLineEdit *field = windows()
                               .first()
                               ->multipleChoiceResultsViewController()
                               ->answerScoresFieldsView()
                               ->answerTextFields()
                               .value(u"b"_qs);
        if (!field || !field->isVisible())
            return nullptr;
        field->setFocus();
        field->selectAll();
        return field;
    }

    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
    // A refused entry asks before a move or a close: answered (Keep Editing) here, never left to a real
    // modal dialog that nobody answers.
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
    QWidget m_parent;
    // The live toolbar that owns the session.
    QObject m_owner;
    std::shared_ptr<CollectionSession> m_session = std::make_shared<CollectionSession>();
    std::unique_ptr<TWResultsWindowsCollectionController> m_collection;
};

TEST_F(ResultsWindowsCollectionUiTest, aLiveSessionKeepsItsOnlyWindowHiddenAndShowsItAgain)
{
    make(true, { question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2) });
    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    ASSERT_EQ(windows().size(), 1);
    TWResultsWindowController *first = windows().first();
    EXPECT_TRUE(m_collection->windowsAreVisible());
    EXPECT_EQ(m_levels.windowLevel(first->window()), kStatusWindowLevel);

    Listener closed(kAllResultsWindowsDidCloseNotification);
    first->close();
    ASSERT_EQ(closed.posts.size(), 1);
    EXPECT_EQ(closed.posts[0].value(QString::fromLatin1(kQuestionCountKey)).toLongLong(), 2);
    EXPECT_FALSE(closed.posts[0].value(QString::fromLatin1(kIsPastSessionKey)).toBool());
    ASSERT_EQ(windows().size(), 1);
    EXPECT_FALSE(m_collection->windowsAreVisible());

    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows().first(), first);
    EXPECT_TRUE(first->window()->isVisible());

    // Closing everything: the last window's close posts, and the end of closeAll once more.
    m_collection->closeAll();
    EXPECT_EQ(closed.posts.size(), 3);
    EXPECT_TRUE(windows().isEmpty());
}

TEST_F(ResultsWindowsCollectionUiTest, aPastSessionReleasesItsOnlyWindow)
{
    make(false, { question(kQuestionTypeMulti, 1) });
    m_collection->unhideWithWindowLevel(kNormalWindowLevel);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_TRUE(windows().first()->model()->isSlidePanelToggled());
    QPointer<TWResultsWindowController> first = windows().first();

    Listener closed(kAllResultsWindowsDidCloseNotification);
    first->close();
    EXPECT_TRUE(windows().isEmpty());
    ASSERT_EQ(closed.posts.size(), 1);
    EXPECT_TRUE(closed.posts[0].value(QString::fromLatin1(kIsPastSessionKey)).toBool());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
}

// Points typed in a past poll's window and not yet taken when the instructor leaves the question or the
// window (by its title bar, its close button, or Next): a number is taken for its question, a refused text is
// sent by none of them (never as 0), its reason shown.
TEST_F(ResultsWindowsCollectionUiTest, leavingAPastWindowTakesThePointsTypedInItAndNothingRefused)
{
    enum class Way { TitleBar, CloseButton, Next };
    const auto leave = [this](Way way, const QString &typed) {
        QPointer<QLineEdit> field = focusedPointsField();
        ASSERT_NE(field, nullptr);
        TWResultsWindowController *controller = windows().first();
        QWidget *window = controller->window();
        Listener scores(kScoreResponseNotification);
        QTest::keyClicks(field, typed);
        if (way == Way::TitleBar)
            window->close();
        else if (way == Way::CloseButton)
            controller->close();
        else
            controller->nextQuestion();
        if (typed == u"-3"_qs) {
            EXPECT_TRUE(scores.posts.isEmpty());
            if (way == Way::Next) {
                EXPECT_TRUE(QTest::qWaitFor([&] {
                    const TWNumericFieldCheck *check = field ? TWNumericFieldCheck::of(field) : nullptr;
                    return check && check->messageLabel() && check->messageLabel()->isVisible();
                })) << "the reason is said";
                EXPECT_EQ(controller->model()->selectedQuestionIndex(), 0)
                    << "the entry stays with its question";
                EXPECT_EQ(field->text(), typed);
            }
            return;
        }
        expectTakenForTheQuestionShown(scores);
    };
    for (const Way way : { Way::TitleBar, Way::CloseButton, Way::Next })
        for (const QString &typed : { u"2.5"_qs, u"-3"_qs }) {
            SCOPED_TRACE(testing::Message() << "way " << int(way) << ", typed " << typed.toStdString());
            leave(way, typed);
            closeEverything();
        }
}

// The program closes the windows with their session (its end, the dashboard going): points typed and not yet
// taken go out for their question first, nothing is asked, and a refused text is never sent.
TEST_F(ResultsWindowsCollectionUiTest, closingEveryWindowWithItsSessionTakesThePointsTypedFirst)
{
    for (const QString &typed : { u"2.5"_qs, u"-3"_qs }) {
        SCOPED_TRACE(typed.toStdString());
        QPointer<QLineEdit> field = focusedPointsField();
        ASSERT_NE(field, nullptr);
        Listener scores(kScoreResponseNotification);
        QTest::keyClicks(field, typed);
        const qsizetype asked = m_alerts.alerts().size();
        m_collection->closeAll();
        EXPECT_EQ(m_alerts.alerts().size(), asked) << "the program's own close asks nothing";
        EXPECT_TRUE(windows().isEmpty());
        if (typed == u"-3"_qs) {
            EXPECT_TRUE(scores.posts.isEmpty());
        } else {
            expectTakenForTheQuestionShown(scores);
        }
        m_collection->cleanup();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The instructor ends the session while points are typed in its window: taken for their question before the
// windows go, nothing asked; a refused text is asked about first, and staying keeps the session and the text.
TEST_F(ResultsWindowsCollectionUiTest, endingTheSessionAsksAboutARefusedEntryFirst)
{
    struct Case {
        QString typed;
        int answer; // to the question, when one is asked: 0 Keep Editing, 1 Discard
        bool mayClose;
    };
    const Case cases[] = { { u"2.5"_qs, 0, true }, { u"-3"_qs, 0, false }, { u"-3"_qs, 1, true } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed.toStdString() << ", answer " << c.answer);
        QPointer<QLineEdit> field = focusedPointsField();
        ASSERT_NE(field, nullptr);
        Listener scores(kScoreResponseNotification);
        QTest::keyClicks(field, c.typed);
        const qsizetype asked = m_alerts.alerts().size();
        const bool refused = c.typed == u"-3"_qs;
        if (refused)
            m_alerts.answerWith(c.answer);
        EXPECT_EQ(m_collection->mayCloseAll(), c.mayClose);
        EXPECT_EQ(m_alerts.alerts().size(), asked + (refused ? 1 : 0));
        if (refused) {
            EXPECT_TRUE(scores.posts.isEmpty());
            EXPECT_EQ(field->text(), c.typed);
        } else {
            expectTakenForTheQuestionShown(scores);
        }
        if (!c.mayClose) {
            // The session's windows go back to their level, which hides and shows each: the reason stays.
            QWidget *window = windows().first()->window();
            window->hide();
            window->show();
            const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
            EXPECT_TRUE(check && check->messageLabel() && check->messageLabel()->isVisible());
        }
        closeEverything();
    }
}

// Points typed in a past poll's window, the focus still in the field, when the program ends (Quit, a signal):
// taken for their question before it ends, as the window's close takes them; a refused text is asked about
// at Quit (staying keeps it with its reason) and never sent.
TEST_F(ResultsWindowsCollectionUiTest, endingTheProgramTakesThePointsTypedInAPastWindow)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    struct Case {
        QString typed;
        bool bySignal;
        int answer; // to the question, when one is asked
    };
    const Case cases[] = { { u"2.5"_qs, false, 0 }, { u"2.5"_qs, true, 0 }, { u"-3"_qs, false, 0 },
        { u"-3"_qs, false, 1 }, { u"-3"_qs, true, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed.toStdString() << (c.bySignal ? " by a signal" : " by Quit")
                                        << ", answer " << c.answer);
        QPointer<QLineEdit> field = focusedPointsField();
        ASSERT_NE(field, nullptr);
        TWResultsWindowController *controller = windows().first();
        DesktopApplication desktop;
        Listener scores(kScoreResponseNotification);
        QTest::keyClicks(field, c.typed);
        const qsizetype asked = alerts.alerts().size();
        const bool refused = c.typed == u"-3"_qs;
        if (refused && !c.bySignal)
            alerts.answerWith(c.answer);
        const bool stays = refused && !c.bySignal && c.answer == 0;
        const auto end = [&] { c.bySignal ? void(std::raise(SIGTERM)) : desktop.quit(); };
        EXPECT_EQ(stays ? quit_run::runAfter(end) : quit_run::runUntilQuit(end),
            stays ? quit_run::kStillRunning : 0);
        EXPECT_EQ(alerts.alerts().size(), asked + (refused && !c.bySignal ? 1 : 0));
        if (refused) {
            EXPECT_TRUE(scores.posts.isEmpty());
        } else {
            expectTakenForTheQuestionShown(scores);
        }
        if (stays) {
            EXPECT_EQ(field->text(), c.typed);
            const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
            EXPECT_TRUE(check && check->messageLabel() && check->messageLabel()->isVisible());
            EXPECT_EQ(controller->model()->selectedQuestionIndex(), 0);
        }
        closeEverything();
    }
}

// A key the points field does not take (Up, Down) goes on to the question strip, which shows another question
// of the same kind while the entry is open: the points typed are taken for their own question first, never
// dropped, and never sent for the question shown now; a refused one holds the move.
TEST_F(ResultsWindowsCollectionUiTest, theStripsKeysTakeAnOpenPointsEntryForItsQuestion)
{
    QLineEdit *field = focusedPointsField();
    ASSERT_NE(field, nullptr);
    TWResultsWindowController *controller = windows().first();
    Listener scores(kScoreResponseNotification);
    QTest::keyClicks(field, u"2.5"_qs);
    QTest::keyClick(field, Qt::Key_Down);
    ASSERT_EQ(controller->model()->selectedQuestionIndex(), 1) << "the strip moved on";
    ASSERT_EQ(scores.posts.size(), 1);
    EXPECT_EQ(scores.posts[0].value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(), 0);
    EXPECT_DOUBLE_EQ(scores.posts[0].value(QString::fromLatin1(kScoreKey)).toDouble(), 2.5);

    // A refused entry holds the move, as typed, with its reason.
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"-3"_qs);
    const qsizetype asked = m_alerts.alerts().size();
    QTest::keyClick(field, Qt::Key_Up);
    EXPECT_EQ(m_alerts.alerts().size(), asked + 1) << "the refused entry is asked about";
    EXPECT_EQ(controller->model()->selectedQuestionIndex(), 1);
    EXPECT_EQ(field->text(), u"-3"_qs);
    EXPECT_EQ(scores.posts.size(), 1);
    const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
    EXPECT_TRUE(check && check->messageLabel() && check->messageLabel()->isVisible());
}

// A click on another question's thumbnail in the strip while points are typed: a number is taken for the
// question it was typed for; a refused text is asked about, and Keep Editing keeps the question (its
// thumbnail selected again), the text and its reason; Discard drops it unsent and the strip moves on.
TEST_F(ResultsWindowsCollectionUiTest, aClickInTheStripLeavesTheEntryAsNextDoes)
{
    for (const auto &[typed, answer] : { std::pair { u"2.5"_qs, 0 }, { u"-3"_qs, 0 }, { u"-3"_qs, 1 } }) {
        SCOPED_TRACE(testing::Message() << typed.toStdString() << ", answer " << answer);
        QPointer<QLineEdit> field = focusedPointsField();
        ASSERT_NE(field, nullptr);
        TWResultsWindowController *controller = windows().first();
        TWCollectionView *strip = controller->questionImagesCollectionView();
        ASSERT_TRUE(strip->isVisible()) << "a past window opens with its strip";
        Listener scores(kScoreResponseNotification);
        QTest::keyClicks(field, typed);
        const qsizetype asked = m_alerts.alerts().size();
        const bool refused = typed == u"-3"_qs;
        if (refused)
            m_alerts.answerWith(answer);
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->rectForCellAtIndex(1).center().toPoint());
        EXPECT_EQ(m_alerts.alerts().size(), asked + (refused ? 1 : 0));
        const bool stays = refused && answer == 0;
        EXPECT_EQ(controller->model()->selectedQuestionIndex(), stays ? 0 : 1);
        EXPECT_EQ(strip->selection(), TWCollectionView::IndexSet { quint64(stays ? 0 : 1) });
        if (refused) {
            EXPECT_TRUE(scores.posts.isEmpty());
            EXPECT_EQ(field->text() == typed, stays);
        } else {
            expectTakenForTheQuestionShown(scores);
        }
        if (stays) {
            EXPECT_TRUE(reasonShown(field));
        }
        closeEverything();
    }
}

// Escape and Ctrl+W in a live session's results window, typed in its points field, leave the window as its
// close box does: the points typed go out for their question and the window hides (the session keeps it for
// the next Results); a refused entry is asked about, and Keep Editing keeps the window and the text.
TEST_F(ResultsWindowsCollectionUiTest, escapeAndCtrlWLeaveALiveWindowAsItsCloseBoxDoes)
{
    DesktopApplication desktop;
    for (const QKeyCombination key : { QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W }) {
        for (const QString &typed : { u"2.5"_qs, u"-3"_qs }) {
            SCOPED_TRACE(testing::Message()
                << QKeySequence(key).toString().toStdString() << ", " << typed.toStdString());
            QPointer<QLineEdit> field = focusedPointsField(true);
            ASSERT_NE(field, nullptr);
            QWidget *window = windows().first()->window();
            const qint64 shown = windows().first()->model()->selectedQuestionIndex();
            Listener scores(kScoreResponseNotification);
            QTest::keyClicks(field, typed);
            const qsizetype asked = m_alerts.alerts().size();
            QTest::keyClick(field, key.key(), key.keyboardModifiers());
            if (typed == u"-3"_qs) {
                EXPECT_EQ(m_alerts.alerts().size(), asked + 1) << "the refused entry is asked about";
                EXPECT_TRUE(window->isVisible());
                EXPECT_EQ(field->text(), typed);
                EXPECT_TRUE(scores.posts.isEmpty());
            } else {
                EXPECT_EQ(m_alerts.alerts().size(), asked);
                EXPECT_FALSE(window->isVisible()) << "the window stayed";
                expectTakenForTheQuestionShown(scores, shown);
            }
            closeEverything();
        }
    }
}

namespace {

    // The session ends while the refused entry's question is up: the windows go (deleted in the question's
    // loop) and the instructor's answer, Discard, comes after.
    class ReleasingQuestion : public AlertPresenter {
    public:
        int runModal(const Alert &) override
        {
            ++asked;
            release();
            return 1;
        }
        std::function<void()> release;
        int asked = 0;
    };

} // namespace

// Next after that question touches nothing of the window that went.
TEST_F(ResultsWindowsCollectionUiTest, aWindowReleasedDuringTheRefusedEntrysQuestionIsLeftAlone)
{
    QLineEdit *field = focusedPointsField();
    ASSERT_NE(field, nullptr);
    QPointer<TWResultsWindowController> controller = windows().first();
    QTest::keyClicks(field, u"-3"_qs);
    ReleasingQuestion question;
    question.release = [&] {
        m_collection->closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    ScopedCurrent<AlertPresenter> inPlace(&question);
    controller->nextQuestion();
    EXPECT_EQ(question.asked, 1);
    EXPECT_TRUE(controller.isNull()) << "the window was to go during the question";
}

TEST_F(ResultsWindowsCollectionUiTest, opensACompareWindowBesideItsSourceAtItsLevel)
{
    make(true, { question(kQuestionTypeMulti, 1) });
    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    TWResultsWindowController *source = windows().first();
    source->window()->setGeometry(100, 200, 700, 520);
    source->compare();
    ASSERT_EQ(windows().size(), 2);
    TWResultsWindowController *copy = windows().last();
    // 60 to the right and 40 lower on the screen.
    EXPECT_EQ(copy->window()->geometry().topLeft(), QPoint(160, 240));
    EXPECT_EQ(m_levels.windowLevel(copy->window()), kStatusWindowLevel);
    EXPECT_TRUE(copy->window()->isVisible());
    EXPECT_FALSE(copy->model()->isSettingUpCompareWindow());
}

TEST_F(ResultsWindowsCollectionUiTest, theRemoteActsOnlyOnASingleWindow)
{
    KeloQuestionV5Ptr choice = question(kQuestionTypeMulti, 1);
    choice->setQuestionAnswerBuckets(buckets({ { u"a"_qs, 3 }, { u"b"_qs, 5 } }));
    make(true, { choice });
    Listener right(kMoveHighlightRightForGraphViewNotification);
    Listener toggle(kToggleCorrectResponseNotification);

    m_collection->highlightRightAnswer();
    m_collection->selectAnswer();
    EXPECT_TRUE(right.posts.isEmpty());

    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    TWGraphView *graph = windows().first()->multipleChoiceResultsViewController()->graphView();
    ASSERT_EQ(graph->hoverIndex(), -1);
    m_collection->selectAnswer();
    EXPECT_TRUE(toggle.posts.isEmpty());
    m_collection->highlightRightAnswer();
    EXPECT_EQ(right.posts.size(), 1);
    ASSERT_GE(graph->hoverIndex(), 0);
    m_collection->selectAnswer();
    ASSERT_EQ(toggle.posts.size(), 1);
    EXPECT_EQ(toggle.posts[0].value(QString::fromLatin1(kQuestionIndexKey)).toLongLong(), 0);
    EXPECT_EQ(toggle.posts[0].value(QString::fromLatin1(kResponseKey)).toString(),
        graph->labels()[graph->hoverIndex()].toLower());

    windows().first()->compare();
    ASSERT_EQ(windows().size(), 2);
    m_collection->highlightRightAnswer();
    m_collection->selectAnswer();
    EXPECT_EQ(right.posts.size(), 1);
    EXPECT_EQ(toggle.posts.size(), 1);
}

TEST_F(ResultsWindowsCollectionUiTest, keepsEveryWindowsQuestionInRangeAfterADeletion)
{
    make(true,
        { question(kQuestionTypeMulti, 1), question(kQuestionTypeMulti, 2),
            question(kQuestionTypeMulti, 3) });
    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    windows().first()->compare();
    windows().first()->compare();
    ASSERT_EQ(windows().size(), 3);
    const qint64 shown[] = { 0, 1, 2 };
    for (int i = 0; i < 3; ++i)
        windows()[i]->model()->setSelectedQuestionIndex(shown[i]);
    const KeloQuestionV5Ptr third = m_session->questions[2];

    // Question 0 goes: the window that showed it stays at 0; the others follow their questions.
    m_session->questions.erase(m_session->questions.begin());
    NotificationCenter::defaultCenter().post(QString::fromLatin1(kOnQuestionDeletedNotification),
        &m_session->sender, { { QString::fromLatin1(kIndexKey), 0LL } });
    EXPECT_EQ(windows()[0]->model()->selectedQuestionIndex(), 0);
    EXPECT_EQ(windows()[1]->model()->selectedQuestionIndex(), 0);
    EXPECT_EQ(windows()[2]->model()->selectedQuestionIndex(), 1);
    EXPECT_EQ(windows()[2]->model()->selectedQuestion(), third);
    for (TWResultsWindowController *window : windows())
        EXPECT_LT(window->model()->selectedQuestionIndex(), qint64(m_session->questions.size()));
}

TEST_F(ResultsWindowsCollectionUiTest, blocksAndFreesEveryWindowsControls)
{
    make(true, { question(kQuestionTypeMulti, 1) });
    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    windows().first()->compare();
    const auto post = [](QObject *sender, const QVariantMap &info) {
        NotificationCenter::defaultCenter().post(
            QString::fromLatin1(kResultsWindowControlsShouldBeEnabledNotification), sender, info);
    };
    const QString enabled = QString::fromLatin1(kEnabledKey);
    // The owner's request (the end of the session) blocks them; another session's request frees
    // nothing; the session model's own reply does.
    post(&m_owner, { { enabled, false } });
    for (TWResultsWindowController *window : windows())
        EXPECT_FALSE(window->model()->isBlockingOverlayHidden());
    QObject otherSession;
    post(&otherSession, { { enabled, true } });
    post(&m_session->sender, {});
    for (TWResultsWindowController *window : windows())
        EXPECT_FALSE(window->model()->isBlockingOverlayHidden());
    post(&m_session->sender, { { enabled, true } });
    for (TWResultsWindowController *window : windows())
        EXPECT_TRUE(window->model()->isBlockingOverlayHidden());
}

TEST_F(ResultsWindowsCollectionUiTest, swapsAResultsWindowForItsGradingWindowAndBack)
{
    KeloQuestionV5Ptr target = targetQuestion(2, 1, false);
    target->setEndDate(VantryDate(1500.0));
    make(true, { target });
    m_collection->unhideWithWindowLevel(kStatusWindowLevel);
    TWResultsWindowController *results = windows().first();
    const auto grading = [&](bool enabled) {
        NotificationCenter::defaultCenter().post(QString::fromLatin1(kIsTargetGradingModeEnabledNotification),
            results,
            { { QString::fromLatin1(kIsEnabledKey), enabled },
                { QString::fromLatin1(kGradedQuestionKey), QVariant::fromValue(target) } });
    };
    grading(true);
    ASSERT_EQ(m_collection->model()->targetGradingWindows().size(), 1);
    TWTargetGradingWindowController *window = m_collection->model()->targetGradingWindows().first();
    EXPECT_EQ(window->model()->parentController(), results);
    EXPECT_EQ(window->model()->currentQuestionForTargetGrading(), target);
    EXPECT_TRUE(results->model()->isTargetGradingModeEnabled());
    EXPECT_FALSE(results->window()->isVisible());
    EXPECT_TRUE(m_collection->windowsAreVisible());
    m_collection->hideAllTargetGradingWindows();
    EXPECT_FALSE(m_collection->windowsAreVisible());

    grading(false);
    EXPECT_TRUE(m_collection->model()->targetGradingWindows().isEmpty());
    EXPECT_FALSE(results->model()->isTargetGradingModeEnabled());
    EXPECT_TRUE(results->window()->isVisible());

    // A hidden window's flag stays as it was when grading opens for it.
    results->window()->hide();
    grading(true);
    EXPECT_FALSE(results->model()->isTargetGradingModeEnabled());
    EXPECT_EQ(m_collection->model()->targetGradingWindows().size(), 1);
}

TEST_F(ResultsWindowsCollectionUiTest, appliesTheSavedScoringSettingsAndClosesTheirWindow)
{
    make(false, { question(kQuestionTypeMulti, 1) });
    m_session->past->setIdentifier(VantryID::randomVantryID());
    m_session->anyGraded = true;
    m_session->settings = points(3, 1);
    QPointer<FakeSettingsWindow> settings;
    m_collection->setSessionSettingsWindowFactory([&settings] {
        auto window = std::make_unique<FakeSettingsWindow>();
        settings = window.get();
        return std::unique_ptr<TWSessionSettingsWindow>(std::move(window));
    });
    m_collection->unhideWithWindowLevel(kNormalWindowLevel);
    windows().first()->displaySessionSettings();
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isWindowVisible());
    EXPECT_TRUE(settings->overwritePrompt);
    EXPECT_EQ(settings->sessionId, m_session->past->identifier()->description());
    ASSERT_TRUE(settings->settings);
    EXPECT_NE(settings->settings, m_session->settings);
    EXPECT_EQ(settings->settings->pointsCorrectResponse().toDouble(), 3.0);

    KeloScoreSettingsPtr saved = points(7, 2);
    settings->settings = saved;
    settings->finishSaving();
    EXPECT_EQ(m_session->storedSettings, saved);
    EXPECT_EQ(m_session->historyLoads, 1);
    EXPECT_EQ(m_collection->model()->sessionSettingsController(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(settings.isNull());
}

} // namespace
