// Saving a drawn target region against the fake service: the body sent, the question taking the new
// target data and grading mode ending; a refused save keeping everything, with the alert that fits.
#include "CredentialedApi.h"
#include "TelemetryTestSupport.h"

#include "results/grading/TWTargetGradingViewModel.h"

#include "records/TargetGradedAnswerPointV1.h"
#include "records/TargetGradedAnswerV1.h"

#include "core/VantryJSON.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kQuestion = u"30000000-0000-4000-8000-000000000007"_s;

// The fixture leaves every test with a question whose only answer sits at (0.3, 0.3) and a region
// already drawn round it, so a test just scripts a reply, calls gradeTargetQuestion() and waits.
// The outcome arrives through the event loop, either as a notification in m_posted or as an alert
// in m_alerts.
class TargetGradingSaveTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_question->setIdentifier(VantryID::identifierFromString(kQuestion));
        m_question->setQuestionType(kQuestionTypeTarget);
        m_question->setQuestionNumber(2);
        TargetDataV1Ptr data = TargetDataV1::targetData();
        TargetGradedAnswerPointV1Ptr point = TargetGradedAnswerPointV1::targetGradedAnswerPoint();
        point->setX(0.3f);
        point->setY(0.3f);
        TargetGradedAnswerV1Ptr answer = TargetGradedAnswerV1::gradedAnswer();
        answer->setAnswerLocations({ point });
        data->setGradedAnswers({ answer });
        m_question->setTargetData(data);
        // Holds the same object, not a copy, so a later pointer comparison tells whether the
        // question still has its old data.
        m_original = data;

        // The model takes its working copy of the target data from the question here, so the
        // answers must be in place before this call and the region can only be drawn after it.
        m_model.setCurrentQuestionForTargetGrading(m_question);
        m_model.setParentController(&m_resultsWindow);
        m_model.setPollingSessionModel(nullptr);
        m_model.setRestApi(credentialedApi(service(), kUser, QDir(m_dir.path())));
        // The lambda reads m_reachable each time it is called, which lets a test go offline after
        // SetUp has run.
        m_model.setNetworkReachableCheck([this] { return m_reachable; });
        NotificationCenter::defaultCenter().addObserver(&m_listener,
            QString::fromLatin1(kIsTargetGradingModeEnabledNotification), &m_resultsWindow,
            [this](const Notification &n) { m_posted.append(n.userInfo); });
        // Canvas y grows upwards while stored y grows downwards. The drag gives x from 10/200 =
        // 0.05 to 110/200 = 0.55 and y from (1 - 60/100) * 0.5 = 0.2 to (1 - 10/100) * 0.5 = 0.45,
        // which takes in the answer at (0.3, 0.3).
        m_model.updateCorrectLocations(QSizeF(200, 100), { 10, 10 }, { 110, 60 }, 1.0, 0.5);
    }

    void TearDown() override
    {
        // The default center outlives the fixture and its callback captures this, so the observer
        // has to go before the members do.
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        FakeServiceTest::TearDown();
    }

    static QString gradePath()
    {
        return u"/vantry/v1/question/target/grade/"_s
            + VantryID::identifierFromString(kQuestion)->description();
    }

    QTemporaryDir m_dir;
    ScopedEnvironment m_telemetryHost { "KELO_TELEMETRY_HOST", "127.0.0.1:9" };
    ScriptedAlertPresenter m_alerts;
    // Declared after m_alerts and therefore destroyed before it, so the scope ends while the
    // presenter it refers to still exists.
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    KeloQuestionV5Ptr m_question = KeloQuestionV5::question();
    TargetDataV1Ptr m_original;
    QObject m_resultsWindow;
    QObject m_listener;
    QList<QVariantMap> m_posted;
    bool m_reachable = true;
    // Last member, so it is destroyed first, while the results window and the flag read by the
    // reachability lambda are still alive.
    TWTargetGradingViewModel m_model;
};

} // namespace

TEST_F(TargetGradingSaveTest, SavedRegionReplacesTheQuestionsTargetDataAndEndsGrading)
{
    // The reply's lists are empty on purpose of the checks below: a graded answer on the question
    // can then only come from the model's own data, not from the reply.
    service().script(
        u"POST"_s, gradePath(), FakeReply::json(200, R"({"correctLocations":[],"gradedAnswers":[]})"));
    m_model.gradeTargetQuestion();
    // The count is already up when the call returns, before the event loop has had a chance to
    // deliver the reply.
    EXPECT_EQ(m_model.networkRequestCount(), 1);
    EXPECT_FALSE(m_model.isBlockingOverlayHidden());
    ASSERT_TRUE(waitUntil([&] { return !m_posted.isEmpty(); }));

    EXPECT_EQ(m_model.networkRequestCount(), 0);
    EXPECT_TRUE(m_model.isBlockingOverlayHidden());
    // Pointer equality: the question now holds the model's own target data object.
    EXPECT_EQ(m_question->targetData(), m_model.targetData());
    EXPECT_TRUE(m_question->targetData()->gradedAnswers().front()->answerGraded());
    ASSERT_EQ(m_posted.size(), 1);
    EXPECT_FALSE(m_posted.front().value(QString::fromLatin1(kIsEnabledKey)).toBool());
    EXPECT_EQ(m_posted.front().value(QString::fromLatin1(kGradedQuestionKey)).value<KeloQuestionV5Ptr>(),
        m_question);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());

    const QList<RecordedRequest> sent = service().requests(u"POST"_s, gradePath());
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().signature, u"valid"_s);
    const JsonDictPtr geometry = VantryJSON::loadFromJSON(sent.front().body)
                                     .toDictionary()
                                     ->value(u"correctLocations"_s)
                                     .toList()
                                     ->at(0)
                                     .toDictionary()
                                     ->value(u"geometry"_s)
                                     .toDictionary();
    EXPECT_EQ(geometry->value(u"className"_s).toString(), u"KELO_Polygon"_s);
    const JsonListPtr points = geometry->value(u"coordinates"_s).toList();
    ASSERT_EQ(points->size(), 4);
    // Corners run top-left, top-right, bottom-right, bottom-left, so index 0 carries the left x
    // (10/200) and index 2 the bottom y (0.9 * 0.5).
    EXPECT_NEAR(points->at(0).toDictionary()->value(u"x"_s).toDouble(), 0.05, 1e-6);
    EXPECT_NEAR(points->at(2).toDictionary()->value(u"y"_s).toDouble(), 0.45, 1e-6);
}

TEST_F(TargetGradingSaveTest, RefusedSaveKeepsTheQuestionAndTheRegionAndSaysWhy)
{
    struct Case {
        bool reachable;
        QString message;
    };
    // Both rounds script the same 500 reply, so the difference in the message comes from
    // reachability alone.
    for (const Case &c : { Case { true, u"Failed to save Target question correct region."_s },
             Case { false, u"The internet connection appears to be offline."_s } }) {
        m_reachable = c.reachable;
        // Assigning a fresh presenter clears the previous round's alert, which would otherwise end
        // the wait at once. The object stays at the same address, so m_alertsInPlace still refers
        // to it.
        m_alerts = ScriptedAlertPresenter();
        service().script(u"POST"_s, gradePath(), FakeReply::json(500, R"({"error":"no"})"));
        m_model.gradeTargetQuestion();
        ASSERT_TRUE(waitUntil([&] { return !m_alerts.alerts().isEmpty(); }));
        EXPECT_EQ(m_alerts.alerts().front().messageText, c.message);
        EXPECT_EQ(m_model.networkRequestCount(), 0);
        EXPECT_TRUE(m_model.isProgressIndicatorHidden());
        EXPECT_EQ(m_question->targetData(), m_original);
        EXPECT_TRUE(m_original->correctLocations().empty());
        // The second round depends on this: it saves again without drawing anything new.
        EXPECT_FALSE(m_model.targetData()->correctLocations().empty()) << "the drawn region stays";
        EXPECT_TRUE(m_posted.isEmpty());
    }
}
