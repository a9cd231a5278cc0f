// The create-quizzing-session form: the proposed name, the checks in their order, the clicker warning, the
// marks cleared by typing, and what the dashboard hears and reads.
#include "quizzing/create/TWCreateQuizzingSessionWindowController.h"

#include "widgets/TWDefaultButtonKey.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWTextFieldWithError.h"

#include "ScopedClock.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "modal/ModalSession.h"
#include "notifications/NotificationCenter.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

class CreateQuizzingSessionFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GatewayPort::setCurrent(&m_gateway);
        m_form.updateQuizCount(4);
        for (const char *name :
            { kCreateQuizzingSessionNotification, kEndCreateQuizzingSessionModalSessionNotification })
            NotificationCenter::defaultCenter().addObserver(&m_listener, QString::fromLatin1(name),
                m_form.object(), [this](const Notification &n) { m_posted.append(n.name); });
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&m_listener);
        GatewayPort::setCurrent(nullptr);
    }

    // Typed as the instructor would: into the field, then committed by Start Session.
    void type(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Delete);
        else
            QTest::keyClicks(field, text);
    }

    void fill(const QString &name, const QString &questions, const QString &points)
    {
        type(m_form.quizNameField(), name);
        type(m_form.numberOfQuestionsField(), questions);
        type(m_form.pointsPerQuestionField(), points);
    }

    QStringList marked() const
    {
        QStringList names;
        for (TWTextFieldWithError *field :
            { m_form.quizNameField(), m_form.numberOfQuestionsField(), m_form.pointsPerQuestionField() })
            if (field->hasError())
                names.append(field->objectName());
        return names;
    }

    FakeGatewayPort m_gateway;
    ScriptedAlertPresenter m_alerts;
    ScopedCurrent<AlertPresenter> m_alertsInPlace { &m_alerts };
    TWCreateQuizzingSessionWindowController m_form;
    QObject m_listener;
    QStringList m_posted;
};

} // namespace

TEST(CreateQuizzingSessionName, IsNumberedAfterTheEarlierQuizzesAndDatedToday)
{
    // Noon, so the local zone keeps the day.
    ScopedClock clock(VantryDate::fromQDateTime(QDateTime(QDate(2025, 3, 3), QTime(12, 0))));
    EXPECT_EQ(TWCreateQuizzingSessionViewModel::proposedQuizName(0), u"Quiz 1 - 3/03/2025"_s);
    TWCreateQuizzingSessionWindowController form;
    form.updateQuizCount(4);
    EXPECT_EQ(form.quizNameField()->text(), u"Quiz 5 - 3/03/2025"_s);
    form.updatePointsPerQuestion(2.5);
    EXPECT_EQ(form.pointsPerQuestionField()->text(), u"2.5"_s);
}

// The first failing rule wins and marks its field alone; a valid form tells the dashboard, which reads the
// quiz as typed.
TEST_F(CreateQuizzingSessionFormTest, ChecksNameNumberAndPointsInThatOrder)
{
    struct Case {
        const char *name;
        QString quizName, questions, points;
        QString error;
        QString field;
    };
    const QList<Case> cases = {
        { "blank name", u"   "_s, u"10"_s, u"1"_s, u"Quiz name is required."_s, u"quizNameField"_s },
        { "empty number", u"Quiz"_s, QString(), u"2"_s, u"Number of questions is required."_s,
            u"numberOfQuestionsField"_s },
        { "no points", u"Quiz"_s, u"10"_s, QString(), u"Points per question must be between 1 and 999."_s,
            u"pointsPerQuestionField"_s },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_posted.clear();
        fill(test.quizName, test.questions, test.points);
        m_form.startSessionButton()->click();
        EXPECT_TRUE(m_posted.isEmpty());
        EXPECT_FALSE(m_form.isUIBlocked());
        auto *field = m_form.window()->findChild<QLineEdit *>(test.field);
        const TWNumericFieldCheck *check = field ? TWNumericFieldCheck::of(field) : nullptr;
        if (check && check->messageLabel() && !check->messageLabel()->isHidden()) {
            EXPECT_EQ(check->messageLabel()->text(), test.error);
        } else {
            EXPECT_EQ(m_form.errorLabel()->text(), test.error);
            EXPECT_FALSE(m_form.errorLabel()->isHidden());
            EXPECT_FALSE(m_form.model()->hasNoError());
        }
        EXPECT_EQ(marked(), QStringList { test.field });
    }

    // Tabs count as blank too (typed, a tab would move on to the next field); line ends do not.
    m_form.model()->setQuizName(u"\t \t"_s);
    EXPECT_FALSE(m_form.model()->validate());
    m_form.model()->setQuizName(u"\n"_s);
    m_form.model()->validate();
    EXPECT_TRUE(m_form.model()->isQuizNameErrorHidden());

    fill(u"  Week 3  "_s, u"12"_s, u"1"_s);
    m_form.startSessionButton()->click();
    EXPECT_EQ(m_posted, QStringList { u"createQuizzingSession"_s });
    EXPECT_TRUE(m_form.isUIBlocked());
    EXPECT_TRUE(m_form.errorLabel()->isHidden());
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_FALSE(m_form.startSessionButton()->isEnabled());
    EXPECT_FALSE(m_form.quizNameField()->isEnabled());
    EXPECT_FALSE(m_form.progressIndicator()->isHidden());
    const KeloQuizV1Ptr quiz = m_form.getQuizFromModel();
    EXPECT_EQ(quiz->name(), u"  Week 3  "_s) << "kept as typed";
    EXPECT_EQ(quiz->numberOfQuestions(), 12);
    EXPECT_DOUBLE_EQ(quiz->pointsPerQuestion().toDouble(), 1.0);
    EXPECT_EQ(quiz->defaultQuestionType(), 1);

    // The dashboard unblocks the form when the session could not be made.
    m_form.blockUI(false);
    EXPECT_TRUE(m_form.startSessionButton()->isEnabled());
    EXPECT_TRUE(m_form.progressIndicator()->isHidden());
}

TEST_F(CreateQuizzingSessionFormTest, TypingClearsTheErrorAndEveryMark)
{
    fill(u"Quiz"_s, u"10"_s, u"0.5"_s);
    m_form.startSessionButton()->click();
    ASSERT_EQ(marked(), QStringList { u"pointsPerQuestionField"_s });
    QTest::keyClicks(m_form.quizNameField(), u"x"_s);
    EXPECT_TRUE(marked().isEmpty());
    EXPECT_TRUE(m_form.errorLabel()->isHidden());
    EXPECT_TRUE(m_form.model()->hasNoError());
}

// With a base station, 100 questions or more asks first; "Edit Quiz" goes back with nothing changed.
TEST_F(CreateQuizzingSessionFormTest, LongQuizzesWarnOnlyWithABaseStation)
{
    struct Case {
        const char *name;
        bool station;
        QString questions;
        int answer; // -1: no warning
        bool started;
    };
    const QList<Case> cases = {
        { "120 with a station, edit", true, u"120"_s, 0, false },
        { "120 with a station, start", true, u"120"_s, 1, true },
        { "100 with a station", true, u"100"_s, 1, true },
        { "99 with a station", true, u"99"_s, -1, true },
        { "120 without a station", false, u"120"_s, -1, true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        m_form.blockUI(false);
        m_posted.clear();
        const qsizetype before = m_alerts.alerts().size();
        m_gateway.setGatewayConnected(test.station);
        if (test.answer >= 0)
            m_alerts.answerWith(test.answer);
        fill(u"Quiz"_s, test.questions, u"1"_s);
        m_form.startSessionButton()->click();
        ASSERT_EQ(m_alerts.alerts().size() - before, test.answer >= 0 ? 1 : 0);
        if (test.answer >= 0) {
            const Alert &alert = m_alerts.alerts().last();
            EXPECT_EQ(alert.messageText, u"Quiz length not supported for students with clickers"_s);
            EXPECT_EQ(alert.informativeText,
                u"This quiz has %1 questions. Students using clickers are limited to 99 questions. Would you "
                "like to start the session anyway?"_s.arg(test.questions));
            EXPECT_EQ(alert.buttons, QStringList({ u"Edit Quiz"_s, u"Start Session"_s }));
        }
        EXPECT_EQ(m_posted.size(), test.started ? 1 : 0);
        EXPECT_EQ(m_form.isUIBlocked(), test.started);
        EXPECT_EQ(m_form.numberOfQuestionsField()->text(), test.questions);
    }
}

TEST_F(CreateQuizzingSessionFormTest, CancelTellsTheDashboardAndCloses)
{
    for (const bool byEscape : { false, true }) {
        SCOPED_TRACE(byEscape ? "Escape" : "Cancel");
        m_posted.clear();
        QWidget *window = m_form.window();
        window->show();
        if (byEscape) {
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            QTest::keyClicks(m_form.numberOfQuestionsField(), u"12"_s);
            QTest::keyClick(m_form.numberOfQuestionsField(), Qt::Key_Escape);
        } else {
            m_form.cancelButton()->click();
        }
        EXPECT_EQ(m_posted, QStringList { u"endCreateQuizzingSessionModalSession"_s });
        EXPECT_FALSE(window->isVisible());
    }
}

// The fields refuse what the form could not take: a name over 50 characters; a number of questions that is
// none ("12a34", "-3") stays as typed, never read as 123 or 3, and is refused with its reason.
TEST_F(CreateQuizzingSessionFormTest, FieldsRefuseWhatTheFormCannotTake)
{
    type(m_form.quizNameField(), QString(60, u'q'));
    EXPECT_EQ(m_form.quizNameField()->text().size(), 50);
    for (const QString &typed : { u"12a34"_s, u"-3"_s, u"201"_s }) {
        SCOPED_TRACE(typed.toStdString());
        m_posted.clear();
        fill(u"Quiz"_s, typed, u"2"_s);
        EXPECT_EQ(m_form.numberOfQuestionsField()->text(), typed);
        m_form.startSessionButton()->click();
        EXPECT_TRUE(m_posted.isEmpty());
        // Refused with the field's own reason under it: a number was typed, so none is called missing.
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(m_form.numberOfQuestionsField());
        ASSERT_TRUE(check);
        ASSERT_TRUE(check->messageLabel());
        EXPECT_FALSE(check->messageLabel()->isHidden());
        EXPECT_EQ(check->messageLabel()->text(), u"Enter a whole number from 1 to 200."_s);
        EXPECT_TRUE(m_form.errorLabel()->isHidden()) << qPrintable(m_form.errorLabel()->text());
        EXPECT_EQ(m_form.numberOfQuestionsField()->text(), typed) << "never read as another number";
    }
}

TEST_F(CreateQuizzingSessionFormTest, PointsStayAsTypedAndAreTakenOrRefusedWithTheirReason)
{
    // Never read as another number (-3 as 3, 1e309 as 130, 23 digits as 999): the field refuses what is no
    // number or outside 1 to 999, with its reason under it, and the form's check points left empty (0);
    // nothing starts.
    struct Case {
        QString points;
        QString formError;
    };
    for (const Case &c : { Case { u"1e309"_s, QString() }, Case { u"-3"_s, QString() },
             Case { u"0.5"_s, QString() }, Case { u"99999999999999999999999"_s, QString() } }) {
        SCOPED_TRACE(c.points.toStdString());
        m_posted.clear();
        fill(u"Quiz"_s, u"10"_s, c.points);
        EXPECT_EQ(m_form.pointsPerQuestionField()->text(), c.points);
        m_form.startSessionButton()->click();
        EXPECT_TRUE(m_posted.isEmpty());
        EXPECT_EQ(marked(), QStringList { u"pointsPerQuestionField"_s });
        const TWNumericFieldCheck *check = TWNumericFieldCheck::of(m_form.pointsPerQuestionField());
        ASSERT_TRUE(check);
        if (c.formError.isEmpty()) {
            ASSERT_TRUE(check->messageLabel());
            EXPECT_FALSE(check->messageLabel()->isHidden());
            EXPECT_EQ(
                check->messageLabel()->text(), u"Enter a number from 1 to 999, with at most 2 decimals."_s);
        } else {
            EXPECT_EQ(m_form.errorLabel()->text(), c.formError);
            EXPECT_FALSE(m_form.errorLabel()->isHidden());
        }
    }
    fill(u"Quiz"_s, u"10"_s, u"3"_s);
    m_form.startSessionButton()->click();
    EXPECT_EQ(m_posted, QStringList { u"createQuizzingSession"_s });
    EXPECT_EQ(m_form.model()->pointsPerQuestion(), 3.0);
}

// Return in the form does what its default button, Start Session, does: a form drawn with a default button
// acts on Return like a dialog.
TEST_F(CreateQuizzingSessionFormTest, ReturnStartsTheSessionAsTheDefaultButtonDoes)
{
    TWDefaultButtonKey::install();
    QWidget *window = m_form.window();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(m_form.startSessionButton()->isDefault());
    fill(u"Quiz"_s, u"500"_s, u"2"_s);
    m_form.numberOfQuestionsField()->setFocus();
    QTest::keyClick(m_form.numberOfQuestionsField(), Qt::Key_Return);
    EXPECT_TRUE(m_posted.isEmpty()) << "500 questions are refused";
    const TWNumericFieldCheck *check = TWNumericFieldCheck::of(m_form.numberOfQuestionsField());
    ASSERT_TRUE(check && check->messageLabel());
    EXPECT_FALSE(check->messageLabel()->isHidden());
    type(m_form.numberOfQuestionsField(), u"12"_s);
    QTest::keyClick(m_form.numberOfQuestionsField(), Qt::Key_Return);
    EXPECT_EQ(m_posted, QStringList { u"createQuizzingSession"_s });
    EXPECT_EQ(m_form.model()->numberOfQuestions(), 12);
}

// Closing the form ends a blocking run of the form itself, never a run of another window it happens to
// close inside.
TEST_F(CreateQuizzingSessionFormTest, ClosingEndsOnlyItsOwnBlockingRun)
{
    QTimer::singleShot(0, [this] { m_form.cancelButton()->click(); });
    EXPECT_EQ(ModalSession::runModalForWindow(m_form.window()), kModalResponseAbort);

    QWidget other;
    QTimer::singleShot(0, [this] {
        m_form.window()->show();
        m_form.window()->close();
        QTimer::singleShot(20, [] { ModalSession::stopModalWithCode(7); });
    });
    EXPECT_EQ(ModalSession::runModalForWindow(&other), 7);
}
