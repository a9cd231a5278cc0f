// A past poll's results window while points typed in it wait to be sent again (the service lost the answer):
// the window goes on taking clicks, its toolbar's and its other points fields', against the fake service.
#include "CredentialedApi.h"
#include "ResultsFixtures.h"

#include "results/graph/TWMultipleChoiceResultsViewController.h"
#include "results/graph/TWTextFieldsView.h"
#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"
#include "session/TWPollingSessionModel.h"
#include "session/TWPollingSessionResultsSource.h"
#include "widgets/TWToolbarButtons.h"
#include "widgets/TWWindowFrameMemory.h"

#include "alerts/CurrentInstance.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace results_fixtures;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kQuestion = u"20000000-0000-4000-8000-000000000001"_s;

class GradeResendUiTest : public FakeServiceTest {
protected:
    void TearDown() override
    {
        // The held send goes out and is answered: a change left waiting would still be in flight for the
        // tests that run after this one in the same process (a quit there would wait for it).
        OutcomeRules::setPause({});
        service().script(u"POST"_s, m_gradePath, FakeReply::json(200, "{}"));
        for (const std::function<void()> &step : std::exchange(m_heldSends, {}))
            step();
        EXPECT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; })) << "the grade settled";
        if (m_collection) {
            m_collection->closeAll();
            m_collection->cleanup();
        }
        m_collection.reset();
        m_session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OutcomeRules::setPause({});
        m_heldSends.clear();
        FakeServiceTest::TearDown();
    }

    // Whether a click at the middle of target, as the window's own hit test finds its widget, lands on it.
    static bool clickReaches(QWidget *window, QWidget *target)
    {
        const QPoint at = target->mapTo(window, target->rect().center());
        QWidget *hit = window->childAt(at);
        return hit && (hit == target || target->isAncestorOf(hit));
    }

    QTemporaryDir m_dir;
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
    QWidget m_parent;
    QObject m_owner;
    std::unique_ptr<TWPollingSessionModel> m_session;
    std::unique_ptr<TWResultsWindowsCollectionController> m_collection;
    // The sends again the service's lost answer called for, held: the grade stays between two sends.
    QList<std::function<void()>> m_heldSends;
    const QString m_gradePath
        = u"/vantry/v1/question/grade/update/"_s + VantryID::identifierFromString(kQuestion)->description();
};

TEST_F(GradeResendUiTest, theWindowTakesClicksWhileAGradeIsSentAgain)
{
    ASSERT_TRUE(m_dir.isValid());
    // The service lost the first send's answer; the next send waits, as long as the test lasts.
    const QString &gradePath = m_gradePath;
    service().script(u"POST"_s, gradePath, FakeReply::dropped());
    OutcomeRules::setPause(
        [this](std::chrono::milliseconds, const std::function<void()> &step) { m_heldSends.append(step); });

    TWWindowFrameMemory::forgetAllFrames();
    m_session = std::make_unique<TWPollingSessionModel>(PastSessionV3::pastSession(), nullptr,
        KeloCourse::course(), QString(), credentialedApi(service(), kUser, QDir(m_dir.path())));
    KeloQuestionV5Ptr shown = question(kQuestionTypeMulti, 1);
    shown->setIdentifier(VantryID::identifierFromString(kQuestion));
    m_session->setSortedQuestions({ shown, question(kQuestionTypeMulti, 2) });
    m_collection = std::make_unique<TWResultsWindowsCollectionController>(false);
    m_collection->model()->setPollingSessionModel(TWPollingSessionResultsSource::sourceFor(m_session.get()));
    m_collection->model()->setParentWindow(&m_parent);
    m_collection->model()->setParentController(&m_owner);
    m_collection->setModalRunner([](QWidget *window) { window->show(); });
    m_collection->createObservers();
    m_collection->unhideWithWindowLevel(kNormalWindowLevel);
    ASSERT_EQ(m_collection->getResultsWindows().size(), 1);
    TWResultsWindowController *controller = m_collection->getResultsWindows().first();
    QWidget *window = controller->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QMap<QString, QLineEdit *> fields
        = controller->multipleChoiceResultsViewController()->answerScoresFieldsView()->answerTextFields();
    QLineEdit *first = fields.value(u"a"_s);
    QLineEdit *second = fields.value(u"b"_s);
    ASSERT_TRUE(first && second && first->isVisible() && second->isVisible());

    first->setFocus();
    first->selectAll();
    QTest::keyClicks(first, u"2.5"_s);
    QTest::keyClick(first, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !m_heldSends.isEmpty(); })) << "the grade waits to be sent again";
    EXPECT_EQ(service().requests(u"POST"_s, gradePath).size(), 1);

    EXPECT_TRUE(controller->blockingOverlay()->isHidden());
    EXPECT_TRUE(clickReaches(window, controller->exportButton()));
    EXPECT_TRUE(clickReaches(window, controller->sessionSettingsButton()));
    EXPECT_TRUE(clickReaches(window, second));
    ASSERT_TRUE(clickReaches(window, controller->closeButton()));
    QTest::mouseClick(controller->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); })) << "Close closed the window";
}

} // namespace
