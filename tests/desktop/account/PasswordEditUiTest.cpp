// The change-password window against the fake service on loopback: the button follows the three fields,
// differing new passwords never reach the service, the service's refusals at the field they name, other
// failures as "Could not connect" with telemetry, and a change taken by the service that tells the opener
// once, closes and leaves the remembered credentials signing in.
#include "FakeService.h"
#include "LogCapture.h"
#include "SignedInResolver.h"

#include "account/TWPasswordEditWindowController.h"
#include "service/CredentialStorageService.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/RestChangesInFlight.h"

#include "notifications/NotificationCenter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kKey = u"7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"_s;
const QString kPasswordPath = u"/vantry/v1/password"_s;

class PasswordEditTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_signedIn.signIn(service(), kUser, kKey));
        m_controller = std::make_unique<TWPasswordEditWindowController>(m_signedIn.resolver());
        m_controller->setEmail(u"ada@kelo.local"_s);
        m_controller->setOnClose([this] { ++m_closes; });
        NotificationCenter::defaultCenter().addObserver(&m_observer,
            QString::fromLatin1(kPasswordUpdatedNotification), m_controller.get(),
            [this](const Notification &) { ++m_updates; });
        m_controller->window()->show();
    }
    void TearDown() override
    {
        NotificationCenter::defaultCenter().removeObserver(&m_observer);
        m_controller.reset();
        FakeServiceTest::TearDown();
    }

    void fill(const QString &old, const QString &updated, const QString &confirm)
    {
        for (QLineEdit *field :
            { m_controller->password(), m_controller->updatedPassword(), m_controller->confirmPassword() })
            field->clear();
        QTest::keyClicks(m_controller->password(), old);
        QTest::keyClicks(m_controller->updatedPassword(), updated);
        QTest::keyClicks(m_controller->confirmPassword(), confirm);
    }
    bool buttonEnabled() const { return m_controller->changePasswordButton()->isEnabled(); }
    void press() { QTest::mouseClick(m_controller->changePasswordButton(), Qt::LeftButton); }
    qsizetype changes() { return service().requests(u"PUT"_s, kPasswordPath).size(); }
    QString message() const
    {
        return m_controller->errorIsVisible() ? m_controller->errorMessage()->text() : QString();
    }
    // The field the red frame marks, if any.
    QLineEdit *markedField() const
    {
        if (m_controller->errorBox()->isHidden())
            return nullptr;
        for (QLineEdit *field :
            { m_controller->password(), m_controller->updatedPassword(), m_controller->confirmPassword() })
            if (m_controller->errorBox()->geometry().contains(field->geometry().center()))
                return field;
        return nullptr;
    }

    SignedInResolver m_signedIn;
    std::unique_ptr<TWPasswordEditWindowController> m_controller;
    QObject m_observer;
    LogCapture m_log;
    int m_updates = 0;
    int m_closes = 0;
};

TEST_F(PasswordEditTest, TheButtonWaitsForAllThreeFieldsAndAMismatchNeverLeaves)
{
    EXPECT_FALSE(buttonEnabled());
    QTest::keyClicks(m_controller->password(), u"old-secret"_s);
    QTest::keyClicks(m_controller->updatedPassword(), u"new-secret"_s);
    EXPECT_FALSE(buttonEnabled());
    QTest::keyClicks(m_controller->confirmPassword(), u"new-secreT"_s);
    EXPECT_TRUE(buttonEnabled());

    press();
    EXPECT_EQ(message(), u"Passwords do not match."_s);
    EXPECT_EQ(markedField(), m_controller->confirmPassword());
    EXPECT_FALSE(buttonEnabled());
    // Return presses the default button: still nothing is sent.
    QTest::keyClick(m_controller->confirmPassword(), Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_EQ(changes(), 0);

    // Any edit takes the message away and gives the button back.
    QTest::keyClick(m_controller->password(), Qt::Key_End);
    QTest::keyClicks(m_controller->password(), u"x"_s);
    EXPECT_FALSE(m_controller->errorIsVisible());
    EXPECT_TRUE(buttonEnabled());
}

TEST_F(PasswordEditTest, TheServicesAnswersShowWhereTheyBelong)
{
    struct Case {
        const char *name;
        FakeReply reply;
        QString shown;
        int field; // -1 none, 0 old, 1 new
        int telemetry;
    };
    const Case cases[] = {
        // Read back by the new password as the current one, which the service refuses: not changed.
        { "connection dropped", FakeReply::dropped(), u"Could not connect"_s, -1, 1 },
        { "wrong old password", FakeReply::json(422, R"({"old":"The current password is wrong."})"),
            u"The current password is wrong."_s, 0, 0 },
        { "refused new password",
            FakeReply::json(422, R"({"new":"Password must be at least 8 characters."})"),
            u"Password must be at least 8 characters."_s, 1, 0 },
        { "both named: the old one wins", FakeReply::json(422, R"({"new":"n","old":"o"})"), u"o"_s, 0, 0 },
        { "neither named", FakeReply::json(422, R"({"other":"x"})"), QString(), -1, 0 },
        { "server error", FakeReply::json(500, R"({"error":{"desc":"boom"}})"), u"Could not connect"_s, -1,
            1 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply.drop)
            service().script(u"PUT"_s, kPasswordPath,
                { c.reply, FakeReply::json(422, R"({"old":"The current password is wrong."})") });
        else
            service().script(u"PUT"_s, kPasswordPath, c.reply);
        fill(u"old-secret"_s, u"new-secret"_s, u"new-secret"_s);
        ASSERT_TRUE(buttonEnabled());
        const int telemetry = m_log.telemetryEvents();
        const qsizetype sent = changes();
        press();
        ASSERT_TRUE(waitUntil([&] { return !buttonEnabled(); }));
        // Its completion has run once the change is no longer out (a case that shows nothing has nothing
        // else to wait for).
        ASSERT_TRUE(waitUntil([] { return RestChangesInFlight::changes().isEmpty(); }));
        EXPECT_GT(changes(), sent);
        EXPECT_EQ(message(), c.shown);
        QLineEdit *const expected = c.field == 0 ? m_controller->password()
            : c.field == 1                       ? m_controller->updatedPassword()
                                                 : nullptr;
        EXPECT_EQ(markedField(), expected);
        EXPECT_EQ(m_log.telemetryEvents() - telemetry, c.telemetry);
        EXPECT_TRUE(m_controller->window()->isVisible());
    }
    EXPECT_EQ(m_updates, 0);
    const QJsonObject body
        = QJsonDocument::fromJson(service().lastRequest(u"PUT"_s, kPasswordPath).body).object();
    EXPECT_EQ(body,
        QJsonObject({ { u"old"_s, u"old-secret"_s }, { u"new"_s, u"new-secret"_s },
            { u"confirm"_s, u"new-secret"_s } }));
}

// One change at a time: a second one sent while the first is unanswered would be refused for the old
// password the first has already replaced.
TEST_F(PasswordEditTest, WhileAChangeIsUnansweredTheButtonStaysOff)
{
    service().script(
        u"PUT"_s, kPasswordPath, FakeReply::json(200, "{}").after(std::chrono::milliseconds(1500)));
    fill(u"old-secret"_s, u"new-secret"_s, u"new-secret"_s);
    press();
    ASSERT_TRUE(waitUntil([&] { return changes() == 1; }));
    QTest::keyClick(m_controller->confirmPassword(), Qt::Key_End);
    QTest::keyClicks(m_controller->confirmPassword(), u"x"_s);
    EXPECT_FALSE(buttonEnabled());
    QTest::keyClick(m_controller->confirmPassword(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return m_closes == 1; }));
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(m_updates, 1);
}

TEST_F(PasswordEditTest, AnAcceptedChangeTellsTheOpenerOnceClosesAndKeepsTheRememberedSignIn)
{
    service().script(u"PUT"_s, kPasswordPath, FakeReply::json(200, "{}"));
    fill(u"old-secret"_s, u"new-secret"_s, u"new-secret"_s);
    press();
    ASSERT_TRUE(waitUntil([&] { return m_closes == 1; }));
    QTest::qWait(20);
    EXPECT_EQ(m_updates, 1);
    EXPECT_EQ(m_closes, 1);
    EXPECT_FALSE(m_controller->window()->isVisible());
    EXPECT_TRUE(service().lastRequest(u"PUT"_s, kPasswordPath).signatureValid());

    // The next start reads the same credentials, and they still sign.
    const VantryCredentialsPtr remembered
        = m_signedIn.resolver().getCredentialStorageService()->loadLoginFromKeychain();
    ASSERT_NE(remembered, nullptr);
    EXPECT_EQ(remembered->userID().description(), kUser);
    bool fetched = false;
    service().script(
        u"GET"_s, u"/vantry/v3/profile"_s, FakeReply::json(200, R"({"userid":")" + kUser.toUtf8() + "\"}"));
    m_signedIn.resolver().getFacilitatorCredentialedRestApiService()->getProfileWithHandler(
        [&](const KeloProfileV2Ptr &, const RestResult &, const VantryError &) { fetched = true; });
    ASSERT_TRUE(waitUntil([&] { return fetched; }));
    EXPECT_TRUE(service().lastRequest(u"GET"_s, u"/vantry/v3/profile"_s).signatureValid());
}

} // namespace
