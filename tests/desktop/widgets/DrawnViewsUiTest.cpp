// The drawn views, offscreen: the busy overlay over a form, the editing shortcuts of the text views, the
// placeholder, and what the bar, the badge and the coloured view paint and when.
#include "widgets/TWColoredProgressIndicatorBar.h"
#include "widgets/TWColoredView.h"
#include "widgets/TWPastableTextField.h"
#include "widgets/TWProgressIndicatorView.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWSpinningProgressIndicator.h"
#include "widgets/TWTextViewWithPlaceholder.h"
#include "widgets/TWVerticallyCenteredTextFieldCell.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Counts the paints a widget gets.
class PaintCount : public QObject {
public:
    // Counting starts here, so a test creates this after the first paints have settled. Declared
    // after the widget, it is destroyed before it.
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int size() const { return m_count; }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        // False passes the event on, so the widget still paints itself while being counted.
        return false;
    }

private:
    int m_count = 0;
};

// Lets pending repaints happen.
void settle()
{
    // A call to update() merely queues a repaint, and handling that may queue more events, hence
    // several passes instead of one.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A shown window with a button and a field, and a parent view that counts the presses it gets itself.
class PressCountingView : public QWidget {
public:
    // Rises for a press on the view's bare area or one a child ignored; a press the button accepts
    // does not get here.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
};

// The overlay is a child of content, not of window, so a test can tell the covered part from the
// rest of the window. The window owns the whole tree through content, and its destructor deletes
// the widgets made with new.
struct BusyForm {
    QWidget window;
    PressCountingView *content = new PressCountingView;
    QPushButton *button = new QPushButton(QStringLiteral("Save"), content);
    QLineEdit *field = new QLineEdit(content);
    TWProgressIndicatorView *overlay = nullptr;
    int clicks = 0;

    BusyForm()
    {
        window.resize(400, 300);
        content->setParent(&window);
        content->setGeometry(0, 0, 400, 300);
        button->setGeometry(10, 10, 80, 30);
        field->setGeometry(10, 60, 200, 24);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        // Made after the button and the field, the overlay is stacked above both, as later
        // siblings lie on top.
        overlay = new TWProgressIndicatorView(content);
        // Without this, window.show() would show the overlay along with the other children and the
        // form would start out busy.
        overlay->hide();
        // clickAt() needs windowHandle(), which is null until the window has been created
        // natively, so showing comes before any click.
        window.show();
        field->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A click where the user would make it: through the window, which finds the widget under the point.
    void clickAt(QPoint point) { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, point); }
};

TEST(TWProgressIndicatorView, CoversItsParentAsItResizesAndSpins)
{
    QWidget parent;
    parent.resize(300, 200);
    parent.show();
    auto *overlay = new TWProgressIndicatorView(&parent);
    // Showing the overlay is enough: it takes the parent's size and the spinner runs without a
    // separate start call.
    overlay->show();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 300, 200));
    ASSERT_NE(overlay->progressIndicator(), nullptr);
    EXPECT_TRUE(overlay->progressIndicator()->isAnimating());
    EXPECT_EQ(overlay->progressIndicator()->geometry(), QRect(0, 0, 300, 200));

    parent.resize(500, 350);
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 500, 350));
    EXPECT_EQ(overlay->progressIndicator()->geometry(), QRect(0, 0, 500, 350)) << "the spinner stays centred";

    // Resized while hidden, it covers the parent when shown again.
    overlay->hide();
    parent.resize(320, 240);
    overlay->show();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 320, 240));
    EXPECT_EQ(overlay->progressIndicator()->geometry(), QRect(0, 0, 320, 240));

    // Made before its parent, placed with a frame: keeps its margins.
    auto *framed = new TWProgressIndicatorView(QRect(10, 20, 100, 50));
    // The parent is 320 by 240 at this point, which leaves margins of 210 on the right and 170
    // below. Growing it by 20 and 10 must therefore grow the frame from 100 by 50 to 120 by 60,
    // its corner staying put.
    framed->setParent(&parent);
    parent.resize(340, 250);
    EXPECT_EQ(framed->geometry(), QRect(10, 20, 120, 60));

    // The veil is white at 70 %: over black, a light grey.
    QWidget black;
    black.resize(40, 40);
    black.setStyleSheet(QStringLiteral("background: black;"));
    auto *veil = new TWProgressIndicatorView(&black);
    // The spinner fills the overlay, so it is hidden to leave nothing but the veil over the
    // sampled pixel.
    veil->progressIndicator()->hide();
    const QColor seen = black.grab().toImage().pixelColor(2, 2);
    // 0.7 of white over black gives 0.7 in each channel; the tolerance of 0.02, about five steps
    // of 255, absorbs rounding.
    EXPECT_NEAR(seen.redF(), 0.7, 0.02);
}

TEST(TWProgressIndicatorView, SwallowsClicksAndKeysWhileShownAndGivesThemBackWhenHidden)
{
    BusyForm form;
    // The point lies inside the button, which spans 10 to 90 across and 10 to 40 down. That it
    // works here shows that the lost clicks below are the overlay's doing.
    form.clickAt(QPoint(30, 20));
    EXPECT_EQ(form.clicks, 1) << "not busy: the button works";
    QTest::keyClicks(form.field, QStringLiteral("ab"));
    EXPECT_EQ(form.field->text(), QStringLiteral("ab"));

    form.overlay->show();
    form.clickAt(QPoint(30, 20));
    form.clickAt(QPoint(300, 250));
    EXPECT_EQ(form.clicks, 1) << "busy: the clicks on the button and beside it are lost";
    EXPECT_EQ(form.content->presses, 0) << "not even the parent under the veil hears of it";
    // These keys are sent straight to the field, which still has the focus, so lying on top would
    // not be enough to stop them; the overlay has to block input to the covered widgets
    // themselves.
    QTest::keyClicks(form.field, QStringLiteral("cd"));
    QTest::keyClick(form.field, Qt::Key_Backspace);
    EXPECT_EQ(form.field->text(), QStringLiteral("ab")) << "the focused field under the veil gets no keys";
    QTest::mouseClick(form.button, Qt::LeftButton);
    EXPECT_EQ(form.clicks, 1) << "not even a click sent to the button itself";

    form.overlay->hide();
    form.clickAt(QPoint(30, 20));
    EXPECT_EQ(form.clicks, 2);
    // The typing goes on after "ab" without another setFocus(), so being busy cost the field
    // neither its focus nor its cursor position.
    QTest::keyClicks(form.field, QStringLiteral("e"));
    EXPECT_EQ(form.field->text(), QStringLiteral("abe"));

    // Widgets beside the covered view still take input.
    QLineEdit outside(&form.window);
    // Content shrinks to 200 high, so the new field at 250 lies below it. It is also a child of
    // the window, outside the tree the overlay blocks.
    form.content->resize(400, 200);
    outside.setGeometry(10, 250, 100, 24);
    outside.show();
    form.overlay->show();
    QTest::keyClicks(&outside, QStringLiteral("x"));
    EXPECT_EQ(outside.text(), QStringLiteral("x"));
}

// The shortcut table, for the two text views: what each key does to the focused text widget and whether
// it is reported as taken.
TEST(EditingShortcuts, CtrlKeysActOnTheFocusedTextWidgetAndReportWhetherTheyWereTaken)
{
    QWidget window;
    auto *field = new TWPastableTextField(&window);
    auto *textView = new TWTextViewWithPlaceholder(&window);
    textView->move(0, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The events are handed directly to performKeyEquivalent(), whose result tells the caller
    // whether the key was used up; sending them through the window would hide that result.
    auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        return QKeyEvent(QEvent::KeyPress, key, modifiers);
    };

    // The field.
    field->setFocus();
    field->setText(QStringLiteral("hello"));
    field->deselect();
    QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_C))) << "Ctrl+C with nothing selected";
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_X)));
    // A refused copy or cut must leave the clipboard alone, not overwrite it with an empty
    // selection.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("clip"));
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_A))) << "select all is not the field's";
    EXPECT_FALSE(field->hasSelectedText());
    field->setSelection(0, 4);
    EXPECT_TRUE(field->performKeyEquivalent(press(Qt::Key_C)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hell"));
    // The cut takes the same four selected letters, leaving "o", and puts "hell" on the clipboard,
    // which the paste below relies on.
    EXPECT_TRUE(field->performKeyEquivalent(press(Qt::Key_X)));
    EXPECT_EQ(field->text(), QStringLiteral("o"));
    EXPECT_TRUE(field->performKeyEquivalent(press(Qt::Key_Z))) << "the cut can be undone";
    EXPECT_EQ(field->text(), QStringLiteral("hello"));
    field->setText(QStringLiteral("new"));
    // QLineEdit drops its undo history on setText(), so the earlier cut cannot come back into the
    // new text.
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_Z))) << "nothing to undo after setText";
    field->end(false);
    EXPECT_TRUE(field->performKeyEquivalent(press(Qt::Key_V)));
    EXPECT_EQ(field->text(), QStringLiteral("newhell"));
    // With an empty clipboard the paste inserts nothing, yet the key counts as used, unlike copy
    // and cut without a selection.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(field->performKeyEquivalent(press(Qt::Key_V))) << "paste is always taken";
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_V, Qt::NoModifier))) << "without Ctrl";
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_B)));
    EXPECT_FALSE(field->performKeyEquivalent(QKeyEvent(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier)));

    // The text view selects all, yet reports the key as not taken.
    textView->setFocus();
    textView->setPlainText(QStringLiteral("one two"));
    EXPECT_FALSE(textView->performKeyEquivalent(press(Qt::Key_A)));
    EXPECT_EQ(textView->textCursor().selectedText(), QStringLiteral("one two"));
    // This copy works on the selection that Ctrl+A has just made, which shows that the key took
    // effect although it was reported as not taken.
    EXPECT_TRUE(textView->performKeyEquivalent(press(Qt::Key_C)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one two"));

    // They act on whichever text widget has the window's focus, not on themselves.
    field->setFocus();
    field->setText(QStringLiteral("abc"));
    field->selectAll();
    // Called on the text view while the field has the focus: the field loses its "abc" and the
    // text view keeps its text.
    EXPECT_TRUE(textView->performKeyEquivalent(press(Qt::Key_X)));
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(textView->toPlainText(), QStringLiteral("one two"));

    // Focus on something that is not text: nothing is taken.
    auto *button = new QPushButton(&window);
    // A child added to a window already on screen stays hidden until shown, and a hidden widget
    // cannot take the focus at once.
    button->show();
    button->setFocus();
    EXPECT_FALSE(field->performKeyEquivalent(press(Qt::Key_V)));

    // Typed for real, Ctrl+V reaches the field through its own key handling.
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    field->setFocus();
    field->clear();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("pasted"));
    // The clipboard outlives the test, so it is left empty for whatever runs next.
    QGuiApplication::clipboard()->clear();
}

// Gives the process-wide placeholder back as it was.
struct SharedPlaceholderRestorer {
    QString saved = TWTextViewWithPlaceholder::sharedPlaceholder();
    // The setter is a member function although the placeholder is shared, so a temporary view is
    // made just to write the saved text back.
    ~SharedPlaceholderRestorer() { TWTextViewWithPlaceholder().setPlaceHolderString(saved); }
};

TEST(TWTextViewWithPlaceholder, ShowsTheLastPlaceholderSetWhileBlankAndNotFocused)
{
    // Declared first, it is destroyed last, when the views of this test are already gone.
    SharedPlaceholderRestorer restorer;
    QWidget window;
    auto *first = new TWTextViewWithPlaceholder(&window);
    auto *second = new TWTextViewWithPlaceholder(&window);
    auto *other = new QLineEdit(&window);
    second->move(0, 120);
    other->move(0, 240);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    other->setFocus();

    first->setPlaceHolderString(QStringLiteral("Feedback"));
    second->setPlaceHolderString(QStringLiteral("Notes"));
    // Each view still returns the string it was given, but what is shared is the latest one set on
    // either of them.
    EXPECT_EQ(first->placeHolderString(), QStringLiteral("Feedback"));
    EXPECT_EQ(TWTextViewWithPlaceholder::sharedPlaceholder(), QStringLiteral("Notes"))
        << "both show the last";

    struct Case {
        QString text;
        bool focused;
        bool shows;
    };
    // Text made of spaces, tabs and line breaks counts as blank, and the focus hides the
    // placeholder even then; " a " has a letter, so it is not blank.
    const Case cases[] = {
        { QString(), false, true },
        { QStringLiteral("  \n\t \n"), false, true },
        { QStringLiteral("  \n\t \n"), true, false },
        { QString(), true, false },
        { QStringLiteral(" a "), false, false },
    };
    for (const Case &c : cases) {
        first->setPlainText(c.text);
        (c.focused ? static_cast<QWidget *>(first) : other)->setFocus();
        EXPECT_EQ(first->showsPlaceholder(), c.shows) << c.text.toStdString() << " focused " << c.focused;
    }

    // And it is drawn: grey pixels in the blank view, none once it has text.
    other->setFocus();
    first->clear();
    // Counts the pixels darker than a red value of 200, which on a light background means anything
    // drawn as text.
    auto greyPixels = [first] {
        const QImage image = first->viewport()->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixelColor(x, y).red() < 200 ? 1 : 0;
        return count;
    };
    EXPECT_GT(greyPixels(), 0);
    // A single space draws nothing and still counts as blank, so it is the focus that brings the
    // count to 0.
    first->setPlainText(QStringLiteral(" "));
    // A text cursor of width 0 is not drawn; otherwise its dark pixels would be counted once the
    // view has the focus.
    first->setCursorWidth(0);
    first->setFocus();
    EXPECT_EQ(greyPixels(), 0) << "focused";
}

TEST(TWColoredProgressIndicatorBar, PaintsItsShareAndRedrawsOnlyForTheValue)
{
    TWColoredProgressIndicatorBar bar;
    bar.resize(200, 10);
    bar.setBackgroundColor(Qt::white);
    bar.setBarColor(Qt::blue);
    bar.updateMinValue(0);
    bar.updateMaxValue(10);
    bar.updateValue(2.5);
    QImage image = bar.grab().toImage();
    // 2.5 of 10 fills 50 of the 200 pixels, columns 0 to 49, so these two pixels lie on either
    // side of the edge.
    EXPECT_EQ(image.pixelColor(49, 5), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(50, 5), QColor(Qt::white));

    bar.updateMaxValue(0);
    bar.updateValue(0);
    image = bar.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 5), QColor(Qt::white)) << "max == min: the background only";

    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    settle();
    PaintCount paints(&bar);
    // Setting the range or a colour stores it without asking for a repaint, so a caller has to
    // finish with updateValue() for the change to be seen.
    bar.updateMinValue(0);
    bar.updateMaxValue(10);
    bar.setBarColor(Qt::red);
    settle();
    EXPECT_EQ(paints.size(), 0) << "the range and colours wait for the value";
    bar.updateValue(5);
    settle();
    // At least one, since the platform may add paints of its own.
    EXPECT_GE(paints.size(), 1);
}

TEST(TWColoredView, RedrawsWhenItsColourChanges)
{
    TWColoredView view;
    view.resize(20, 20);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settle();
    PaintCount paints(&view);
    view.updateBackgroundColor(Qt::red);
    settle();
    // Checked before the grab below, which paints the view itself and would raise the count even
    // if the colour change had not.
    EXPECT_GE(paints.size(), 1);
    EXPECT_EQ(view.customBackgroundColor(), QColor(Qt::red));
    EXPECT_EQ(view.grab().toImage().pixelColor(10, 10), QColor(Qt::red));
}

TEST(TWRoundedCustomTextView, ShowsItsTextCentredOverAFilledRoundedRectangle)
{
    QFont font;
    font.setPointSize(11);
    TWRoundedCustomTextView badge(QRect(30, 40, 80, 24), QStringLiteral("No translation for this text"),
        Qt::darkGreen, Qt::white, font, 4, 4);
    EXPECT_EQ(badge.geometry(), QRect(30, 40, 80, 24));
    EXPECT_EQ(badge.pathFrame(), QRect(30, 40, 80, 24));
    TWVerticallyCenteredTextFieldCell *field = badge.textField();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("No translation for this text")) << "shown as it is";
    // The badge's geometry is in its parent's coordinates, while the field is the badge's child
    // and so starts at 0, 0 and fills it.
    EXPECT_EQ(field->geometry(), QRect(0, 0, 80, 24));
    // The mask leaves out the vertical flags, which the alignment value also carries.
    EXPECT_EQ(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(field->wordWrap());
    EXPECT_EQ(field->textInteractionFlags(), Qt::NoTextInteraction);
    EXPECT_EQ(field->font().pointSize(), 11);

    const QImage image = badge.grab().toImage();
    // Column 40 is the middle of the top edge, well away from the corners, and row 1 is above the
    // centred text, so the fill shows there.
    EXPECT_EQ(image.pixelColor(40, 1), QColor(Qt::darkGreen)) << "filled";
    EXPECT_NE(image.pixelColor(0, 0), QColor(Qt::darkGreen)) << "the corner is rounded off";
}

} // namespace
