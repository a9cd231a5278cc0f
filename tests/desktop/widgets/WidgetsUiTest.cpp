// The toolkit's widgets, offscreen: the inline error display, the error alerts, the clickable label,
// table and pop-up, the blocking overlay, the cells' drawing rectangles and the alert windows.
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWBlockingOverlay.h"
#include "widgets/TWCenteredTableRowSwitchButton.h"
#include "widgets/TWClickableTextField.h"
#include "widgets/TWColor.h"
#include "widgets/TWCustomClickableTableView.h"
#include "widgets/TWCustomPopUpButton.h"
#include "widgets/TWDefaultButtonKey.h"
#include "widgets/TWEditingShortcuts.h"
#include "widgets/TWImageButtonCell.h"
#include "widgets/TWSwitchButtonCell.h"
#include "widgets/TWWindowControllerBase.h"

#include "doubles/RecordingUrlOpener.h"
#include "doubles/ScriptedAlertPresenter.h"
#include "notifications/NotificationCenter.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A form view of 300 x 200 with one field, in a controller.
struct Form {
    // Widgets can't be created before the QApplication, so a Form must not be made at static
    // initialisation.
    TWWindowControllerBase controller;
    QWidget *view = new QWidget;
    // Only a rectangle, with no widget behind it: the error frame is placed by geometry alone. Its
    // right edge is at 20 + 200 = 220.
    QRect field { 20, 30, 200, 24 };

    Form()
    {
        // The size comes before the error widgets are added, since the expected place of the
        // message area is worked out from 300 x 200.
        view->resize(300, 200);
        controller.setWindow(view);
        controller.addErrorBoxToView(view);
        controller.addErrorMessageToView(view);
    }
};

TEST(TWWindowControllerBase, InlineErrorStateMachine)
{
    Form form;
    TWWindowControllerBase &c = form.controller;
    EXPECT_FALSE(c.formHasError());
    EXPECT_FALSE(c.errorIsVisible());
    // The message has a text from the start, so an error must be recognised by its visibility and
    // not by a text that isn't empty.
    EXPECT_EQ(c.errorMessage()->text(), QStringLiteral("Error message."));

    c.moveErrorRectToFrame(form.field, QStringLiteral("Not a valid remote ID"));
    EXPECT_TRUE(c.errorIsVisible());
    // The form is never shown in this test, so isVisible() would be false for its children
    // whatever the controller did. isHidden() tells what was asked of the widget itself, and
    // errorIsVisible() likewise must not depend on the window being on screen.
    EXPECT_FALSE(c.errorBox()->isHidden());
    EXPECT_EQ(c.errorBox()->geometry(), form.field);
    // The icon ends where the field ends: 220 - 30 = 190. It keeps its own height of 30 and shares
    // the field's top, so it reaches below the 24 high field.
    EXPECT_EQ(c.errorBoxIcon()->geometry(), QRect(190, 30, 30, 30)); // inside the field's right end
    EXPECT_EQ(c.errorMessage()->text(), QStringLiteral("Not a valid remote ID"));

    c.hideError();
    EXPECT_FALSE(c.errorIsVisible());
    EXPECT_TRUE(c.errorBox()->isHidden() && c.errorBoxIcon()->isHidden() && c.errorMessageView()->isHidden());

    // A form-level error: the message and the icon where the last field was, no red frame.
    c.setError(QStringLiteral("Could not connect."));
    EXPECT_TRUE(c.errorIsVisible());
    EXPECT_TRUE(c.errorBox()->isHidden());
    EXPECT_FALSE(c.errorBoxIcon()->isHidden());
    // hideError() took the icon off the form but did not reset its place, which is why a later
    // error without a field can still use it.
    EXPECT_EQ(c.errorBoxIcon()->geometry(), QRect(190, 30, 30, 30));
    EXPECT_FALSE(c.errorMessageView()->isHidden());
    EXPECT_EQ(c.errorMessage()->text(), QStringLiteral("Could not connect."));
    // formHasError() is a state apart from the display: showing an error with setError() does not
    // set it.
    EXPECT_FALSE(c.formHasError());

    // The message area runs along the form's bottom edge.
    EXPECT_EQ(c.errorMessageView()->parentWidget(), form.view);
    // The area is 40 high, so it starts at 200 - 40 = 160 and spans the whole width. Inside it the
    // text leaves 30 free at the left and gets 300 - 30 = 270.
    EXPECT_EQ(c.errorMessageView()->geometry(), QRect(0, 160, 300, 40));
    EXPECT_EQ(c.errorMessage()->geometry(), QRect(30, 0, 270, 40));
}

TEST(TWWindowControllerBase, ErrorWidgetsNoFormTookAreFreed)
{
    // A QPointer turns null when its widget is destroyed, so it can be asked after the controller
    // is gone without touching freed memory.
    QPointer<QWidget> messageView;
    {
        TWWindowControllerBase controller;
        messageView = controller.errorMessageView();
        // Setting an error also has to work when no view was ever given to the controller.
        controller.setError(QStringLiteral("x"));
    }
    EXPECT_TRUE(messageView.isNull());
}

TEST(TWWindowControllerBase, ErrorAlertDefaults)
{
    ScriptedAlertPresenter presenter;
    // The functions below are static and take no presenter, so the scripted one has to be current
    // before the first call. Declared after the presenter, this object is destroyed before it.
    ScopedCurrent<AlertPresenter> scoped(&presenter);
    TWWindowControllerBase::showErrorWithTitle(QString(), QString());
    TWWindowControllerBase::showErrorWithTitle(QStringLiteral("Sign In"), QStringLiteral("Wrong password."));
    TWWindowControllerBase::showErrorWithMessage(QString());
    TWWindowControllerBase::showErrorWithMessage(QStringLiteral("Could not save."));
    // The checks below index into the list, so a wrong count must end the test here.
    ASSERT_EQ(presenter.alerts().size(), 4);
    EXPECT_EQ(presenter.alerts()[0].messageText, QStringLiteral("Error"));
    EXPECT_EQ(presenter.alerts()[0].informativeText,
        QStringLiteral("An error occurred. Please check your network connection and try again."));
    EXPECT_EQ(presenter.alerts()[1].messageText, QStringLiteral("Sign In"));
    EXPECT_EQ(presenter.alerts()[1].informativeText, QStringLiteral("Wrong password."));
    // The two functions differ on empty input. With a title and a message both empty the user gets
    // a heading and the network advice; with only a message, empty or not, there is a heading and
    // no further text.
    EXPECT_EQ(presenter.alerts()[2].messageText, QStringLiteral("Error"));
    EXPECT_TRUE(presenter.alerts()[2].informativeText.isEmpty());
    EXPECT_EQ(presenter.alerts()[3].messageText, QStringLiteral("Could not save."));
    for (const Alert &alert : presenter.alerts()) {
        EXPECT_TRUE(alert.buttons.isEmpty()); // the single default button
        // QPixmap is null when its file can't be loaded, so this shows that the icon's path leads
        // to a real image and isn't merely set.
        EXPECT_FALSE(QPixmap(alert.iconPath).isNull()) << alert.iconPath.toStdString();
    }
}

TEST(TWWindowControllerBase, ButtonFactories)
{
    TWWindowControllerBase controller;
    int pressed = 0;
    // No parent is given, so the caller owns the button, here through the unique_ptr. The counter
    // is captured by reference and is declared first, so it outlives each button.
    std::unique_ptr<QPushButton> untitled(controller.button(
        QString(), [&] { ++pressed; }, QRect(5, 6, 80, 30)));
    EXPECT_TRUE(untitled->text().isEmpty());
    EXPECT_FALSE(untitled->isFlat()); // bordered
    EXPECT_EQ(untitled->geometry(), QRect(5, 6, 80, 30));
    untitled->click();
    EXPECT_EQ(pressed, 1);

    // The action is bound to its target: gone with it.
    auto target = std::make_unique<QObject>();
    // This form takes an object whose life bounds the action. After target is destroyed the button
    // remains and can be clicked, but the callback no longer runs, so it can't reach into a dead
    // object.
    std::unique_ptr<QPushButton> bound(TWWindowControllerBase::button(
        QStringLiteral("Go"), target.get(), [&] { ++pressed; }, QRect()));
    target.reset();
    bound->click();
    EXPECT_EQ(pressed, 1);

    std::unique_ptr<TWImageButtonCell> image(TWWindowControllerBase::createImageButton(
        true, 4, nullptr, [&](TWImageButtonCell *sender) { pressed += int(sender->row()); },
        QStringLiteral("Delete"), QIcon()));
    EXPECT_TRUE(image->isHidden());
    EXPECT_EQ(image->toolTip(), QStringLiteral("Delete"));
    // click() asks only whether a button is enabled, so it works on a hidden one. The callback
    // gets the button itself and reads row 4 from it: 1 + 4 = 5.
    image->click();
    EXPECT_EQ(pressed, 5);
}

TEST(TWWindowControllerBase, RowHeightGrowsWithWrappedLines)
{
    const qreal one = TWWindowControllerBase::getHeightOfRowAtIndex(0, 300, QStringLiteral("Short"));
    // The narrow column of 60 forces the long text to wrap. Pixel heights depend on the font, so
    // only the relation is checked: more than twice the height of a single line.
    const qreal many = TWWindowControllerBase::getHeightOfRowAtIndex(
        9, 60, QStringLiteral("A much longer answer that wraps over several lines of a narrow column"));
    EXPECT_GT(one, 0);
    EXPECT_GT(many, 2 * one);
    // The same input gives the same height after a quite different call, so nothing measured for
    // one row leaks into the next.
    EXPECT_EQ(TWWindowControllerBase::getHeightOfRowAtIndex(0, 300, QStringLiteral("Short")), one);
}

// It is a QObject so that it can also be handed over as the object whose life bounds the action.
// It records the senders, which tells how often the action ran and for which label.
struct Receiver : QObject {
    QList<TWClickableTextField *> senders;
};

TEST(TWClickableTextField, DisabledSendsNothingEnabledLinksAndActs)
{
    QWidget window;
    window.resize(200, 60);
    Receiver receiver;
    TWClickableTextField *field = TWWindowControllerBase::clickableLabel(
        QStringLiteral("Forgot password?"),
        [&](TWClickableTextField *sender) { receiver.senders.append(sender); }, &receiver,
        QRect(10, 10, 150, 20));
    // The label gets its parent before the window is shown. A child added to a window already on
    // screen stays hidden until it is shown itself.
    field->setParent(&window);
    window.show();

    EXPECT_TRUE(field->isEnabled());
    EXPECT_EQ(field->textColor(), TWColor::hyperlinkTextColor());
    EXPECT_EQ(field->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(receiver.senders.size(), 1);
    EXPECT_EQ(receiver.senders[0], field);

    // One call changes three things together: clicks are no longer passed on, the text turns black
    // and the pointing hand goes.
    field->setEnabledAndColor(false);
    EXPECT_EQ(field->textColor(), QColor(Qt::black));
    EXPECT_EQ(field->cursor().shape(), Qt::ArrowCursor);
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(receiver.senders.size(), 1);

    // The flag alone leaves the colour; QWidget's enabled state is another thing.
    field->setIsEnabled(true);
    // Whoever wants the link colour back has to call setEnabledAndColor(true), because the flag
    // restores only the clicks: the label is black here and still sends its second click.
    EXPECT_EQ(field->textColor(), QColor(Qt::black));
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(receiver.senders.size(), 2);
    // The clicks are taken as presses of a link, so they must not start a text selection.
    EXPECT_FALSE(field->hasSelectedText());
}

TEST(TWClickableTextField, WithoutActionOrLivingParentClicksAreIgnored)
{
    QWidget window;
    auto *field = new TWClickableTextField(QStringLiteral("Link"), &window);
    field->resize(100, 20);
    window.show();
    // There is nothing to compare here: the step passes if a click without an action doesn't
    // crash.
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5)); // no action: nothing happens

    int runs = 0;
    auto parent = std::make_unique<QObject>();
    // The second argument is the guard of the action. It is destroyed before the click, so the
    // callback must be skipped although it is still set and the label itself is alive.
    field->setAction([&](TWClickableTextField *) { ++runs; }, parent.get());
    parent.reset();
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(runs, 0);
}

// Keeps the rows in the order of the clicks, so a missing, doubled or swapped report shows up in a
// single comparison.
struct RowRecorder : TWCustomClickableTableViewDelegate {
    QList<qint64> rows;
    void tableView(TWCustomClickableTableView *, qint64 clickedRow) override { rows.append(clickedRow); }
};

TEST(TWCustomClickableTableView, ReportsRowsOnlyWhileEnabledAndNeverSelects)
{
    QStandardItemModel model(3, 1);
    TWCustomClickableTableView table;
    table.setModel(&model);
    table.resize(200, 300);
    // A fixed row height makes the click positions independent of the font: row 0 covers 0 to 29,
    // row 1 covers 30 to 59, and the three rows end at 90.
    table.verticalHeader()->setDefaultSectionSize(30);
    RowRecorder recorder;
    table.setCustomDelegate(&recorder);
    table.show();
    // An item view takes its mouse events on the viewport, whose y starts below the header, so the
    // positions need no allowance for the header's height.
    const auto clickAt
        = [&](int y) { QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, QPoint(20, y)); };

    clickAt(45); // never enabled: nothing at all
    EXPECT_TRUE(recorder.rows.isEmpty());
    EXPECT_FALSE(table.selectionModel()->hasSelection());

    table.setIsEnabled(true);
    clickAt(45);
    clickAt(5);
    clickAt(250); // below the last row
    // y 45 lies in row 1 and y 5 in row 0. The click at 250 meets no row and is not reported at
    // all, so a delegate needn't expect a number such as -1 from it.
    EXPECT_EQ(recorder.rows, (QList<qint64> { 1, 0 }));
    EXPECT_FALSE(table.selectionModel()->hasSelection());
}

TEST(TWCustomPopUpButton, IgnoringInputKeepsTheMenuClosedAndTheChoice)
{
    TWCustomPopUpButton popUp;
    popUp.addItems({ QStringLiteral("One"), QStringLiteral("Two") });
    // The second item is chosen because index 0 is what a filled combo box starts with; a choice
    // that got lost would otherwise go unnoticed.
    popUp.setCurrentIndex(1);
    popUp.setIsIgnoreInput(true);
    popUp.show();
    QTest::mouseClick(&popUp, Qt::LeftButton);
    EXPECT_FALSE(popUp.view()->isVisible());
    EXPECT_EQ(popUp.currentIndex(), 1);

    // The same click now opens the menu, which shows that the flag kept it closed before and that
    // ignoring can be undone.
    popUp.setIsIgnoreInput(false);
    QTest::mouseClick(&popUp, Qt::LeftButton);
    EXPECT_TRUE(popUp.view()->isVisible());
    // An open pop-up grabs the mouse, so it is closed before the next test sends its clicks.
    popUp.hidePopup();
}

TEST(TWBlockingOverlay, NothingUnderItReceivesClicks)
{
    QWidget view;
    view.resize(200, 100);
    auto *button = new QPushButton(QStringLiteral("Under"), &view);
    button->setGeometry(10, 10, 80, 30);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    // The overlay is made without a parent and joins the view after the button. Later children lie
    // above earlier ones, so this order is what puts it on top.
    QWidget *overlay = TWBlockingOverlay::createBlockingOverlayWithFrame(view.rect());
    overlay->setParent(&view);
    view.show();

    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(30, 20));
    // childAt() gives the topmost child at a point. (30, 20) lies within the button's 10 to 89 by
    // 10 to 39, so without the overlay the button would be found.
    QWidget *hit = view.childAt(30, 20);
    ASSERT_NE(hit, nullptr);
    // The click goes to the widget a real pointer would hit, with the point converted to that
    // widget's own coordinates.
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&view, QPoint(30, 20)));
    EXPECT_EQ(clicks, 0);
    EXPECT_NE(hit, button);

    // It follows its view's size, and once hidden the view reacts again.
    view.resize(400, 300);
    EXPECT_EQ(overlay->size(), QSize(400, 300));
    overlay->hide();
    // This click counts, so the 0 above was due to the overlay and not to a button that never
    // reacts.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(ButtonCells, DrawingRectangles)
{
    const QRectF bounds(0, 0, 100, 30);
    // Only the left edge moves, by 40; the width stays 100, so the rectangle ends at 140, beyond
    // the bounds it was given.
    EXPECT_EQ(TWCenteredTableRowSwitchButton().drawingRectForBounds(bounds), QRectF(40, 0, 100, 30));
    EXPECT_EQ(TWSwitchButtonCell().drawingRectForBounds(bounds), QRectF(0, 0, 100, 20));
    // The height is cut from 44 to 20 while the origin stays at (5, 7): the drawing keeps to the
    // top and isn't centred.
    EXPECT_EQ(TWImageButtonCell().drawingRectForBounds(QRectF(5, 7, 50, 44)), QRectF(5, 7, 50, 20));
    TWSwitchButtonCell box;
    EXPECT_TRUE(box.isCheckable());
    EXPECT_TRUE(box.text().isEmpty());
}

// Alert windows

TEST(TWAlertViewModel, DefaultsAndTheInstructorAddressOfItsMoment)
{
    // The provider is shared by all models and is asked when a model is made. A later change
    // therefore reaches only new models, and the provider has to be in place before the first
    // alert that needs it.
    TWAlertViewModel::setInstructorWebAppUrlProvider([] { return QStringLiteral("https://old.example/"); });
    const TWAlertViewModel before;
    TWAlertViewModel::setInstructorWebAppUrlProvider([] { return QStringLiteral("https://new.example/"); });
    const TWAlertViewModel after;
    // Clearing it leaves new models with an empty address, and keeps this test's provider from
    // reaching the tests that follow.
    TWAlertViewModel::setInstructorWebAppUrlProvider(nullptr);
    const TWAlertViewModel none;

    EXPECT_EQ(before.titleString(), QStringLiteral("Title"));
    EXPECT_EQ(before.messageString(), QStringLiteral("Message"));
    EXPECT_EQ(before.alternateButtonTitle(), QStringLiteral("Alternate"));
    EXPECT_EQ(before.defaultButtonTitle(), QStringLiteral("Default"));
    EXPECT_TRUE(before.hyperlinkString().isEmpty() && before.messageAfterHyperlinkString().isEmpty());
    EXPECT_TRUE(before.hyperlinkUrl().isEmpty() && before.windowNibName().isEmpty());
    EXPECT_EQ(before.instructorWebAppUrl(), QStringLiteral("https://old.example/"));
    EXPECT_EQ(after.instructorWebAppUrl(), QStringLiteral("https://new.example/"));
    EXPECT_TRUE(none.instructorWebAppUrl().isEmpty());
}

TEST(TWAlertWindowController, ShowsItsTextsAndReturnPressesTheDefaultButton)
{
    TWAlertWindowController alert(
        QString::fromUtf8(kAlertWindow), QStringLiteral("End Session"), QStringLiteral("Are you sure?"));
    QStringList pressed;
    alert.addDefaultButtonWithTitle(
        QStringLiteral("End"), [&] { pressed.append(QStringLiteral("default")); });
    alert.addAlternateButtonWithTitle(
        QStringLiteral("Cancel"), [&] { pressed.append(QStringLiteral("alternate")); });
    EXPECT_EQ(alert.model()->windowNibName(), QStringLiteral("TWAlertWindow"));
    // The labels are looked up by object name, so these names are part of the layout's contract:
    // after a renaming findChild() would return null.
    EXPECT_EQ(alert.window()->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
        QStringLiteral("End Session"));
    EXPECT_EQ(alert.window()->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
        QStringLiteral("Are you sure?"));
    EXPECT_EQ(alert.defaultButton()->text(), QStringLiteral("End"));
    EXPECT_EQ(alert.alternateButton()->text(), QStringLiteral("Cancel"));
    // This layout has no link, and the controller says so with a null pointer that callers must
    // check for.
    EXPECT_EQ(alert.hyperlinkLabel(), nullptr);

    alert.showWindow();
    // A window becomes active some time after it is shown, and until then the application has no
    // focus widget to compare or to send keys to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(alert.window()));
    // The keys start on the answer that changes nothing: the default button unless another is named.
    EXPECT_EQ(QApplication::focusWidget(), alert.defaultButton());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList { QStringLiteral("default") });
    // The default button's press left the window and its buttons usable, so both callbacks appear
    // in the list, in the order of the presses.
    alert.alternateButton()->click();
    EXPECT_EQ(pressed, (QStringList { QStringLiteral("default"), QStringLiteral("alternate") }));

    // A button without a callback does nothing; a replaced callback runs in its place.
    TWAlertWindowController bare(QString::fromUtf8(kAlertWindow), QStringLiteral("T"), QStringLiteral("M"));
    bare.defaultButton()->click();
    // Only the action is replaced. The button keeps the title it took from the model's defaults,
    // as the last check shows.
    bare.updateDefaultButtonActionWithHandler([&] { pressed.append(QStringLiteral("replaced")); });
    bare.defaultButton()->click();
    EXPECT_EQ(pressed.last(), QStringLiteral("replaced"));
    EXPECT_EQ(bare.defaultButton()->text(), QStringLiteral("Default"));
}

TEST(TWAlertWindowController, HyperlinkOpensItsAddressOrTheInstructorApplication)
{
    RecordingUrlOpener opener;
    ScopedCurrent<UrlOpener> scoped(&opener);
    // Has to come before the three windows are made, because each takes the address at its
    // creation.
    TWAlertViewModel::setInstructorWebAppUrlProvider(
        [] { return QStringLiteral("https://instructor.example/"); });
    TWAlertWindowController withAddress(
        QString::fromUtf8(kAutoUpdateErrorAlertWindow), QUrl(QStringLiteral("https://example.org/download")));
    // An empty address is no error: the link then leads to the instructor application.
    TWAlertWindowController withoutAddress(QString::fromUtf8(kAutoUpdateErrorAlertWindow), QUrl());
    // The four texts are the title, the words before the link, the link itself and the words after
    // it. No address is given, so this window uses the instructor application too.
    TWAlertWindowController gradebook(QString::fromUtf8(kAutologinTokenLoadErrorAlertWindow),
        QStringLiteral("T"), QStringLiteral("Open it in"), QStringLiteral("the web application"),
        QStringLiteral("."));
    // Cleared before any link is clicked, so the addresses opened below can only be those the
    // windows had already stored.
    TWAlertViewModel::setInstructorWebAppUrlProvider(nullptr);

    for (TWAlertWindowController *alert : { &withAddress, &withoutAddress, &gradebook }) {
        alert->showWindow();
        ASSERT_NE(alert->hyperlinkLabel(), nullptr);
        QTest::mouseClick(alert->hyperlinkLabel(), Qt::LeftButton, {}, QPoint(3, 3));
    }
    // The list follows the order of the loop and has one entry for each click, so a link that
    // opened twice would fail here as well.
    EXPECT_EQ(opener.urls(),
        (QList<QUrl> { QUrl(QStringLiteral("https://example.org/download")),
            QUrl(QStringLiteral("https://instructor.example/")),
            QUrl(QStringLiteral("https://instructor.example/")) }));
    // Made with an address only, the layout keeps its own texts.
    EXPECT_NE(withAddress.window()->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
        QStringLiteral("Title"));
    EXPECT_EQ(gradebook.window()->findChild<QLabel *>(QStringLiteral("messageLabel"))->text(),
        QStringLiteral("Open it in"));
    // The label only has to contain the words, which leaves it free to carry markup around them.
    EXPECT_TRUE(gradebook.hyperlinkLabel()->text().contains(QStringLiteral("the web application")));
}

TEST(TWAlertWindowController, ClosingTheWindowLeavesTheNotificationCentre)
{
    auto alert = std::make_unique<TWAlertWindowController>(
        QString::fromUtf8(kAlertWindow), QStringLiteral("T"), QStringLiteral("M"));
    int heard = 0;
    // The observer is registered under the controller's pointer, so the controller can remove it
    // without knowing who added it. Closing must do that at once: the controller is still alive
    // when the notification is posted.
    NotificationCenter::defaultCenter().addObserver(alert.get(), QStringLiteral("alertTestNotification"),
        nullptr, [&](const Notification &) { ++heard; });
    alert->showWindow();
    alert->window()->close();
    NotificationCenter::defaultCenter().post(QStringLiteral("alertTestNotification"));
    EXPECT_EQ(heard, 0);
    // A window deleted elsewhere is not deleted again by its controller.
    delete alert->window();
    // The controller is destroyed after its window, so it has to notice that the window is gone;
    // deleting it twice would be undefined behaviour.
    alert.reset();
}

} // namespace

// Return and Enter in a one-line field press the window's default button; held with Shift or Ctrl they are
// another key, and press nothing.
TEST(TWDefaultButtonKey, OnlyAPlainReturnOrEnterPressesTheDefaultButton)
{
    // It takes no window, so it serves the whole program, and it has to run before the first key
    // is sent.
    TWDefaultButtonKey::install();
    QWidget window;
    auto *field = new QLineEdit(&window);
    auto *save = new QPushButton(QStringLiteral("Save"), &window);
    // There is no layout, so both widgets would start at (0, 0) and the button would cover the
    // field.
    save->move(0, 40);
    // Qt itself answers Return with the default button only in a QDialog. This window is a plain
    // QWidget, so the presses counted below come from the installed handler.
    save->setDefault(true);
    int pressed = 0;
    QObject::connect(save, &QPushButton::clicked, [&pressed] { ++pressed; });
    window.show();
    field->setFocus();
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int presses;
    };
    // Enter on the number pad arrives with KeypadModifier although nothing is held, so the
    // modifiers can't simply be compared with none: the keypad flag has to be left out before
    // asking whether Shift or Ctrl is down.
    const Case cases[] = {
        { Qt::Key_Return, Qt::NoModifier, 1 },
        { Qt::Key_Enter, Qt::KeypadModifier, 1 },
        { Qt::Key_Return, Qt::ShiftModifier, 0 },
        { Qt::Key_Return, Qt::ControlModifier, 0 },
        { Qt::Key_Enter, Qt::KeypadModifier | Qt::ShiftModifier, 0 },
        { Qt::Key_Enter, Qt::KeypadModifier | Qt::ControlModifier, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QKeySequence(int(c.modifiers) | c.key).toString().toStdString());
        // Reset for each key, so an expected 1 also rules out a second press from the same key.
        pressed = 0;
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(pressed, c.presses);
    }
}

// Escape and Ctrl+W close the window as its close box does, and the keys then go to a window of the program
// that stays: the window system hands the keys of a window the program closed to whatever it likes, or to
// nothing (a toolbar that takes no focus by itself).
TEST(TWEditingShortcuts, EscapeAndCtrlWCloseTheWindowAndTheKeysGoToAWindowThatStays)
{
    for (const QKeyCombination keys : { QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W }) {
        SCOPED_TRACE(QKeySequence(keys).toString().toStdString());
        // Both windows are made anew for each key combination, since the first round closes one of
        // them. This one is shown first, so it is open but inactive when the other closes.
        QWidget stays;
        auto *kept = new QLineEdit(&stays);
        stays.show();
        QWidget closing;
        auto *typed = new QLineEdit(&closing);
        TWEditingShortcuts::closeOnEscapeAndCtrlW(&closing);
        closing.show();
        closing.activateWindow();
        typed->setFocus();
        QCoreApplication::processEvents();
        // Without this the test would prove nothing: if the other window were active already, it
        // would also be so at the end.
        ASSERT_EQ(QApplication::activeWindow(), &closing);
        // The key goes to the line edit and not to the window, so the shortcut must work while the
        // user is typing in a child.
        QTest::keyClick(typed, keys.key(), keys.keyboardModifiers());
        // Activation may be reported through the event queue, so the events are handled before
        // asking which window has the keys.
        QCoreApplication::processEvents();
        EXPECT_FALSE(closing.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &stays);
        // The window must be active and also have a child that takes the keys, or typing would
        // still go nowhere.
        EXPECT_EQ(stays.focusWidget(), kept);
    }
}
