// The application's lifetime: it outlives its windows and ends only through its own path, which
// SIGTERM and SIGINT take too, after the windows' typed text is sent or let go.
#include "CloseBox.h"
#include "LogCapture.h"
#include "QuitRun.h"

#include "DefaultSignals.h"
#include "FakeService.h"

#include "live/station/KeptStationVotes.h"
#include "startup/DesktopApplication.h"
#include "widgets/ApplicationMenu.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "service/FacilitatorUncredentialedRestApi.h"
#include "service/OutcomeRules.h"
#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"
#include "signals/TerminationSignals.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <unistd.h>

using namespace Qt::StringLiterals;
using quit_run::kStillRunning;
using quit_run::runAfter;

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
    const DefaultSignals asAtATerminal;
    for (const TerminationSignals::Signal &each : TerminationSignals::quitSignals()) {
        SCOPED_TRACE(each.name);
        DesktopApplication desktop;
        EXPECT_EQ(runAfter([&] { ::kill(::getpid(), each.number); }), 0);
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

namespace {

// Whether a widget's editing was ended: the focus left it (as Qt tells it).
class FocusLeaving : public QObject {
public:
    explicit FocusLeaving(QWidget *widget) { widget->installEventFilter(this); }
    bool left = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        left = left || event->type() == QEvent::FocusOut;
        return false;
    }
};

QLineEdit *pointsField(QWidget *window)
{
    auto *field = new QLineEdit(window);
    TWNumericFieldCheck::attach(field, TWNumericInputFormatter::questionPointsControlFormatter(field));
    return field;
}

} // namespace

// Whatever windows are open (none of them known to the quit path), every way out ends the entry each holds
// as the focus leaving its field does, also in the windows that are not the active one: the window's own end
// of editing gets what was typed; a refused entry is asked about, and staying keeps it with its reason.
TEST(DesktopApplication, EveryWayOutEndsTheEditingInEveryOpenWindow)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    for (const bool bySignal : { false, true }) {
        SCOPED_TRACE(bySignal ? "a signal" : "Quit");
        DesktopApplication desktop;
        QWidget results;
        results.setWindowTitle(QStringLiteral("Results"));
        QLineEdit *points = pointsField(&results);
        QStringList taken;
        // Taken, as the windows take an entry: the field is no longer modified.
        QObject::connect(points, &QLineEdit::editingFinished, [&] {
            taken << points->text();
            points->setModified(false);
        });
        QWidget answers;
        auto *feedback = new QPlainTextEdit(&answers);
        FocusLeaving feedbackEnded(feedback);
        // Focused, holding what its window put there (the service's points), never typed in: nothing to send.
        QWidget other;
        QLineEdit *untouched = pointsField(&other);
        untouched->setText(QStringLiteral("1.5"));
        QObject::connect(untouched, &QLineEdit::editingFinished, [&] { taken << untouched->text(); });
        results.show();
        answers.show();
        other.show();
        QCoreApplication::processEvents();
        untouched->setFocus();
        points->setFocus();
        QTest::keyClicks(points, QStringLiteral("2.5"));
        feedback->setFocus();
        QTest::keyClicks(feedback, QStringLiteral("Well done"));
        EXPECT_EQ(quit_run::runUntilQuit([&] { bySignal ? void(std::raise(SIGTERM)) : desktop.quit(); }), 0);
        EXPECT_EQ(taken, QStringList { QStringLiteral("2.5") });
        EXPECT_TRUE(feedbackEnded.left);
        EXPECT_TRUE(alerts.alerts().isEmpty());
    }

    // A text the field refuses is never handed on: asked about (by the window's title), or, at a signal,
    // let go unsent.
    for (const int answer : { 0, 1, -1 }) {
        SCOPED_TRACE(answer);
        DesktopApplication desktop;
        QWidget results;
        results.setWindowTitle(QStringLiteral("Results"));
        QLineEdit *points = pointsField(&results);
        int taken = 0;
        QObject::connect(points, &QLineEdit::editingFinished, [&] { ++taken; });
        results.show();
        points->setFocus();
        QTest::keyClicks(points, QStringLiteral("-3"));
        const qsizetype asked = alerts.alerts().size();
        if (answer >= 0)
            alerts.answerWith(answer);
        const auto end = [&] { answer < 0 ? void(std::raise(SIGTERM)) : desktop.quit(); };
        const int code = answer == 0 ? runAfter(end) : quit_run::runUntilQuit(end);
        EXPECT_EQ(code, answer == 0 ? kStillRunning : 0);
        EXPECT_EQ(taken, 0);
        if (answer < 0) {
            EXPECT_EQ(alerts.alerts().size(), asked);
            continue;
        }
        ASSERT_EQ(alerts.alerts().size(), asked + 1);
        EXPECT_EQ(alerts.alerts().last().messageText,
            QString::fromUtf8("What you typed in \u201cResults\u201d is not saved."));
        if (answer == 0) {
            EXPECT_EQ(points->text(), QStringLiteral("-3"));
            const TWNumericFieldCheck *check = TWNumericFieldCheck::of(points);
            EXPECT_TRUE(check->messageLabel() && check->messageLabel()->isVisible()) << "the reason is said";
        }
    }
}

// What a window sends as its editing ends reaches the service before the program ends: the connections
// close only after the reply.
TEST(DesktopApplication, QuitWaitsForWhatTheWindowsSentAsTheirEditingEnded)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    service.script(QStringLiteral("POST"), QStringLiteral("/grade"),
        FakeReply::json(200, "{}").after(std::chrono::milliseconds(400)));
    RestRequestService rest(
        service.baseUrl(), service.url(QStringLiteral("search/")), service.url(QStringLiteral("lti/")));
    for (const bool bySignal : { false, true }) {
        DesktopApplication desktop;
        QWidget results;
        QLineEdit *points = pointsField(&results);
        bool stored = false;
        QObject::connect(points, &QLineEdit::editingFinished, [&] {
            rest.asyncRequest(QStringLiteral("grade"), QStringLiteral("POST"), points->text().toUtf8(),
                QStringLiteral("text/plain"),
                [&](const RestResult &, const VantryError &) { stored = true; });
        });
        results.show();
        points->setFocus();
        QTest::keyClicks(points, QStringLiteral("2.5"));
        EXPECT_EQ(quit_run::runUntilQuit([&] { bySignal ? void(std::raise(SIGTERM)) : desktop.quit(); }), 0);
        EXPECT_TRUE(stored) << (bySignal ? "a signal" : "Quit");
        EXPECT_EQ(RestChangesInFlight::count(), 0);
    }
    EXPECT_EQ(service.requests(QStringLiteral("POST"), QStringLiteral("/grade")).size(), 2);
}

// A form that sends only at its Save keeps its changes through a minimize and its restoring, and a change
// made by a click (a check box, a radio, a pop-up's choice) is one; what the form fills in itself is not.
TEST(DesktopApplication, AFormsChangesByClicksAndThroughAMinimizeAreAskedAbout)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    enum class Change { None, Typed, CheckBox, Radio, PopUp, SpinArrow, Filled };
    for (const Change change : { Change::None, Change::Typed, Change::CheckBox, Change::Radio, Change::PopUp,
             Change::SpinArrow, Change::Filled }) {
        SCOPED_TRACE(int(change));
        DesktopApplication desktop;
        QWidget form;
        form.setWindowTitle(QStringLiteral("Scoring Settings"));
        auto *layout = new QVBoxLayout(&form);
        auto *field = new QLineEdit(&form);
        auto *box = new QCheckBox(QStringLiteral("Participation"), &form);
        auto *radio = new QRadioButton(QStringLiteral("All"), &form);
        auto *popUp = new QComboBox(&form);
        popUp->addItems({ QStringLiteral("One"), QStringLiteral("Two") });
        auto *spin = new QSpinBox(&form);
        for (QWidget *each : std::initializer_list<QWidget *> { field, box, radio, popUp, spin })
            layout->addWidget(each);
        TWUnsavedTextRegistry::guardForm(&form);
        form.show();
        QCoreApplication::processEvents();
        switch (change) {
        case Change::None:
            break;
        case Change::Typed:
            QTest::keyClicks(field, QStringLiteral("12"));
            break;
        case Change::CheckBox:
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            break;
        case Change::Radio:
            // On its mark: a radio takes clicks on its mark and label only.
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
            break;
        case Change::PopUp:
            QTest::keyClick(popUp, Qt::Key_Down);
            break;
        case Change::SpinArrow:
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
            spin->setFocus();
            QTest::keyClick(spin, Qt::Key_Up);
            break;
        case Change::Filled:
            // The form filled by the program, the keys and the pointer elsewhere.
            field->setText(QStringLiteral("3"));
            box->setChecked(true);
            popUp->setCurrentIndex(1);
            spin->setValue(7);
            break;
        }
        quit_run::minimizeAndRestore(&form);
        const bool changed = change != Change::None && change != Change::Filled;
        EXPECT_EQ(TWUnsavedTextRegistry::hasTypedText(&form), changed);
        const qsizetype asked = alerts.alerts().size();
        EXPECT_EQ(
            changed ? runAfter([&] { desktop.quit(); }) : quit_run::runUntilQuit([&] { desktop.quit(); }),
            changed ? kStillRunning : 0);
        EXPECT_EQ(alerts.alerts().size(), asked + (changed ? 1 : 0));
    }
}

// Only what the instructor changed counts as typed: a points field showing what the service holds beyond the
// field's limits (another client's 1234.5, 0.125), focused without typing, is neither asked about nor told
// refused as the program ends; the same text typed is, also when the window puts the text back as it is
// typed.
TEST(DesktopApplication, QuitAsksOnlyAboutWhatTheInstructorTyped)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    enum class Text { Shown, Typed, TypedAndPutBack };
    const struct {
        QString text;
        Text how;
    } cases[] = {
        { QStringLiteral("1234.5"), Text::Shown },
        { QStringLiteral("0.125"), Text::Shown },
        { QStringLiteral("1234.5"), Text::Typed },
        { QStringLiteral("0.125"), Text::TypedAndPutBack },
    };
    for (const auto &each : cases) {
        SCOPED_TRACE(qPrintable(each.text + QString::number(int(each.how))));
        DesktopApplication desktop;
        QWidget results;
        results.setWindowTitle(QStringLiteral("Results"));
        QLineEdit *points = pointsField(&results);
        int taken = 0;
        QObject::connect(points, &QLineEdit::editingFinished, [&] { ++taken; });
        if (each.how == Text::TypedAndPutBack)
            QObject::connect(points, &QLineEdit::textEdited, points,
                [points](const QString &text) { points->setText(text); });
        results.show();
        points->setFocus();
        if (each.how == Text::Shown)
            points->setText(each.text);
        else
            QTest::keyClicks(points, each.text);
        ASSERT_TRUE(TWNumericFieldCheck::of(points)->refuses());
        const qsizetype asked = alerts.alerts().size();
        const bool typed = each.how != Text::Shown;
        const auto quit = [&] { desktop.quit(); };
        EXPECT_EQ(typed ? runAfter(quit) : quit_run::runUntilQuit(quit), typed ? kStillRunning : 0);
        EXPECT_EQ(alerts.alerts().size(), asked + (typed ? 1 : 0));
        EXPECT_EQ(taken, 0);
        const QLabel *reason = TWNumericFieldCheck::of(points)->messageLabel();
        EXPECT_EQ(reason && reason->isVisible(), typed) << "a refusal is said under what was typed only";
    }
}

// Quit from a modal form (Scoring Settings, run modal over its results window; the course window), also from
// the form minimized: the form comes back to the front with its question, and staying keeps the program.
TEST(DesktopApplication, QuitFromAModalFormShowsTheFormWithItsQuestion)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    for (const bool minimized : { false, true }) {
        SCOPED_TRACE(minimized ? "minimized" : "in front");
        DesktopApplication desktop;
        ApplicationMenuActions actions;
        actions.quit = [&desktop] { desktop.quit(); };
        ApplicationMenu::setActions(actions);
        QWidget form;
        form.setWindowTitle(QStringLiteral("Scoring Settings"));
        auto *field = new QLineEdit(&form);
        form.setWindowModality(Qt::ApplicationModal);
        TWUnsavedTextRegistry::guardForm(&form);
        form.show();
        QCoreApplication::processEvents();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("3"));
        const qsizetype asked = alerts.alerts().size();
        EXPECT_EQ(runAfter([&] {
            if (minimized)
                form.showMinimized();
            QTest::keyClick(
                minimized ? static_cast<QWidget *>(&form) : field, Qt::Key_Q, Qt::ControlModifier);
        }),
            kStillRunning);
        ASSERT_EQ(alerts.alerts().size(), asked + 1) << "Quit says why it does not quit";
        EXPECT_EQ(alerts.alerts().last().messageText,
            QString::fromUtf8("What you typed in \u201cScoring Settings\u201d is not saved."));
        EXPECT_TRUE(form.isVisible());
        EXPECT_FALSE(form.isMinimized()) << "the form comes back with its question";
        ApplicationMenu::setActions({});
    }
}

// Closing a window with a text its field refuses, focused or left there as the focus went on (to a button):
// Keep Editing keeps the window, the field saying why; Discard closes it with nothing sent. Neither is asked
// again as the program ends.
// The window may go while its question is up (the session's end closes its results windows): whatever the
// answer, the close that asked must not reach a window that is no more.
TEST(DesktopApplication, AWindowThatGoesWhileItsQuestionIsUpTakesNoFurtherEvent)
{
    class GoesWhileAsked : public ScriptedAlertPresenter {
    public:
        QPointer<QWidget> window;
        int runModal(const Alert &alert) override
        {
            EXPECT_EQ(alert.closesWith, window.data()) << "the question goes with its window";
            delete window.data();
            return ScriptedAlertPresenter::runModal(alert);
        }
    };
    for (const int answer : { 0, 1 }) {
        SCOPED_TRACE(answer);
        GoesWhileAsked alerts;
        ScopedCurrent<AlertPresenter> inPlace(&alerts);
        DesktopApplication desktop;
        auto *results = new QWidget;
        results->setWindowTitle(QStringLiteral("Results"));
        auto *layout = new QVBoxLayout(results);
        QLineEdit *points = pointsField(results);
        layout->addWidget(points);
        results->show();
        points->setFocus();
        QTest::keyClicks(points, QStringLiteral("-3"));
        alerts.window = results;
        alerts.answerWith(answer);
        results->close();
        EXPECT_TRUE(alerts.window.isNull());
        EXPECT_EQ(alerts.alerts().size(), 1);
    }
}

// A minimized modal form would leave every other window of the program deaf to keys and clicks (Ctrl+Q
// and the KELO menu among them) with nothing saying why: it comes back; a window that blocks nothing may go.
TEST(DesktopApplication, AModalFormDoesNotStayMinimized)
{
    DesktopApplication desktop;
    QWidget form;
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    QWidget plain;
    plain.show();
    form.setWindowState(form.windowState() | Qt::WindowMinimized);
    plain.setWindowState(plain.windowState() | Qt::WindowMinimized);
    EXPECT_TRUE(waitUntil([&] { return !form.isMinimized(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(plain.isMinimized());
}

TEST(DesktopApplication, ClosingAWindowAsksAboutARefusedEntryWhereverTheFocusIs)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    for (const bool focused : { true, false }) {
        for (const int answer : { 0, 1 }) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(focused).arg(answer).toStdString());
            DesktopApplication desktop;
            QWidget results;
            results.setWindowTitle(QStringLiteral("Results"));
            auto *layout = new QVBoxLayout(&results);
            QLineEdit *points = pointsField(&results);
            auto *other = new QLineEdit(&results);
            layout->addWidget(points);
            layout->addWidget(other);
            int taken = 0;
            QObject::connect(points, &QLineEdit::editingFinished, [&] { ++taken; });
            results.show();
            points->setFocus();
            QTest::keyClicks(points, QStringLiteral("1,5"));
            if (!focused)
                other->setFocus();
            alerts.answerWith(answer);
            const qsizetype asked = alerts.alerts().size();
            closeByCloseBox(&results);
            ASSERT_EQ(alerts.alerts().size(), asked + 1);
            EXPECT_EQ(alerts.alerts().last().messageText,
                QString::fromUtf8("What you typed in \u201cResults\u201d is not saved."));
            EXPECT_EQ(alerts.alerts().last().buttons,
                (QStringList { QStringLiteral("Keep Editing"), QStringLiteral("Discard") }));
            EXPECT_EQ(results.isVisible(), answer == 0);
            EXPECT_EQ(points->text(), QStringLiteral("1,5"));
            EXPECT_EQ(taken, 0);
            if (answer == 0) {
                const QLabel *reason = TWNumericFieldCheck::of(points)->messageLabel();
                EXPECT_TRUE(reason && reason->isVisible());
                EXPECT_EQ(results.focusWidget(), points);
                continue;
            }
            EXPECT_EQ(quit_run::runUntilQuit([&] { desktop.quit(); }), 0);
            EXPECT_EQ(alerts.alerts().size(), asked + 1) << "let go once is let go";
        }
    }
}

// The rule reaches every window's close, also those with nothing to ask about: a window with no field, one
// whose focused field has no check (what it holds is the window's own business), and a window the program
// destroys outright, refused entry and all (no close to ask about, nothing left to ask after).
TEST(DesktopApplication, ClosingAWindowWithNothingToAskAboutAsksNothing)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    DesktopApplication desktop;
    enum class Kind { NoField, PlainField, Destroyed };
    for (const Kind kind : { Kind::NoField, Kind::PlainField, Kind::Destroyed }) {
        SCOPED_TRACE(int(kind));
        QPointer<QWidget> window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        QLineEdit *field = nullptr;
        if (kind == Kind::PlainField)
            field = new QLineEdit(window);
        else if (kind == Kind::Destroyed)
            field = pointsField(window);
        if (field)
            layout->addWidget(field);
        int finished = 0;
        window->show();
        if (field) {
            QObject::connect(field, &QLineEdit::editingFinished, [&] { ++finished; });
            field->setFocus();
            QTest::keyClicks(field, kind == Kind::Destroyed ? QStringLiteral("-3") : QStringLiteral("abc"));
        }
        if (kind == Kind::Destroyed)
            delete window.data();
        else
            closeByCloseBox(window);
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << "it went";
        EXPECT_TRUE(alerts.alerts().isEmpty());
        // The plain field's typed text was the window's to take as it went, once.
        EXPECT_EQ(finished, kind == Kind::PlainField ? 1 : 0);
        delete window.data();
    }
}

namespace {

// The desktop sends SIGTERM while a quit's question is up; the question stays open until the program ends
// (its loop ends with the program's).
class SignalDuringQuestion : public AlertPresenter {
public:
    int runModal(const Alert &) override
    {
        ++asked;
        QEventLoop loop;
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        loop.exec();
        return 0;
    }
    int asked = 0;
};

} // namespace

// What the quit had not reached when the signal came (a saver registered after the window asked about)
// still goes out, and the program waits for its reply as at a plain signal.
TEST(DesktopApplication, ASignalDuringAQuitsQuestionStillSendsWhatOthersHoldAndWaitsForIt)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    service.script(QStringLiteral("POST"), QStringLiteral("/feedback"),
        FakeReply::json(200, "{}").after(std::chrono::milliseconds(300)));
    RestRequestService rest(
        service.baseUrl(), service.url(QStringLiteral("search/")), service.url(QStringLiteral("lti/")));
    SignalDuringQuestion alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    DesktopApplication desktop;
    QWidget results;
    results.setWindowTitle(QStringLiteral("Results"));
    QLineEdit *points = pointsField(&results);
    results.show();
    QCoreApplication::processEvents();
    points->setFocus();
    QTest::keyClicks(points, QStringLiteral("-3"));
    QObject feedbackOwner;
    int sent = 0;
    bool stored = false;
    TWUnsavedTextRegistry::add(&feedbackOwner, [&](bool mayAsk, TWUnsavedTextRegistry::Finish finish) {
        EXPECT_FALSE(mayAsk) << "asked after the signal";
        ++sent;
        rest.asyncRequest(QStringLiteral("feedback"), QStringLiteral("POST"), "Well done",
            QStringLiteral("text/plain"), [&](const RestResult &, const VantryError &) { stored = true; });
        finish(true);
    });
    EXPECT_EQ(quit_run::runUntilQuit([&] { desktop.quit(); }), 0);
    EXPECT_EQ(alerts.asked, 1);
    EXPECT_EQ(sent, 1) << "a signal during one window's question dropped what another held";
    EXPECT_TRUE(stored) << "the program ended before what was sent reached the service";
    EXPECT_EQ(RestChangesInFlight::count(), 0);
    TWUnsavedTextRegistry::remove(&feedbackOwner);
}

// A window destroyed while its refused entry is asked about (its controller with it, as a session's end
// releases a results window) is nobody's to go on with: Next and the other ways on stop where they stand.
TEST(DesktopApplication, AWindowGoneDuringTheRefusedEntrysQuestionStopsWhatAsked)
{
    class DeletingQuestion : public AlertPresenter {
    public:
        int runModal(const Alert &) override
        {
            window->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return 1; // Discard
        }
        QPointer<QWidget> window;
    } alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    auto *results = new QWidget;
    results->setWindowTitle(QStringLiteral("Results"));
    QLineEdit *points = pointsField(results);
    results->show();
    points->setFocus();
    QTest::keyClicks(points, QStringLiteral("-3"));
    alerts.window = results;
    EXPECT_FALSE(TWUnsavedTextRegistry::mayLeave(results));
    EXPECT_TRUE(alerts.window.isNull());
}

// A signal while quitting waits at a step (a window's question up): that step goes again, without asking,
// then the steps after it; the quit's own end never comes.
TEST(DesktopApplication, ASignalDuringAQuitsStepTakesThatStepAgainWithoutAsking)
{
    QObject asking;
    QObject after;
    QStringList steps;
    TWUnsavedTextRegistry::add(&asking, [&](bool mayAsk, TWUnsavedTextRegistry::Finish finish) {
        steps << (mayAsk ? QStringLiteral("asking: asks") : QStringLiteral("asking: sends"));
        // The question stays up: the quit's walk waits here.
        if (!mayAsk)
            finish(true);
    });
    TWUnsavedTextRegistry::add(&after, [&](bool, TWUnsavedTextRegistry::Finish finish) {
        steps << QStringLiteral("after");
        finish(true);
    });
    bool quitEnded = false;
    std::optional<bool> signalEnded;
    TWUnsavedTextRegistry::saveAll(true, [&](bool) { quitEnded = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !steps.isEmpty(); }));
    TWUnsavedTextRegistry::saveAll(false, [&](bool leave) { signalEnded = leave; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return signalEnded.has_value(); }));
    EXPECT_TRUE(*signalEnded);
    EXPECT_EQ(steps,
        QStringList(
            { QStringLiteral("asking: asks"), QStringLiteral("asking: sends"), QStringLiteral("after") }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(quitEnded);
    TWUnsavedTextRegistry::remove(&asking);
    TWUnsavedTextRegistry::remove(&after);
}

// A window that stays after its refused entry was discarded (a move inside it that leaves the field as it
// is): the text is let go with the answer, and leaving again asks nothing more about it.
TEST(DesktopApplication, ADiscardedEntryIsNotAskedAboutAgain)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    QWidget results;
    results.setWindowTitle(QStringLiteral("Results"));
    QLineEdit *points = pointsField(&results);
    results.show();
    points->setFocus();
    QTest::keyClicks(points, QStringLiteral("-3"));
    alerts.answerWith(1);
    EXPECT_TRUE(TWUnsavedTextRegistry::mayLeave(&results)) << "Discard";
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_TRUE(TWUnsavedTextRegistry::mayLeave(&results));
    EXPECT_EQ(alerts.alerts().size(), 1) << "the discarded text was asked about again";
}

// A change the service has not confirmed when Quit's wait runs out (a slow service) is told, not left
// behind in silence: Wait Longer (the answer that changes nothing) waits as long again and ends the
// program as soon as the change is confirmed; Quit Anyway ends it at once. The log says what was not
// confirmed, never that it was dropped. A signal asks nothing, and logs the same.
TEST(DesktopApplication, QuitTellsWhatTheServiceHasNotConfirmedAndMayWaitLonger)
{
    class Answering : public ScriptedAlertPresenter {
    public:
        std::function<void()> onAsked;
        int runModal(const Alert &alert) override
        {
            if (onAsked)
                QTimer::singleShot(0, onAsked);
            return ScriptedAlertPresenter::runModal(alert);
        }
    };
    enum class Answer { WaitThenConfirmed, WaitThenQuitAnyway, Signal };
    for (const Answer answer : { Answer::WaitThenConfirmed, Answer::WaitThenQuitAnyway, Answer::Signal }) {
        SCOPED_TRACE(int(answer));
        Answering alerts;
        ScopedCurrent<AlertPresenter> inPlace(&alerts);
        LogCapture log;
        DesktopApplication desktop;
        std::shared_ptr<void> held = RestChangesInFlight::hold(QStringLiteral("grade question (sent)"));
        std::shared_ptr<void> named = RestChangesInFlight::change(QStringLiteral("grade question"));
        if (answer == Answer::WaitThenConfirmed) {
            alerts.answerWith(0);
            // The service confirms while the program waits longer.
            alerts.onAsked = [&] {
                held.reset();
                named.reset();
            };
        } else {
            alerts.answerWith(0);
            alerts.answerWith(1);
        }
        EXPECT_EQ(quit_run::runUntilQuit(
                      [&] { answer == Answer::Signal ? void(std::raise(SIGTERM)) : desktop.quit(); }),
            0);
        held.reset();
        named.reset();
        const QString lines = log.lines().join(u'\n');
        EXPECT_FALSE(lines.contains(QStringLiteral("dropped"))) << lines.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("not confirmed"))) << lines.toStdString();
        switch (answer) {
        case Answer::WaitThenConfirmed:
            ASSERT_EQ(alerts.alerts().size(), 1);
            break;
        case Answer::WaitThenQuitAnyway:
            ASSERT_EQ(alerts.alerts().size(), 2);
            break;
        case Answer::Signal:
            EXPECT_EQ(alerts.alerts().size(), 0) << "a signal asked";
            // Nothing was typed: only the change is told as not confirmed.
            EXPECT_FALSE(lines.contains(QStringLiteral("Typed text"))) << lines.toStdString();
            continue;
        }
        const Alert &asked = alerts.alerts().front();
        EXPECT_EQ(asked.messageText, QString::fromLatin1(DesktopApplication::kNotConfirmedMessage));
        // Only the grade is open: nothing is said of a session or of clicker votes.
        EXPECT_EQ(asked.informativeText,
            QStringLiteral(
                "Still waiting for: grade question. The service may be slow: wait for it, or quit now and "
                "leave it undone where the service did not carry it out."));
        EXPECT_EQ(asked.buttons,
            (QStringList { QString::fromLatin1(DesktopApplication::kWaitLongerButton),
                QString::fromLatin1(DesktopApplication::kQuitAnywayButton) }));
        EXPECT_EQ(asked.cancelButton, 0) << "Escape and the close box wait";
        EXPECT_EQ(asked.destructiveButton, 1) << "Return quits";
    }
}

// A grade that waits for an older change of what it writes (its session's score settings, which a gateway
// keeps failing) is in flight as much as one being sent: Quit asks about it by name, beside the settings, and
// does not leave it to the log alone.
TEST(DesktopApplication, QuitAsksAboutAGradeWaitingForItsSessionsScoreSettings)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    LogCapture log;
    DesktopApplication desktop;
    const QString session = QStringLiteral("A3D5E7F9-1B2C-4D6E-8F0A-1C3E5A7B9D0F");
    const QString question = QStringLiteral("1E2D3C4B-5A69-4788-96A5-B4C3D2E1F000");
    const auto scopeOf = [&](RestOperation operation) {
        OutcomeRules::Scope scope;
        scope.writes = OutcomeRules::writesOf(operation,
            OutcomeRules::Names()
                .with(QStringLiteral("session"), session)
                .with(QStringLiteral("question"), question));
        return scope;
    };
    // The settings' send is never answered until the test says so; the grade is answered at once.
    RestCompletionHandler settingsOut;
    int gradeSends = 0;
    int completions = 0;
    const auto count = [&completions](const RestResult &, const VantryError &) { ++completions; };
    OutcomeRules::carry(
        RestOperations::declaration(RestOperation::UpdateSessionScoreSettings),
        [&settingsOut](const RestCompletionHandler &once) { settingsOut = once; }, count, {},
        scopeOf(RestOperation::UpdateSessionScoreSettings));
    OutcomeRules::carry(
        RestOperations::declaration(RestOperation::GradeQuestion),
        [&gradeSends](const RestCompletionHandler &once) {
            ++gradeSends;
            QTimer::singleShot(0, [once] { once(RestResult(), VantryError()); });
        },
        count, {}, scopeOf(RestOperation::GradeQuestion));
    ASSERT_TRUE(settingsOut);
    EXPECT_EQ(gradeSends, 0) << "the grade went before its session's settings";
    alerts.answerWith(1);
    EXPECT_EQ(quit_run::runUntilQuit([&] { desktop.quit(); }), 0);
    ASSERT_EQ(alerts.alerts().size(), 1) << log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(alerts.alerts().front().informativeText.contains(QStringLiteral("grade question")))
        << alerts.alerts().front().informativeText.toStdString();
    EXPECT_TRUE(
        alerts.alerts().front().informativeText.contains(QStringLiteral("update session score settings")));
    // Settled, so that nothing of it is left for the next test.
    settingsOut(RestResult(), VantryError());
    EXPECT_TRUE(waitUntil([&] { return completions == 2 && RestChangesInFlight::count() == 0; }));
    EXPECT_EQ(gradeSends, 1);
}

// A left session the service has not ended when Quit's wait runs out (its kept clicker votes or its end still
// on the way) is named in the log's line of what was not confirmed, as the question names it: nothing of it
// is a send under way.
namespace {

// Alerts answered from a script, and the kept station votes in a temporary folder, in place of the program's.
struct KeptVotesInPlace {
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> alertsInPlace { &alerts };
    QTemporaryDir folder;
    KeptStationVotes kept { folder.filePath(QStringLiteral("kept")) };
    ScopedCurrent<KeptStationVotes> keptInPlace { &kept };
};

} // namespace

TEST(DesktopApplication, TheLogNamesALeftSessionsEndAsNotConfirmed)
{
    KeptVotesInPlace inPlace;
    ScriptedAlertPresenter &alerts = inPlace.alerts;
    KeptStationVotes &kept = inPlace.kept;
    // The service never answers the end.
    kept.leave([](const QString &, const QString &, const std::function<void(const VantryError &)> &) {},
        QStringLiteral("U"), QStringLiteral("S"), QString(), QString(), false);
    ASSERT_TRUE(kept.isWatchingAny());
    LogCapture log;
    DesktopApplication desktop;
    alerts.answerWith(1); // Quit Anyway
    EXPECT_EQ(quit_run::runUntilQuit([&] { desktop.quit(); }), 0);
    ASSERT_EQ(alerts.alerts().size(), 1);
    EXPECT_TRUE(alerts.alerts().front().informativeText.contains(QStringLiteral("end session")));
    const QString lines = log.lines().join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral("Not confirmed by the service in time: end session")))
        << lines.toStdString();
}

// What the program's end keeps of a live session is told at the next start as what happened: a signal's end
// keeps it as live when KELO ended, a quit the instructor chose as before.
TEST(DesktopApplication, ASignalsEndKeepsALiveSessionAsLive)
{
    for (const bool bySignal : { false, true }) {
        SCOPED_TRACE(bySignal ? "SIGTERM" : "Quit");
        KeptVotesInPlace inPlace;
        DesktopApplication desktop;
        EXPECT_EQ(quit_run::runUntilQuit([&] { bySignal ? void(std::raise(SIGTERM)) : desktop.quit(); }), 0);
        EXPECT_EQ(inPlace.kept.isEndingOnSignal(), bySignal);
    }
}

// The question names what is open, each thing as often as it is open, and says what quitting now leaves only
// of that: a session's end, a left session's kept clicker votes (one, or their number), the changes in
// flight.
TEST(DesktopApplication, TheNotConfirmedQuestionNamesWhatIsOpenInItsNumber)
{
    using Open = DesktopApplication::NotConfirmed;
    const auto open = [](bool sessionEnd, int leftSessions, int keptVotes, const QStringList &changes) {
        Open o;
        o.sessionEnd = sessionEnd;
        o.leftSessions = leftSessions;
        o.keptVotes = keptVotes;
        o.changes = changes;
        return o;
    };
    const QString one = QStringLiteral("The service may be slow: wait for it, or quit now and leave it "
                                       "undone where the service did not carry it "
                                       "out.");
    const QString many = QStringLiteral("The service may be slow: wait for it, or quit now and leave them "
                                        "undone where the service did not carry "
                                        "them out.");
    struct Case {
        const char *name;
        Open open;
        QString said;
    };
    const Case cases[] = {
        { "two grades", open(false, 0, 0, { u"grade question"_s, u"grade question"_s }),
            u"Still waiting for: grade question (2 changes). "_s + many },
        { "the live session's end, sent as one", open(true, 0, 0, { u"end question"_s, u"end session"_s }),
            u"Still waiting for: end session, end question. "_s + many
                + u" The session may stay open on the service."_s },
        { "the live session's end alone", open(true, 0, 0, {}),
            u"Still waiting for: end session. "_s + one + u" The session may stay open on the service."_s },
        { "a left session's one vote", open(false, 1, 1, {}),
            u"Still waiting for: 1 clicker vote, then end session. "_s + many
                + u" The clicker vote not yet sent is kept and sent at the next start, which ends the "
                  u"session "
                  u"after it and says so."_s },
        { "a left session's 12 votes", open(false, 1, 12, {}),
            u"Still waiting for: 12 clicker votes, then end session. "_s + many
                + u" The 12 clicker votes not yet sent are kept and sent at the next start, which ends the "
                  u"session after them and says so."_s },
        { "a left session's end alone", open(false, 1, 0, { u"end session"_s }),
            u"Still waiting for: end session. "_s + one
                + u" The session is ended at the next start, which says so."_s },
        // Two sessions, each named: the live one's end and one left earlier, both sent as "end session".
        { "the live session's end and a left one's", open(true, 1, 0, { u"end session"_s, u"end session"_s }),
            u"Still waiting for: end session, end 1 session left earlier. "_s + many
                + u" The session may stay open on the service. The session left earlier is ended at the next "
                  u"start, which says so."_s },
        { "the live session's end and two left ones'", open(true, 2, 0, {}),
            u"Still waiting for: end session, end 2 sessions left earlier. "_s + many
                + u" The session may stay open on the service. The 2 sessions left earlier are ended at the "
                  u"next start, which says so."_s },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Alert alert = DesktopApplication::notConfirmedAlert(c.open);
        EXPECT_EQ(alert.messageText, QString::fromLatin1(DesktopApplication::kNotConfirmedMessage));
        EXPECT_EQ(alert.informativeText, c.said);
    }
}

// SIGTERM with the start's alert up (the update check went unanswered) and nothing typed: the update check,
// sent with POST, is a read and no change in flight, so the program ends without waiting for it, and logs
// neither typed text nor a change as not saved or not confirmed.
TEST(DesktopApplication, ASignalWithNothingTypedDoesNotWaitForAReadAndLogsOnlyWhatIsSo)
{
    FakeService service;
    ASSERT_TRUE(service.start());
    const QString check = QStringLiteral("/vantry/v2/update/check");
    service.script(QStringLiteral("POST"), check, FakeReply::json(200, "{}"));
    service.freeze();
    FacilitatorUncredentialedRestApi api(
        service.baseUrl(), service.url(QStringLiteral("search/")), service.url(QStringLiteral("lti/")));
    // An alert up in a loop of its own, as the start's Connection Error is, until the program ends.
    class UpUntilTheEnd : public AlertPresenter {
    public:
        int runModal(const Alert &) override
        {
            QEventLoop loop;
            return loop.exec();
        }
    } alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    LogCapture log;
    DesktopApplication desktop;
    bool answered = false;
    api.checkUpdateRequiredForVersion(QStringLiteral("2.4.1"), [&answered](auto &&...) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return service.requests(QStringLiteral("POST"), check).size() == 1; }));
    EXPECT_EQ(quit_run::runUntilQuit([&] {
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        AlertPresenter::current().runModal(Alert());
    }),
        0);
    EXPECT_FALSE(answered) << "the service was frozen: the program ended before its answer";
    const QString lines = log.lines().join(u'\n');
    EXPECT_FALSE(lines.contains(QStringLiteral("Typed text"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("not confirmed"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("in time"))) << lines.toStdString();
    service.thaw();
    EXPECT_TRUE(waitUntil([&] { return answered; }));
}
