// Every window the gallery registers, typed into and then left by each way out it has (its close box, Escape,
// Ctrl+W, its Close button, Next): what its field takes is taken as the window goes, and what the field
// refuses is asked about, the window staying with it while the instructor keeps editing. The windows are the
// gallery's, so a window registered later is covered without being named here; a guarded form is left out
// (closing one is its Cancel).
#include "CloseBox.h"
#include "GalleryFields.h"

#include "startup/DesktopApplication.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWUnsavedTextRegistry.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <utility>

namespace {

enum class Way { CloseBox, Escape, CtrlW, CloseButton, Next };

QString nameOf(Way way)
{
    switch (way) {
    case Way::CloseBox:
        return QStringLiteral("its close box");
    case Way::Escape:
        return QStringLiteral("Escape");
    case Way::CtrlW:
        return QStringLiteral("Ctrl+W");
    case Way::CloseButton:
        return QStringLiteral("its Close button");
    case Way::Next:
        return QStringLiteral("Next");
    }
    return {};
}

void PrintTo(Way way, std::ostream *os)
{
    *os << nameOf(way).toStdString();
}

// Every window is made and released hundreds of times, signed out, under a platform without raise(): their
// log lines would bury what fails. Quiet until the guard goes.
[[nodiscard]] auto quietLogs()
{
    QLoggingCategory::setFilterRules(QStringLiteral(
        "kelo.*.info=false\nkelo.*.warning=false\nplatform.*.info=false\ndefault.warning=false"));
    return qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
}

bool inGuardedForm(const QWidget *field)
{
    for (const QWidget *each = field; each != nullptr; each = each->parentWidget()) {
        if (TWUnsavedTextRegistry::isGuardedForm(each))
            return true;
    }
    return false;
}

// The line fields the instructor can type into, each named by its window and its place there, so that the
// same field is found again in the entry built anew.
QMap<QString, QPointer<QLineEdit>> typedFields()
{
    QMap<QString, QPointer<QLineEdit>> fields;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        const QList<QLineEdit *> lines = window->findChildren<QLineEdit *>();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QLineEdit *line = lines.at(i);
            if (!gallery_fields::isEditableField(line) || inGuardedForm(line))
                continue;
            fields.insert(
                QStringLiteral("%1 %2 #%3")
                    .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName())
                    .arg(i),
                line);
        }
    }
    return fields;
}

QWidget *buttonOf(QWidget *window, const QString &name, const QString &title)
{
    for (QWidget *each : window->findChildren<QWidget *>()) {
        const auto *button = qobject_cast<QAbstractButton *>(each);
        if (each->isVisible() && each->isEnabled()
            && (each->objectName() == name || (button && button->text() == title)))
            return each;
    }
    return nullptr;
}

// Takes the way out of the field's window; false when the window has no such way.
bool leave(QLineEdit *field, Way way)
{
    QWidget *window = field->window();
    switch (way) {
    case Way::CloseBox:
        closeByCloseBox(window);
        return true;
    case Way::Escape:
        QTest::keyClick(field, Qt::Key_Escape);
        return true;
    case Way::CtrlW:
        QTest::keyClick(field, Qt::Key_W, Qt::ControlModifier);
        return true;
    case Way::CloseButton:
    case Way::Next: {
        QWidget *button = way == Way::Next
            ? buttonOf(window, QStringLiteral("nextButton"), QStringLiteral("Next"))
            : buttonOf(window, QStringLiteral("closeButton"), QStringLiteral("Close"));
        if (!button)
            return false;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        return true;
    }
    }
    return false;
}

// The widgets of the shown windows that registered moves (a window, or one a gallery entry holds inside its
// own), each named by its place, so that the same one is found again in the entry built anew.
QMap<QString, QPointer<QWidget>> movingWindows()
{
    QMap<QString, QPointer<QWidget>> found;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QList<QWidget *> each = window->findChildren<QWidget *>();
        each.prepend(window);
        for (qsizetype i = 0; i < each.size(); ++i) {
            if (!TWUnsavedTextRegistry::movesOf(each.at(i)).isEmpty())
                found.insert(QStringLiteral("%1 #%2").arg(window->objectName()).arg(i), each.at(i));
        }
    }
    return found;
}

// The first points field of the window (one with a check) that holds typed as the instructor types it,
// refused or taken as wanted ("-3" refused, "1.5" taken), with the window's focus.
QLineEdit *typedPointsField(QWidget *window, const QString &typed, bool refused)
{
    for (QLineEdit *field : window->findChildren<QLineEdit *>()) {
        if (!gallery_fields::isEditableField(field) || !TWNumericFieldCheck::of(field))
            continue;
        field->window()->activateWindow();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        if (field->text() == typed && TWNumericFieldCheck::of(field)->refuses() == refused
            && (refused || field->hasAcceptableInput()) && window->focusWidget() == field)
            return field;
    }
    return nullptr;
}

bool hasPointsField(QWidget *window)
{
    for (QLineEdit *field : window->findChildren<QLineEdit *>())
        if (gallery_fields::isEditableField(field) && TWNumericFieldCheck::of(field))
            return true;
    return false;
}

// Whether one of the alerts is the question about a refused entry.
bool askedAboutTheEntry(const ScriptedAlertPresenter &alerts)
{
    for (qsizetype i = 0; i < alerts.alerts().size(); ++i)
        if (alerts.alerts().at(i).informativeText.contains(QString::fromUtf8(kRefusedEntryInformative)))
            return true;
    return false;
}

void makeMove(QWidget *window, const QString &name)
{
    for (const TWUnsavedTextRegistry::Move &move : TWUnsavedTextRegistry::movesOf(window))
        if (move.name == name)
            move.make();
    QCoreApplication::processEvents();
}

} // namespace

// One way out per test: the walk of every window is long in the sanitizer build, and the ways run side by
// side.
class LeavingAWindowByWay : public ::testing::TestWithParam<Way> { };

TEST_P(LeavingAWindowByWay, EveryWayOutTakesWhatTheFieldTakesAndAsksAboutWhatItRefuses)
{
    const Way way = GetParam();
    const auto restoreRules = quietLogs();
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> inPlace(&alerts);
    // The program's own set-up: the rule is installed as the program starts.
    DesktopApplication desktop;
    QStringList faults;
    int refusedLeft = 0;
    int takenLeft = 0;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        QStringList keys;
        {
            const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
            if (!shown)
                continue;
            keys = typedFields().keys();
        }
        for (const QString &key : std::as_const(keys)) {
            {
                // A points field's check refuses "-3"; any field takes "1".
                for (const QString &typed : { QStringLiteral("-3"), QStringLiteral("1") }) {
                    const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
                    const QPointer<QLineEdit> field = typedFields().value(key);
                    if (!field)
                        continue;
                    const TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
                    const bool refusing = typed == QStringLiteral("-3");
                    if (refusing && !check)
                        continue;
                    field->window()->activateWindow();
                    field->setFocus();
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, typed);
                    // What the field holds is what was typed, taken or refused as the case wants it (a date
                    // field does not take "1" and has its own say). Typed as the instructor types: into the
                    // field with the window's focus (a date field hands it to its calendar).
                    if (field->text() != typed || (check && check->refuses() != refusing)
                        || (!refusing && !field->hasAcceptableInput())
                        || field->window()->focusWidget() != field)
                        continue;
                    const QPointer<QWidget> window = field->window();
                    QStringList finished;
                    // Gone before the list it fills: the window's destruction at the end of the round ends
                    // the field's editing too, after the list.
                    QObject listening;
                    QObject::connect(
                        field, &QLineEdit::editingFinished, &listening, [&] { finished << field->text(); });
                    const qsizetype asked = alerts.alerts().size();
                    if (!leave(field, way))
                        continue;
                    QCoreApplication::processEvents();
                    const QString where = ScreenGallery::fileName(entry) + u' ' + key + QStringLiteral(", ")
                        + nameOf(way) + QStringLiteral(", ") + typed;
                    // The question about the entry; a window may ask its own as it goes (feedback it could
                    // not save).
                    bool wasAsked = false;
                    for (qsizetype i = asked; i < alerts.alerts().size(); ++i)
                        wasAsked = wasAsked
                            || alerts.alerts().at(i).messageText.contains(QStringLiteral("is not saved"));
                    const bool stayed = window && window->isVisible() && field && field->text() == typed;
                    if (refusing) {
                        ++refusedLeft;
                        if (!finished.isEmpty())
                            faults << where + QStringLiteral(": handed on");
                        if (!stayed)
                            faults << where
                                    + (wasAsked ? QStringLiteral(": asked, yet the window did not stay")
                                                : QStringLiteral(": dropped without a word"));
                    } else {
                        ++takenLeft;
                        if (wasAsked)
                            faults << where + QStringLiteral(": asked about what the field takes");
                        // Its window's own end of editing came (which may say more of it, as a date field
                        // does).
                        if (!stayed && finished.isEmpty())
                            faults << where + QStringLiteral(": left without being taken");
                    }
                }
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GE(refusedLeft, 5) << "the points fields were reached";
    EXPECT_GE(takenLeft, 5);
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingAWindowByWay,
    ::testing::Values(Way::CloseBox, Way::Escape, Way::CtrlW, Way::CloseButton, Way::Next),
    [](const ::testing::TestParamInfo<Way> &info) {
        switch (info.param) {
        case Way::CloseBox:
            return std::string("CloseBox");
        case Way::Escape:
            return std::string("Escape");
        case Way::CtrlW:
            return std::string("CtrlW");
        case Way::CloseButton:
            return std::string("CloseButton");
        case Way::Next:
            return std::string("Next");
        }
        return std::string("Unknown");
    });

// Every way a window of the gallery shows its fields something else while it stays (each move the window
// registers, so that one registered later is walked too), made where it changes what the fields edit: first
// with nothing typed, which tells whether it does there, then with an entry the field takes, which goes out
// as the move goes, nothing asked, and with one it refuses, which is asked about, never handed on and never
// dropped without a word. Keep Editing keeps the text where it was typed, with the keys; Discard lets it go
// unsent, the move goes on, and nothing more is asked about it. What the service makes the window do asks
// nothing and leaves either entry as typed.
// Keep Editing and Discard each in a test of their own, side by side, as the ways out are.
class LeavingAWindowByAnswer : public ::testing::TestWithParam<int> { };

TEST_P(LeavingAWindowByAnswer, EveryMoveInsideAWindowTakesOrAsksAboutTheEntry)
{
    // 0: Keep Editing, 1: Discard.
    const int answer = GetParam();
    const auto restoreRules = quietLogs();
    DesktopApplication desktop;
    QStringList faults;
    QSet<QString> movedWith;
    QSet<QString> registered;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        QMap<QString, QList<TWUnsavedTextRegistry::Move>> movesByWindow;
        {
            const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
            if (!shown)
                continue;
            const QMap<QString, QPointer<QWidget>> windows = movingWindows();
            for (auto it = windows.cbegin(); it != windows.cend(); ++it)
                movesByWindow[it.key()] = TWUnsavedTextRegistry::movesOf(it.value());
        }
        for (auto it = movesByWindow.cbegin(); it != movesByWindow.cend(); ++it) {
            for (const TWUnsavedTextRegistry::Move &registeredMove : it.value()) {
                const QString &name = registeredMove.name;
                const bool fromService = registeredMove.fromService;
                registered.insert(name);
                const QString where
                    = ScreenGallery::fileName(entry) + u' ' + it.key() + QStringLiteral(", ") + name;
                // Whether the move changes what the fields edit here (Previous at the first question does
                // not), made with nothing typed.
                bool moves = false;
                {
                    ScriptedAlertPresenter alerts;
                    ScopedCurrent<AlertPresenter> inPlace(&alerts);
                    const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
                    const QPointer<QWidget> window = movingWindows().value(it.key());
                    if (!window || !hasPointsField(window))
                        continue;
                    const QString before = TWUnsavedTextRegistry::editedBy(window);
                    makeMove(window, name);
                    moves = window && TWUnsavedTextRegistry::editedBy(window) != before;
                }
                // With nothing typed the service may change what the fields edit (votes arriving re-sort the
                // rows); with an entry open it must not.
                if (moves)
                    movedWith.insert(name);
                // An entry the field takes: taken as the move goes, nothing asked; the service's move leaves
                // it.
                {
                    ScriptedAlertPresenter alerts;
                    ScopedCurrent<AlertPresenter> inPlace(&alerts);
                    const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
                    const QPointer<QWidget> window = movingWindows().value(it.key());
                    const QPointer<QLineEdit> field
                        = window ? typedPointsField(window, QStringLiteral("1.5"), false) : nullptr;
                    if (!field)
                        continue;
                    QStringList handedOn;
                    QObject listening;
                    QObject::connect(
                        field, &QLineEdit::editingFinished, &listening, [&] { handedOn << field->text(); });
                    const QString before = TWUnsavedTextRegistry::editedBy(window);
                    makeMove(window, name);
                    if (askedAboutTheEntry(alerts))
                        faults << where + QStringLiteral(", 1.5: asked about what the field takes");
                    if (fromService) {
                        if (!handedOn.isEmpty() || !field || field->text() != QStringLiteral("1.5"))
                            faults << where
                                    + QStringLiteral(", 1.5: the service's move did not leave the entry");
                        else if (TWUnsavedTextRegistry::editedBy(window) != before)
                            faults << where
                                    + QStringLiteral(
                                        ", 1.5: the service's move changed what the field edits");
                    } else if (moves && handedOn != QStringList { QStringLiteral("1.5") }) {
                        faults << where + QStringLiteral(", 1.5: not taken once as the move went (")
                                + handedOn.join(u',') + u')';
                    }
                    // The keys stay in the window the instructor works in.
                    if (window && QApplication::activeWindow() != window->window())
                        faults << where + QStringLiteral(", 1.5: the keys left the window");
                }
                // An entry the field refuses.
                {
                    ScriptedAlertPresenter alerts;
                    ScopedCurrent<AlertPresenter> inPlace(&alerts);
                    const std::unique_ptr<QWidget> shown = gallery_fields::shownEntry(entry);
                    const QPointer<QWidget> window = movingWindows().value(it.key());
                    const QPointer<QLineEdit> field
                        = window ? typedPointsField(window, QStringLiteral("-3"), true) : nullptr;
                    if (!field)
                        continue;
                    const QString there = where
                        + (answer == 0 ? QStringLiteral(", -3, Keep Editing")
                                       : QStringLiteral(", -3, Discard"));
                    QStringList handedOn;
                    QObject listening;
                    QObject::connect(
                        field, &QLineEdit::editingFinished, &listening, [&] { handedOn << field->text(); });
                    const QString before = TWUnsavedTextRegistry::editedBy(window);
                    alerts.answerWith(answer);
                    makeMove(window, name);
                    const bool wasAsked = askedAboutTheEntry(alerts);
                    const bool kept = window && field && field->text() == QStringLiteral("-3");
                    if (!handedOn.isEmpty())
                        faults << there + QStringLiteral(": handed on");
                    if (fromService) {
                        if (wasAsked)
                            faults << there + QStringLiteral(": the service's move asked");
                        if (!kept)
                            faults << there + QStringLiteral(": the service's move dropped the entry");
                        else if (TWUnsavedTextRegistry::editedBy(window) != before)
                            faults << there
                                    + QStringLiteral(": the service's move changed what the field edits");
                        continue;
                    }
                    if (!wasAsked) {
                        if (moves)
                            faults << there + QStringLiteral(": moved on without asking");
                        else if (!kept)
                            faults << there + QStringLiteral(": dropped without a word");
                        continue;
                    }
                    if (answer == 0) {
                        if (!kept)
                            faults << there + QStringLiteral(": asked, yet the text did not stay");
                        else if (TWUnsavedTextRegistry::editedBy(window) != before)
                            faults << there + QStringLiteral(": kept, yet the move went on");
                        // The keys are back in the field, in the window in front.
                        else if (window->focusWidget() != field
                            || QApplication::activeWindow() != field->window())
                            faults << there + QStringLiteral(": kept, yet the keys are not in the field");
                    } else if (window) {
                        if (moves && TWUnsavedTextRegistry::editedBy(window) == before)
                            faults << there + QStringLiteral(": discarded, yet the move did not go on");
                        const qsizetype after = alerts.alerts().size();
                        if (!TWUnsavedTextRegistry::mayLeave(window) || alerts.alerts().size() != after)
                            faults << there + QStringLiteral(": the discarded text is asked about again");
                    }
                }
            }
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    // Each move of the windows was made somewhere it changes what the fields edit. Adding or deleting a quiz
    // question changes it once the service answers, which no window of the gallery has.
    for (const QString &name : std::as_const(registered)) {
        const bool fromService = name == QStringLiteral("the session's state reloaded");
        if (fromService || name == QStringLiteral("Add Question")
            || name == QStringLiteral("Delete Question"))
            continue;
        EXPECT_TRUE(movedWith.contains(name))
            << qPrintable(name) << " was never made where it changes anything";
    }
    for (const char *move : { "the strip", "the strip's keys", "Next", "Previous", "the question list",
             "the target table's header", "a question started", "the graph", "votes arriving" })
        EXPECT_TRUE(registered.contains(QString::fromLatin1(move))) << move;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, LeavingAWindowByAnswer, ::testing::Values(0, 1), [](const ::testing::TestParamInfo<int> &info) {
        return std::string(info.param == 0 ? "KeepEditing" : "Discard");
    });
