// The software-update window against the fake service on loopback: the optional and required layouts, input
// blocking, the answers that go on without updating, and Download Now through to the updater script, which
// runs for real in a temporary install prefix and relaunches a stand-in application; and every way an update
// can fail without touching the installed application.
#include "FakeService.h"
#include "SpawnedProcess.h"
#include "TestsDir.h"

#include "frame/SettingsKeys.h"
#include "frame/TWDependencyResolver.h"
#include "frame/TWWebLaunchService.h"
#include "startup/KeloLaunchArguments.h"
#include "startup/TWAppDelegate.h"
#include "update/TWSoftwareUpdateView.h"
#include "update/TWSoftwareUpdateViewModel.h"
#include "update/TWSoftwareUpdateWindowController.h"
#include "update/UpdateFailure.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWColoredProgressIndicatorBar.h"
#include "widgets/TWProgressIndicatorView.h"

#include "bundle/BundleInfo.h"
#include "core/VantryJSON.h"
#include "defaults/UserDefaults.h"
#include "doubles/FakeGatewayPort.h"
#include "doubles/RecordingUrlOpener.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/stat.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNotesPath = u"/updates/notes.html"_s;
const QString kArchivePath = u"/updates/kelo.tar"_s;

// A stand-in program that writes its arguments, one a line, to the file beside its application folder, and
// tells the updater that it started, as the program does once its first window is up.
const QString kRecordingProgram
    = u"#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../launched-%1.txt\"\n"
      u"[ -n \"$KELO_UPDATE_STARTED_FILE\" ] && echo $$ > \"$KELO_UPDATE_STARTED_FILE\"\nexit 0\n"_s;
// A new version that ends at once, before any window of it is up.
const QString kEndingProgram = u"#!/bin/sh\necho 'the new version ends at once' >&2\nexit 1\n"_s;
const QString kMarker = u"kelo-application"_s;
// A new version that hangs before its first window: it ignores SIGTERM, has a child that does too, and
// writes both process ids beside its application folder.
const QString kHungProgram = u"#!/bin/bash\ntrap '' TERM\nsleep 600 &\n"
                             u"echo \"$$ $!\" > \"$(dirname \"$0\")/../hung.pids.new\"\n"
                             u"mv \"$(dirname \"$0\")/../hung.pids.new\" \"$(dirname \"$0\")/../hung.pids\"\n"
                             u"wait\n"_s;

// Whether the process has ended (a zombie waiting for its parent counts).
bool hasEnded(pid_t pid)
{
    QFile status(u"/proc/%1/stat"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    const QByteArray stat = status.readAll();
    const qsizetype state = stat.lastIndexOf(')') + 2;
    return state >= 2 && state < stat.size() && stat.at(state) == 'Z';
}

// The marker install writes: the application and its version, then the entries it put in the folder.
QByteArray markerText(const QString &version)
{
    return "KELO Dedezeraz " + version.toUtf8() + "\nVERSION\nVantryDesktop\nkelo-application\n";
}

QJsonObject fileEntry(const QString &name, const QString &content, int mode = 0644)
{
    return { { u"name"_s, name }, { u"content"_s, content }, { u"mode"_s, mode } };
}
QJsonObject linkEntry(const QString &name, const QString &target, const QString &type = u"symlink"_s)
{
    return { { u"name"_s, name }, { u"type"_s, type }, { u"target"_s, target } };
}

// The new version's application folder: its program, its version file and its marker.
QJsonArray applicationEntries(const QString &version = u"2.1.0"_s)
{
    return { QJsonObject { { u"name"_s, u"KELO Dedezeraz"_s }, { u"type"_s, u"dir"_s } },
        fileEntry(u"KELO Dedezeraz/VantryDesktop"_s, kRecordingProgram.arg(version), 0755),
        fileEntry(u"KELO Dedezeraz/VERSION"_s, version),
        fileEntry(u"KELO Dedezeraz/kelo-application"_s, u"KELO Dedezeraz "_s + version + u"\n"_s) };
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The permission bits of a file or folder.
int modeOf(const QString &path)
{
    struct stat info { };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

bool writeText(const QString &path, const QByteArray &text, QFileDevice::Permissions permissions = {})
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return false;
    file.close();
    return permissions == QFileDevice::Permissions() || file.setPermissions(permissions);
}

// Releases the window from within its own handler, as start-up does.
class ReleasingDelegate : public SoftwareUpdateWindowDelegate {
public:
    void updateCheckComplete() override
    {
        ++completions;
        window.reset();
    }
    std::unique_ptr<TWSoftwareUpdateWindowController> window;
    int completions = 0;
};

struct StartedProcess {
    QString program;
    QStringList arguments;
};

class UpdateWindowTest : public FakeServiceTest {
protected:
    void SetUp() override
    {
        FakeServiceTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", dir.filePath(u"data"_s).toUtf8());
        BundleInfo::setInfoDictionaryForTesting({ { u"CFBundleShortVersionString"_s, u"2.0.5"_s },
            { u"CFBundleIdentifier"_s, u"com.kelo.test"_s } });
        QDir().mkpath(dir.filePath(u"tmp"_s));
        installed = dir.filePath(u"Install Dir/KELO Dedezeraz"_s);
        ASSERT_TRUE(QDir().mkpath(installed));
        ASSERT_TRUE(writeText(installed + u"/VantryDesktop"_s, kRecordingProgram.arg(u"2.0.5"_s).toUtf8(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_TRUE(writeText(installed + u"/VERSION"_s, "2.0.5"));
        ASSERT_TRUE(writeText(installed + u"/"_s + kMarker, markerText(u"2.0.5"_s)));
        service().script(u"GET"_s, kNotesPath, FakeReply::text(200, "<h1>What is new</h1>", u"text/html"_s));
        setUpResolver(std::nullopt);
    }
    void TearDown() override
    {
        delegate.window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        BundleInfo::reset();
        qputenv("XDG_DATA_HOME", m_oldDataHome);
        FakeServiceTest::TearDown();
    }

    void setUpResolver(const std::optional<QString> &webLaunchPath)
    {
        resolver.initWithKeloServicesWithCurrentServer(service().baseUrl(), service().baseUrl(),
            service().baseUrl() + u"lti/"_s, u"https://web.example.invalid/#/"_s,
            dir.filePath(u"account.credentials"_s), webLaunchPath);
    }

    TWSoftwareUpdateWindowController *open(
        bool optional = true, bool isTest = false, bool waitForNotes = true)
    {
        QJsonObject offer { { u"version"_s, u"2.1.0"_s }, { u"optional"_s, optional },
            { u"notesURL"_s, service().url(kNotesPath.mid(1)) },
            { u"downloadURL"_s, service().url(u"updates/"_s) },
            { u"directDownloadURL"_s,
                downloadAddress.isEmpty() ? service().url(kArchivePath.mid(1)) : downloadAddress } };
        if (!archiveDigest.isEmpty())
            offer.insert(u"directDownloadSHA256"_s, archiveDigest);
        if (pretended)
            offer = { { u"version"_s, u"2.1.0"_s }, { u"optional"_s, optional } };
        const auto reply = std::make_shared<KeloUpdateCheckResponseV2>(
            VantryJSON::loadFromJSON(QJsonDocument(offer).toJson(QJsonDocument::Compact)));
        SoftwareUpdateWindowContext context;
        context.resolver = &resolver;
        context.defaults = &defaults;
        context.installation.installedApplicationFolder = installed;
        context.installation.temporaryFolder = dir.filePath(u"tmp"_s);
        context.installation.packageDatabase = dir.filePath(u"dpkg"_s);
        context.installation.downloadCap = downloadCap;
        context.installation.relaunchArgument = &KeloLaunchArguments::relaunchArgument;
        context.installation.startProcess = [this](const QString &program, const QStringList &arguments) {
            started.append({ program, arguments });
            return startSucceeds;
        };
        context.quit = [this] { ++quits; };
        delegate.window
            = std::make_unique<TWSoftwareUpdateWindowController>(reply, isTest, &delegate, context);
        delegate.window->show();
        if (waitForNotes) {
            EXPECT_TRUE(waitUntil([this] { return !window()->windowShouldBlockInput(); }));
        }
        return window();
    }
    TWSoftwareUpdateWindowController *window() const { return delegate.window.get(); }
    TWSoftwareUpdateView *view() const { return window()->softwareUpdateView(); }

    void scriptArchive(const QJsonArray &entries, const QJsonObject &extra = {})
    {
        QJsonObject command = extra;
        command.insert(u"cmd"_s, u"updateArchive"_s);
        command.insert(u"path"_s, kArchivePath);
        command.insert(u"entries"_s, entries);
        const QJsonObject answer = service().command(command);
        ASSERT_TRUE(answer.value(u"ok"_s).toBool()) << QJsonDocument(answer).toJson().toStdString();
        // The update check announces what is served, unless a test says otherwise afterwards.
        archiveDigest = answer.value(u"sha256"_s).toString();
    }
    // Scripts GET of the archive's path with bytes that are no archive, announced with their digest.
    void scriptBytes(const QByteArray &bytes)
    {
        service().script(u"GET"_s, kArchivePath, FakeReply::text(200, bytes, u"application/x-tar"_s));
        archiveDigest
            = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    }
    QString failureAlertTitle() const
    {
        const QLabel *title
            = window()->alertWindowController()->window()->findChild<QLabel *>(u"titleLabel"_s);
        return title != nullptr ? title->text() : QString();
    }
    // Why, then what to do (the link to the download page follows).
    QString failureAlertMessage() const
    {
        const QLabel *message
            = window()->alertWindowController()->window()->findChild<QLabel *>(u"messageLabel"_s);
        return message != nullptr ? message->text() : QString();
    }

    // Presses Download Now and waits until the updater started or the failure alert shows.
    bool downloadNow()
    {
        view()->downloadNowButton()->click();
        return waitUntil([this] { return !started.isEmpty() || failureAlertShown(); });
    }
    bool failureAlertShown() const
    {
        const TWAlertWindowController *alert
            = window() != nullptr ? window()->alertWindowController() : nullptr;
        return alert != nullptr && alert->window() != nullptr && alert->window()->isVisible();
    }
    QStringList privateFolders() const
    {
        return QDir(dir.filePath(u"tmp"_s)).entryList({ u"kelo-update-*"_s }, QDir::Dirs | QDir::Hidden);
    }

    QTemporaryDir dir;
    UserDefaults defaults { dir.filePath(u"defaults.ini"_s) };
    ScriptedAlertPresenter presenter;
    ScopedCurrent<AlertPresenter> alerts { &presenter };
    TWDependencyResolver resolver;
    ReleasingDelegate delegate;
    QString installed;
    QList<StartedProcess> started;
    // What the update check announces: the download's digest, and its address when not the archive's path.
    QString archiveDigest;
    QString downloadAddress;
    bool startSucceeds = true;
    // The offer of the "pretend an update" switch: a version and nothing else.
    bool pretended = false;
    qint64 downloadCap = UpdateInstallation::standardDownloadCap();
    int quits = 0;

private:
    QByteArray m_oldDataHome;
};

TEST_F(UpdateWindowTest, OptionalAndRequiredLayouts)
{
    struct Case {
        bool optional;
        QStringList visibleButtons; // left to right
        QString title;
        QString message;
    };
    const QList<Case> cases {
        { true, { u"Skip This Version"_s, u"Remind Me Later"_s, u"Download Now"_s },
            u"A new version of KELO Dedezeraz is available"_s,
            u"KELO Dedezeraz 2.1.0 is available. You are using 2.0.5. Would you\nlike to download it now?"_s },
        { false, { u"Quit"_s, u"Download Now"_s }, u"A required version of KELO Dedezeraz is available"_s,
            u"KELO Dedezeraz 2.1.0 is available. You are required to use the\nlatest version to continue "
            u"using "
            u"KELO Dedezeraz. Would you\nlike to download it now?"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.optional ? "optional" : "required");
        scriptArchive(applicationEntries());
        open(c.optional);
        EXPECT_EQ(window()->windowTitle(), u"Software Update"_s);
        EXPECT_EQ(window()->size(), QSize(526, 340));
        QList<QPushButton *> buttons;
        for (QPushButton *button : { view()->skipThisVersionButton(), view()->remindMeLaterButton(),
                 view()->quitButton(), view()->downloadNowButton() }) {
            if (button->isVisible())
                buttons.append(button);
        }
        std::sort(buttons.begin(), buttons.end(),
            [](QPushButton *a, QPushButton *b) { return a->geometry().x() < b->geometry().x(); });
        QStringList titles;
        for (QPushButton *button : buttons)
            titles.append(button->text());
        EXPECT_EQ(titles, c.visibleButtons);
        // Bottom-left frames: Download Now at x 365, the others 145 apart, all 12 above the bottom edge.
        EXPECT_EQ(view()->downloadNowButton()->geometry(), QRect(365, 340 - 12 - 32, 140, 32));
        EXPECT_EQ(buttons.first()->geometry().x(), c.optional ? 75 : 220);
        const QLabel *title = c.optional ? view()->optionalTitle() : view()->requiredTitle();
        const QLabel *message = c.optional ? view()->optionalMessage() : view()->requiredMessage();
        EXPECT_TRUE(title->isVisible());
        EXPECT_EQ(title->text(), c.title);
        EXPECT_TRUE(message->isVisible());
        EXPECT_EQ(message->text(), c.message);
        EXPECT_EQ(message->geometry().top(), 70);
        EXPECT_FALSE((c.optional ? view()->requiredTitle() : view()->optionalTitle())->isVisible());
        EXPECT_TRUE(view()->releaseNotesWebView()->toPlainText().contains(u"What is new"_s));
        EXPECT_FALSE(window()->spinnerOverlayView()->isVisible());

        // Return presses Download Now.
        int downloads = 0;
        QObject observer;
        NotificationCenter::defaultCenter().addObserver(&observer,
            QString::fromLatin1(kSoftwareUpdateDownloadNowButtonWasPressedNotification), view(),
            [&downloads](const Notification &) { ++downloads; });
        QTest::keyClick(window(), Qt::Key_Return);
        EXPECT_EQ(downloads, 1);
        EXPECT_TRUE(waitUntil([this] { return !started.isEmpty(); }));
        started.clear();
        delegate.window.reset();
    }
}

TEST_F(UpdateWindowTest, BlockedInputIsDroppedAndComesBackWhenCleared)
{
    // While the notes load, input is blocked behind the spinner.
    service().script(u"GET"_s, kNotesPath,
        FakeReply::text(200, QByteArray("<p>line</p>").repeated(200), u"text/html"_s)
            .after(std::chrono::milliseconds(400)));
    open(true, false, false);
    EXPECT_TRUE(window()->windowShouldBlockInput());
    EXPECT_TRUE(window()->spinnerOverlayView()->isVisible());
    ASSERT_TRUE(waitUntil([this] { return !window()->windowShouldBlockInput(); }));
    EXPECT_FALSE(window()->spinnerOverlayView()->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));

    QStringList pressed;
    QObject observer;
    for (const char *name : { kSoftwareUpdateSkipThisVersionButtonWasPressedNotification,
             kSoftwareUpdateDownloadNowButtonWasPressedNotification }) {
        NotificationCenter::defaultCenter().addObserver(&observer, QString::fromLatin1(name), view(),
            [&pressed](const Notification &n) { pressed.append(n.name); });
    }
    // Skip is observed here only: the window's own handler would release the window.
    NotificationCenter::defaultCenter().removeObserver(
        window(), QString::fromLatin1(kSoftwareUpdateSkipThisVersionButtonWasPressedNotification));
    NotificationCenter::defaultCenter().removeObserver(
        window(), QString::fromLatin1(kSoftwareUpdateDownloadNowButtonWasPressedNotification));
    QScrollBar *scroll = view()->releaseNotesWebView()->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);
    QWidget *viewport = view()->releaseNotesWebView()->viewport();
    const auto turnWheel = [viewport] {
        const QPointF at(20, 20);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    };

    for (const bool blocked : { true, false }) {
        SCOPED_TRACE(blocked ? "blocked" : "cleared");
        window()->controlsShouldBeEnabled(!blocked);
        EXPECT_EQ(window()->windowShouldBlockInput(), blocked);
        pressed.clear();
        scroll->setValue(0);
        QTest::mouseClick(view()->skipThisVersionButton(), Qt::LeftButton);
        QTest::keyClick(window(), Qt::Key_Return);
        turnWheel();
        const QStringList expected = blocked
            ? QStringList()
            : QStringList { QString::fromLatin1(kSoftwareUpdateSkipThisVersionButtonWasPressedNotification),
                  QString::fromLatin1(kSoftwareUpdateDownloadNowButtonWasPressedNotification) };
        EXPECT_EQ(pressed, expected);
        EXPECT_EQ(scroll->value() > 0, !blocked);
    }
}

TEST_F(UpdateWindowTest, RemindSkipAndQuitGoOnOrEnd)
{
    {
        SCOPED_TRACE("remind me later");
        open();
        const QDateTime before = QDateTime::currentDateTimeUtc();
        view()->remindMeLaterButton()->click();
        EXPECT_EQ(delegate.completions, 1);
        EXPECT_EQ(window(), nullptr);
        const QDateTime remindAt
            = defaults.dateForKey(QString::fromLatin1(kDateToRemindUserToUpdateSoftware));
        EXPECT_GE(remindAt.toMSecsSinceEpoch(), before.toMSecsSinceEpoch());
        EXPECT_LE(remindAt.toMSecsSinceEpoch(), QDateTime::currentMSecsSinceEpoch() + 1);
    }
    {
        SCOPED_TRACE("skip this version");
        open();
        view()->skipThisVersionButton()->click();
        EXPECT_EQ(delegate.completions, 2);
        EXPECT_EQ(defaults.stringForKey(QString::fromLatin1(kSkipVersion)), u"2.1.0"_s);
        const QString plist = readText(dir.filePath(u"data/com.kelo.test/KELO-Dedezeraz-settings.plist"_s));
        EXPECT_TRUE(plist.contains(u"<string>2.1.0</string>"_s)) << plist.toStdString();
    }
    {
        SCOPED_TRACE("quit a required update");
        open(false);
        view()->quitButton()->click();
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(delegate.completions, 2);
        delegate.window.reset();
    }
    {
        SCOPED_TRACE("quit with the test switch: the tester alert, then on to sign-in");
        open(false, true);
        view()->quitButton()->click();
        ASSERT_EQ(presenter.alerts().size(), 1);
        EXPECT_TRUE(
            presenter.alerts().last().informativeText.startsWith(u"The app normally shuts down here"_s));
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(delegate.completions, 3);
    }
    {
        SCOPED_TRACE("download with the test switch, bypassed");
        open(true, true);
        presenter.answerWith(1);
        view()->downloadNowButton()->click();
        ASSERT_EQ(presenter.alerts().size(), 2);
        EXPECT_EQ(presenter.alerts().last().messageText, u"Tester Message"_s);
        EXPECT_EQ(presenter.alerts().last().buttons, (QStringList { u"Download"_s, u"Bypass Updater"_s }));
        EXPECT_EQ(delegate.completions, 4);
        EXPECT_TRUE(service().requests(u"GET"_s, kArchivePath).isEmpty());
    }
}

// Notes that do not load bring the alert; only a required update ends the application after it, an optional
// one leaves the window to go on with.
TEST_F(UpdateWindowTest, ReleaseNotesThatDoNotLoadEndTheApplicationOnlyForARequiredUpdate)
{
    service().script(u"GET"_s, kNotesPath, FakeReply::dropped());
    for (const bool optional : { true, false }) {
        SCOPED_TRACE(optional ? "optional" : "required");
        quits = 0;
        const qsizetype alertsBefore = presenter.alerts().size();
        open(optional, false, false);
        ASSERT_TRUE(waitUntil([&] { return presenter.alerts().size() == alertsBefore + 1; }));
        QTest::qWait(50);
        EXPECT_EQ(presenter.alerts().last().messageText, u"Connection Error"_s);
        EXPECT_EQ(quits, optional ? 0 : 1);
        EXPECT_EQ(window()->isVisible(), optional);
        if (optional) {
            EXPECT_FALSE(window()->windowShouldBlockInput());
            EXPECT_FALSE(window()->spinnerOverlayView()->isVisible());
            view()->remindMeLaterButton()->click();
            EXPECT_EQ(delegate.completions, 1);
        }
        delegate.window.reset();
    }
}

// The "pretend an update" switch offers a version and nothing else: the window shows without notes, says so,
// and the program goes on (Remind Me Later) rather than ending at a load of notes from nowhere.
TEST_F(UpdateWindowTest, APretendedUpdateShowsWithoutNotesAndGoesOn)
{
    pretended = true;
    open(true, true, false);
    QTest::qWait(100);
    EXPECT_TRUE(presenter.alerts().isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(window()->isVisible());
    EXPECT_FALSE(window()->windowShouldBlockInput());
    EXPECT_EQ(
        view()->releaseNotesWebView()->toPlainText(), u"There are no release notes for this version."_s);
    EXPECT_TRUE(service().requests(u"GET"_s, kNotesPath).isEmpty());
    view()->remindMeLaterButton()->click();
    EXPECT_EQ(delegate.completions, 1);
    EXPECT_EQ(quits, 0);
}

// Notes come only from where an update could; their links open outside and only for https.
TEST_F(UpdateWindowTest, NotesComeOverAProtectedChannelAndOnlyHttpsLinksOpen)
{
    RecordingUrlOpener opener;
    ScopedCurrent<UrlOpener> openers { &opener };
    open();
    QTextBrowser *notes = view()->releaseNotesWebView();
    emit notes->anchorClicked(QUrl(u"http://kelo.example.invalid/notes"_s));
    emit notes->anchorClicked(QUrl(u"file:///etc/passwd"_s));
    emit notes->anchorClicked(QUrl(u"https://kelo.example.invalid/notes"_s));
    EXPECT_EQ(opener.urls(), QList<QUrl> { QUrl(u"https://kelo.example.invalid/notes"_s) });
    EXPECT_TRUE(notes->source().isEmpty());
}

// Download Now fetches the archive, unpacks it privately and starts the script with its six arguments; the
// script, run for real, swaps the install prefix and relaunches, and the relaunch skips the update check and
// still carries the one-time token.
TEST_F(UpdateWindowTest, DownloadNowInstallsThroughTheScriptAndTheRelaunchSkipsTheCheck)
{
    const QString token = u"a:b/c%d"_s;
    setUpResolver(u"login/"_s + QString::fromLatin1(QUrl::toPercentEncoding(token)));
    // A link within the application folder is the application's own business.
    QJsonArray entries = applicationEntries();
    entries.append(linkEntry(u"KELO Dedezeraz/Resources/VERSION"_s, u"../VERSION"_s));
    scriptArchive(entries);
    open();
    ASSERT_TRUE(downloadNow());
    ASSERT_FALSE(failureAlertShown());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(window()->isVisible());
    EXPECT_GT(window()->downloadProgressBar()->maxValue(), 0);

    ASSERT_EQ(started.size(), 1);
    const StartedProcess &script = started.first();
    EXPECT_EQ(script.program, u"/bin/bash"_s);
    ASSERT_EQ(script.arguments.size(), 7);
    const QStringList arguments = script.arguments.mid(1);
    const QString privateFolder = arguments.at(5);
    EXPECT_EQ(QFileInfo(script.arguments.at(0)).fileName(), u"CopyAndRun.sh"_s);
    EXPECT_EQ(QFileInfo(script.arguments.at(0)).absolutePath(), privateFolder);
    EXPECT_EQ(arguments.at(0), privateFolder + u"/volume/KELO Dedezeraz"_s);
    EXPECT_EQ(arguments.at(1), installed);
    EXPECT_EQ(arguments.at(2), u"keloLaunchArgs:updated:login:a%3Ab%2Fc%25d"_s);
    EXPECT_EQ(arguments.at(3), QString::number(QCoreApplication::applicationPid()));
    EXPECT_EQ(arguments.at(4), u"Temp-KELO-Dedezeraz.app"_s);
    EXPECT_EQ(modeOf(privateFolder), 0700);
    EXPECT_EQ(modeOf(arguments.at(0) + u"/VantryDesktop"_s), 0755);
    EXPECT_FALSE(QFile::exists(privateFolder + u"/KELO_Dedezeraz.tar"_s));
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.0.5"_s);

    // The script, with a short-lived process in place of this one.
    SpawnedProcess old;
    ASSERT_TRUE(old.start(u"sleep"_s, { u"0.3"_s }));
    QStringList scriptArguments = script.arguments;
    scriptArguments[4] = QString::number(old.pid());
    SpawnedProcess updater;
    updater.mergeErrorIntoOutput();
    ASSERT_TRUE(updater.start(script.program, scriptArguments));
    ASSERT_TRUE(old.waitForExit());
    const QByteArray output = updater.readAll(QDeadlineTimer(20000));
    ASSERT_TRUE(updater.waitForExit());
    EXPECT_EQ(updater.exitCode(), 0) << output.toStdString();
    const QString launched = dir.filePath(u"Install Dir/launched-2.1.0.txt"_s);
    ASSERT_TRUE(waitUntil([&launched] { return QFile::exists(launched) && !readText(launched).isEmpty(); }));
    EXPECT_EQ(readText(launched), arguments.at(2) + u"\n"_s);
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.1.0"_s);
    // The installed folder's marker names what the update put there, for the next update to replace.
    EXPECT_EQ(readText(installed + u"/"_s + kMarker),
        u"KELO Dedezeraz 2.1.0\nResources\nVERSION\nVantryDesktop\nkelo-application\n"_s);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"Install Dir/Temp-KELO-Dedezeraz.app"_s)));
    EXPECT_EQ(QDir(dir.filePath(u"Install Dir"_s))
                  .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
        (QStringList { u"KELO Dedezeraz"_s, u"launched-2.1.0.txt"_s }));
    EXPECT_FALSE(QFile::exists(privateFolder));

    // The relaunched start, with what the script passed: no update check, and the token intact.
    service().clearRequests();
    FakeGatewayPort gateway;
    GatewayPort::setCurrent(&gateway);
    TWDependencyResolver relaunchedResolver;
    TWAppDelegate relaunched(relaunchedResolver);
    relaunched.setUserDefaults(&defaults);
    relaunched.setRunsProcessServices(false);
    relaunched.setLaunchEnvironment({ service().baseUrl(), service().baseUrl(),
        service().baseUrl() + u"lti/"_s, u"https://web.example.invalid/#/"_s });
    StartUpWindowFactories factories;
    std::optional<QString> loginToken;
    factories.login = [&loginToken](LoginWindowMode, const QString &token,
                          TWDependencyResolver &) -> std::unique_ptr<LoginWindow> {
        loginToken = token;
        return nullptr;
    };
    relaunched.setWindowFactories(factories);
    relaunched.applicationDidFinishLaunching({ u"VantryDesktop"_s, readText(launched).trimmed() });
    QTest::qWait(200);
    EXPECT_TRUE(relaunched.didAutoUpdate());
    EXPECT_EQ(loginToken, token);
    EXPECT_TRUE(service().requests(u"POST"_s, u"/vantry/v2/update/check"_s).isEmpty());
    GatewayPort::setCurrent(nullptr);
}

// Whatever goes wrong, the failure alert links to the download page, no script starts, the application does
// not end until the alert is answered, and the installed application and the temporary folder are as before.
TEST_F(UpdateWindowTest, AFailedUpdateAlertsAndLeavesTheInstalledApplication)
{
    const QJsonObject folder { { u"name"_s, u"KELO Dedezeraz"_s }, { u"type"_s, u"dir"_s } };
    const QJsonObject program
        = fileEntry(u"KELO Dedezeraz/VantryDesktop"_s, kRecordingProgram.arg(u"2.1.0"_s), 0755);
    struct Case {
        const char *name;
        std::function<void()> script;
        // Why, as the alert tells it: the download did not complete, or what came is no update.
        const char *reason = kUpdateUnpackFailedReason;
    };
    const QList<Case> cases {
        // These fail before a digest could be checked: any well-formed one is announced.
        { "the connection drops",
            [this] {
                service().script(u"GET"_s, kArchivePath, FakeReply::dropped());
                archiveDigest = QString(64, u'0');
            },
            kUpdateDownloadFailedReason },
        { "an error page",
            [this] {
                service().script(
                    u"GET"_s, kArchivePath, FakeReply::text(404, "<h1>Not Found</h1>", u"text/html"_s));
                archiveDigest = QString(64, u'0');
            },
            kUpdateDownloadFailedReason },
        { "a server error with an archive",
            [&] {
                scriptArchive(applicationEntries(), { { u"status"_s, 503 } });
            },
            kUpdateDownloadFailedReason },
        { "not an archive", [this] { scriptBytes(QByteArray(4096, 'x')); } },
        { "a truncated archive",
            [&] {
                scriptArchive(applicationEntries(), { { u"truncate"_s, 1536 } });
            } },
        { "an entry with ..",
            [&] {
                scriptArchive({ folder, program, fileEntry(u"KELO Dedezeraz/../../evil"_s, u"x"_s) });
            } },
        { "an absolute entry",
            [&] {
                scriptArchive({ folder, program, fileEntry(dir.filePath(u"evil"_s), u"x"_s) });
            } },
        { "a link pointing out",
            [&] {
                scriptArchive({ folder, program, linkEntry(u"KELO Dedezeraz/lib"_s, u"../../.."_s) });
            } },
        { "a link out of the application folder only",
            [&] {
                scriptArchive({ folder, program, fileEntry(u"Other/lib"_s, u"x"_s),
                    linkEntry(u"KELO Dedezeraz/lib"_s, u"../Other/lib"_s) });
            } },
        { "an absolute link",
            [&] {
                scriptArchive({ folder, program, linkEntry(u"KELO Dedezeraz/lib"_s, u"/etc"_s) });
            } },
        { "a write through a linked folder",
            [&] {
                scriptArchive(
                    { folder, program, linkEntry(u"up"_s, u"."_s), linkEntry(u"up/out"_s, u".."_s) });
            } },
        { "a chain of links climbing out",
            [&] {
                // "d" is the folder itself, so every "d/" goes nowhere and the ".." climb out of it.
                scriptArchive({ folder, program, linkEntry(u"KELO Dedezeraz/d"_s, u"."_s),
                    linkEntry(
                        u"KELO Dedezeraz/escape"_s, u"d/d/d/d/d/d/d/d/d/d/../../../../../../../../.."_s) });
            } },
        { "a hard link",
            [&] {
                scriptArchive({ folder, program,
                    linkEntry(u"KELO Dedezeraz/copy"_s, u"/etc/passwd"_s, u"hardlink"_s) });
            } },
        { "no application", [&] { scriptArchive({ fileEntry(u"Other/README"_s, u"hello"_s) }); } },
        { "a program that does not run",
            [&] {
                scriptArchive({ folder, fileEntry(u"KELO Dedezeraz/VantryDesktop"_s, u"x"_s, 0644) });
            } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        quits = 0;
        started.clear();
        c.script();
        // A required update: the alert's one way on is to end (an optional one's is below).
        open(false);
        ASSERT_TRUE(downloadNow());
        EXPECT_TRUE(failureAlertShown());
        EXPECT_EQ(failureAlertTitle(), u"The update could not be installed"_s);
        EXPECT_EQ(failureAlertMessage(),
            QString::fromUtf8(c.reason) + u" Please download and install the latest version from"_s);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(window()->isVisible());
        EXPECT_EQ(window()->alertWindowController()->model()->hyperlinkUrl(), service().url(u"updates/"_s));
        EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.0.5"_s);
        EXPECT_EQ(QDir(dir.filePath(u"Install Dir"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList { u"KELO Dedezeraz"_s });
        EXPECT_EQ(privateFolders(), QStringList());
        EXPECT_FALSE(QFile::exists(dir.filePath(u"evil"_s)));
        EXPECT_FALSE(QFile::exists(dir.filePath(u"tmp/out"_s)));
        // The alert's button ends the application, as the user was told to install by hand.
        window()->alertWindowController()->defaultButton()->click();
        EXPECT_EQ(quits, 1);
        EXPECT_FALSE(window()->isVisible());
        delegate.window.reset();
    }
}

// A refused download of an optional update does not end the program minutes before class: the alert's
// default button is Continue, which goes on with the installed version, and its link still leads to the
// download page. A download longer than the cap is stopped and refused the same way, its folder removed.
TEST_F(UpdateWindowTest, AFailedOptionalUpdateLetsTheInstructorContinue)
{
    struct Case {
        const char *name;
        std::function<void()> script;
        QString title;
    };
    const QList<Case> cases {
        { "another download than announced",
            [this] {
                scriptArchive(applicationEntries());
                archiveDigest = QString(64, u'0');
            },
            u"The update could not be verified."_s },
        { "a download over the cap",
            [this] {
                scriptArchive(applicationEntries());
                downloadCap = 1024;
            },
            u"The update could not be installed"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        quits = 0;
        delegate.completions = 0;
        downloadCap = UpdateInstallation::standardDownloadCap();
        c.script();
        open(true);
        ASSERT_TRUE(downloadNow());
        ASSERT_TRUE(failureAlertShown());
        EXPECT_EQ(failureAlertTitle(), c.title);
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(privateFolders(), QStringList());
        TWAlertWindowController *alert = window()->alertWindowController();
        EXPECT_EQ(alert->defaultButton()->text(), u"Continue"_s);
        EXPECT_TRUE(alert->defaultButton()->isDefault());
        EXPECT_EQ(alert->model()->hyperlinkUrl(), service().url(u"updates/"_s));
        alert->defaultButton()->click();
        ASSERT_TRUE(waitUntil([this] { return delegate.completions == 1; }));
        EXPECT_EQ(quits, 0);
        EXPECT_EQ(window(), nullptr);
        EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.0.5"_s);
    }
}

// Escape and the close box dismiss the failure alert of an optional update as Continue does: the window goes
// on to the login window, never left with its buttons dead; a required update's alert ends the program
// whichever way it is dismissed.
TEST_F(UpdateWindowTest, EveryWayOutOfTheFailureAlertGoesOnAsItsButton)
{
    struct Case {
        const char *name;
        std::function<void(QDialog *)> dismiss;
    };
    const QList<Case> cases {
        { "Escape", [](QDialog *alert) { QTest::keyClick(alert, Qt::Key_Escape); } },
        { "the close box", [](QDialog *alert) { alert->close(); } },
        { "the button", [this](QDialog *) { window()->alertWindowController()->defaultButton()->click(); } },
    };
    scriptBytes(QByteArray(4096, 'x'));
    for (const bool optional : { true, false }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (optional ? " (optional)" : " (required)"));
            quits = 0;
            delegate.completions = 0;
            open(optional);
            ASSERT_TRUE(downloadNow());
            ASSERT_TRUE(failureAlertShown());
            c.dismiss(window()->alertWindowController()->window());
            if (optional) {
                ASSERT_TRUE(waitUntil([this] { return delegate.completions == 1; }));
                EXPECT_EQ(window(), nullptr);
                EXPECT_EQ(quits, 0);
            } else {
                EXPECT_EQ(quits, 1);
                EXPECT_FALSE(window()->isVisible());
            }
            EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.0.5"_s);
            delegate.window.reset();
        }
    }
}

// Only the download the update check announced, fetched over https or from this machine, is installed: any
// other is refused before anything of it is unpacked or run, and the user is told so.
TEST_F(UpdateWindowTest, ADownloadThatCannotBeVerifiedIsRefused)
{
    const QByteArray localBytes(4096, 'x');
    const QString localFile = dir.filePath(u"kelo.tar"_s);
    ASSERT_TRUE(writeText(localFile, localBytes));
    struct Case {
        const char *name;
        std::function<void()> script;
        bool fetched;
    };
    const QList<Case> cases {
        { "another download than announced",
            [this] {
                scriptArchive(applicationEntries());
                archiveDigest = QString(64, u'0');
            },
            true },
        { "no digest announced",
            [this] {
                scriptArchive(applicationEntries());
                archiveDigest.clear();
            },
            false },
        { "a digest that is no SHA-256",
            [this] {
                scriptArchive(applicationEntries());
                archiveDigest = archiveDigest.left(40);
            },
            false },
        { "plain http to another host",
            [this] {
                scriptArchive(applicationEntries());
                downloadAddress = u"http://updates.kelo.example.invalid/kelo.tar"_s;
            },
            false },
        { "a local file",
            [&] {
                scriptBytes(localBytes);
                downloadAddress = QUrl::fromLocalFile(localFile).toString();
            },
            false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        started.clear();
        quits = 0;
        downloadAddress.clear();
        service().clearRequests();
        c.script();
        // Required: the refusal still ends the program (an optional one's goes on, above).
        open(false);
        ASSERT_TRUE(downloadNow());
        EXPECT_TRUE(failureAlertShown());
        EXPECT_EQ(failureAlertTitle(), u"The update could not be verified."_s);
        EXPECT_TRUE(failureAlertMessage().startsWith(QString::fromUtf8(kUpdateNotVerifiedReason)))
            << failureAlertMessage().toStdString();
        EXPECT_TRUE(started.isEmpty());
        EXPECT_EQ(service().requests(u"GET"_s, kArchivePath).size(), c.fetched ? 1 : 0);
        EXPECT_EQ(privateFolders(), QStringList());
        EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.0.5"_s);
        EXPECT_EQ(window()->alertWindowController()->defaultButton()->text(), u"Quit"_s);
        window()->alertWindowController()->defaultButton()->click();
        EXPECT_EQ(quits, 1);
        delegate.window.reset();
    }
}

// An installation this user cannot replace (a package manager's, or in a folder they cannot change) is found
// before anything is downloaded, and the user is told why; an optional update leaves the window to its other
// answers, a required one ends the application rather than let it go on without the update.
TEST_F(UpdateWindowTest, AnInstallationThatCannotBeReplacedIsFoundBeforeTheDownload)
{
    const QString parent = dir.filePath(u"Install Dir"_s);
    const QString packageList = dir.filePath(u"dpkg/kelo.list"_s);
    ASSERT_TRUE(QDir().mkpath(dir.filePath(u"dpkg"_s)));
    const auto readOnly = [](const QString &folder) {
        return QFile::setPermissions(folder,
            QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::ExeOther);
    };
    struct Case {
        const char *name;
        std::function<bool()> setUp;
        bool optional;
        QString message;
        // What the alert's text says of why, and what to do.
        QString informative = QString();
    };
    const QString installedFolder = installed;
    const QString notOwnFolder = installed
        + u" is not KELO's own folder (it has no kelo-application file), and an update would replace "
          u"everything in it. Install KELO in a folder of its own, or install the update by hand from the "
          u"download page."_s;
    const QList<Case> cases {
        // The program copied into a folder of other files (~/bin, /usr/local/bin): never replaced whole.
        { "a folder without the application's marker",
            [&] { return QFile::remove(installed + u"/"_s + kMarker); }, true,
            u"KELO cannot install the update in its folder."_s, notOwnFolder },
        { "a marker of something else",
            [&] { return writeText(installed + u"/"_s + kMarker, "Other 1.0\n"); }, false,
            u"KELO cannot install the update in its folder."_s, notOwnFolder },
        // The program's folder copied whole, marker and all, into a folder of the user's files.
        { "the user's files beside the program's entries",
            [&] {
                return writeText(installed + u"/grade.sh"_s, "#!/bin/sh\n")
                    && writeText(installed + u"/notes.txt"_s, "the user's");
            },
            true, u"KELO cannot install the update in its folder."_s,
            installed
                + u" holds files that are not KELO's (grade.sh, notes.txt), and an update would replace "
                  u"everything in it. Move those files to another folder and try again, or install KELO in a "
                  u"folder of its own."_s },
        // An older marker names no entries: the application's known ones stand for them.
        { "an older marker with a file the application never installs",
            [&] { return writeText(installed + u"/"_s + kMarker, "KELO Dedezeraz 2.0.5\n"); }, true,
            u"KELO cannot install the update in its folder."_s,
            installed
                + u" holds files that are not KELO's (VERSION), and an update would replace everything in "
                  u"it. Move those files to another folder and try again, or install KELO in a folder of its "
                  u"own."_s },
        { "the marker without the program", [&] { return QFile::remove(installed + u"/VantryDesktop"_s); },
            true, u"KELO cannot install the update in its folder."_s,
            installed
                + u" does not hold the KELO program. Install KELO in a folder of its own, or install the "
                  u"update by hand from the download page."_s },
        // Read against whatever folder the script would run in: refused before anything quits.
        { "a relative folder",
            [&] {
                installed = u"Install Dir/KELO Dedezeraz"_s;
                return true;
            },
            true, u"KELO cannot install the update in its folder."_s },
        { "the folder it lies in is read-only", [&] { return readOnly(parent); }, true,
            u"KELO cannot install the update in its folder."_s },
        { "its own folder is read-only", [&] { return readOnly(installed); }, false,
            u"KELO cannot install the update in its folder."_s },
        // Moved or removed while the program ran: told as gone, not as a folder the user may not change.
        { "its own folder is gone", [&] { return QDir(installed).removeRecursively(); }, true,
            u"KELO cannot install the update in its folder."_s,
            installed
                + u" is not there any more: KELO's folder was moved or removed while KELO ran. Start KELO "
                  u"again "
                  u"from where it is now, or install it again from the download page."_s },
        { "a package's files",
            [&] { return writeText(packageList, ("/.\n/usr\n" + installed + "/VantryDesktop\n").toUtf8()); },
            false, u"KELO was installed by your system's package manager; update it there."_s },
    };
    scriptArchive(applicationEntries());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        quits = 0;
        const qsizetype alertsBefore = presenter.alerts().size();
        ASSERT_TRUE(c.setUp());
        open(c.optional);
        view()->downloadNowButton()->click();
        QTest::qWait(100);
        ASSERT_EQ(presenter.alerts().size(), alertsBefore + 1);
        EXPECT_EQ(presenter.alerts().last().messageText, c.message);
        if (!c.informative.isEmpty()) {
            EXPECT_EQ(presenter.alerts().last().informativeText, c.informative);
        }
        // Nothing in the folder moved: the user's files are where they were.
        EXPECT_EQ(readText(installed + u"/notes.txt"_s),
            QFile::exists(installed + u"/grade.sh"_s) ? u"the user's"_s : QString());
        EXPECT_TRUE(service().requests(u"GET"_s, kArchivePath).isEmpty());
        EXPECT_TRUE(started.isEmpty());
        EXPECT_FALSE(failureAlertShown());
        EXPECT_EQ(quits, c.optional ? 0 : 1);
        EXPECT_EQ(window()->isVisible(), c.optional);
        if (c.optional) {
            EXPECT_FALSE(window()->windowShouldBlockInput());
        }
        delegate.window.reset();
        QFile::setPermissions(
            parent, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        installed = installedFolder;
        QFile::setPermissions(
            installed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::remove(packageList);
        QDir().mkpath(installed);
        for (const QString &entry : QDir(installed).entryList(QDir::Files | QDir::Hidden)) {
            if (entry != u"VantryDesktop"_s && entry != u"VERSION"_s)
                QFile::remove(installed + u"/"_s + entry);
        }
        ASSERT_TRUE(writeText(installed + u"/VantryDesktop"_s, kRecordingProgram.arg(u"2.0.5"_s).toUtf8(),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        ASSERT_TRUE(writeText(installed + u"/VERSION"_s, "2.0.5"));
        ASSERT_TRUE(writeText(installed + u"/"_s + kMarker, markerText(u"2.0.5"_s)));
    }
    // With nothing in the way the same offer installs; so it does where an older marker stands for the
    // application's known entries only.
    open();
    ASSERT_TRUE(downloadNow());
    EXPECT_EQ(started.size(), 1);
    delegate.window.reset();
    started.clear();
    ASSERT_TRUE(QFile::remove(installed + u"/VERSION"_s));
    ASSERT_TRUE(writeText(installed + u"/libVantryClient.so"_s, "library"));
    ASSERT_TRUE(writeText(installed + u"/"_s + kMarker, "KELO Dedezeraz 2.0.5\n"));
    open();
    ASSERT_TRUE(downloadNow());
    EXPECT_EQ(started.size(), 1);
}

// Modes from the archive pass through the user's mask, as for any file the program makes: an entry marked
// 0777 is not installed writable by other users.
TEST_F(UpdateWindowTest, ArchiveModesFollowTheUsersMask)
{
    QJsonArray entries = applicationEntries();
    entries.append(fileEntry(u"KELO Dedezeraz/tool"_s, u"#!/bin/sh\n"_s, 0777));
    scriptArchive(entries);
    for (const auto &[mask, expected] : { std::pair { 022, 0755 }, std::pair { 077, 0700 } }) {
        SCOPED_TRACE(mask);
        started.clear();
        const mode_t before = ::umask(mode_t(mask));
        open();
        const bool downloaded = downloadNow();
        ::umask(before);
        ASSERT_TRUE(downloaded);
        ASSERT_EQ(started.size(), 1);
        const QString application = started.first().arguments.at(1);
        EXPECT_EQ(modeOf(application + u"/tool"_s), expected);
        EXPECT_EQ(modeOf(application + u"/VantryDesktop"_s), expected);
        QDir(started.first().arguments.at(6)).removeRecursively();
        delegate.window.reset();
    }
}

TEST_F(UpdateWindowTest, AScriptThatCannotStartAlertsAndCleansUp)
{
    startSucceeds = false;
    scriptArchive(applicationEntries());
    open();
    ASSERT_TRUE(downloadNow());
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(failureAlertShown());
    EXPECT_TRUE(failureAlertMessage().startsWith(QString::fromUtf8(kUpdaterNotStartedReason)));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(privateFolders(), QStringList());
}

// Escape and the close box of the update window give the answer that changes nothing: Remind Me Later for an
// optional update (on to sign in, offered again at the next start), Quit for a required one.
TEST_F(UpdateWindowTest, EscapeAndTheCloseBoxGiveTheAnswerThatChangesNothing)
{
    struct Case {
        const char *name;
        std::function<void()> dismiss;
    };
    const QList<Case> cases {
        { "Escape", [this] { QTest::keyClick(window(), Qt::Key_Escape); } },
        { "the close box", [this] { window()->close(); } },
    };
    const QString remindKey = QString::fromLatin1(kDateToRemindUserToUpdateSoftware);
    for (const bool optional : { true, false }) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (optional ? " (optional)" : " (required)"));
            quits = 0;
            delegate.completions = 0;
            defaults.removeObjectForKey(remindKey);
            open(optional);
            c.dismiss();
            if (optional) {
                ASSERT_TRUE(waitUntil([this] { return delegate.completions == 1; }));
                EXPECT_EQ(window(), nullptr);
                EXPECT_TRUE(defaults.contains(remindKey));
            } else {
                ASSERT_TRUE(waitUntil([this] { return quits == 1; }));
                EXPECT_EQ(delegate.completions, 0);
                EXPECT_FALSE(window()->isVisible());
            }
            QTest::qWait(50);
            EXPECT_EQ(quits, optional ? 0 : 1);
            EXPECT_TRUE(started.isEmpty());
            delegate.window.reset();
        }
    }
}

// The failure's argument names the installed folder as the rest after the reason: a folder whose path holds
// the separator comes back whole, with its reason.
TEST(UpdateFailure, AFolderHoldingTheSeparatorComesBackWhole)
{
    const QString folders[]
        = { u"/srv/a:b/KELO Dedezeraz"_s, u"/home/u/KELO:2"_s, u"/opt/apps:/x"_s, u"/home/u/:"_s };
    for (const UpdateFailure::Reason reason : { UpdateFailure::Reason::Unpacked,
             UpdateFailure::Reason::StartTimeout, UpdateFailure::Reason::Interrupted }) {
        for (const QString &folder : folders) {
            SCOPED_TRACE(folder.toStdString());
            UpdateFailure failure;
            failure.reason = reason;
            failure.installedFolder = folder;
            const UpdateFailure read
                = UpdateFailure::fromArguments({ u"keloLaunchArgs:updateFailed"_s, failure.argument() });
            EXPECT_EQ(read.reason, reason);
            EXPECT_EQ(read.installedFolder, folder);
        }
    }
}

// The script alone, run for real on folders of the test's, for a KELO that has ended already.
class UpdaterScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installed = dir.filePath(u"Apps/KELO Dedezeraz"_s);
        ASSERT_TRUE(makeApplication(installed, kRecordingProgram.arg(u"old"_s), u"old"_s));
        unpacked = dir.filePath(u"unpacked"_s);
        ASSERT_TRUE(QDir().mkpath(unpacked));
        newApplication = unpacked + u"/KELO Dedezeraz"_s;
    }
    static bool makeApplication(const QString &folder, const QString &program, const QString &version)
    {
        return QDir().mkpath(folder)
            && writeText(folder + u"/VantryDesktop"_s, program.toUtf8(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
            && writeText(folder + u"/VERSION"_s, version.toUtf8())
            && writeText(folder + u"/"_s + kMarker, markerText(version));
    }
    // Runs the script to its end; its exit code (-1 when it did not run or end) and its output in output.
    int run(QByteArray *output, const std::optional<QProcessEnvironment> &environment = std::nullopt)
    {
        SpawnedProcess updater;
        if (!start(updater, environment))
            return -1;
        *output = updater.readAll(QDeadlineTimer(30000));
        return updater.waitForExit() ? updater.exitCode() : -1;
    }
    bool start(SpawnedProcess &updater, const std::optional<QProcessEnvironment> &environment = std::nullopt,
        const QString &processId = u"999999999"_s)
    {
        updater.mergeErrorIntoOutput();
        if (environment)
            updater.setEnvironment(*environment);
        // The script beside the tests in the source tree, whoever runs the test program.
        return updater.start(u"/bin/bash"_s,
            { testsPath(u"../VantryDesktop/resources/update/CopyAndRun.sh"_s), newApplication, installed,
                u"keloLaunchArgs:updated"_s, processId, u"Temp-KELO-Dedezeraz.app"_s, unpacked });
    }
    // The environment with the start check shortened to seconds.
    static QProcessEnvironment startCheckOf(int seconds)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"KELO_UPDATE_START_SECONDS"_s, QString::number(seconds));
        return environment;
    }
    // The process ids a hung new version wrote beside its folder: its own and its child's.
    QList<pid_t> hungProcesses() const
    {
        QList<pid_t> pids;
        for (const QString &pid : readText(dir.filePath(u"Apps/hung.pids"_s)).split(u' ', Qt::SkipEmptyParts))
            pids.append(pid_t(pid.trimmed().toInt()));
        return pids;
    }
    // Sorted by code point, whatever the locale.
    QStringList besideInstalled() const
    {
        QStringList beside
            = QDir(dir.filePath(u"Apps"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        beside.sort();
        return beside;
    }
    QString launched(const QString &version) const
    {
        return dir.filePath(u"Apps/launched-"_s + version + u".txt"_s);
    }
    // The arguments a version was started with, once it has written them.
    QStringList launchedArguments(const QString &version) const
    {
        if (!waitUntil([&] { return readText(launched(version)).endsWith(u'\n'); }))
            return {};
        return readText(launched(version)).split(u'\n', Qt::SkipEmptyParts);
    }
    // What the old version is started with after a failure, for reason.
    QStringList failedStart(const QString &reason) const
    {
        return { u"keloLaunchArgs:updateFailed"_s, u"keloUpdateFailure:"_s + reason + u":"_s + installed };
    }
    // Empties the folder around the installed one and lays the old version there anew.
    bool reset()
    {
        const QString apps = dir.filePath(u"Apps"_s);
        for (const QString &name : besideInstalled()) {
            const QString path = apps + u"/"_s + name;
            QFile::setPermissions(
                path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        QDir(unpacked).removeRecursively();
        return makeApplication(installed, kRecordingProgram.arg(u"old"_s), u"old"_s)
            && QDir().mkpath(unpacked);
    }
    // An environment whose PATH finds the given commands (name, shell script body) first.
    QProcessEnvironment withShims(const QList<std::pair<QString, QByteArray>> &shims) const
    {
        const QString folder = dir.filePath(u"shims"_s);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        for (const auto &[name, body] : shims)
            writeText(folder + u"/"_s + name, "#!/bin/sh\n" + body,
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PATH"_s, folder + u":"_s + environment.value(u"PATH"_s));
        return environment;
    }

    QTemporaryDir dir;
    QString installed;
    QString unpacked;
    QString newApplication;
};

// With nothing to install it leaves the installed application as it was and starts it again.
TEST_F(UpdaterScriptTest, WithoutANewApplicationTheInstalledOneStaysAndStartsAgain)
{
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("the installed one stays")) << output.toStdString();
    ASSERT_TRUE(waitUntil([this] { return !readText(launched(u"old"_s)).isEmpty(); }));
    // Started again without the update, it checks for the update again: a required update is not gone around.
    EXPECT_EQ(launchedArguments(u"old"_s), failedStart(u"unpacked"_s));
    EXPECT_FALSE(QFile::exists(unpacked));
    EXPECT_EQ(besideInstalled(), (QStringList { u"KELO Dedezeraz"_s, u"launched-old.txt"_s }));
}

// Only a start that fails is logged as one: an old version that started and ends later with a failure is its
// own affair, and no shell of the updater's stays behind as its parent, waiting for it.
TEST_F(UpdaterScriptTest, OnlyAnOldVersionThatCannotStartIsLoggedAsNotStarted)
{
    const QString endsWithAFailure
        = u"#!/bin/sh\nreadlink /proc/$PPID/exe > \"$(dirname \"$0\")/../parent.txt\"\n"
          u"printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../launched-old.txt\"\nexit 1\n"_s;
    {
        SCOPED_TRACE("started, then ends with status 1");
        ASSERT_TRUE(makeApplication(installed, endsWithAFailure, u"old"_s));
        QByteArray output;
        EXPECT_NE(run(&output), 0);
        EXPECT_EQ(launchedArguments(u"old"_s), failedStart(u"unpacked"_s));
        EXPECT_FALSE(output.contains("could not start")) << output.toStdString();
        const QString parent = readText(dir.filePath(u"Apps/parent.txt"_s)).trimmed();
        EXPECT_FALSE(parent.endsWith(u"/bash"_s) || parent.endsWith(u"/sh"_s)) << parent.toStdString();
    }
    {
        SCOPED_TRACE("cannot be run");
        ASSERT_TRUE(reset());
        ASSERT_TRUE(QFile::setPermissions(
            installed + u"/VantryDesktop"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QByteArray output;
        EXPECT_NE(run(&output), 0);
        EXPECT_TRUE(output.contains(
            "could not start " + (installed + u"/VantryDesktop"_s).toUtf8() + " (update failure unpacked)"))
            << output.toStdString();
    }
}

// The old version stays until the new one has started: a new program that ends at once gives the old folder
// back, started as after a failed update, and nothing of the new one or of the swap is left.
TEST_F(UpdaterScriptTest, ANewVersionThatEndsAtOnceGivesTheOldOneBack)
{
    ASSERT_TRUE(makeApplication(newApplication, kEndingProgram, u"2.1.0"_s));
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("ended before it started")) << output.toStdString();
    EXPECT_EQ(launchedArguments(u"old"_s), failedStart(u"startEnded"_s));
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    EXPECT_EQ(besideInstalled(), (QStringList { u"KELO Dedezeraz"_s, u"launched-old.txt"_s }));
    EXPECT_FALSE(QFile::exists(unpacked));
}

// Only the application's own folder is replaced, even when the script is started on another.
TEST_F(UpdaterScriptTest, AFolderWithoutTheMarkerIsNotReplaced)
{
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    ASSERT_TRUE(QFile::remove(installed + u"/"_s + kMarker));
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("nothing was replaced")) << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    ASSERT_TRUE(waitUntil([this] { return !readText(launched(u"old"_s)).isEmpty(); }));
    EXPECT_FALSE(QFile::exists(launched(u"2.1.0"_s)));
}

// A temporary folder left by an earlier attempt that cannot be removed (an "rm" that fails on it stands for
// one) is no place for the new application to land in: the installed folder holds the new version's files
// at its top, and nothing of the leftover.
TEST_F(UpdaterScriptTest, ALeftoverTemporaryFolderDoesNotTakeTheUpdateIn)
{
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    const QString leftover = dir.filePath(u"Apps/Temp-KELO-Dedezeraz.app"_s);
    ASSERT_TRUE(QDir().mkpath(leftover + u"/stuck"_s));
    const QString shims = dir.filePath(u"shims"_s);
    ASSERT_TRUE(QDir().mkpath(shims));
    ASSERT_TRUE(writeText(shims + u"/rm"_s,
        "#!/bin/sh\nfor a in \"$@\"; do case $a in */Temp-KELO-Dedezeraz.app) exit 1 ;; esac; done\nexec "
        "/bin/rm \"$@\"\n",
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PATH"_s, shims + u":"_s + environment.value(u"PATH"_s));
    QByteArray output;
    EXPECT_EQ(run(&output, environment), 0) << output.toStdString();
    ASSERT_TRUE(waitUntil([this] { return !readText(launched(u"2.1.0"_s)).isEmpty(); }));
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.1.0"_s);
    QStringList top = QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    top.sort();
    EXPECT_EQ(top, (QStringList { u"VERSION"_s, u"VantryDesktop"_s, u"kelo-application"_s }));
    EXPECT_TRUE(QFile::exists(leftover + u"/stuck"_s));
    EXPECT_FALSE(QFile::exists(leftover + u"/KELO Dedezeraz"_s));
}

// A new version that never shows its first window, ignores SIGTERM and has a child, is stopped, child and
// all, once the (shortened) start check is over, and the old version comes back as after a failed update.
TEST_F(UpdaterScriptTest, ANewVersionThatHangsIsStoppedAndTheOldOneComesBack)
{
    ASSERT_TRUE(makeApplication(newApplication, kHungProgram, u"2.1.0"_s));
    QByteArray output;
    EXPECT_NE(run(&output, startCheckOf(1)), 0);
    EXPECT_TRUE(output.contains("did not start within 1 seconds")) << output.toStdString();
    EXPECT_EQ(launchedArguments(u"old"_s), failedStart(u"startTimeout"_s));
    EXPECT_TRUE(UpdateFailure::fromArguments(launchedArguments(u"old"_s))
                    .alert(installed)
                    .informativeText.startsWith(u"The new version did not start in time"_s));
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    const QList<pid_t> hung = hungProcesses();
    ASSERT_EQ(hung.size(), 2);
    for (const pid_t pid : hung) {
        EXPECT_TRUE(waitUntil([pid] { return hasEnded(pid); })) << pid;
    }
    EXPECT_EQ(
        besideInstalled(), (QStringList { u"KELO Dedezeraz"_s, u"hung.pids"_s, u"launched-old.txt"_s }));
}

// A crash or a power loss during the start check (the script and the new version killed at once) leaves the
// new version on trial: the next start gives the previous version back and removes the unproven one; a new
// version that had said it started stays.
TEST_F(UpdaterScriptTest, AnInterruptedStartCheckGivesTheOldVersionBack)
{
    const QString journal = dir.filePath(u"Apps/.KELO Dedezeraz.updating"_s);
    for (const bool saidItStarted : { false, true }) {
        SCOPED_TRACE(saidItStarted ? "the new version had started" : "the new version was on trial");
        ASSERT_TRUE(QDir(installed).removeRecursively());
        ASSERT_TRUE(makeApplication(installed, kRecordingProgram.arg(u"old"_s), u"old"_s));
        ASSERT_TRUE(QDir().mkpath(unpacked));
        ASSERT_TRUE(makeApplication(newApplication, kHungProgram, u"2.1.0"_s));
        QFile::remove(dir.filePath(u"Apps/hung.pids"_s));
        SpawnedProcess updater;
        ASSERT_TRUE(start(updater, startCheckOf(600)));
        ASSERT_TRUE(waitUntil([this] { return hungProcesses().size() == 2; }, std::chrono::seconds(20)));
        ASSERT_TRUE(readText(journal).contains(u"\nphase trial\n"_s)) << readText(journal).toStdString();
        // The power goes: nothing of the update runs any more.
        updater.kill();
        ASSERT_TRUE(updater.waitForExit());
        for (const pid_t pid : hungProcesses())
            ::kill(pid, SIGKILL);
        if (saidItStarted) {
            ASSERT_TRUE(writeText(unpacked + u"/started"_s, "1\n"));
        }
        const UpdateInstaller::MendedUpdate mended = UpdateInstaller::mendInterruptedUpdate(installed);
        EXPECT_EQ(mended.restoredPrevious, !saidItStarted);
        EXPECT_EQ(readText(installed + u"/VERSION"_s), saidItStarted ? u"2.1.0"_s : u"old"_s);
        EXPECT_EQ(mended.removed, QStringList { dir.filePath(u"Apps/.KELO Dedezeraz.previous"_s) });
        EXPECT_EQ(besideInstalled(), (QStringList { u"KELO Dedezeraz"_s, u"hung.pids"_s }));
        QDir(unpacked).removeRecursively();
    }
}

// A killed updater cannot remove its private folder: a start does, once nothing that used it runs, and never
// while the updater (or a program that downloads) still works in it.
TEST_F(UpdaterScriptTest, AStartRemovesThePrivateFolderOfAKilledUpdaterOnly)
{
    const QString temporary = dir.filePath(u"tmp"_s);
    ASSERT_TRUE(QDir().mkpath(temporary));
    // A downloading program's folder: this process's, which runs.
    const UpdateDownloadFolder downloading = UpdateInstaller::makeDownloadFolder(temporary);
    ASSERT_TRUE(downloading.isReady());
    // The updater's, started by a program that has ended since (no process has that id).
    unpacked = temporary + u"/kelo-update-Killed"_s;
    newApplication = unpacked + u"/KELO Dedezeraz"_s;
    ASSERT_TRUE(makeApplication(newApplication, kHungProgram, u"2.1.0"_s));
    ASSERT_TRUE(writeText(unpacked + u"/owners"_s, "999999999\n"));
    // Not a killed updater's: a folder without the owners file (in the making, or not ours), one under
    // another name, and a link under the private folders' name.
    const QString unowned = temporary + u"/kelo-update-NoOwnr"_s;
    const QString otherName = temporary + u"/kelo-updates-Gone1"_s;
    const QString linkedTo = dir.filePath(u"linked"_s);
    ASSERT_TRUE(QDir().mkpath(unowned));
    ASSERT_TRUE(QDir().mkpath(otherName) && writeText(otherName + u"/owners"_s, "999999999\n"));
    ASSERT_TRUE(QDir().mkpath(linkedTo) && writeText(linkedTo + u"/owners"_s, "999999999\n"));
    ASSERT_TRUE(QFile::link(linkedTo, temporary + u"/kelo-update-Linked"_s));

    SpawnedProcess updater;
    ASSERT_TRUE(start(updater, startCheckOf(600)));
    ASSERT_TRUE(waitUntil([this] { return hungProcesses().size() == 2; }, std::chrono::seconds(20)));
    // The program that started it is gone, the updater still works in the folder.
    EXPECT_EQ(UpdateInstaller::removeAbandonedPrivateFolders(temporary), QStringList());
    updater.kill();
    ASSERT_TRUE(updater.waitForExit());
    for (const pid_t pid : hungProcesses())
        ::kill(pid, SIGKILL);
    ASSERT_TRUE(QFileInfo::exists(unpacked));
    EXPECT_EQ(UpdateInstaller::removeAbandonedPrivateFolders(temporary), QStringList { unpacked });
    EXPECT_FALSE(QFileInfo::exists(unpacked));
    for (const QString &kept : { downloading.privateFolder, unowned, otherName, linkedTo + u"/owners"_s })
        EXPECT_TRUE(QFileInfo::exists(kept)) << kept.toStdString();
    UpdateInstaller::discard(downloading);
}

// Wherever the updater stopped, the next start finds the new version by its folder (a rename keeps it), not
// by a name that an exchange of two folders does not change: the old version ends up installed unless the new
// one had said that it started, and what is left beside it goes. A start that finds the installed folder gone
// (removed by hand, or lost) and no version kept to put there tells that nothing is installed, whatever the
// journal says was done: never that nothing was replaced, nor that the version the user had is back.
TEST_F(UpdaterScriptTest, AStartAfterAnInterruptedUpdateKnowsTheVersionsByTheirFolders)
{
    const QString apps = dir.filePath(u"Apps"_s);
    const QString staged = apps + u"/Temp-KELO-Dedezeraz.app"_s;
    const QString previous = apps + u"/.KELO Dedezeraz.previous"_s;
    const QString failedFolder = apps + u"/.KELO Dedezeraz.failed"_s;
    struct Case {
        const char *name;
        QString phase;
        // Where the old and the new version are when the updater stops (an empty place: nowhere).
        QString oldAt;
        QString newAt;
        // Empty: nothing is installed.
        QString installedVersion;
        // Whether the journal keeps the new version's identity (an older updater's did not).
        bool identified = true;
    };
    const QList<Case> cases {
        { "copying", u"copying"_s, installed, staged, u"old"_s },
        { "copied, not yet swapped", u"trial"_s, installed, staged, u"old"_s },
        { "swapped, the old one not yet renamed", u"trial"_s, staged, installed, u"old"_s },
        { "on trial", u"trial"_s, previous, installed, u"old"_s },
        { "putting the old one back, halfway", u"restoring"_s, previous, failedFolder, u"old"_s },
        { "started", u"proven"_s, previous, installed, u"2.1.0"_s },
        { "copying, the installed folder gone", u"copying"_s, QString(), staged, QString() },
        { "on trial, the installed folder gone", u"trial"_s, QString(), QString(), QString() },
        { "putting the old one back, the old one gone", u"restoring"_s, QString(), failedFolder, QString() },
        { "started, the installed folder gone", u"proven"_s, QString(), QString(), QString() },
        { "started, by an updater that kept no identity, the installed folder gone", u"proven"_s, QString(),
            QString(), QString(), false },
    };
    using Outcome = UpdateInstaller::MendedUpdate::Outcome;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &folder : { installed, staged, previous, failedFolder })
            QDir(folder).removeRecursively();
        if (!c.oldAt.isEmpty()) {
            ASSERT_TRUE(makeApplication(c.oldAt, kRecordingProgram.arg(u"old"_s), u"old"_s));
        }
        QByteArray identity = "0:0";
        if (!c.newAt.isEmpty()) {
            ASSERT_TRUE(makeApplication(c.newAt, kEndingProgram, u"2.1.0"_s));
            struct stat info { };
            ASSERT_EQ(::stat(QFile::encodeName(c.newAt).constData(), &info), 0);
            identity
                = QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
        }
        const QByteArray journal = "999999999\nphase " + c.phase.toUtf8()
            + "\nstaged Temp-KELO-Dedezeraz.app\nprevious .KELO Dedezeraz.previous\nfailed .KELO "
              "Dedezeraz.failed\n"
            + (c.identified ? "new " + identity + "\n" : QByteArray()) + "started "
            + QFile::encodeName(unpacked) + "/started\n";
        ASSERT_TRUE(writeText(apps + u"/.KELO Dedezeraz.updating"_s, journal));
        const UpdateInstaller::MendedUpdate mended = UpdateInstaller::mendInterruptedUpdate(installed);
        EXPECT_EQ(mended.restoredPrevious,
            c.installedVersion == u"old"_s && !c.oldAt.isEmpty() && c.oldAt != installed);
        // Told as the folders were left: the old version never left, came back, the new one stays, or nothing
        // is there.
        EXPECT_EQ(mended.outcome,
            c.installedVersion.isEmpty() ? Outcome::NothingInstalled
                : c.installedVersion != u"old"_s
                ? Outcome::NewVersionStays
                : (c.oldAt == installed && c.phase != u"restoring"_s ? Outcome::NothingReplaced
                                                                     : Outcome::PreviousBack));
        if (c.installedVersion.isEmpty()) {
            const std::optional<UpdateFailure> told = UpdateFailure::ofMendedUpdate(mended, installed);
            ASSERT_TRUE(told.has_value());
            EXPECT_EQ(UpdateFailure::fromArguments({ told->argument() }).reason, told->reason);
            EXPECT_EQ(told->alert(installed).informativeText,
                u"The update was cut short (the computer stopped, or KELO was ended), and "_s + installed
                    + u" holds no version of KELO now: neither the version you had nor the new one is there. "
                      u"Install KELO again from the download page."_s);
        }
        EXPECT_EQ(readText(installed + u"/VERSION"_s), c.installedVersion);
        EXPECT_EQ(besideInstalled(),
            c.installedVersion.isEmpty() ? QStringList() : QStringList { u"KELO Dedezeraz"_s });
    }
}

// The updater killed at each of its steps, by SIGKILL (nothing of it runs on) and by the signals a log-out or
// a closed terminal sends (SIGTERM, SIGHUP; the script's own ending work runs): the next start tells what the
// installed path holds then, as the folders show it, not what the step alone suggests, and nothing the script
// made beside the installed folder stays, not even one it was copying or removing. A command the script runs
// (found through PATH) holds it at the step until the kill.
TEST_F(UpdaterScriptTest, AKillAtEachStepIsToldAsWhatIsInstalled)
{
    const QString apps = dir.filePath(u"Apps"_s);
    const QString held = dir.filePath(u"held"_s);
    const QString newPid = dir.filePath(u"new.pid"_s);
    const QString go = dir.filePath(u"go"_s);
    // A new version that says that it started once the test lets it, and runs on as the program does.
    const QString waitingProgram = u"#!/bin/sh\necho $$ >\"$TEST_DIR/new.pid\"\n"
                                   u"while [ ! -e \"$TEST_DIR/go\" ]; do /bin/sleep 0.05; done\n"
                                   u"echo $$ >\"$KELO_UPDATE_STARTED_FILE\"\nexec /bin/sleep 600\n"_s;
    // A command that holds the script when its arguments match: it says so, and waits to be killed.
    const auto holding
        = [](const QString &command, const QByteArray &pattern, const QByteArray &before = {}) {
              return std::pair<QString, QByteArray> { command,
                  "case \"$*\" in " + pattern + ") " + before
                      + "echo $$ >\"$TEST_DIR/held\"; exec /bin/sleep 600 ;; "
                        "esac\nexec /bin/"
                      + command.toUtf8() + " \"$@\"\n" };
          };
    const QString cutShort
        = u"The update was cut short (the computer stopped, or KELO was ended) before the new "_s;
    const QString nothingReplaced = cutShort
        + u"version was put in place, so nothing was replaced: the version you had is still in "_s
        + installed;
    const QString previousBack
        = cutShort + u"version had started, so the version you had is back in "_s + installed;
    struct Case {
        const char *step;
        QString newProgram;
        std::pair<QString, QByteArray> hold;
        // The journal's phase while the script is held; empty: no journal yet.
        QString phase;
        // The new version said that it started before the kill.
        bool started;
        // What the next start tells (empty: nothing), and the version it finds installed.
        QString told;
        QString installedVersion;
        // A second command found through PATH first, when its name is not empty.
        std::pair<QString, QByteArray> alsoShim {};
        // The KELO that started the script still runs (the script waits for it to end).
        bool keloRuns = false;
    };
    const QList<Case> cases {
        { "waiting for KELO to end", kRecordingProgram.arg(u"2.1.0"_s), holding(u"sleep"_s, "*"), QString(),
            false, QString(), u"old"_s, {}, true },
        // Written whole under a name of its own, then renamed into place.
        { "the first journal written, not yet in place", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"mv"_s, "*'.KELO Dedezeraz.updating'"), QString(), false, QString(), u"old"_s },
        { "copying", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"cp"_s, "*Temp-KELO-Dedezeraz.app", "/bin/cp \"$@\"; "), u"copying"_s, false,
            nothingReplaced, u"old"_s },
        // cp -a -T -- NEW STAGED, cut short with one file copied.
        { "in the middle of the copy", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"cp"_s, "*Temp-KELO-Dedezeraz.app",
                "/bin/mkdir -p \"$5\"; /bin/cp -a \"$4/VERSION\" \"$5/\"; "),
            u"copying"_s, false, nothingReplaced, u"old"_s },
        { "copied, not yet swapped", kRecordingProgram.arg(u"2.1.0"_s), holding(u"perl"_s, "*"), u"trial"_s,
            false, nothingReplaced, u"old"_s },
        { "swapped, the old version not yet renamed", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"mv"_s, "*Temp-KELO-Dedezeraz.app*'.KELO Dedezeraz.previous'"), u"trial"_s, false,
            previousBack, u"old"_s },
        { "the new version on trial", waitingProgram,
            { u"sleep"_s,
                "[ -e \"$TEST_DIR/new.pid\" ] && { echo $$ >\"$TEST_DIR/held\"; exec /bin/sleep 600; }\n"
                "exec /bin/sleep \"$@\"\n" },
            u"trial"_s, false, previousBack, u"old"_s },
        { "the new version started, not yet proven", waitingProgram,
            { u"sleep"_s,
                "[ -e \"$TEST_DIR/new.pid\" ] && { echo $$ >\"$TEST_DIR/held\"; exec /bin/sleep 600; }\n"
                "exec /bin/sleep \"$@\"\n" },
            u"trial"_s, true, QString(), u"2.1.0"_s },
        { "proven, the old version not yet removed", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"rm"_s, "*'.KELO Dedezeraz.previous/'*"), u"proven"_s, false, QString(), u"2.1.0"_s },
        // rm -rf -- PATH..., cut short with one entry removed: the first path's, or the marker of a folder
        // given whole (rm takes a folder's entries in no order of ours).
        { "in the middle of removing the old version", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"rm"_s, "*'.KELO Dedezeraz.previous'*",
                "if [ -f \"$3/kelo-application\" ]; then /bin/rm -f -- \"$3/kelo-application\"; "
                "else /bin/rm -rf -- \"$3\"; fi; "),
            u"proven"_s, false, QString(), u"2.1.0"_s },
        { "the old version emptied, its folder not yet removed", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"rmdir"_s, "*'.KELO Dedezeraz.previous'"), u"proven"_s, false, QString(), u"2.1.0"_s },
        { "the new version ended, the old one not yet moved back", kEndingProgram,
            holding(u"mv"_s, "*'.KELO Dedezeraz.failed'"), u"restoring"_s, false, previousBack, u"old"_s },
        { "the new version moved aside, the old one not yet back", kEndingProgram,
            holding(u"mv"_s, "*'Dedezeraz.previous '*'/KELO Dedezeraz'"), u"restoring"_s, false, previousBack,
            u"old"_s },
        { "the old version back, the new one not yet removed", kEndingProgram,
            holding(u"rm"_s, "*'.KELO Dedezeraz.failed/'*"), u"restoring"_s, false, previousBack, u"old"_s },
        { "the old version back, the new one removed, the journal not yet", kEndingProgram,
            holding(u"rm"_s, "*'.KELO Dedezeraz.updating'"), u"restoring"_s, false, previousBack, u"old"_s },
        { "proven, the old version removed, the journal not yet", kRecordingProgram.arg(u"2.1.0"_s),
            holding(u"rm"_s, "*'.KELO Dedezeraz.updating'"), u"proven"_s, false, QString(), u"2.1.0"_s },
        // Where the system cannot exchange two folders in one step they change places by two renames, and the
        // installed path is empty between them.
        { "swapped by two renames, the installed path empty between them", kRecordingProgram.arg(u"2.1.0"_s),
            { u"mv"_s,
                "case \"$*\" in --help) exit 0 ;; *Temp-KELO-Dedezeraz.app' '*'/KELO Dedezeraz') "
                "echo $$ >\"$TEST_DIR/held\"; exec /bin/sleep 600 ;; esac\nexec /bin/mv \"$@\"\n" },
            u"trial"_s, false, previousBack, u"old"_s, { u"perl"_s, "exit 1\n" } },
    };
    const auto killRecorded = [](const QString &path) {
        const int pid = readText(path).trimmed().toInt();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
    };
    for (const auto &[c, signalNumber] : [&] {
             QList<std::pair<Case, int>> runs;
             for (const Case &each : cases) {
                 for (const int number : { SIGKILL, SIGTERM, SIGHUP })
                     runs.append({ each, number });
             }
             return runs;
         }()) {
        SCOPED_TRACE(c.step);
        SCOPED_TRACE(strsignal(signalNumber));
        ASSERT_TRUE(reset());
        for (const QString &file : { held, newPid, go })
            QFile::remove(file);
        ASSERT_TRUE(makeApplication(newApplication, c.newProgram, u"2.1.0"_s));
        QProcessEnvironment environment
            = withShims(c.alsoShim.first.isEmpty() ? QList { c.hold } : QList { c.hold, c.alsoShim });
        environment.insert(u"TEST_DIR"_s, dir.path());
        environment.insert(u"KELO_UPDATE_START_SECONDS"_s, u"600"_s);
        SpawnedProcess updater;
        // Before its journal the script waits for the KELO that started it: here this process, which runs.
        ASSERT_TRUE(start(updater, environment,
            c.keloRuns ? QString::number(QCoreApplication::applicationPid()) : u"999999999"_s));
        ASSERT_TRUE(waitUntil([&] { return readText(held).endsWith(u'\n'); }, std::chrono::seconds(30)));
        const QString journal = readText(apps + u"/.KELO Dedezeraz.updating"_s);
        if (c.phase.isEmpty()) {
            EXPECT_TRUE(journal.isEmpty()) << journal.toStdString();
        } else {
            EXPECT_TRUE(journal.contains(u"\nphase "_s + c.phase + u"\n"_s)) << journal.toStdString();
        }
        if (c.started) {
            ASSERT_TRUE(writeText(go, "go\n"));
            ASSERT_TRUE(waitUntil([&] { return readText(unpacked + u"/started"_s).endsWith(u'\n'); },
                std::chrono::seconds(30)));
        }
        ASSERT_EQ(::kill(updater.pid(), signalNumber), 0);
        ASSERT_TRUE(updater.waitForExit());
        // What the script ran ends with it, before it is gone: a copy or a removal that ran on could change
        // the folders behind the start that mends the update.
        if (signalNumber != SIGKILL) {
            const pid_t step = pid_t(readText(held).trimmed().toInt());
            EXPECT_TRUE(step > 0 && ::kill(step, 0) == -1 && errno == ESRCH)
                << c.hold.first.toStdString() << " (process " << step << ") runs on after the updater ended";
        }
        killRecorded(held);
        killRecorded(newPid);

        const UpdateInstaller::MendedUpdate mended = UpdateInstaller::mendInterruptedUpdate(installed);
        const std::optional<UpdateFailure> told = UpdateFailure::ofMendedUpdate(mended, installed);
        if (c.told.isEmpty()) {
            EXPECT_FALSE(told.has_value()) << told->alert(installed).informativeText.toStdString();
        } else {
            ASSERT_TRUE(told.has_value());
            const Alert alert = told->alert(installed);
            EXPECT_EQ(alert.messageText, u"The update could not be installed"_s);
            EXPECT_TRUE(alert.informativeText.startsWith(c.told)) << alert.informativeText.toStdString();
            // Told as the old version's own start would tell it after a relaunch.
            EXPECT_EQ(UpdateFailure::fromArguments({ told->argument() }).reason, told->reason);
        }
        EXPECT_EQ(readText(installed + u"/VERSION"_s), c.installedVersion);
        QStringList beside = besideInstalled();
        beside.removeIf([](const QString &name) { return name.startsWith(u"launched-"_s); });
        EXPECT_EQ(beside, QStringList { u"KELO Dedezeraz"_s });
    }
}

// The versions the updater starts, the new one and the old one again after a failure, take Ctrl-C and
// Ctrl-\ as quits: nothing of the script's own background start leaves them ignored.
TEST_F(UpdaterScriptTest, TheVersionsItStartsKeepCtrlCAndCtrlBackslashAsQuits)
{
    // Writes the signals it ignores (its SigIgn mask) beside its application folder, then says it started.
    const QString recordingIgnored
        = u"#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status"
          u" > \"$(dirname \"$0\")/../ignored-%1.txt\"\n"
          u"[ -n \"$KELO_UPDATE_STARTED_FILE\" ] && echo $$ > \"$KELO_UPDATE_STARTED_FILE\"\nexit 0\n"_s;
    const auto ignoredBy = [&](const QString &version) {
        const QString path = dir.filePath(u"Apps/ignored-"_s + version + u".txt"_s);
        if (!waitUntil([&] { return readText(path).endsWith(u'\n'); }))
            return std::optional<qulonglong>();
        return std::optional<qulonglong>(readText(path).trimmed().toULongLong(nullptr, 16));
    };
    const qulonglong quits = (1ull << (SIGINT - 1)) | (1ull << (SIGQUIT - 1));
    ASSERT_TRUE(makeApplication(newApplication, recordingIgnored.arg(u"2.1.0"_s), u"2.1.0"_s));
    QByteArray output;
    EXPECT_EQ(run(&output), 0) << output.toStdString();
    const std::optional<qulonglong> updated = ignoredBy(u"2.1.0"_s);
    ASSERT_TRUE(updated.has_value());
    EXPECT_EQ(*updated & quits, 0u) << std::hex << *updated;

    ASSERT_TRUE(reset());
    ASSERT_TRUE(makeApplication(installed, recordingIgnored.arg(u"old"_s), u"old"_s));
    ASSERT_TRUE(makeApplication(newApplication, kEndingProgram, u"2.1.0"_s));
    EXPECT_NE(run(&output), 0);
    const std::optional<qulonglong> old = ignoredBy(u"old"_s);
    ASSERT_TRUE(old.has_value());
    EXPECT_EQ(*old & quits, 0u) << std::hex << *old;
}

// The names the script uses beside the installed folder may be taken by folders of the user's (no marker):
// they are kept, files and all, whether the update fails or installs.
TEST_F(UpdaterScriptTest, FoldersOfTheUsersBearingTheScriptsNamesAreKept)
{
    const QStringList names { u"Temp-KELO-Dedezeraz.app"_s, u".KELO Dedezeraz.previous"_s,
        u".KELO Dedezeraz.failed"_s };
    for (const QString &name : names) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(u"Apps/"_s + name)));
        ASSERT_TRUE(writeText(dir.filePath(u"Apps/"_s + name + u"/notes.txt"_s), "the user's"));
    }
    const auto usersFoldersKept = [&] {
        for (const QString &name : names) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(readText(dir.filePath(u"Apps/"_s + name + u"/notes.txt"_s)), u"the user's"_s);
            EXPECT_EQ(
                QDir(dir.filePath(u"Apps/"_s + name)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                QStringList { u"notes.txt"_s });
        }
    };
    ASSERT_TRUE(makeApplication(newApplication, kEndingProgram, u"2.1.0"_s));
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("the old version is back")) << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    usersFoldersKept();

    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    EXPECT_EQ(run(&output), 0) << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.1.0"_s);
    usersFoldersKept();
    QStringList beside = besideInstalled();
    beside.removeAll(u"launched-old.txt"_s);
    beside.removeAll(u"launched-2.1.0.txt"_s);
    EXPECT_EQ(beside,
        (QStringList { u".KELO Dedezeraz.failed"_s, u".KELO Dedezeraz.previous"_s, u"KELO Dedezeraz"_s,
            u"Temp-KELO-Dedezeraz.app"_s }));
}

// The script keeps the program's rule: a folder whose marker does not name all it holds (the user's files
// beside the program's), or that holds no program, is never replaced, and the user's files stay.
TEST_F(UpdaterScriptTest, AFolderHoldingTheUsersFilesIsNotReplaced)
{
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    ASSERT_TRUE(writeText(installed + u"/grade.sh"_s, "#!/bin/sh\n"));
    ASSERT_TRUE(writeText(installed + u"/.notes.txt"_s, "the user's"));
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("holds files that are not KELO's (.notes.txt grade.sh)"))
        << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    EXPECT_EQ(readText(installed + u"/.notes.txt"_s), u"the user's"_s);
    EXPECT_TRUE(QFile::exists(installed + u"/grade.sh"_s));
    ASSERT_TRUE(waitUntil([this] { return !readText(launched(u"old"_s)).isEmpty(); }));

    // An older marker (no entries) stands for the application's known entries only.
    ASSERT_TRUE(QFile::remove(installed + u"/grade.sh"_s));
    ASSERT_TRUE(QFile::remove(installed + u"/.notes.txt"_s));
    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    ASSERT_TRUE(writeText(installed + u"/"_s + kMarker, "KELO Dedezeraz old\n"));
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("not KELO's (VERSION)")) << output.toStdString();

    // The marker alone is no application.
    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    ASSERT_TRUE(QFile::remove(installed + u"/VantryDesktop"_s));
    ASSERT_TRUE(QFile::remove(installed + u"/VERSION"_s));
    EXPECT_NE(run(&output), 0);
    EXPECT_TRUE(output.contains("holds no program")) << output.toStdString();
    EXPECT_EQ(QDir(installed).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList { kMarker });
}

// A file of the user's that reaches the old folder after the script's check, or the new one during its start
// check, is never removed with the folder it is in: the folder stays beside the installed one, file and all.
TEST_F(UpdaterScriptTest, AUsersFileThatArrivesAfterTheCheckIsNotRemoved)
{
    struct Case {
        const char *name;
        QString program;
        QString keptFolder;
        QString installedVersion;
    };
    const QString apps = dir.filePath(u"Apps"_s);
    const QList<Case> cases {
        { "in the old folder, and the new version starts",
            u"#!/bin/sh\necho \"the user's\" > \"$(dirname \"$0\")/../.KELO Dedezeraz.previous/notes.txt\"\n"
            u"echo $$ > \"$KELO_UPDATE_STARTED_FILE\"\n"_s,
            apps + u"/.KELO Dedezeraz.previous"_s, u"2.1.0"_s },
        { "in the new folder, and the new version ends",
            u"#!/bin/sh\necho \"the user's\" > \"$(dirname \"$0\")/notes.txt\"\nexit 1\n"_s,
            apps + u"/.KELO Dedezeraz.failed"_s, u"old"_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &name : besideInstalled()) {
            const QString path = apps + u"/"_s + name;
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        ASSERT_TRUE(makeApplication(installed, kRecordingProgram.arg(u"old"_s), u"old"_s));
        ASSERT_TRUE(QDir().mkpath(unpacked));
        ASSERT_TRUE(makeApplication(newApplication, c.program, u"2.1.0"_s));
        QByteArray output;
        run(&output);
        EXPECT_EQ(readText(installed + u"/VERSION"_s), c.installedVersion) << output.toStdString();
        EXPECT_EQ(readText(c.keptFolder + u"/notes.txt"_s), u"the user's\n"_s) << output.toStdString();
    }

    // So does a start that mends an interrupted update: a leftover holding a file of the user's stays.
    ASSERT_TRUE(writeText(
        apps + u"/.KELO Dedezeraz.updating"_s, "kelo-update-journal 1\npid 999999999\nphase proven\n"));
    EXPECT_EQ(UpdateInstaller::mendInterruptedUpdate(installed).removed, QStringList());
    EXPECT_EQ(readText(cases.last().keptFolder + u"/notes.txt"_s), u"the user's\n"_s);
}

// An installed folder that bears the name the script gives its copy is the application, not a leftover: an
// update that fails leaves it as it was, and one that starts replaces it.
TEST_F(UpdaterScriptTest, AnInstalledFolderBearingTheTemporaryNameIsNotALeftover)
{
    installed = dir.filePath(u"Apps/Temp-KELO-Dedezeraz.app"_s);
    ASSERT_TRUE(makeApplication(installed, kRecordingProgram.arg(u"old"_s), u"old"_s));
    ASSERT_TRUE(makeApplication(newApplication, kEndingProgram, u"2.1.0"_s));
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s) << output.toStdString();
    ASSERT_TRUE(waitUntil([this] { return !readText(launched(u"old"_s)).isEmpty(); }));

    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    EXPECT_EQ(run(&output), 0) << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.1.0"_s);
}

// A journal that names the installed folder itself as one of the script's leftovers (a damaged or forged
// one) never has the installed application removed.
TEST_F(UpdaterScriptTest, AJournalNamingTheInstalledFolderDoesNotRemoveIt)
{
    const QString journal = dir.filePath(u"Apps/.KELO Dedezeraz.updating"_s);
    for (const QByteArray key : { "staged", "previous", "failed" }) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(writeText(
            journal, "kelo-update-journal 1\npid 999999999\nphase proven\n" + key + " KELO Dedezeraz\n"));
        const UpdateInstaller::MendedUpdate mended = UpdateInstaller::mendInterruptedUpdate(installed);
        EXPECT_EQ(mended.removed, QStringList());
        EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
        QFile::remove(journal);
    }
}

// A start after an updater that ended halfway keeps the application it runs from and removes the other
// folder the updater left; while the updater still runs (waiting for this very start), nothing is touched,
// and a folder of the user's that merely bears such a name is never removed.
TEST_F(UpdaterScriptTest, AStartMendsWhatAnInterruptedUpdateLeft)
{
    const QString previous = dir.filePath(u"Apps/.KELO Dedezeraz.previous"_s);
    const QString staged = dir.filePath(u"Apps/Temp-KELO-Dedezeraz.app"_s);
    const QString journal = dir.filePath(u"Apps/.KELO Dedezeraz.updating"_s);
    ASSERT_TRUE(makeApplication(previous, kRecordingProgram.arg(u"older"_s), u"older"_s));
    ASSERT_TRUE(QDir().mkpath(staged));
    ASSERT_TRUE(writeText(staged + u"/notes.txt"_s, "the user's"));

    ASSERT_TRUE(writeText(journal,
        "kelo-update-journal 1\npid " + QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    EXPECT_EQ(UpdateInstaller::mendInterruptedUpdate(installed).removed, QStringList());
    EXPECT_TRUE(QFile::exists(previous));
    EXPECT_TRUE(QFile::exists(journal));

    ASSERT_TRUE(writeText(journal, "kelo-update-journal 1\npid 999999999\n"));
    EXPECT_EQ(UpdateInstaller::mendInterruptedUpdate(installed).removed, QStringList { previous });
    EXPECT_FALSE(QFile::exists(previous));
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(QFile::exists(staged + u"/notes.txt"_s));
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    // Without a journal there is nothing to mend.
    EXPECT_EQ(UpdateInstaller::mendInterruptedUpdate(installed).removed, QStringList());
}

// Every way the updater ends short starts the old version with why, and the next start tells the instructor
// that the update could not be installed, why, and what to do; the installation stays whole.
TEST_F(UpdaterScriptTest, EveryWayTheUpdaterEndsShortIsToldAtTheNextStart)
{
    const QString apps = dir.filePath(u"Apps"_s);
    const QString journal = apps + u"/.KELO Dedezeraz.updating"_s;
    const QString previous = apps + u"/.KELO Dedezeraz.previous"_s;
    struct Case {
        const char *name;
        std::function<bool()> setUp;
        std::function<QProcessEnvironment()> environment;
        QString reason;
        // What the next start tells: why, and what to do.
        QString told;
        QString installedVersion = u"old"_s;
        // Where the old version runs from when it could not be put back.
        QString runsFrom = QString();
    };
    const auto newVersion = [this](const QString &program) {
        return [this, program] { return makeApplication(newApplication, program, u"2.1.0"_s); };
    };
    const auto plain = [] { return QProcessEnvironment::systemEnvironment(); };
    const QList<Case> cases {
        { "the unpacked update is gone", [] { return true; }, plain, u"unpacked"_s,
            u"The downloaded update was gone before it could be put in place, so nothing was replaced."_s },
        { "no marker",
            [&] {
                return newVersion(kRecordingProgram.arg(u"2.1.0"_s))()
                    && QFile::remove(installed + u"/"_s + kMarker);
            },
            plain, u"notApplicationFolder"_s,
            installed + u" is not KELO's own folder (it has no kelo-application file)"_s },
        { "a file of the user's in the installed folder",
            [&] {
                return newVersion(kRecordingProgram.arg(u"2.1.0"_s))()
                    && writeText(installed + u"/grade.sh"_s, "#!/bin/sh\n");
            },
            plain, u"foreignEntries"_s, installed + u" holds files that are not KELO's (grade.sh)"_s },
        { "a file of the user's at the journal's name",
            [&] {
                return newVersion(kRecordingProgram.arg(u"2.1.0"_s))() && writeText(journal, "my notes\n");
            },
            plain, u"journal"_s,
            journal
                + u" is not KELO's, and the updater keeps its notes under that name while it works, so "
                  u"nothing was replaced. Move or rename that file and try again."_s },
        // A full disk: the journal cannot be written before the copy, or before the swap.
        { "the journal cannot be written before the copy", newVersion(kRecordingProgram.arg(u"2.1.0"_s)),
            [&] {
                return withShims({ { u"mktemp"_s,
                    "case \"$*\" in *.updating.*) exit 1 ;; esac\nexec /usr/bin/mktemp \"$@\"\n" } });
            },
            u"journalWrite"_s, u"The updater could not write its notes beside "_s + installed },
        { "the journal cannot be written before the swap", newVersion(kRecordingProgram.arg(u"2.1.0"_s)),
            [&] {
                const QByteArray count = QFile::encodeName(dir.filePath(u"journal-writes"_s));
                return withShims({ { u"mktemp"_s,
                    "case \"$*\" in *.updating.*) echo x >>'" + count + "'; [ \"$(wc -l <'" + count
                        + "')\" -ge 2 ] && exit 1 ;; esac\nexec /usr/bin/mktemp \"$@\"\n" } });
            },
            u"journalWrite"_s, u"The updater could not write its notes beside "_s + installed },
        { "the copy fails", newVersion(kRecordingProgram.arg(u"2.1.0"_s)),
            [&] {
                return withShims({ { u"cp"_s,
                    "case \"$*\" in *Temp-KELO-Dedezeraz.app*) echo 'cp: Permission denied' >&2; exit 1 ;; "
                    "esac\n"
                    "exec /bin/cp \"$@\"\n" } });
            },
            u"copy"_s, u"The new version could not be copied into "_s + apps },
        { "the swap fails", newVersion(kRecordingProgram.arg(u"2.1.0"_s)),
            [&] {
                return withShims({ { u"perl"_s, "exit 1\n" },
                    { u"mv"_s,
                        "for a in \"$@\"; do [ \"$a\" = '" + QFile::encodeName(installed)
                            + "' ] && exit 1; done\nexec /bin/mv \"$@\"\n" } });
            },
            u"swap"_s, u"The new version could not be put in the place of "_s + installed },
        { "the new version ends at once", newVersion(kEndingProgram), plain, u"startEnded"_s,
            u"The new version ended before its first window was up, so the version you had was put back in "_s
                + installed },
        { "the old version cannot be put back", newVersion(kEndingProgram),
            [&] {
                return withShims({ { u"mv"_s,
                    "case \"$*\" in *'.KELO Dedezeraz.failed') exit 1 ;; esac\nexec /bin/mv \"$@\"\n" } });
            },
            u"restore"_s,
            u"The new version did not start, and the version you had could not be put back in "_s + installed
                + u": this is that version, run from "_s + previous
                + u". Ask whoever installed KELO to put it back:\ncd '"_s + apps
                + u"' && test ! -e '.KELO Dedezeraz.failed' && test ! -L '.KELO Dedezeraz.failed' && mv -T "
                  u"'KELO Dedezeraz' '.KELO Dedezeraz.failed' && mv -T '.KELO Dedezeraz.previous' 'KELO "
                  u"Dedezeraz' && rm -rf '.KELO Dedezeraz.failed'"_s,
            u"2.1.0"_s, previous },
        // The updater works under another name then: the command names that one, and the user's folder stays.
        { "the old version cannot be put back, a folder of the user's bearing the failed one's name",
            [&] {
                return newVersion(kEndingProgram)() && QDir().mkpath(apps + u"/.KELO Dedezeraz.failed"_s)
                    && writeText(apps + u"/.KELO Dedezeraz.failed/notes.txt"_s, "the user's");
            },
            [&] {
                return withShims({ { u"mv"_s,
                    "case \"$*\" in *'.KELO Dedezeraz.failed.'*) exit 1 ;; esac\nexec /bin/mv \"$@\"\n" } });
            },
            u"restore"_s,
            u"The new version did not start, and the version you had could not be put back in "_s + installed
                + u": this is that version, run from "_s + previous
                + u". Ask whoever installed KELO to put it back:\ncd '"_s + apps
                + u"' && test ! -e '.KELO Dedezeraz.failed."_s,
            u"2.1.0"_s, previous },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(reset());
        ASSERT_TRUE(c.setUp());
        const QByteArray journalBefore = QFile::exists(journal) ? readText(journal).toUtf8() : QByteArray();
        QByteArray output;
        EXPECT_EQ(run(&output, c.environment()), 1) << output.toStdString();
        const QStringList arguments = launchedArguments(u"old"_s);
        EXPECT_EQ(arguments.mid(0, 2), failedStart(c.reason)) << output.toStdString();
        // Only when the old version could not be put back: the name the new one was to go aside under.
        EXPECT_EQ(arguments.size(), c.reason == u"restore"_s ? 3 : 2) << output.toStdString();
        EXPECT_FALSE(QFile::exists(launched(u"2.1.0"_s)));
        EXPECT_EQ(readText(installed + u"/VERSION"_s), c.installedVersion);
        EXPECT_FALSE(QFile::exists(unpacked));
        // The journal is gone, or the user's file under its name is as it was.
        EXPECT_EQ(readText(journal).toUtf8(), journalBefore);
        const Alert told
            = UpdateFailure::fromArguments(arguments).alert(c.runsFrom.isEmpty() ? installed : c.runsFrom);
        EXPECT_EQ(told.messageText, u"The update could not be installed"_s);
        EXPECT_TRUE(told.informativeText.startsWith(c.told)) << told.informativeText.toStdString();
        if (c.reason != u"restore"_s)
            continue;
        // The command told does what it says, and only that: the old version back, the new one gone, the
        // journal gone already, a folder of the user's as it was.
        const QStringList userFolderBefore = QDir(apps + u"/.KELO Dedezeraz.failed"_s).entryList(QDir::Files);
        const QString command = told.informativeText.section(u'\n', -1);
        SpawnedProcess hand;
        hand.mergeErrorIntoOutput();
        ASSERT_TRUE(hand.start(u"/bin/sh"_s, { u"-c"_s, command }));
        const QByteArray handOutput = hand.readAll(QDeadlineTimer(30000));
        ASSERT_TRUE(hand.waitForExit());
        EXPECT_EQ(hand.exitCode(), 0) << command.toStdString() << handOutput.toStdString();
        EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_FALSE(QFile::exists(previous));
        EXPECT_EQ(QDir(apps + u"/.KELO Dedezeraz.failed"_s).entryList(QDir::Files), userFolderBefore);
        if (!userFolderBefore.isEmpty()) {
            EXPECT_EQ(readText(apps + u"/.KELO Dedezeraz.failed/notes.txt"_s), u"the user's"_s);
        }
        QStringList left = besideInstalled();
        left.removeAll(u"KELO Dedezeraz"_s);
        left.removeAll(u".KELO Dedezeraz.failed"_s);
        left.removeIf([](const QString &name) { return name.startsWith(u"launched-"_s); });
        EXPECT_EQ(left, QStringList()) << command.toStdString();
    }
}

// The journal holds a name a line: a path with a line break is refused before anything is written beside it.
TEST_F(UpdaterScriptTest, AFolderNameWithALineBreakIsRefused)
{
    ASSERT_TRUE(QDir(installed).removeRecursively());
    installed = dir.filePath(u"Apps/KELO\nDedezeraz"_s);
    ASSERT_TRUE(makeApplication(installed, kRecordingProgram.arg(u"old"_s), u"old"_s));
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    QByteArray output;
    EXPECT_EQ(run(&output), 1) << output.toStdString();
    // Read whole: the path in the arguments holds a line break itself.
    const QStringList arguments = failedStart(u"folderName"_s);
    ASSERT_TRUE(waitUntil([&] { return readText(launched(u"old"_s)) == arguments.join(u'\n') + u'\n'; }))
        << readText(launched(u"old"_s)).toStdString() << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    EXPECT_EQ(besideInstalled(), (QStringList { u"KELO\nDedezeraz"_s, u"launched-old.txt"_s }));
    EXPECT_TRUE(UpdateFailure::fromArguments(arguments).alert(installed).informativeText.startsWith(
        u"The path of "_s + installed + u" holds a line break"_s));
}

// Folders of the user's under every name the copy could take (the standard one and the one with the script's
// process id) leave the update no room: it is refused, the folders are kept, and the next start says which
// names to free.
TEST_F(UpdaterScriptTest, NamesAllTakenByTheUsersFoldersAreTold)
{
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    // The script waits for this stand-in of the old process: meanwhile its own id is known.
    SpawnedProcess old;
    ASSERT_TRUE(old.start(u"sleep"_s, { u"30"_s }));
    SpawnedProcess updater;
    ASSERT_TRUE(start(updater, std::nullopt, QString::number(old.pid())));
    const QStringList taken { u"Temp-KELO-Dedezeraz.app"_s,
        u"Temp-KELO-Dedezeraz.app."_s + QString::number(updater.pid()) };
    for (const QString &name : taken) {
        ASSERT_TRUE(QDir().mkpath(dir.filePath(u"Apps/"_s + name)));
        ASSERT_TRUE(writeText(dir.filePath(u"Apps/"_s + name + u"/notes.txt"_s), "the user's"));
    }
    old.kill();
    ASSERT_TRUE(old.waitForExit());
    const QByteArray output = updater.readAll(QDeadlineTimer(30000));
    ASSERT_TRUE(updater.waitForExit());
    EXPECT_EQ(updater.exitCode(), 1) << output.toStdString();
    const QStringList arguments = launchedArguments(u"old"_s);
    EXPECT_EQ(arguments, failedStart(u"names"_s)) << output.toStdString();
    for (const QString &name : taken)
        EXPECT_EQ(readText(dir.filePath(u"Apps/"_s + name + u"/notes.txt"_s)), u"the user's"_s);
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    EXPECT_TRUE(UpdateFailure::fromArguments(arguments).alert(installed).informativeText.startsWith(
        u"The names the updater works under beside "_s + installed
        + u" (Temp-KELO-Dedezeraz.app, .KELO Dedezeraz.previous, .KELO Dedezeraz.failed) are "
          u"taken by folders that are not KELO's"_s));
}

// The script keeps nothing but folders of its own out of its way, whatever they hold: an empty folder, or one
// holding only names like the program's, bearing its names is not an application folder (no marker) and
// stays, whether the update fails or installs, and so it does when a start mends an interrupted update.
TEST_F(UpdaterScriptTest, FoldersWithoutTheMarkerAreKeptHoweverLittleTheyHold)
{
    const QString apps = dir.filePath(u"Apps"_s);
    const QStringList empty { u"Temp-KELO-Dedezeraz.app"_s, u".KELO Dedezeraz.failed"_s };
    const QString programLike = apps + u"/.KELO Dedezeraz.previous"_s;
    const QStringList programNames { u"VantryDesktop"_s, u"libVantryClient.so"_s };
    const auto lay = [&] {
        for (const QString &name : empty)
            QDir().mkpath(apps + u"/"_s + name);
        QDir().mkpath(programLike);
        for (const QString &name : programNames)
            writeText(
                programLike + u"/"_s + name, "not a program", QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    };
    const auto kept = [&] {
        for (const QString &name : empty) {
            EXPECT_TRUE(QFileInfo(apps + u"/"_s + name).isDir()) << name.toStdString();
            EXPECT_TRUE(QDir(apps + u"/"_s + name).isEmpty()) << name.toStdString();
        }
        QStringList held = QDir(programLike).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        held.sort();
        EXPECT_EQ(held, programNames);
    };
    lay();
    ASSERT_TRUE(makeApplication(newApplication, kEndingProgram, u"2.1.0"_s));
    QByteArray output;
    EXPECT_NE(run(&output), 0);
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s) << output.toStdString();
    kept();

    ASSERT_TRUE(QDir().mkpath(unpacked));
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    EXPECT_EQ(run(&output), 0) << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.1.0"_s);
    kept();

    ASSERT_TRUE(writeText(
        apps + u"/.KELO Dedezeraz.updating"_s, "kelo-update-journal 1\npid 999999999\nphase proven\n"));
    EXPECT_EQ(UpdateInstaller::mendInterruptedUpdate(installed).removed, QStringList());
    kept();
}

// A file of the user's at the journal's name is neither written over nor removed: the program refuses the
// update before the download, naming it; a start does not take it for a journal; the script refuses too
// (above). A journal the updater left is no file of the user's: the update goes on and removes it when done.
TEST_F(UpdaterScriptTest, AUsersFileAtTheJournalsNameIsKept)
{
    const QString journal = dir.filePath(u"Apps/.KELO Dedezeraz.updating"_s);
    UpdateInstallation installation;
    installation.installedApplicationFolder = installed;
    installation.packageDatabase = dir.filePath(u"dpkg"_s);
    // Files that start with a number too, as an older updater's journal did (its process id first).
    for (const QByteArray &users : { QByteArray("phase one of my thesis\n"), QByteArray("2026\n"),
             QByteArray("42\nphase two\n"), QByteArray("7\nstaged for Monday\nphase three\n") }) {
        SCOPED_TRACE(users.toStdString());
        ASSERT_TRUE(reset());
        ASSERT_TRUE(writeText(journal, users));
        const InstallRefusal refusal = UpdateInstaller::refusalOfInstallation(installation);
        EXPECT_EQ(refusal.kind, InstallRefusal::Kind::JournalTaken);
        EXPECT_EQ(refusal.detail, journal);
        EXPECT_EQ(UpdateInstaller::mendInterruptedUpdate(installed).removed, QStringList());
        ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
        QByteArray output;
        EXPECT_EQ(run(&output), 1) << output.toStdString();
        EXPECT_EQ(launchedArguments(u"old"_s), failedStart(u"journal"_s)) << output.toStdString();
        EXPECT_EQ(readText(journal).toUtf8(), users);
        EXPECT_EQ(readText(installed + u"/VERSION"_s), u"old"_s);
    }
    ASSERT_TRUE(reset());

    ASSERT_TRUE(writeText(
        journal, "kelo-update-journal 1\npid 999999999\nphase proven\nstaged Temp-KELO-Dedezeraz.app\n"));
    EXPECT_EQ(UpdateInstaller::refusalOfInstallation(installation).kind, InstallRefusal::Kind::None);
    ASSERT_TRUE(makeApplication(newApplication, kRecordingProgram.arg(u"2.1.0"_s), u"2.1.0"_s));
    QByteArray output;
    EXPECT_EQ(run(&output), 0) << output.toStdString();
    EXPECT_EQ(readText(installed + u"/VERSION"_s), u"2.1.0"_s);
    EXPECT_FALSE(QFile::exists(journal));
}

} // namespace
