// The screenshot gallery renders registered windows to readable PNG files.
#include "gallery/ScreenGallery.h"

#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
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

} // namespace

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
