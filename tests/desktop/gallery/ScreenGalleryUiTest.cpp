// The screenshot gallery renders registered windows to readable PNG files.
#include "GalleryFields.h"

#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "widgets/TWDecimal.h"
#include "widgets/TWDefaultButtonKey.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWPollingTimerFormatter.h"

#include "alerts/CurrentInstance.h"
#include "doubles/ScriptedAlertPresenter.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Pixels much darker than the window's background: drawn text.
int darkPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 100)
                ++count;
        }
    }
    return count;
}

// Whether a label draws its text as rich text: Qt guesses so for automatic text that looks like it.
bool rendersRich(const QLabel *label)
{
    switch (label->textFormat()) {
    case Qt::PlainText:
        return false;
    case Qt::AutoText:
        return Qt::mightBeRichText(label->text());
    default:
        return true;
    }
}

// Texts that a widget shows as rich text with an outside text's tags in them: its own text when it is a
// label, its tool tip, and the tool tips of its item view's cells.
QStringList renderedTags(QWidget *widget)
{
    const QString tag = QString::fromLatin1(GalleryText::kOutsideTag);
    const auto rich = [&tag](const QString &text) { return text.contains(tag) && Qt::mightBeRichText(text); };
    QStringList found;
    const QString name
        = QStringLiteral("%1 \"%2\"")
              .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName());
    if (auto *label = qobject_cast<QLabel *>(widget);
        label && label->text().contains(tag) && rendersRich(label))
        found << name + QStringLiteral(" shows ") + label->text();
    if (rich(widget->toolTip()))
        found << name + QStringLiteral(" has the tip ") + widget->toolTip();
    if (auto *view = qobject_cast<QAbstractItemView *>(widget); view && view->model()) {
        const QAbstractItemModel *model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QString tip = model->index(row, column).data(Qt::ToolTipRole).toString();
                if (rich(tip))
                    found << name + QStringLiteral(" has the cell tip ") + tip;
            }
        }
    }
    return found;
}

// The labels that show an outside text, tags and all.
int labelsShowingTags()
{
    int count = 0;
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *label = qobject_cast<QLabel *>(widget);
        count += label && label->isVisible()
                && label->text().contains(QString::fromLatin1(GalleryText::kOutsideTag))
            ? 1
            : 0;
    }
    return count;
}

} // namespace

// Names, terms, answers and the service's messages come from outside: with tags in every one an entry
// loads, no label, tool tip or cell tip of any registered window draws them as rich text.
TEST(ScreenGallery, NoWindowRendersTheTagsOfATextFromOutside)
{
    GalleryText::setOutsideTextsTagged(true);
    QStringList rendered;
    int shown = 0;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        const std::unique_ptr<QWidget> widget = gallery_fields::shownEntry(entry);
        if (!widget)
            continue;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Every widget the entry made, its own windows and alerts too.
        for (QWidget *each : QApplication::allWidgets()) {
            for (const QString &text : renderedTags(each))
                rendered << ScreenGallery::fileName(entry) + QStringLiteral(": ") + text;
        }
        shown += labelsShowingTags();
    }
    GalleryText::setOutsideTextsTagged(false);
    EXPECT_TRUE(rendered.isEmpty()) << qPrintable(rendered.join(u'\n'));
    // The tags did reach the windows, shown as they stand.
    EXPECT_GE(shown, 10);
}

TEST(ScreenGallery, TheSplashWindowIsRegisteredAndRendersWithText)
{
    const auto &entries = ScreenGallery::shared().entries();
    const auto found = std::find_if(entries.begin(), entries.end(), [](const ScreenGallery::Entry &entry) {
        return ScreenGallery::fileName(entry) == QStringLiteral("TWSplashScreenWindow-checking.png");
    });
    ASSERT_NE(found, entries.end());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList errors;
    const QStringList written
        = ScreenGallery::shared().renderAll(dir.filePath(QStringLiteral("screens")), &errors);
    EXPECT_TRUE(errors.isEmpty()) << qPrintable(errors.join(u'\n'));
    const QString path = dir.filePath(QStringLiteral("screens/TWSplashScreenWindow-checking.png"));
    EXPECT_TRUE(written.contains(path));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 300);
    // Without a usable font the offscreen renderer draws no glyphs at all.
    EXPECT_GT(darkPixels(image), 200);
}

TEST(ScreenGallery, AnEntryThatBuildsNothingIsReportedAndTheOthersAreStillWritten)
{
    ScreenGallery gallery;
    gallery.add(QStringLiteral("Broken"), QStringLiteral("empty"), [] { return std::unique_ptr<QWidget>(); });
    gallery.add(QStringLiteral("Label"), QStringLiteral("two words/slash"), [] {
        auto label = std::make_unique<QLabel>(QStringLiteral("Hello"));
        label->resize(120, 40);
        return label;
    });
    QTemporaryDir dir;
    QStringList errors;
    const QStringList written = gallery.renderAll(dir.path(), &errors);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(QFileInfo(written[0]).fileName(), QStringLiteral("Label-two_words_slash.png"));
    EXPECT_EQ(QImage(written[0]).size(), QSize(120, 40)); // a size the factory set is kept
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Broken-empty.png"))) << qPrintable(errors[0]);
}

namespace {

// The entry's widget built and shown, laid out; nothing when it builds none.
std::unique_ptr<QWidget> shown(const ScreenGallery::Entry &entry)
{
    std::unique_ptr<QWidget> widget = entry.make ? entry.make() : nullptr;
    if (!widget)
        return nullptr;
    widget->show();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return widget;
}

// The kind of a field where a number or a time is typed, found by what it is rather than by a list: a line
// edit with a number or time formatter or a field check, or the text of a spin box or a time field. Others
// (names, addresses, ids) take text of their own kinds.
enum class FieldKind { Other, Number, Time };

FieldKind kindOf(const QLineEdit *field)
{
    // A calendar's year box only turns the calendar's page; the date kept is the one clicked or typed in the
    // date field.
    for (const QWidget *up = field->parentWidget(); up != nullptr; up = up->parentWidget())
        if (qobject_cast<const QCalendarWidget *>(up))
            return FieldKind::Other;
    if (qobject_cast<const TWNumericInputFormatter *>(field->validator()))
        return FieldKind::Number;
    if (qobject_cast<const TWPollingTimerFormatter *>(field->validator())
        || qobject_cast<const QDateTimeEdit *>(field->parentWidget()))
        return FieldKind::Time;
    if (qobject_cast<const QAbstractSpinBox *>(field->parentWidget()) || TWNumericFieldCheck::of(field))
        return FieldKind::Number;
    return FieldKind::Other;
}

// What a key is typed into: a spin box's or time field's own widget, which handles its keys first.
QWidget *typingTarget(QLineEdit *field)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field->parentWidget()))
        return spin;
    return field;
}

} // namespace

// Every field of every registered window where a number or a time is typed takes each key as typed and either
// takes the whole text as exactly the number or time typed, or refuses it with its reason shown: no keystroke
// filter turns "-3" into 3, "1e309" into 130, "1,5" into 15 or "2:30" into 23:00, no field makes 13:07 of
// "13:75", and none is left without its check. (The windows that save read what they send back in their own
// tests.)
TEST(ScreenGallery, EveryNumberOrTimeFieldTakesWhatIsTypedExactlyOrSaysWhy)
{
    const QStringList typed { QStringLiteral("-3"), QStringLiteral("1e309"), QStringLiteral("1,5"),
        QStringLiteral("1.234"), QStringLiteral("0.001"), QString(), QStringLiteral("0"),
        QStringLiteral("12"), QStringLiteral("1.1"), QStringLiteral("999.99"), QStringLiteral("1000"),
        QStringLiteral("200"), QStringLiteral("201"), QStringLiteral("99999999999999999999999"),
        QStringLiteral("abc"), QStringLiteral("2:30"), QStringLiteral("0:45"), QStringLiteral("13:75"),
        QStringLiteral("25:00"), QStringLiteral("0:00"), QStringLiteral("59:59"), QStringLiteral("2:15 PM") };
    // No field of either kind takes these ("25:00" names no time of day, but is 25 minutes of a count-down).
    const QStringList refusedEverywhere { QStringLiteral("-3"), QStringLiteral("1e309"),
        QStringLiteral("1,5"), QStringLiteral("1.234"), QStringLiteral("0.001"),
        QStringLiteral("99999999999999999999999"), QStringLiteral("abc"), QStringLiteral("13:75") };
    QStringList faults;
    QMap<FieldKind, int> fields;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        std::unique_ptr<QWidget> widget = shown(entry);
        if (!widget)
            continue;
        for (QWidget *each : QApplication::allWidgets()) {
            auto *field = qobject_cast<QLineEdit *>(each);
            if (!field || !field->isEnabled() || field->isReadOnly())
                continue;
            const FieldKind kind = kindOf(field);
            if (kind == FieldKind::Other)
                continue;
            ++fields[kind];
            const QString where = ScreenGallery::fileName(entry) + QStringLiteral(": ") + field->objectName()
                + QStringLiteral(" in ")
                + QString::fromLatin1(field->parentWidget()->metaObject()->className());
            TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
            if (!check) {
                faults << where + QStringLiteral(" has no check");
                continue;
            }
            const auto *numeric = qobject_cast<const TWNumericInputFormatter *>(field->validator());
            const QString before = field->text();
            QWidget *target = typingTarget(field);
            for (const QString &text : typed) {
                field->selectAll();
                if (text.isEmpty())
                    QTest::keyClick(target, Qt::Key_Backspace);
                else
                    QTest::keyClicks(target, text);
                if (field->text() != text) {
                    faults << where
                            + QStringLiteral(" shows \"%1\" for \"%2\" typed").arg(field->text(), text);
                    continue;
                }
                const bool taken = check->check();
                if (!taken
                    && (!check->messageLabel() || check->messageLabel()->isHidden()
                        || check->messageLabel()->text().isEmpty()))
                    faults << where + QStringLiteral(" refuses \"%1\" without its reason").arg(text);
                if (taken && (check->messageLabel() && !check->messageLabel()->isHidden()))
                    faults << where + QStringLiteral(" takes \"%1\" with a reason shown").arg(text);
                if (taken && refusedEverywhere.contains(text))
                    faults << where + QStringLiteral(" takes \"%1\"").arg(text);
                // A number taken is the decimal typed, to the last digit: never its nearest single-precision
                // value, nor a rounded one.
                if (taken && numeric && !text.isEmpty()) {
                    const std::optional<qint64> units = numeric->unitsFromString(text);
                    const int places = numeric->allowsFloats() ? numeric->maximumFractionDigits() : 0;
                    if (!units || numeric->getObjectValue(text) != TWDecimal::numberFromUnits(*units, places)
                        || numeric->getObjectValue(text) != QLocale::c().toDouble(text))
                        faults << where + QStringLiteral(" takes \"%1\" as another number").arg(text);
                }
            }
            field->setText(before);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GE(fields.value(FieldKind::Number), 10) << "the windows' number fields were reached";
    EXPECT_GE(fields.value(FieldKind::Time), 2) << "the windows' time fields were reached";
}

namespace {

// Whether a Return reached a window itself: no control of it took the key first.
class ReturnReachesWindow : public QObject {
public:
    QWidget *window = nullptr;
    bool reached = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == window && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return)
            reached = true;
        return false;
    }
};

} // namespace

// Every window the gallery registers that draws a default button acts on Return as a dialog does: the key,
// typed where the focus is, presses that button (or the button that has the focus), whatever kind of window
// holds it, unless a control takes it on its way (an open list picks its row, a busy window's veil holds
// every key).
TEST(ScreenGallery, EveryWindowWithADefaultButtonActsOnReturn)
{
    TWDefaultButtonKey::install();
    // Installed after the rule, it hears each key before the rule does.
    ReturnReachesWindow probe;
    QCoreApplication::instance()->installEventFilter(&probe);
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> scopedAlerts { &alerts };
    QStringList faults;
    int windows = 0;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        std::unique_ptr<QWidget> widget = shown(entry);
        if (!widget)
            continue;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            QPointer<QPushButton> button;
            for (QPushButton *each : top->findChildren<QPushButton *>())
                if (each->isDefault() && each->isVisibleTo(top) && each->isEnabled()
                    && each->window() == top) {
                    button = each;
                    break;
                }
            if (!button)
                continue;
            ++windows;
            // A button with the focus takes the key itself, as in a dialog (a focused Cancel cancels); in a
            // dialog, one made to (auto-default).
            QWidget *focus = top->focusWidget();
            if (auto *focused = qobject_cast<QPushButton *>(focus); focused && focused->isVisibleTo(top)
                && focused->isEnabled() && (!qobject_cast<QDialog *>(top) || focused->autoDefault()))
                button = focused;
            int clicks = 0;
            const QMetaObject::Connection counted
                = QObject::connect(button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
            // Typed where the focus is when that is a one-line field, as the instructor types; else to the
            // window itself.
            QWidget *target = qobject_cast<QLineEdit *>(focus) ? focus : top;
            probe.window = top;
            probe.reached = false;
            QTest::keyClick(target, Qt::Key_Return);
            QObject::disconnect(counted);
            if (clicks != 1 && probe.reached)
                faults << ScreenGallery::fileName(entry) + QStringLiteral(": ")
                        + QString::fromLatin1(top->metaObject()->className()) + QStringLiteral(" \"")
                        + top->objectName() + QStringLiteral("\" takes Return %1 times").arg(clicks);
        }
        widget.reset();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    QCoreApplication::instance()->removeEventFilter(&probe);
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GE(windows, 5) << "the windows with a default button were reached";
}

// Every registered window, at the size the gallery renders it (its own, or fitted to its contents), shows
// each wrapped text whole: a long message or a long list in an alert is not cut at the window's edge.
TEST(ScreenGallery, EveryWrappedTextShowsWhole)
{
    ScriptedAlertPresenter alerts;
    ScopedCurrent<AlertPresenter> scopedAlerts { &alerts };
    QStringList faults;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        std::unique_ptr<QWidget> widget = entry.make ? entry.make() : nullptr;
        if (!widget)
            continue;
        if (!widget->testAttribute(Qt::WA_Resized))
            widget->adjustSize();
        widget->show();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (const QLabel *label : widget->findChildren<QLabel *>()) {
            if (!label->isVisibleTo(widget.get()) || !label->wordWrap() || label->text().isEmpty())
                continue;
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height())
                faults.append(ScreenGallery::fileName(entry) + QStringLiteral(": ") + label->objectName()
                    + QStringLiteral(" needs ") + QString::number(needed) + QStringLiteral(" of ")
                    + QString::number(label->height()) + QStringLiteral(": ") + label->text().left(60));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}
