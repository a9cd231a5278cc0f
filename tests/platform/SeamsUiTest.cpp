// The seams tests script: the current instance and its scoped replacement, the alert
// presenter's double and its unattended switch, the recording doubles, and window levels
// that keep a window's place and visibility.

#include "alerts/AlertPresenter.h"
#include "alerts/UrlOpener.h"
#include "doubles/RecordingFileRevealer.h"
#include "doubles/RecordingUrlOpener.h"
#include "doubles/RecordingWindowLevels.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "doubles/ScriptedSavePanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Nested scopes check that each ScopedCurrent puts back the presenter that was current when it was
// built: outer comes back after inner, and the first one only after outer.
TEST(Seams, ScopedReplacementAndRestore)
{
    // Kept as an address, so that the last check proves the very same object is current again and
    // not merely one of its type.
    AlertPresenter *real = &AlertPresenter::current();
    ScriptedAlertPresenter outer;
    {
        ScopedCurrent<AlertPresenter> useOuter(&outer);
        // Declared before the scope that makes it current, so it is still alive when that scope
        // ends and takes it out of use.
        ScriptedAlertPresenter inner;
        {
            ScopedCurrent<AlertPresenter> useInner(&inner);
            EXPECT_EQ(&AlertPresenter::current(), &inner);
        }
        EXPECT_EQ(&AlertPresenter::current(), &outer);
    }
    EXPECT_EQ(&AlertPresenter::current(), real);
}

TEST(Seams, ScriptedAlertsRecordAndAnswerFromTheQueue)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> use(&alerts);
    // Queues one answer for two calls: the first runModal takes index 1 ("No"), the second finds
    // the queue empty and gets 0 ("Try Again").
    alerts.answerWith(1);
    Alert alert;
    alert.messageText = "KELO is having trouble closing the session";
    alert.buttons = QStringList { "Try Again", "No" };
    alert.windowLevel = kStatusWindowLevel;
    EXPECT_EQ(AlertPresenter::current().runModal(alert), 1);
    EXPECT_EQ(AlertPresenter::current().runModal(alert), 0) << "an empty queue answers the first button";
    // Both calls are recorded, whether their answer came from the queue or not. This has to stop
    // the test on failure, because the next lines index the list.
    ASSERT_EQ(alerts.alerts().size(), 2);
    EXPECT_EQ(alerts.alerts()[0].buttons, (QStringList { "Try Again", "No" }));
    EXPECT_EQ(alerts.alerts()[0].windowLevel, kStatusWindowLevel);
}

TEST(Seams, UnattendedRunsAnswerAlertsWithTheirFirstButton)
{
    qputenv("KELO_ALERTS_AUTO_ANSWER", "1");
    Alert alert;
    alert.messageText = "Connection Error";
    alert.buttons = QStringList { "OK", "Cancel" };
    // Would block on a message box without the switch.
    EXPECT_EQ(AlertPresenter::realInstance().runModal(alert), 0);
    // The environment belongs to the whole process, and the message box test that follows refuses
    // to run while alerts are answered unattended.
    qunsetenv("KELO_ALERTS_AUTO_ANSWER");
}

// Answered, the message box gives the keys back to the window that had them, and only if it is still there:
// one that went, or was hidden, while the box was up (the session's end closes its windows) is left alone.
TEST(Seams, TheMessageBoxGivesTheKeysBackOnlyToAWindowStillShown)
{
    // The test needs a real box on the screen: answered unattended, runModal would return without
    // one and the timer below would have nothing to click.
    ASSERT_FALSE(AlertPresenter::answersUnattended());
    ASSERT_EQ(AlertPresenter::applicationPresenter(), nullptr);
    enum class Meanwhile { Stays, Gone };
    for (const Meanwhile meanwhile : { Meanwhile::Stays, Meanwhile::Gone }) {
        SCOPED_TRACE(int(meanwhile));
        // The QPointer turns null when the widget is deleted. That is how the Gone case is
        // recognised, and it makes the delete at the end of the loop harmless when the timer has
        // already deleted the window.
        QPointer<QWidget> before = new QWidget;
        before->show();
        before->activateWindow();
        // The window must really be active before the box opens, otherwise there are no keys to
        // give back and the Stays case proves nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(before));
        // What happens while the box is up, then its first button: once the box is there.
        QTimer answer;
        // runModal blocks this function until the box is answered, so the click has to come from a
        // timer that fires in the box's own event loop. It tries every 10 ms until a visible
        // QMessageBox is the active modal widget.
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // Stopped before anything else, so that no later tick can delete or click a second
            // time.
            answer.stop();
            // The window goes while the box is still waiting, so whatever the presenter remembered
            // of it is out of date by the time the click ends the box.
            if (meanwhile == Meanwhile::Gone)
                delete before.data();
            // The alert below sets no buttons, so this relies on the box having at least one of
            // its own.
            box->buttons().constFirst()->click();
        });
        answer.start(10);
        Alert alert;
        alert.messageText = QStringLiteral("Connection Error");
        AlertPresenter::realInstance().runModal(alert);
        // Activation comes back through the window system some time after runModal returns, hence
        // the wait instead of a direct comparison.
        if (meanwhile == Meanwhile::Stays)
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == before; }));
        else
            EXPECT_TRUE(before.isNull());
        delete before.data();
    }
}

TEST(Seams, SavePanelStartsInTheUsersDocumentsFolder)
{
    // HOME and XDG_CONFIG_HOME both point into this temporary folder, so the result depends on the
    // user-dirs.dirs written here and not on the account that runs the test.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
    // QFile::open creates a file but not its folder.
    QDir(home.path()).mkpath("config");
    QFile dirs(home.filePath("config/user-dirs.dirs"));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // $HOME is written literally and must be expanded by the reader: with a home of /tmp/x the
    // documents folder is /tmp/x/Papers.
    dirs.write("XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    dirs.close();

    SavePanelRequest request;
    // Papers is configured but does not exist yet, so the home folder is used. Once mkpath has
    // made it, the same request gives Papers.
    EXPECT_EQ(SavePanel::startingDirectory(request), home.path()) << "a documents folder that is not there";
    QDir(home.path()).mkpath("Papers");
    EXPECT_EQ(SavePanel::startingDirectory(request), home.filePath("Papers"));
    // A directory named in the request wins over the documents folder.
    request.directory = "/srv/exports";
    EXPECT_EQ(SavePanel::startingDirectory(request), "/srv/exports");

    qputenv("HOME", savedHome);
    // A null value means the variable was not set at all. It is then removed, since setting it to
    // an empty text would not be the same state.
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

TEST(Seams, UnattendedRunsAnswerTheSavePanelWithAFileInTheirFolder)
{
    SavePanelRequest request;
    request.formats = { { "Gradebook (.csv)", "Week 1_gradebook", "csv" },
        { "Sessions (.json)", "Week 1_sessions", "json" }, { "Scores (.csv)", "", "csv" } };
    struct Case {
        const char *folder;
        // Compared with a format's extension without regard to case: "JSON" picks index 1. Empty
        // takes the first format, while one that matches nothing ("xlsx") cancels instead of
        // falling back to the first.
        const char *format;
        const char *file; // empty: cancelled
        int index;
    };
    // The path is folder, proposed name and extension: "/srv/out/" with "json" gives
    // "/srv/out/Week 1_sessions.json", with a single slash. An empty folder cancels.
    for (const Case &c : { Case { "/srv/out", "", "/srv/out/Week 1_gradebook.csv", 0 },
             Case { "/srv/out", "JSON", "/srv/out/Week 1_sessions.json", 1 },
             Case { "/srv/out/", "json", "/srv/out/Week 1_sessions.json", 1 },
             Case { "/srv/out", "xlsx", "", 0 }, Case { "", "", "", 0 } }) {
        // Folder and format are passed in directly, so the table needs no environment variables.
        const auto choice = SavePanel::unattendedChoice(request, c.folder, c.format);
        SCOPED_TRACE(std::string(c.folder) + " " + c.format);
        ASSERT_EQ(choice.has_value(), *c.file != 0);
        if (choice) {
            EXPECT_EQ(choice->filePath, c.file);
            EXPECT_EQ(choice->formatIndex, c.index);
        }
    }
    // A proposed name that is a path stays in the folder; a format without a name gets one.
    request.formats = { { "Scores (.csv)", "../../etc/scores", "csv" }, { "Scores (.csv)", "", "csv" } };
    // Only the last part of the proposed name is used: "../../etc/scores" becomes "scores".
    EXPECT_EQ(SavePanel::unattendedChoice(request, "/srv/out", "")->filePath, "/srv/out/scores.csv");
    // The nameless format is now the first and only one, so it is chosen here and again by the
    // real panel below, which reuses this request.
    request.formats.removeFirst();
    EXPECT_EQ(SavePanel::unattendedChoice(request, "/srv/out", "")->filePath, "/srv/out/Untitled.csv");

    // The real panel answers so, without a dialog, while the variable is set.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    qputenv("KELO_SAVE_PANEL_AUTO_ANSWER", QFile::encodeName(folder.path()));
    qputenv("KELO_SAVE_PANEL_AUTO_FORMAT", "csv");
    const auto chosen = SavePanel::realInstance().runModal(request);
    // Unset before the result is asserted: a failing ASSERT returns from the test and would leave
    // the variables set for the tests after it.
    qunsetenv("KELO_SAVE_PANEL_AUTO_ANSWER");
    qunsetenv("KELO_SAVE_PANEL_AUTO_FORMAT");
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->filePath, folder.filePath("Untitled.csv"));
}

TEST(Seams, RecordingDoublesAndTheScriptedSavePanel)
{
    RecordingUrlOpener urls;
    RecordingFileRevealer files;
    ScriptedSavePanel panel;
    // Each interface has a current instance of its own, so three replacements can be in place
    // together. The doubles are declared first and therefore outlive them.
    ScopedCurrent<UrlOpener> useUrls(&urls);
    ScopedCurrent<FileRevealer> useFiles(&files);
    ScopedCurrent<SavePanel> usePanel(&panel);

    EXPECT_TRUE(UrlOpener::current().openUrl(QUrl("https://example.invalid/find-clicker-id")));
    EXPECT_TRUE(FileRevealer::current().revealFile("/tmp/export.csv"));
    EXPECT_EQ(urls.urls(), QList<QUrl> { QUrl("https://example.invalid/find-clicker-id") });
    EXPECT_EQ(files.files(), QStringList { "/tmp/export.csv" });

    // One choice is queued. Its path and index come back as given: "Course_b", the name proposed
    // for format 1, plays no part.
    panel.chooseFile("/tmp/grades.xlsx", 1);
    SavePanelRequest request;
    request.formats = { { "CSV", "Course_a", "csv" }, { "Excel", "Course_b", "xlsx" } };
    const auto chosen = SavePanel::current().runModal(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->filePath, "/tmp/grades.xlsx");
    EXPECT_EQ(chosen->formatIndex, 1);
    EXPECT_FALSE(SavePanel::current().runModal(request).has_value()) << "an empty queue cancels";
    // The cancelled call is recorded as well.
    EXPECT_EQ(panel.requests().size(), 2);
}

TEST(WindowLevels, AboveNormalStaysOnTopAndKeepsPlaceAndVisibility)
{
    WindowLevels &levels = WindowLevels::realInstance();
    QWidget window;
    window.setGeometry(40, 50, 200, 100);
    window.show();

    // Qt hides a widget when its window flags change, so setting the level has to show the window
    // again and keep its geometry. The checks below cover both.
    levels.setWindowLevel(&window, kStatusWindowLevel);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(40, 50, 200, 100));
    EXPECT_EQ(levels.windowLevel(&window), kStatusWindowLevel);

    // Going from one raised level to another keeps the hint; only the normal level takes it away.
    levels.setWindowLevel(&window, kModalPanelWindowLevel);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    levels.setWindowLevel(&window, kNormalWindowLevel);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.geometry(), QRect(40, 50, 200, 100));

    QWidget hidden;
    levels.setWindowLevel(&hidden, kStatusWindowLevel);
    EXPECT_FALSE(hidden.isVisible()) << "a hidden window is not shown by a level change";

    // The window is back at the normal level here, so the hint still missing at the end shows that
    // the double only noted the request.
    RecordingWindowLevels recorded;
    ScopedCurrent<WindowLevels> use(&recorded);
    WindowLevels::current().setWindowLevel(&window, kStatusWindowLevel);
    ASSERT_EQ(recorded.requests().size(), 1);
    EXPECT_EQ(recorded.requests()[0].second, kStatusWindowLevel);
    EXPECT_EQ(recorded.windowLevel(&window), kStatusWindowLevel);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the double changes no window";
}

} // namespace

// The desktop's opener (xdg-open) tells a failure only as it exits, after openUrl() has returned: the user
// is then shown the address, to copy into a browser by hand.
TEST(UrlOpener, SaysWhenNoBrowserOpenedAndOffersTheAddressToCopy)
{
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString opener = bin.filePath("xdg-open");
    // Replaces the opener with a new script. It is closed before it runs, since a file still open
    // for writing cannot be executed, and its bodies use only shell built-ins because PATH no
    // longer leads to other programs.
    const auto install = [&](const QByteArray &body) {
        QFile file(opener);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const QByteArray path = qgetenv("PATH");
    // PATH is replaced, not extended: an xdg-open installed on the machine would otherwise be
    // found once the script is removed.
    qputenv("PATH", QFile::encodeName(bin.path()));
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> alertsInPlace(&alerts);
    const QUrl page("https://help.example.invalid/kelo?topic=polling");

    // A browser opened: nothing to say.
    install("echo \"$1\" > \"" + QFile::encodeName(bin.filePath("opened")) + "\"");
    // True says only that the opener was started; how it ended is not known yet.
    EXPECT_TRUE(UrlOpener::realInstance().openUrl(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(bin.filePath("opened")); }));
    // The shell creates the file before the script exits, so an alert raised wrongly at the exit
    // would come a little later than the file.
    QTest::qWait(300);
    EXPECT_TRUE(alerts.alerts().isEmpty());

    // No browser (xdg-open's "no method available"): the alert shows the address, and its second button
    // copies it.
    install("exit 3");
    // Queued before the opener starts, because the alert is raised and answered while the wait
    // below runs the event loop.
    alerts.answerWith(1);
    EXPECT_TRUE(UrlOpener::realInstance().openUrl(page));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.alerts().size() == 1; }));
    const Alert &alert = alerts.alerts().first();
    EXPECT_TRUE(alert.informativeText.contains(page.toString())) << alert.informativeText.toStdString();
    ASSERT_EQ(alert.buttons.size(), 2);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), page.toString());

    // No opener at all.
    QFile::remove(opener);
    // Here the start itself fails, so openUrl returns false and the alert is already recorded when
    // it returns: no wait is needed.
    EXPECT_FALSE(UrlOpener::realInstance().openUrl(page));
    ASSERT_EQ(alerts.alerts().size(), 2);
    EXPECT_TRUE(alerts.alerts().last().informativeText.contains(page.toString()));
    qputenv("PATH", path);
}
