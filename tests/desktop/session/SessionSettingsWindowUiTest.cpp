// The scoring settings window of a past session against the fake service: the total's limit and which
// field it marks, edits clearing the marks, the overwrite question deciding updateExistingScores, the
// participation choice, a refused save keeping the window open, and the collection taking a saved
// window's settings into the session.
#include "CredentialedApi.h"
#include "QuitRun.h"
#include "ResultsFixtures.h"

#include "results/window/TWResultsWindowController.h"
#include "results/window/TWResultsWindowsCollectionController.h"
#include "session/settings/TWSessionSettingsWindowController.h"
#include "startup/DesktopApplication.h"

#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"
#include "widgets/TWDefaultButtonKey.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"

#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSessionId = u"5d0c5e7e-0a6f-4b7e-9a53-3c2f0e1b9a01"_s;
const QString kUpdatePath = u"/vantry/v2/scoring/settings/session"_s;

class SessionSettingsWindowUiTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        m_api = credentialedApi(service(), VantryID::randomVantryID().description(), QDir(m_folder.path()));
        m_controller = std::make_unique<TWSessionSettingsWindowController>(m_api);
        m_controller->setSessionId(kSessionId);
        m_controller->setScoringSettings(KeloScoreSettings::scoreSettings());
        m_controller->setIsWindowVisible(true);
        m_controller->window()->show();
    }
    void TearDown() override
    {
        m_controller.reset();
        FakeServiceTest::TearDown();
    }
    TWEditableScoreSettings *settings() const { return m_controller->model()->editableScoringSettings(); }
    void enter(double correct, double responding)
    {
        settings()->setPointsCorrectResponse(correct);
        settings()->setPointsResponding(responding);
    }
    // A new window for the same session, with the default settings, shown and made active.
    QWidget *reopenShown()
    {
        m_controller = std::make_unique<TWSessionSettingsWindowController>(m_api);
        m_controller->setSessionId(kSessionId);
        m_controller->setScoringSettings(KeloScoreSettings::scoreSettings());
        QWidget *window = m_controller->window();
        window->show();
        window->activateWindow();
        return window;
    }
    // Saves and waits for the reply; the request's body, or nothing when none went out.
    std::optional<QJsonObject> saveAndWait()
    {
        m_controller->save();
        // A save that sends turns the controls off until the service answers; a refused one sends nothing.
        if (!m_controller->saveButton()->isEnabled())
            waitUntil([this] { return !service().requests(u"POST"_s, kUpdatePath).isEmpty(); });
        const auto requests = service().requests(u"POST"_s, kUpdatePath);
        if (requests.isEmpty())
            return std::nullopt;
        waitUntil(
            [this] { return m_controller->isSettingsUpdated() || m_controller->saveButton()->isEnabled(); });
        return QJsonDocument::fromJson(requests.last().body).object();
    }

    QTemporaryDir m_folder;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_scopedAlerts { &m_alerts };
    RecordingWindowLevels m_levels;
    ScopedCurrent<WindowLevels> m_scopedLevels { &m_levels };
    std::shared_ptr<FacilitatorCredentialedRestApi> m_api;
    std::unique_ptr<TWSessionSettingsWindowController> m_controller;
};

TEST_F(SessionSettingsWindowUiTest, acceptsATotalUpTo999_99AndMarksTheLargerField)
{
    struct Case {
        double correct;
        double responding;
        bool accepted;
        TWTextFieldWithError *(TWSessionSettingsWindowController::*marked)() const;
    };
    const Case cases[] = {
        { 500, 499.99, true, nullptr },
        { 500, 500, false, &TWSessionSettingsWindowController::pointsCorrectResponseTextField },
        { 400, 600, false, &TWSessionSettingsWindowController::pointsRespondingTextField },
        { 999.99, 0.01, false, &TWSessionSettingsWindowController::pointsCorrectResponseTextField },
    };
    for (const Case &c : cases) {
        enter(c.correct, c.responding);
        EXPECT_EQ(m_controller->validate(), c.accepted) << c.correct << " + " << c.responding;
        EXPECT_EQ(m_controller->model()->hasNoError(), c.accepted);
        for (auto field : { &TWSessionSettingsWindowController::pointsCorrectResponseTextField,
                 &TWSessionSettingsWindowController::pointsRespondingTextField })
            EXPECT_EQ((m_controller.get()->*field)()->hasError(), field == c.marked)
                << c.correct << " + " << c.responding;
        if (!c.accepted) {
            EXPECT_EQ(m_controller->errorLabel()->text(), QString::fromLatin1(kTotalPointsTooLargeMessage));
        }
        m_controller->controlTextDidChange();
    }
}

TEST_F(SessionSettingsWindowUiTest, aRefusedTotalSendsNothingAndAnEditClearsBothMarks)
{
    enter(500, 500);
    EXPECT_FALSE(saveAndWait().has_value());
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
    ASSERT_TRUE(m_controller->pointsCorrectResponseTextField()->hasError());
    QTest::keyClick(m_controller->pointsRespondingTextField(), Qt::Key_Backspace);
    EXPECT_FALSE(m_controller->pointsCorrectResponseTextField()->hasError());
    EXPECT_FALSE(m_controller->pointsRespondingTextField()->hasError());
    EXPECT_TRUE(m_controller->model()->hasNoError());
}

TEST_F(SessionSettingsWindowUiTest, theOverwriteAnswerDecidesWhetherAdjustedScoresChange)
{
    for (const bool yes : { false, true }) {
        service().script(u"POST"_s, kUpdatePath, FakeReply::json(200, R"({})"));
        m_controller = std::make_unique<TWSessionSettingsWindowController>(m_api);
        m_controller->setSessionId(kSessionId);
        m_controller->window()->show();
        enter(2, 0.5);
        m_alerts.answerWith(yes ? 0 : 1);
        const auto body = saveAndWait();
        ASSERT_TRUE(body.has_value());
        EXPECT_EQ(body->value(u"updateExistingScores"_s).toBool(), yes);
        EXPECT_EQ(body->value(u"pointsCorrectResponse"_s).toDouble(), 2.0);
        EXPECT_EQ(service().lastRequest(u"POST"_s, kUpdatePath).query, u"id="_s + kSessionId);
        EXPECT_TRUE(m_controller->isSettingsUpdated());
        ASSERT_FALSE(m_alerts.alerts().isEmpty());
        const Alert &question = m_alerts.alerts().last();
        EXPECT_EQ(question.messageText, QString::fromLatin1(kOverwriteScoresQuestion));
        EXPECT_EQ(question.buttons, (QStringList { u"Yes"_s, u"No"_s }));
        EXPECT_EQ(question.windowLevel, kStatusWindowLevel);
        EXPECT_EQ(m_levels.windowLevel(m_controller->window()), kNormalWindowLevel);
        service().clearRequests();
    }
}

// Points typed key by key are sent as typed, or refused with the reason under the field and nothing sent:
// never "-3" as 3, "1e309" as 130 or "1,5" as 15. A decimal comma reads as the language reads it.
TEST_F(SessionSettingsWindowUiTest, typedPointsAreSentAsTypedOrRefusedWithTheReason)
{
    struct Case {
        QLocale::Language language;
        QString typed;
        std::optional<double> sent;
    };
    const Case cases[] = {
        { QLocale::C, u"-3"_s, std::nullopt },
        { QLocale::C, u"1e309"_s, std::nullopt },
        { QLocale::C, u"1,5"_s, std::nullopt },
        { QLocale::German, u"1,5"_s, 1.5 },
        { QLocale::C, u"1.234"_s, std::nullopt },
        { QLocale::C, u"1000"_s, std::nullopt },
        { QLocale::C, QString(), 0.0 },
        { QLocale::C, u"999.99"_s, 999.99 },
        { QLocale::C, u"0.1"_s, 0.1 },
        { QLocale::C, u"1.1"_s, 1.1 },
        { QLocale::C, u"2:30"_s, std::nullopt },
        { QLocale::C, u"abc"_s, std::nullopt },
    };
    const QLocale before;
    for (const Case &c : cases) {
        SCOPED_TRACE(QString(QLocale::languageToString(c.language) + u" "_s + c.typed).toStdString());
        QLocale::setDefault(QLocale(c.language));
        service().clearRequests();
        service().script(u"POST"_s, kUpdatePath, FakeReply::json(200, R"({})"));
        m_controller = std::make_unique<TWSessionSettingsWindowController>(m_api);
        m_controller->setSessionId(kSessionId);
        m_controller->setScoringSettings(KeloScoreSettings::scoreSettings());
        m_controller->window()->show();
        TWTextFieldWithError *field = m_controller->pointsCorrectResponseTextField();
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, c.typed);
        EXPECT_EQ(field->text(), c.typed) << "every key lands";
        const qsizetype asked = m_alerts.alerts().size();
        if (m_alerts.pendingAnswers() == 0)
            m_alerts.answerWith(1);
        const auto body = saveAndWait();
        const auto *reason
            = m_controller->window()->findChild<QLabel *>(u"pointsCorrectResponseTextFieldRefusalLabel"_s);
        if (c.sent) {
            ASSERT_TRUE(body.has_value());
            EXPECT_EQ(body->value(u"pointsCorrectResponse"_s).toDouble(), *c.sent);
            EXPECT_TRUE(reason == nullptr || reason->isHidden());
        } else {
            EXPECT_FALSE(body.has_value());
            ASSERT_NE(reason, nullptr);
            EXPECT_TRUE(reason->isVisible());
            EXPECT_EQ(reason->text(), u"Enter a number from 0 to 999.99, with at most 2 decimals."_s);
            EXPECT_TRUE(field->hasError());
            EXPECT_EQ(field->text(), c.typed) << "the text stays as typed";
            EXPECT_EQ(m_alerts.alerts().size(), asked) << "no overwrite question for a refused save";
        }
    }
    QLocale::setDefault(before);
}

// A total of exactly 999.99 is taken however the two points split it: the limit is checked on the decimals
// typed, never on a binary sum a hair above them. Every one of the 100,000 two-decimal splits, as the fields
// read them; one hundredth more is refused.
TEST_F(SessionSettingsWindowUiTest, everySplitOfATotalOf999_99IsTaken)
{
    const auto decimal = [](int hundredths) {
        return QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    };
    const auto *formatter = qobject_cast<const TWNumericInputFormatter *>(
        m_controller->pointsCorrectResponseTextField()->validator());
    ASSERT_NE(formatter, nullptr);
    int refused = 0;
    QStringList firstRefused;
    for (int hundredths = 0; hundredths <= 99999; ++hundredths) {
        enter(*formatter->getObjectValue(decimal(hundredths)),
            *formatter->getObjectValue(decimal(99999 - hundredths)));
        if (!m_controller->model()->isTotalAcceptable()) {
            ++refused;
            if (firstRefused.size() < 3)
                firstRefused << decimal(hundredths) + u" + "_s + decimal(99999 - hundredths);
        }
    }
    EXPECT_EQ(refused, 0) << qPrintable(firstRefused.join(u", "_s));
    enter(999.89, 0.11);
    EXPECT_FALSE(m_controller->model()->isTotalAcceptable());

    // Typed key by key and saved, the split the service receives is the one typed.
    service().script(u"POST"_s, kUpdatePath, FakeReply::json(200, R"({})"));
    for (auto [field, typed] : { std::pair { m_controller->pointsCorrectResponseTextField(), u"999.89"_s },
             std::pair { m_controller->pointsRespondingTextField(), u"0.10"_s } }) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, typed);
    }
    EXPECT_EQ(m_controller->totalPossiblePointsLabel()->text(), u"999.99"_s);
    m_alerts.answerWith(1);
    const auto body = saveAndWait();
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->value(u"pointsCorrectResponse"_s).toDouble(), 999.89);
    EXPECT_EQ(body->value(u"pointsResponding"_s).toDouble(), 0.1);
}

// The total follows the points as they are typed, before a field is left; while a field holds what it does
// not take there is no total to show.
TEST_F(SessionSettingsWindowUiTest, theTotalFollowsThePointsAsTyped)
{
    QWidget *window = m_controller->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    TWTextFieldWithError *correct = m_controller->pointsCorrectResponseTextField();
    TWTextFieldWithError *responding = m_controller->pointsRespondingTextField();
    correct->setFocus();
    correct->selectAll();
    QTest::keyClicks(correct, u"3"_s);
    EXPECT_EQ(m_controller->totalPossiblePointsLabel()->text(), u"3"_s);
    responding->setFocus();
    responding->selectAll();
    QTest::keyClicks(responding, u"1.25"_s);
    ASSERT_TRUE(responding->hasFocus());
    EXPECT_EQ(m_controller->totalPossiblePointsLabel()->text(), u"4.25"_s);
    QTest::keyClicks(responding, u"5"_s);
    EXPECT_EQ(m_controller->totalPossiblePointsLabel()->text(), QString()) << "1.255 is refused";
    QTest::keyClick(responding, Qt::Key_Backspace);
    EXPECT_EQ(m_controller->totalPossiblePointsLabel()->text(), u"4.25"_s);
}

// Return in the form does what its default button does, as in a dialog: the points typed are sent.
TEST_F(SessionSettingsWindowUiTest, returnSavesAsTheDefaultButtonDoes)
{
    TWDefaultButtonKey::install();
    QWidget *window = m_controller->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    service().script(u"POST"_s, kUpdatePath, FakeReply::json(200, R"({})"));
    ASSERT_TRUE(m_controller->saveButton()->isDefault());
    TWTextFieldWithError *field = m_controller->pointsCorrectResponseTextField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"3"_s);
    m_alerts.answerWith(1);
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([this] { return !service().requests(u"POST"_s, kUpdatePath).isEmpty(); }));
    const QJsonObject body
        = QJsonDocument::fromJson(service().requests(u"POST"_s, kUpdatePath).last().body).object();
    EXPECT_EQ(body.value(u"pointsCorrectResponse"_s).toDouble(), 3.0);
    ASSERT_TRUE(waitUntil([this] { return m_controller->isSettingsUpdated(); }));

    // A refused text: Return says why under the field and sends nothing.
    service().clearRequests();
    window = reopenShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field = m_controller->pointsCorrectResponseTextField();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, u"1e309"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QCoreApplication::processEvents();
    const auto *reason = window->findChild<QLabel *>(u"pointsCorrectResponseTextFieldRefusalLabel"_s);
    ASSERT_NE(reason, nullptr);
    EXPECT_TRUE(reason->isVisible());
    EXPECT_TRUE(service().requests(u"POST"_s, kUpdatePath).isEmpty());

    // Return on the focused Cancel cancels, as in a dialog: the default button is not pressed past it.
    QPushButton *cancel = m_controller->cancelButton();
    cancel->setFocus();
    ASSERT_EQ(window->focusWidget(), cancel);
    QTest::keyClick(cancel, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([window] { return !window->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(service().requests(u"POST"_s, kUpdatePath).isEmpty());
}

// The form sends only at its Save: points typed or a participation chosen and not saved are asked about when
// the program ends, also after the form was minimized and restored; staying keeps the program and the form.
// A form closed has nothing left to ask.
TEST_F(SessionSettingsWindowUiTest, endingTheProgramAsksAboutChangesNotSaved)
{
    for (const bool typed : { true, false }) {
        m_controller = std::make_unique<TWSessionSettingsWindowController>(m_api);
        m_controller->setSessionId(kSessionId);
        m_controller->setScoringSettings(KeloScoreSettings::scoreSettings());
        m_controller->setIsWindowVisible(true);
        m_controller->window()->show();
        DesktopApplication desktop;
        if (typed)
            QTest::keyClicks(m_controller->pointsCorrectResponseTextField(), u"3"_s);
        else
            QTest::keyClick(m_controller->participantDropSelectionPopUpButton(), Qt::Key_Down);
        quit_run::minimizeAndRestore(m_controller->window());
        const qsizetype asked = m_alerts.alerts().size();
        m_alerts.answerWith(0);
        EXPECT_EQ(quit_run::runAfter([&] { desktop.quit(); }), quit_run::kStillRunning) << typed;
        ASSERT_EQ(m_alerts.alerts().size(), asked + 1) << typed;
        EXPECT_EQ(m_alerts.alerts().last().messageText,
            QString::fromUtf8("What you typed in \u201cScoring Settings\u201d is not saved."));
        EXPECT_TRUE(m_controller->window()->isVisible());
    }
    m_controller->window()->close();
    const qsizetype asked = m_alerts.alerts().size();
    DesktopApplication desktop;
    EXPECT_EQ(quit_run::runUntilQuit([&] { desktop.quit(); }), 0);
    EXPECT_EQ(m_alerts.alerts().size(), asked);
}

TEST_F(SessionSettingsWindowUiTest, storesTheParticipationChoice)
{
    QComboBox *popUp = m_controller->participantDropSelectionPopUpButton();
    ASSERT_EQ(popUp->count(), 5);
    EXPECT_EQ(popUp->itemText(4), u"at least one question"_s);
    EXPECT_EQ(popUp->currentIndex(), 2);
    popUp->setCurrentIndex(4);
    emit popUp->activated(4);
    EXPECT_EQ(m_controller->scoringSettings()->participantDropSelection().toDouble(), 4.0);
}

TEST_F(SessionSettingsWindowUiTest, aServiceErrorKeepsTheWindowOpenWithTheAlert)
{
    service().script(u"POST"_s, kUpdatePath, FakeReply::json(500, R"({"error":"down"})"));
    enter(3, 1);
    m_alerts.answerWith(1);
    ASSERT_TRUE(saveAndWait().has_value());
    EXPECT_FALSE(m_controller->isSettingsUpdated());
    EXPECT_TRUE(m_controller->window()->isVisible());
    EXPECT_TRUE(m_controller->saveButton()->isEnabled());
    EXPECT_FALSE(m_controller->overlayView()->isVisible());
    ASSERT_EQ(m_alerts.alerts().size(), 2);
    EXPECT_EQ(
        m_alerts.alerts().last().messageText, QString::fromLatin1(kFailedToUpdateScoringSettingsMessage));
    EXPECT_EQ(m_controller->scoringSettings()->pointsCorrectResponse().toDouble(), 3.0);
}

// Escape does what Cancel does: the window closes and nothing typed is sent; while a save runs it does
// nothing.
TEST_F(SessionSettingsWindowUiTest, escapeClosesTheWindowAsCancelDoesButNotDuringASave)
{
    QWidget *window = m_controller->window();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    service().script(u"POST"_s, kUpdatePath, FakeReply::json(200, R"({})"));
    TWTextFieldWithError *field = m_controller->pointsCorrectResponseTextField();
    field->setFocus();
    QTest::keyClicks(field, u"5"_s);
    m_alerts.answerWith(1);
    m_controller->save();
    ASSERT_FALSE(m_controller->saveButton()->isEnabled()) << "the save runs";
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(waitUntil([this] { return m_controller->isSettingsUpdated(); }));

    service().clearRequests();
    window = reopenShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    field = m_controller->pointsCorrectResponseTextField();
    field->setFocus();
    QTest::keyClicks(field, u"5"_s);
    const QString typed = field->text();
    // An open pop-up takes the first Escape alone.
    QComboBox *popUp = m_controller->participantDropSelectionPopUpButton();
    popUp->showPopup();
    ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QWidget *list = QApplication::activePopupWidget();
    QTest::keyClick(list->focusWidget() ? list->focusWidget() : list, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_TRUE(window->isVisible()) << "the pop-up's Escape closed the window";
    EXPECT_EQ(field->text(), typed);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(service().requests(u"POST"_s, kUpdatePath).isEmpty());
}

// A session the collection hands the window and takes the saved settings back into.
class SettingsSession : public results_fixtures::FakeResultsSession {
public:
    KeloScoreSettingsPtr stored;
    int historyLoads = 0;
    void setScoreSettings(const KeloScoreSettingsPtr &value) override { stored = value; }
    void loadQuestionHistory() override { ++historyLoads; }
};

TEST_F(SessionSettingsWindowUiTest, theCollectionAppliesASavedWindowAndClosesIt)
{
    service().script(u"POST"_s, kUpdatePath, FakeReply::json(200, R"({})"));
    auto session = std::make_shared<SettingsSession>();
    session->questions = { results_fixtures::question(kQuestionTypeMulti, 1) };
    session->past = PastSessionV3::pastSession();
    session->past->setIdentifier(VantryID::identifierFromString(kSessionId));
    session->settings = results_fixtures::points(4, 1);
    TWResultsWindowsCollectionController collection(false);
    collection.model()->setPollingSessionModel(session);
    collection.setSessionSettingsWindowFactory(TWSessionSettingsWindowController::factory(m_api));
    collection.setModalRunner([](QWidget *window) { window->show(); });
    collection.createObservers();
    collection.unhideWithWindowLevel(kNormalWindowLevel);
    collection.getResultsWindows().first()->displaySessionSettings();
    auto *window
        = qobject_cast<TWSessionSettingsWindowController *>(collection.model()->sessionSettingsController());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->pointsCorrectResponseTextField()->text(), u"4"_s);
    window->model()->editableScoringSettings()->setPointsCorrectResponse(6);
    m_alerts.answerWith(1);
    window->save();
    ASSERT_TRUE(waitUntil([&] { return collection.model()->sessionSettingsController() == nullptr; }));
    ASSERT_TRUE(session->stored);
    EXPECT_EQ(session->stored->pointsCorrectResponse().toDouble(), 6.0);
    EXPECT_EQ(session->historyLoads, 1);
    const auto body = QJsonDocument::fromJson(service().lastRequest(u"POST"_s, kUpdatePath).body).object();
    EXPECT_EQ(body.value(u"pointsCorrectResponse"_s).toDouble(), 6.0);
    collection.closeAll();
    collection.cleanup();
}

} // namespace

// Settings whose connection closed after they went out may be stored: they are sent again (the same settings
// change nothing the second time) until the service answers, and never told as failed meanwhile.
TEST_F(SessionSettingsWindowUiTest, settingsLostWithTheConnectionAreSentAgainUntilAnswered)
{
    service().script(u"POST"_s, kUpdatePath,
        { FakeReply::dropped(), FakeReply::dropped(), FakeReply::dropped(), FakeReply::json(200, R"({})") });
    enter(3, 1);
    m_alerts.answerWith(1);
    const qsizetype asked = m_alerts.alerts().size();
    m_controller->save();
    ASSERT_TRUE(
        waitUntil([this] { return m_controller->isSettingsUpdated(); }, std::chrono::milliseconds(20000)));
    EXPECT_GE(service().requests(u"POST"_s, kUpdatePath).size(), 2);
    QStringList told;
    for (const Alert &alert : m_alerts.alerts().mid(asked))
        told.append(alert.messageText);
    EXPECT_FALSE(told.contains(QString::fromLatin1(kFailedToUpdateScoringSettingsMessage)));
}

// Settings a gateway answers 504 every time (a slow re-score) are sent as often as the request layer sends a
// change, then told as not confirmed: the window is usable again, to save again, and nothing more is sent
// (the session's grades no longer wait for them).
TEST_F(SessionSettingsWindowUiTest, settingsNeverAnsweredAreToldAsNotConfirmedAndLetGo)
{
    OutcomeRules::setPause(
        [](std::chrono::milliseconds, const std::function<void()> &step) { QTimer::singleShot(0, step); });
    const auto restorePause = qScopeGuard([] { OutcomeRules::setPause({}); });
    service().script(
        u"POST"_s, kUpdatePath, FakeReply::json(504, "<html>Gateway Time-out</html>", u"text/html"_s));
    enter(3, 1);
    m_alerts.answerWith(1);
    m_controller->save();
    ASSERT_TRUE(waitUntil([this] {
        return !m_alerts.alerts().isEmpty()
            && m_alerts.alerts().last().messageText
            == QString::fromLatin1(kScoringSettingsNotConfirmedMessage);
    })) << "not told as not confirmed";
    ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::count() == 0; })) << "still sending";
    EXPECT_EQ(service().requests(u"POST"_s, kUpdatePath).size(), OutcomeRules::kChangeTries);
    EXPECT_FALSE(m_controller->isSettingsUpdated());
    EXPECT_TRUE(m_controller->saveButton()->isEnabled());
    EXPECT_FALSE(m_controller->overlayView()->isVisible());
}
