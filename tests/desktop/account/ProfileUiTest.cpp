// The instructor's profile against the fake service on loopback: the avatar's address and what each answer of
// the avatar service leaves on show, the downloads an edit starts, the refetch, the profile panel's rows and
// link, and the profile editor's checks, its service refusals and its save.
#include "FakeService.h"
#include "LogCapture.h"
#include "SignedInResolver.h"

#include "account/profile/AvatarDownload.h"
#include "account/profile/TWAccountProfileController.h"
#include "account/profile/TWProfileEditWindowController.h"
#include "account/profile/TWProfileView.h"
#include "frame/ServerEnvironments.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWProgressIndicatorView.h"

#include "core/VantryJSON.h"

#include "doubles/RecordingUrlOpener.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kUser = u"0F4C2A9E-6B1D-4E3F-8A57-2C9D0B1E4F6A"_s;
const QString kKey = u"7A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9"_s;
// The refetch is scripted on the v3 path and the save on the v2 path, so the GET and PUT scripts
// of a test do not answer for each other.
const QString kProfilePath = u"/vantry/v3/profile"_s;
const QString kUpdatePath = u"/vantry/v2/profile"_s;
const QString kSearchPath = u"/vantry/v1/search"_s;
// adaProfile() starts at Bergen and the scripted searches answer with Oslo, so the identifier in a
// sent body tells whether the starting institution or a picked one was used.
const QString kBergenId = u"5D0C6E4A-1B2F-4A3C-9D8E-7F6A5B4C3D2E"_s;
const QString kOsloId = u"6E1D7F5B-2C30-4B4D-8E9F-80715C6D4E3F"_s;

// The picture is encoded in memory, with the byte array declared before the buffer that writes
// into it. PNG loses nothing and the image has one colour, so a test can compare a single pixel,
// such as (1, 1), exactly with the colour it asked for.
QByteArray png(const QColor &color)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The remote ID is left unset on purpose for the tests that start here: a save without typing one
// must hand on an empty instructorRemote, and the editor's remote-ID field starts empty when a
// test types into it.
KeloProfileV2Ptr adaProfile()
{
    auto profile = KeloProfileV2::profile();
    profile->setFirstName(u"Ada"_s);
    profile->setLastName(u"Lovelace"_s);
    profile->setEmail(u"ada@kelo.local"_s);
    profile->setInstitutionName(u"University of Bergen"_s);
    profile->setInstitutionId(JsonValue(kBergenId));
    return profile;
}

// Holds one controller and its panel for a signed-in user. Tests drive them by direct calls or
// simulated input and read the outcome from three places: the requests the service recorded, the
// widgets, and the doubles for alerts, opened addresses and the log.
class ProfileTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        // The base class comes first because the next lines use service(). If the sign-in
        // assertion fails, Google Test skips the test body but still runs TearDown(), where a null
        // controller and a null panel are both harmless to release.
        FakeServiceTest::SetUp();
        ASSERT_TRUE(m_signedIn.signIn(service(), kUser, kKey));
        // Initialising a profile starts an avatar download, so there is an answer for it from the
        // outset. With 404 the download ends in the default picture and one avatarChanged; a test
        // that needs other answers scripts the same pattern again.
        service().script(u"GET"_s, u"/avatar/*"_s, FakeReply::text(404, "no such picture", u"text/plain"_s));
        m_profile = std::make_unique<TWAccountProfileController>(m_signedIn.resolver(), service().baseUrl());
        m_panel = m_profile->createProfileView(QRect(0, 0, 900, 600), nullptr);
        // Each picture the controller announces is appended, so the size of m_avatars is what
        // tests wait on and its entries keep the order of arrival. An answer that changes nothing
        // adds no entry.
        QObject::connect(m_profile.get(), &TWAccountProfileController::avatarChanged, &m_context,
            [this](const QImage &image) { m_avatars.append(image); });
    }
    void TearDown() override
    {
        // The controller goes while its panel still exists, so it cannot be left pointing at a
        // deleted widget. The panel was created without a parent, which makes the fixture its
        // owner, and the service is taken down last.
        m_profile.reset();
        delete m_panel;
        FakeServiceTest::TearDown();
    }

    // Picks the avatar requests out of everything recorded and keeps their order, so last() is the
    // newest one. Profile, search and update requests do not disturb the counts.
    QList<RecordedRequest> avatarRequestList()
    {
        QList<RecordedRequest> found;
        for (const RecordedRequest &request : service().requests())
            if (request.path.startsWith(u"/avatar/"_s))
                found.append(request);
        return found;
    }
    qsizetype avatarRequests() { return avatarRequestList().size(); }
    // The controller owns the window and reports null once it has closed. The returned pointer is
    // therefore good only until closed() succeeds; callers check it for null before use.
    TWProfileEditWindowController *openEditor()
    {
        m_profile->editProfile();
        return m_profile->profileEditWindowController();
    }
    // A hidden error gives an empty string even if the label still holds an old text, so one
    // comparison checks both whether a message shows and what it says.
    QString editorMessage(TWProfileEditWindowController *editor) const
    {
        return editor->errorIsVisible() ? editor->errorMessage()->text() : QString();
    }
    // The field the red frame marks, if any.
    QLineEdit *markedField(TWProfileEditWindowController *editor) const
    {
        // Nothing in the frame names its field, so the match is geometric: the marked field is the
        // first whose centre lies inside the frame. That works because both rectangles are
        // measured in the same parent's coordinates; moving the frame or a field to another parent
        // would break it.
        if (editor->errorBox()->isHidden())
            return nullptr;
        for (QLineEdit *field : { editor->institutionNameField(), editor->firstNameField(),
                 editor->lastNameField(), editor->emailField(), editor->instructorRemoteIDField() })
            if (editor->errorBox()->geometry().contains(field->geometry().center()))
                return field;
        return nullptr;
    }
    // Makes a real choice from the list, as opposed to typing a name. The scripted answer is Oslo
    // whatever is typed, so two letters are enough. A failed assertion here leaves this helper
    // only; the calling test carries on with the failure recorded.
    void pick(TWProfileEditWindowController *editor, const QString &typed)
    {
        service().script(u"POST"_s, kSearchPath,
            FakeReply::json(200,
                u"{\"institutions\":[{\"name\":\"University of Oslo\",\"id\":\"%1\"}]}"_s.arg(kOsloId)
                    .toUtf8()));
        // Key clicks insert at the cursor, so the old name has to go first or the typed text would
        // be added to it.
        editor->institutionNameField()->clear();
        QTest::keyClicks(editor->institutionNameField(), typed);
        ASSERT_TRUE(waitUntil([&] { return editor->institutionListView()->isVisible(); }));
        QTest::keyClick(editor->institutionNameField(), Qt::Key_Return);
    }
    // Closing is waited for rather than checked once, so it may finish in a later turn of the
    // event loop. After true, an editor pointer taken earlier must not be used.
    bool closed()
    {
        return waitUntil([this] { return m_profile->profileEditWindowController() == nullptr; });
    }

    SignedInResolver m_signedIn;
    std::unique_ptr<TWAccountProfileController> m_profile;
    TWProfileView *m_panel = nullptr;
    QObject m_context;
    QList<QImage> m_avatars;
    ScriptedAlertPresenter m_alerts;
    // Members are destroyed in reverse order, so each scope ends before the double it points to.
    // Keep every double declared above its scope.
    ScopedCurrent<AlertPresenter> m_alertScope { &m_alerts };
    RecordingUrlOpener m_urls;
    ScopedCurrent<UrlOpener> m_urlScope { &m_urls };
    LogCapture m_log;
};

TEST(AvatarAddress, IsTheHashOfTheTrimmedLowerCasedAddress)
{
    // No request is made in this test: avatarUrl() only builds an address, so nobody has to listen
    // on the port.
    AvatarDownload download(u"http://127.0.0.1:9/"_s);
    const QUrl url = download.avatarUrl(u" Foo@Example.COM\t"_s);
    EXPECT_EQ(url.toString(QUrl::RemoveScheme | QUrl::RemoveAuthority),
        u"/avatar/b48def645758b95537d4424c84d1a9ff?s=200&d=404"_s);
    EXPECT_EQ(download.avatarUrl(u"foo@example.com"_s), url);
    EXPECT_NE(download.avatarUrl(u"foo@example.org"_s), url);
}

// The avatar service is the build's unless KELO_AVATAR_URL names another (the local service's under
// scripts/run), or the program runs against the service KELO_SERVER names, which then serves the pictures.
TEST(AvatarAddress, TheServiceIsABuildSettingTheVariablesReplace)
{
    // The variables belong to the whole process and later tests read them too, so both values are
    // kept. Clearing them first makes the next call return the build's own address, which the last
    // case uses as its expectation.
    const QByteArray savedAvatar = qgetenv(kAvatarServiceVariable);
    const QByteArray savedServer = qgetenv(kKeloServerVariable);
    qunsetenv(kAvatarServiceVariable);
    qunsetenv(kKeloServerVariable);
    const QString built = AvatarDownload::serviceBaseAddress();
    EXPECT_EQ(QUrl(built).scheme(), u"https");
    struct Case {
        const char *avatar;
        const char *server;
        QString expected;
    };
    // The first case shows that the avatar variable wins over the server variable and that a
    // missing final slash is added. In the second an empty avatar variable counts as unset, so the
    // server's address is used. In the third neither gives a usable address and the build's
    // setting returns.
    const Case cases[] = {
        { "http://127.0.0.1:8080/avatars", "http://127.0.0.1:8080/", u"http://127.0.0.1:8080/avatars/"_s },
        { "", "http://127.0.0.1:8080/", u"http://127.0.0.1:8080/"_s },
        { "not an address", "", built },
    };
    for (const Case &c : cases) {
        qputenv(kAvatarServiceVariable, c.avatar);
        qputenv(kKeloServerVariable, c.server);
        EXPECT_EQ(AvatarDownload::serviceBaseAddress(), c.expected) << c.avatar << " " << c.server;
    }
    // qgetenv() returns a null array for an unset variable and an empty one for a variable set to
    // nothing, hence isNull() and not isEmpty(). The checks above use EXPECT, so a failing case
    // still reaches this restoration.
    for (const auto &[name, saved] : { std::pair { kAvatarServiceVariable, savedAvatar },
             std::pair { kKeloServerVariable, savedServer } }) {
        if (saved.isNull())
            qunsetenv(name);
        else
            qputenv(name, saved);
    }
}

TEST_F(ProfileTest, EachAvatarAnswerLeavesItsPicture)
{
    const QByteArray red = png(Qt::red);
    // A picture shows; no picture (404) brings the default; 200 with bytes that are no picture changes
    // nothing.
    service().script(u"GET"_s, u"/avatar/*"_s,
        { FakeReply::text(200, red, u"image/png"_s), FakeReply::text(404, "none", u"text/plain"_s),
            FakeReply::text(200, "<html>not a picture</html>", u"text/html"_s) });
    // The three answers are used up in order, so each download has to finish before the next
    // begins. Starting them together would leave open which answer each call got.
    m_profile->downloadAvatarImageForInstructorEmail(u"ada@kelo.local"_s);
    ASSERT_TRUE(waitUntil([&] { return m_avatars.size() == 1; }));
    EXPECT_EQ(m_avatars.at(0).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(m_panel->avatarImage()->pixmap().toImage().pixelColor(1, 1), QColor(Qt::red));

    m_profile->downloadAvatarImageForInstructorEmail(u"ada@kelo.local"_s);
    ASSERT_TRUE(waitUntil([&] { return m_avatars.size() == 2; }));
    EXPECT_EQ(m_avatars.at(1), AvatarDownload::defaultImage());

    m_profile->downloadAvatarImageForInstructorEmail(u"ada@kelo.local"_s);
    // The third answer announces no picture, so there is no signal to wait for. The test waits
    // until the request has arrived, gives the answer a further 100 ms to be handled, and then
    // expects the count still at two and the default picture, not the red one, in place.
    ASSERT_TRUE(waitUntil([&] { return avatarRequests() == 3; }));
    QTest::qWait(100);
    EXPECT_EQ(m_avatars.size(), 2);
    EXPECT_EQ(m_profile->avatar(), AvatarDownload::defaultImage());
    EXPECT_EQ(m_log.telemetryEvents(), 0);
}

TEST_F(ProfileTest, OnlyAChangedAddressStartsADownload)
{
    m_profile->initializeWithProfile(adaProfile());
    ASSERT_TRUE(waitUntil([&] { return m_avatars.size() == 1; }));
    EXPECT_EQ(avatarRequests(), 1);

    // The first update repeats the known address and changes only a name; the second brings a new
    // address. Only the second may start a download, so with the initial one the total is two. A
    // download for the first update would make it three.
    m_profile->profileUpdated({ { u"email"_s, u"ada@kelo.local"_s }, { u"firstName"_s, u"Augusta"_s } });
    m_profile->profileUpdated({ { u"email"_s, u"countess@kelo.local"_s } });
    ASSERT_TRUE(waitUntil([&] { return m_avatars.size() == 2; }));
    // A surplus request could arrive after the second picture, so the count is taken a little
    // later.
    QTest::qWait(50);
    const QList<RecordedRequest> requests = avatarRequestList();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.last().path, u"/avatar/"_s + AvatarDownload::avatarHash(u"countess@kelo.local"_s));

    // After a password change the editor names nothing: the values stay, the panel is refilled.
    m_profile->profileUpdated({});
    // Augusta comes from the first update and Lovelace from the starting profile, since no update
    // named a last name: a key missing from the map leaves its value alone.
    EXPECT_EQ(m_profile->accountTitle(), u"Augusta Lovelace"_s);
    EXPECT_EQ(m_panel->instructorNameField()->text(), u"Augusta Lovelace"_s);
    EXPECT_EQ(m_panel->instructorEmailField()->text(), u"countess@kelo.local"_s);
    EXPECT_EQ(m_panel->institutionNameField()->text(), u"University of Bergen"_s);
    EXPECT_EQ(avatarRequests(), 2);
}

TEST_F(ProfileTest, ARefetchUpdatesTheNamesAndTheWindowsInstitutionButNotItsOwn)
{
    m_profile->initializeWithProfile(adaProfile());
    service().script(u"GET"_s, kProfilePath,
        FakeReply::json(200,
            u"{\"firstName\":\"Augusta\",\"lastName\":\"King\",\"email\":\"ada@kelo.local\","
            u"\"institutionName\":"
            "\"University of Oslo\",\"institutionId\":\"%1\",\"instructorRemote\":\"0A0B0C0D\"}"_s
                .arg(kOsloId)
                .toUtf8()));
    QStringList titles;
    QStringList modelNames;
    // Goes up when a request starts and down when it finishes, so zero means none is running and a
    // missing or doubled signal leaves it off balance.
    int busy = 0;
    QObject::connect(m_profile.get(), &TWAccountProfileController::accountTitleChanged, &m_context,
        [&](const QString &title) { titles.append(title); });
    QObject::connect(m_profile.get(), &TWAccountProfileController::modelInstitutionNameChanged, &m_context,
        [&](const QString &name) { modelNames.append(name); });
    QObject::connect(
        m_profile.get(), &TWAccountProfileController::profileRequestStarted, &m_context, [&] { ++busy; });
    QObject::connect(
        m_profile.get(), &TWAccountProfileController::profileRequestFinished, &m_context, [&] { --busy; });
    m_profile->getProfile();
    // The start signal comes from inside getProfile(), before the event loop runs. Without that
    // the wait on the next line would find zero at once and the checks would run before the
    // answer.
    EXPECT_EQ(busy, 1);
    ASSERT_TRUE(waitUntil([&] { return busy == 0; }));
    // value(0) gives an empty string when no title was announced, so a missing signal fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(titles.value(0), u"Augusta King"_s);
    EXPECT_EQ(modelNames, QStringList { u"University of Oslo"_s });
    // The reply says Oslo, but the controller's own name and the panel stay at Bergen; the new
    // name leaves only through modelInstitutionNameChanged. A save, by contrast, does change the
    // controller's own name.
    EXPECT_EQ(m_profile->institutionName(), u"University of Bergen"_s);
    EXPECT_EQ(m_panel->institutionNameField()->text(), u"University of Bergen"_s);
    EXPECT_EQ(m_panel->instructorRemoteIDField()->text(), u"0A0B0C0D"_s);

    // A failed refetch is only logged: the panel keeps its values.
    service().script(u"GET"_s, kProfilePath, FakeReply::json(500, R"({"error":{"desc":"down"}})"));
    m_profile->getProfile();
    // Both conditions are needed: the end of the request and the log entry are separate events,
    // and the test does not rely on which comes first.
    ASSERT_TRUE(waitUntil([&] { return busy == 0 && m_log.telemetryEvents() == 1; }));
    EXPECT_EQ(m_panel->instructorNameField()->text(), u"Augusta King"_s);
    EXPECT_TRUE(m_alerts.alerts().isEmpty());
}

TEST_F(ProfileTest, ThePanelShowsTheRowsAndLinksToTheEditorOnlyWithoutARemoteId)
{
    int edits = 0;
    NotificationCenter::defaultCenter().addObserver(&m_context, QString::fromLatin1(kEditProfileNotification),
        m_panel, [&](const Notification &) { ++edits; });
    // After the e-mail come the remote ID, the institution's identifier and its name. Here the
    // remote ID and the name are null; later calls pass a filled and an empty remote ID, and null
    // and empty must both show as not specified.
    m_panel->refreshProfile(u"Ada"_s, u"Lovelace"_s, u"ada@kelo.local"_s, QString(), kBergenId, QString());
    EXPECT_EQ(m_panel->instructorNameField()->text(), u"Ada Lovelace"_s);
    EXPECT_EQ(m_panel->institutionNameField()->text(), u""_s);
    EXPECT_TRUE(m_panel->findChildren<QLabel *>().end()
        != std::find_if(m_panel->findChildren<QLabel *>().begin(), m_panel->findChildren<QLabel *>().end(),
            [](QLabel *label) { return label->text() == u"********"_s; }));
    // The same widget is refilled by each refreshProfile() call, so this pointer stays good and
    // the later clicks test whether the link is switched off and on again.
    TWClickableTextField *remote = m_panel->instructorRemoteIDField();
    EXPECT_EQ(remote->text(), u"Not Specified"_s);
    QTest::mouseClick(remote, Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    // The controller took the same click: the editor is open.
    ASSERT_NE(m_profile->profileEditWindowController(), nullptr);
    m_profile->profileEditWindowController()->cancel();
    ASSERT_TRUE(closed());

    m_panel->refreshProfile(u"Ada"_s, u"Lovelace"_s, u"ada@kelo.local"_s, u"0A0B0C0D"_s, kBergenId, u"X"_s);
    EXPECT_EQ(remote->text(), u"0A0B0C0D"_s);
    QTest::mouseClick(remote, Qt::LeftButton);
    EXPECT_EQ(edits, 1);
    m_panel->refreshProfile(u"Ada"_s, u"Lovelace"_s, u"ada@kelo.local"_s, u""_s, kBergenId, u"X"_s);
    EXPECT_EQ(remote->text(), u"Not Specified"_s);
    QTest::mouseClick(remote, Qt::LeftButton);
    EXPECT_EQ(edits, 2);
    // The observer's lambda refers to a local counter while m_context lives until the fixture
    // ends, so it has to be removed before the test returns.
    NotificationCenter::defaultCenter().removeObserver(&m_context);

    QTest::mouseClick(m_panel->changePictureButton(), Qt::LeftButton);
    EXPECT_EQ(m_urls.urls().value(0), QUrl(service().baseUrl()));
}

TEST_F(ProfileTest, TheInstitutionMustBePickedOrUnchanged)
{
    m_profile->initializeWithProfile(adaProfile());
    service().script(u"PUT"_s, kUpdatePath, FakeReply::json(200, "{}"));
    TWProfileEditWindowController *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // The name of a listed institution typed without picking it is no institution.
    service().script(u"POST"_s, kSearchPath,
        FakeReply::json(200,
            u"{\"institutions\":[{\"name\":\"University of Oslo\",\"id\":\"%1\"}]}"_s.arg(kOsloId).toUtf8()));
    editor->institutionNameField()->clear();
    QTest::keyClicks(editor->institutionNameField(), u"University of Oslo"_s);
    ASSERT_TRUE(waitUntil([&] { return editor->institutionListView()->isVisible(); }));
    // Hiding the list leaves the typed name in the field without a choice, so the text matches a
    // listed institution but no identifier goes with it.
    editor->institutionListView()->hide();
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    editor->save();
    EXPECT_EQ(markedField(editor), editor->institutionNameField());
    EXPECT_TRUE(editorMessage(editor).startsWith(u"New institutions are not supported"_s));
    EXPECT_TRUE(editor->searchLensImage()->isHidden());
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // Typing the starting institution back passes; so does a picked one, which is what is sent.
    editor->institutionNameField()->clear();
    QTest::keyClicks(editor->institutionNameField(), u"University of Bergen"_s);
    EXPECT_TRUE(editor->validateInstitution());
    pick(editor, u"Os"_s);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
    QVariantMap saved;
    // The save posts its values with the editor as sender. They are copied into a local because
    // the editor is gone by the time they are checked.
    NotificationCenter::defaultCenter().addObserver(&m_context,
        QString::fromLatin1(kProfileUpdatedNotification), editor,
        [&](const Notification &notification) { saved = notification.userInfo; });
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    ASSERT_TRUE(closed());
    const RecordedRequest update = service().lastRequest(u"PUT"_s, kUpdatePath);
    EXPECT_TRUE(update.signatureValid());
    EXPECT_TRUE(update.body.contains(u"\"institutionId\":\"%1\""_s.arg(kOsloId).toUtf8()))
        << update.body.toStdString();
    EXPECT_EQ(saved.value(u"institutionName"_s).toString(), u"University of Oslo"_s);
    // The address was not edited and still appears: the notification carries untouched values
    // along with the changed institution.
    EXPECT_EQ(saved.value(u"email"_s).toString(), u"ada@kelo.local"_s);
    EXPECT_EQ(saved.value(u"instructorRemote"_s).toString(), u""_s);
    EXPECT_EQ(m_profile->institutionName(), u"University of Oslo"_s);
    EXPECT_EQ(m_panel->institutionNameField()->text(), u"University of Oslo"_s);
    NotificationCenter::defaultCenter().removeObserver(&m_context);
}

TEST_F(ProfileTest, SaveSendsEachFieldAsTyped)
{
    m_profile->initializeWithProfile(adaProfile());
    service().script(u"PUT"_s, kUpdatePath, FakeReply::json(200, "{}"));
    TWProfileEditWindowController *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    const std::pair<QLineEdit *, QString> typed[] = {
        { editor->firstNameField(), u"Augusta"_s },
        { editor->lastNameField(), u"King"_s },
        { editor->emailField(), u"augusta@kelo.local"_s },
        { editor->instructorRemoteIDField(), u"12345670"_s },
    };
    for (const auto &[field, text] : typed) {
        // Selecting first makes the typed text replace the old value, so Ada becomes Augusta and
        // not AdaAugusta. Tab then leaves the field as a user would.
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Tab);
    }
    ASSERT_TRUE(editor->saveButton()->isEnabled());
    QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
    // Google Test evaluates the streamed text only when the assertion fails, and then the editor
    // is still open, so reading its message does not touch a closed window.
    ASSERT_TRUE(closed()) << editorMessage(editor).toStdString();
    // Parsing the body makes the check independent of key order and spacing. The institution was
    // not edited and must still be sent with its starting identifier; the size of five rules out
    // further keys.
    const JsonDictPtr body
        = VantryJSON::loadFromJSON(service().lastRequest(u"PUT"_s, kUpdatePath).body).toDictionary();
    ASSERT_TRUE(body);
    const QStringList expected { u"firstName=Augusta"_s, u"lastName=King"_s, u"email=augusta@kelo.local"_s,
        u"instructorRemote=12345670"_s, u"institutionId="_s + kBergenId };
    QStringList sent;
    for (const QString &key :
        { u"firstName"_s, u"lastName"_s, u"email"_s, u"instructorRemote"_s, u"institutionId"_s })
        sent.append(key + u'=' + body->value(key).toString());
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(body->size(), 5);
}

TEST_F(ProfileTest, ABadRemoteIdIsRefusedEvenWhileAnotherMessageShows)
{
    m_profile->initializeWithProfile(adaProfile());
    // A successful answer is ready, so nothing but the editor's own check stands between save()
    // and a recorded PUT.
    service().script(u"PUT"_s, kUpdatePath, FakeReply::json(200, "{}"));
    TWProfileEditWindowController *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    // Lower case comes out upper case; a ninth character is refused.
    QTest::keyClicks(editor->instructorRemoteIDField(), u"0a0b0c0d9"_s);
    EXPECT_EQ(editor->instructorRemoteIDField()->text(), u"0A0B0C0D"_s);
    editor->instructorRemoteIDField()->clear();
    // Eight characters fit the field, so this value gets past the input limit and has to be caught
    // by the validation. SaveSendsEachFieldAsTyped uses 12345670, which is accepted.
    QTest::keyClicks(editor->instructorRemoteIDField(), u"12345678"_s);

    // A message already up (an unpicked institution) does not let the bad remote ID through.
    editor->institutionNameField()->setText(u"Somewhere Else"_s);
    // setText() does not count as user editing in Qt, so the model is set alongside the field to
    // keep the two in step.
    editor->model()->setInstitutionNameInField(u"Somewhere Else"_s);
    EXPECT_FALSE(editor->validateInstitution());
    ASSERT_TRUE(editor->errorIsVisible());
    EXPECT_FALSE(editor->validateInstructorRemoteID());
    // With the institution put right, the remote ID is the only thing left to stop the save. The
    // 100 ms below give a PUT that slipped through time to be recorded.
    editor->institutionNameField()->setText(u"University of Bergen"_s);
    editor->model()->setInstitutionNameInField(u"University of Bergen"_s);
    editor->save();
    QTest::qWait(100);
    EXPECT_TRUE(service().requests(u"PUT"_s, kUpdatePath).isEmpty());
    EXPECT_FALSE(editor->saveButton()->isEnabled());

    // And the other way round: a remote-ID message up does not let an unpicked institution through.
    editor->hideError();
    editor->model()->setRemoteId(u"12345678"_s);
    EXPECT_FALSE(editor->validateInstructorRemoteID());
    EXPECT_EQ(editorMessage(editor), u"Not a valid remote ID"_s);
    editor->model()->setInstitutionNameInField(u"Somewhere Else"_s);
    EXPECT_FALSE(editor->validateInstitution());
    // Both validators return their own verdict, but the message already showing stays. The result
    // of a check must therefore come from its return value, not from whether it put up a text.
    EXPECT_EQ(editorMessage(editor), u"Not a valid remote ID"_s);
    editor->cancel();
    ASSERT_TRUE(closed());
}

TEST_F(ProfileTest, TheServicesRefusalsShowWhereTheyBelong)
{
    struct Case {
        const char *name;
        FakeReply reply;
        QString message;
        int field; // -1 none, 0 e-mail, 1 remote ID
        bool saveEnabled;
        QString alert;
        int telemetry;
    };
    const Case cases[] = {
        { "both fields: the remote ID's message",
            FakeReply::json(422,
                R"({"email":"Email address already in use.","instructorRemote":"Not a valid remote ID"})"),
            u"Not a valid remote ID"_s, 1, false, QString(), 0 },
        { "e-mail", FakeReply::json(422, R"({"email":"Email address already in use."})"),
            u"Email address already in use."_s, 0, false, QString(), 0 },
        { "institution: the alert, Save stays enabled",
            FakeReply::json(422, R"({"institutionId":"This institution is closed."})"), QString(), -1, true,
            u"This institution is closed."_s, 0 },
        { "any other failure", FakeReply::json(500, R"({"error":{"desc":"down"}})"), u"Could not connect."_s,
            -1, false, QString(), 1 },
    };
    m_profile->initializeWithProfile(adaProfile());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service().script(u"PUT"_s, kUpdatePath, c.reply);
        // The log and the alert double collect over all cases, so each case compares with the
        // counts taken before it.
        const int telemetry = m_log.telemetryEvents();
        const qsizetype alerts = m_alerts.alerts().size();
        TWProfileEditWindowController *editor = openEditor();
        ASSERT_NE(editor, nullptr);
        // The letter lands after the existing name and gives Adax. It is the change that enables
        // Save, and it shows later that the form kept what was typed.
        QTest::keyClicks(editor->firstNameField(), u"x"_s);
        QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
        // The indicator goes when the answer has been handled. The wait relies on the click having
        // shown it already, as it is also hidden before a save.
        ASSERT_TRUE(waitUntil([&] { return editor->progressIndicator()->isHidden(); }));
        EXPECT_EQ(editorMessage(editor), c.message);
        QLineEdit *fields[] = { editor->emailField(), editor->instructorRemoteIDField() };
        // The case's number is an index into this array: 1 selects the remote ID's field and -1
        // means that no frame may show.
        EXPECT_EQ(markedField(editor), c.field < 0 ? nullptr : fields[c.field]);
        EXPECT_EQ(editor->saveButton()->isEnabled(), c.saveEnabled);
        if (c.alert.isEmpty()) {
            EXPECT_EQ(m_alerts.alerts().size(), alerts);
        } else {
            ASSERT_EQ(m_alerts.alerts().size(), alerts + 1);
            EXPECT_EQ(m_alerts.alerts().last().messageText, u"Institution cannot be selected"_s);
            EXPECT_EQ(m_alerts.alerts().last().informativeText, c.alert);
        }
        EXPECT_EQ(m_log.telemetryEvents(), telemetry + c.telemetry);
        // The values stay in the form for another try; the dashboard's copy is untouched.
        EXPECT_EQ(editor->firstNameField()->text(), u"Adax"_s);
        EXPECT_TRUE(editor->firstNameField()->isEnabled());
        EXPECT_EQ(m_profile->firstName(), u"Ada"_s);
        editor->cancel();
        ASSERT_TRUE(closed());
    }
}

TEST_F(ProfileTest, TheFindIdLinkOpensTheServicesPage)
{
    // No profile has been loaded here, and the editor opens and its links work all the same.
    TWProfileEditWindowController *editor = openEditor();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor->findIDLink(), Qt::LeftButton);
    QTest::mouseClick(editor->cantFindYourInstitutionLink(), Qt::LeftButton);
    ASSERT_EQ(m_urls.urls().size(), 2);
    EXPECT_EQ(m_urls.urls().at(0).path(), u"/find-clicker-id"_s);
    EXPECT_EQ(m_urls.urls().at(1).path(), u"/institution-request"_s);
    editor->cancel();
    ASSERT_TRUE(closed());
}

} // namespace

TEST_F(ProfileTest, TheChangePictureBarLiesOnTheAvatarWithoutOverhangingIt)
{
    // Both rectangles are relative to the same parent, so their edges compare directly. QRect's
    // right() and bottom() name the last pixel inside, so equal edges mean flush and pass; the
    // third check makes sure that the bar reaches into the picture at all.
    const QRect avatar = m_panel->avatarImage()->geometry();
    const QRect bar = m_panel->changePictureButton()->geometry();
    EXPECT_GE(bar.left(), avatar.left());
    EXPECT_LE(bar.right(), avatar.right());
    EXPECT_GT(bar.bottom(), avatar.top());
    EXPECT_LE(bar.bottom(), avatar.bottom()) << "on the avatar's lower edge, not below it";
}
