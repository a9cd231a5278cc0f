// The application's lifetime: it outlives its windows and ends only through its own path, which
// SIGTERM and SIGINT take too, after the windows' typed text is sent or let go.
#include "startup/DesktopApplication.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

constexpr int kStillRunning = 7;

// Runs the application's main loop, as the program does, in which action happens; it ends with 0
// if the application quit, or with kStillRunning once things have settled without quitting.
int runAfter(const std::function<void()> &action)
{
    QTimer start;
    start.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, action);
    QTimer settled;
    settled.setSingleShot(true);
    QObject::connect(&settled, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    start.start(0);
    settled.start(300);
    return QApplication::exec();
}

} // namespace

TEST(DesktopApplication, KeepsRunningWhenItsLastWindowCloses)
{
    DesktopApplication desktop;
    EXPECT_FALSE(QApplication::quitOnLastWindowClosed());
    QWidget other;
    other.show();
    EXPECT_EQ(runAfter([&] { other.close(); }), kStillRunning);
}

TEST(DesktopApplication, QuitEndsTheMainLoop)
{
    DesktopApplication desktop;
    EXPECT_EQ(runAfter([&] { desktop.quit(); }), 0);
}

TEST(DesktopApplication, TerminateEndsWithItsCode)
{
    DesktopApplication desktop;
    EXPECT_EQ(runAfter([&] { desktop.terminate(3); }), 3);
}

TEST(DesktopApplication, TerminationSignalQuitsWithoutAsking)
{
    for (const int signalNumber : { SIGTERM, SIGINT }) {
        DesktopApplication desktop;
        EXPECT_EQ(runAfter([&] { std::raise(signalNumber); }), 0);
    }
}

// A form holding typed text not saved is asked about before quitting: staying (the first answer, the one
// that changes nothing) keeps the program; quitting anyway ends it. Text saved or let go asks nothing.
TEST(DesktopApplication, QuitAsksAboutAFormsTypedTextFirst)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    for (const int answer : { 0, 1 }) {
        DesktopApplication desktop;
        QWidget form;
        form.setWindowTitle(QStringLiteral("Scoring Settings"));
        auto *field = new QLineEdit(&form);
        TWUnsavedTextRegistry::guardForm(&form);
        form.show();
        QTest::keyClicks(field, QStringLiteral("12"));
        alerts.answerWith(answer);
        EXPECT_EQ(runAfter([&] { desktop.quit(); }), answer == 0 ? kStillRunning : 0);
        ASSERT_FALSE(alerts.alerts().isEmpty());
        EXPECT_EQ(alerts.alerts().last().messageText,
            QString::fromUtf8("What you typed in \u201cScoring Settings\u201d is not saved."));
        EXPECT_EQ(alerts.alerts().last().buttons,
            (QStringList { QStringLiteral("Don't Quit"), QStringLiteral("Quit Anyway") }));
    }
    const qsizetype asked = alerts.alerts().size();
    DesktopApplication desktop;
    QWidget form;
    auto *field = new QLineEdit(&form);
    TWUnsavedTextRegistry::guardForm(&form);
    form.show();
    QTest::keyClicks(field, QStringLiteral("12"));
    form.hide();
    EXPECT_EQ(runAfter([&] { desktop.quit(); }), 0) << "a form closed has nothing left to ask";
    EXPECT_EQ(alerts.alerts().size(), asked);
}

// A window whose text is not yet on the service holds quitting until it is done: sent, or the instructor
// stays; a signal waits a bounded time for a window that never answers.
TEST(DesktopApplication, QuitWaitsForTheWindowsTypedText)
{
    {
        DesktopApplication desktop;
        QObject window;
        TWUnsavedTextRegistry::add(&window, [](bool mayAsk, TWUnsavedTextRegistry::Finish finish) {
            EXPECT_TRUE(mayAsk);
            finish(false);
        });
        EXPECT_EQ(runAfter([&] { desktop.quit(); }), kStillRunning);
    }
    {
        DesktopApplication desktop;
        QObject window;
        bool sent = false;
        TWUnsavedTextRegistry::add(&window, [&sent](bool, TWUnsavedTextRegistry::Finish finish) {
            QTimer::singleShot(50, [&sent, finish] {
                sent = true;
                finish(true);
            });
        });
        EXPECT_EQ(runAfter([&] { desktop.quit(); }), 0);
        EXPECT_TRUE(sent);
    }
    {
        DesktopApplication desktop;
        QObject window;
        bool asked = false;
        TWUnsavedTextRegistry::add(
            &window, [&asked](bool mayAsk, TWUnsavedTextRegistry::Finish) { asked = !mayAsk; });
        QTimer failsafe;
        failsafe.setSingleShot(true);
        QObject::connect(&failsafe, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
        failsafe.start(DesktopApplication::kUnsavedTextWaitMs * 4);
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_TRUE(asked) << "a signal sends without asking";
    }
}

// A window that goes while quitting waits for its text (its session ended, its reply dropped with it) has
// nothing left to say: quitting goes on rather than waiting for an answer that never comes.
TEST(DesktopApplication, AWindowGoneWhileQuittingWaitsForItLetsQuittingGoOn)
{
    DesktopApplication desktop;
    auto *window = new QObject;
    TWUnsavedTextRegistry::add(window, [window](bool, TWUnsavedTextRegistry::Finish) {
        QTimer::singleShot(0, window, [window] { delete window; });
    });
    EXPECT_EQ(runAfter([&] { desktop.quit(); }), 0);
}
