// The password-recovery window against the fake service on loopback: the address checks before anything is
// sent, the address sent as typed, the service's answers (the confirmation page, the refused address at the
// field, other failures only in telemetry), and the login window's link that opens it.
#include "FakeService.h"
#include "LayoutChecks.h"
#include "LogCapture.h"

#include "account/TWLoginWindowController.h"
#include "account/TWPasswordRecoveryWindowController.h"
#include "frame/TWDependencyResolver.h"
#include "widgets/TWClickableTextField.h"

#include "defaults/UserDefaults.h"

#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kResetPath = u"/vantry/v1/account/password/reset"_s;

// Each test gets its own recovery window, wired to the loopback service and to defaults and
// credentials files in a temporary directory. Tests drive it with real key and mouse events, then
// read the result from three places: the window, the requests the service recorded and the
// telemetry count in m_log.
class PasswordRecoveryTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        // A failed assertion here leaves SetUp before the window exists. The test body is then
        // skipped but TearDown still runs, where resetting the null m_window does nothing.
        ASSERT_TRUE(m_dir.isValid());
        // Redirected before the resolver and the window are set up, so that neither starts out on
        // the user's own defaults.
        UserDefaults::setStandardUserDefaultsFile(m_dir.filePath(u"defaults.conf"_s));
        m_resolver.initWithKeloServicesWithCurrentServer(service().baseUrl(), service().url(u"search/"_s),
            service().url(u"lti/"_s), u"https://web.example.invalid/#/"_s,
            m_dir.filePath(u"keloAccount.credentials"_s), std::nullopt);
        m_window = std::make_unique<TWPasswordRecoveryWindowController>(m_resolver);
        m_window->setOnClose([this] { ++m_closes; });
        m_window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the resolver and the fake service it was built on are still
        // there.
        m_window.reset();
        UserDefaults::setStandardUserDefaultsFile(QString());
        FakeServiceTest::TearDown();
    }

    // Adds to what the field already holds, so a test that needs a fresh address must clear the
    // field first.
    void type(const QString &text) { QTest::keyClicks(m_window->emailField(), text); }
    void send() { QTest::mouseClick(m_window->sendButton(), Qt::LeftButton); }
    // Gives an empty string while the error is hidden, whatever text the label still holds, so
    // comparing with QString() checks that nothing is shown.
    QString shownMessage() const
    {
        return m_window->errorMessageIsVisible() ? m_window->errorLabel()->text() : QString();
    }
    qsizetype resets() { return service().requests(u"PUT"_s, kResetPath).size(); }

    QTemporaryDir m_dir;
    TWDependencyResolver m_resolver;
    std::unique_ptr<TWPasswordRecoveryWindowController> m_window;
    LogCapture m_log;
    int m_closes = 0;
};

TEST_F(PasswordRecoveryTest, AddressesThatFailTheChecksAreNeverSent)
{
    // Empty, twice: one message, and it stays.
    send();
    send();
    EXPECT_EQ(shownMessage(), u"Email is required."_s);
    EXPECT_TRUE(m_window->errorRect()->isVisible());

    // The first keystroke takes the whole error display away.
    type(u"a"_s);
    EXPECT_FALSE(m_window->errorMessageIsVisible());

    // In turn: no at sign, nothing after it, a domain ending in a dot, and a space before the at
    // sign.
    for (const QString &bad : { u"ada"_s, u"ada@"_s, u"ada@example."_s, u"ada lovelace@example.edu"_s }) {
        SCOPED_TRACE(bad.toStdString());
        // Without this the addresses would run together: the "a" typed above would turn the first
        // one into "aada".
        m_window->emailField()->clear();
        type(bad);
        send();
        EXPECT_EQ(shownMessage(), u"Not a valid email address."_s);
    }
    // Requests go out asynchronously, so a reset sent by mistake needs a moment to arrive before
    // the count of zero means anything.
    QTest::qWait(50);
    EXPECT_EQ(resets(), 0);
    EXPECT_TRUE(m_window->preSentView()->isVisible());
}

TEST_F(PasswordRecoveryTest, AnAddressWithCapitalsIsSentAsTypedAndTheConfirmationShows)
{
    service().script(u"PUT"_s, kResetPath, FakeReply::json(200, "{}"));
    type(u"Ada.Lovelace@Example.EDU"_s);
    send();
    ASSERT_TRUE(waitUntil([&] { return m_window->postSentView()->isVisible(); }));
    EXPECT_FALSE(m_window->preSentView()->isVisible());
    EXPECT_FALSE(m_window->errorMessageIsVisible());
    const QJsonObject body
        = QJsonDocument::fromJson(service().lastRequest(u"PUT"_s, kResetPath).body).object();
    // Compares the whole object, so an extra key fails as well as a changed letter case.
    EXPECT_EQ(body, QJsonObject({ { u"email"_s, u"Ada.Lovelace@Example.EDU"_s } }));

    QTest::mouseClick(m_window->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_closes, 1);
}

TEST_F(PasswordRecoveryTest, OnlyARefusedAddressIsShownAndEveryFailureGoesToTelemetry)
{
    struct Case {
        const char *name;
        FakeReply reply;
        QString shown;
    };
    const Case cases[] = {
        { "refused address", FakeReply::json(400, R"({"error":{"desc":"Not a valid email address."}})"),
            u"Not a valid email address."_s },
        { "server error", FakeReply::json(500, R"({"error":{"desc":"boom"}})"), QString() },
        { "not found", FakeReply::json(404, "{}"), QString() },
        { "connection dropped", FakeReply::dropped(), QString() },
    };
    type(u"ada@example.edu"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Typing again clears the previous case's message.
        type(u" "_s);
        QTest::keyClick(m_window->emailField(), Qt::Key_Backspace);
        // A dropped reset is sent again; what the service answers then is what is told.
        if (c.reply.drop)
            service().script(u"PUT"_s, kResetPath, { c.reply, FakeReply::json(500, "{}") });
        else
            service().script(u"PUT"_s, kResetPath, c.reply);
        // Both counts grow across the cases, so each case is measured from its own starting point.
        const int before = m_log.telemetryEvents();
        const qsizetype sent = resets();
        send();
        // Telemetry is the signal to wait for because three of the four cases change nothing in
        // the window.
        ASSERT_TRUE(waitUntil([&] { return m_log.telemetryEvents() == before + 1; }));
        // Only growth is checked, since a dropped reset reaches the service more than once for a
        // single press.
        EXPECT_GT(resets(), sent);
        EXPECT_EQ(shownMessage(), c.shown);
        EXPECT_TRUE(m_window->preSentView()->isVisible());
    }
}

TEST_F(PasswordRecoveryTest, TwoQuickRefusalsLeaveTheMessageShowing)
{
    // The delay keeps the first answer outstanding while the second press is made, and each
    // request takes one of the two replies.
    service().script(u"PUT"_s, kResetPath,
        QList<FakeReply> { FakeReply::json(400, "{}").after(30ms), FakeReply::json(400, "{}").after(30ms) });
    type(u"ada@example.edu"_s);
    send();
    send();
    // Waiting for the message instead would end at the first refusal, before the second could
    // disturb it.
    ASSERT_TRUE(waitUntil([&] { return m_log.telemetryEvents() == 2; }));
    EXPECT_EQ(resets(), 2);
    // Both replies have an empty body, so this text does not come from the service.
    EXPECT_EQ(shownMessage(), u"Not a valid email address."_s);
}

TEST_F(PasswordRecoveryTest, TheLoginWindowsLinkOpensTheWindowModally)
{
    // Leaves the window opened by the link as the only recovery window.
    m_window.reset();
    TWLoginWindowController login(LoginWindowMode::Form, QString(), TWLoginWindowController::MenuActions {},
        DashboardWindowFactory {}, m_resolver);
    login.show();
    auto *link = login.findChild<TWClickableTextField *>(u"forgotPasswordHyperlink"_s);
    ASSERT_NE(link, nullptr);
    QTest::mouseClick(link, Qt::LeftButton);
    // The cast gives null both when no window was opened and when it is of another type, so the
    // next check covers both.
    auto *recovery = qobject_cast<TWPasswordRecoveryWindowController *>(login.forgotPasswordWindow());
    ASSERT_NE(recovery, nullptr);
    EXPECT_TRUE(recovery->isVisible());
    EXPECT_EQ(recovery->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(recovery->windowTitle(), u"Forgot Password"_s);
    QTest::mouseClick(recovery->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(recovery->isVisible());
    // Deleted on close; outside an event loop the deletion waits for the posted events to be sent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Null shows that the login window does not hold on to a pointer to the deleted window.
    EXPECT_EQ(login.forgotPasswordWindow(), nullptr);
}

} // namespace

TEST_F(PasswordRecoveryTest, CancelAndSendStandApartInsideTheWindow)
{
    QWidget *cancel = m_window->findChild<QWidget *>(u"cancelButton"_s);
    // Inside this test the local name hides the fixture's send().
    QWidget *send = m_window->findChild<QWidget *>(u"sendButton"_s);
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(areApart(cancel, send));
    EXPECT_TRUE(isInside(cancel, m_window.get()));
    EXPECT_TRUE(isInside(send, m_window.get()));
}
