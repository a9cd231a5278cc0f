// The screenshot gallery renders registered windows to readable PNG files.
#include "gallery/GalleryText.h"
#include "gallery/ScreenGallery.h"
#include "widgets/TWNumericFieldCheck.h"
#include "widgets/TWNumericInputFormatter.h"
#include "widgets/TWPollingTimerFormatter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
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
        std::unique_ptr<QWidget> widget = entry.make ? entry.make() : nullptr;
        if (!widget)
            continue;
        if (!widget->testAttribute(Qt::WA_Resized))
            widget->adjustSize();
        widget->show();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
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

// Every field of every registered window where a number is typed (points, counts, times) takes each key as
// typed and says whether it takes the whole text, with its reason when not: no keystroke filter turns "-3"
// into 3, "1e309" into 130 or "1,5" into 15, and none is left without its check.
TEST(ScreenGallery, EveryNumberFieldTakesWhatIsTypedOrSaysWhy)
{
    const QStringList typed { QStringLiteral("-3"), QStringLiteral("1e309"), QStringLiteral("1,5"),
        QStringLiteral("1.234"), QString(), QStringLiteral("12") };
    QStringList faults;
    int fields = 0;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        std::unique_ptr<QWidget> widget = entry.make ? entry.make() : nullptr;
        if (!widget)
            continue;
        widget->show();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        for (QWidget *each : QApplication::allWidgets()) {
            auto *field = qobject_cast<QLineEdit *>(each);
            if (!field || !field->isEnabled() || field->isReadOnly())
                continue;
            const auto *numeric = qobject_cast<const TWNumericInputFormatter *>(field->validator());
            const auto *timer = qobject_cast<const TWPollingTimerFormatter *>(field->validator());
            if (!numeric && !timer)
                continue;
            ++fields;
            const QString where = ScreenGallery::fileName(entry) + QStringLiteral(": ") + field->objectName();
            TWNumericFieldCheck *check = TWNumericFieldCheck::of(field);
            if (!check) {
                faults << where + QStringLiteral(" has no check");
                continue;
            }
            if (timer)
                continue;
            const QString before = field->text();
            for (const QString &text : typed) {
                field->clear();
                QTest::keyClicks(field, text);
                if (field->text() != text)
                    faults << where + QStringLiteral(" shows %1 for %2 typed").arg(field->text(), text);
                const bool taken = check->check();
                if (taken == numeric->refusalMessage(text).has_value()
                    || (!taken && (!check->messageLabel() || check->messageLabel()->text().isEmpty())))
                    faults << where + QStringLiteral(" refuses %1 without its reason").arg(text);
            }
            field->setText(before);
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    EXPECT_GE(fields, 10) << "the windows' number fields were reached";
}
