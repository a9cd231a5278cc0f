// The question strip's cell: thumbnail and badge placed from the strip's cell width, the first cell
// setting the strip's height, the check mark only on graded questions, and the selection ring.
#include "results/window/TWCollectionCellView.h"

#include "widgets/TWCollectionView.h"
#include "widgets/TWRoundedCustomTextView.h"
#include "widgets/TWVerticallyCenteredTextFieldCell.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

QImage picture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

class QuestionThumbnailCellUiTest : public ::testing::Test {
protected:
    void SetUp() override { m_strip.setCellSize(QSizeF(168, 98)); }

    std::unique_ptr<TWCollectionCellView> cell(qint64 index, const QImage &thumbnail, bool graded)
    {
        auto result = std::make_unique<TWCollectionCellView>(QStringLiteral("cell"));
        result->setMCollectionView(&m_strip);
        result->setCellIndex(index);
        result->setMGraded(graded);
        result->setThumbnail(thumbnail);
        result->resize(168, 200);
        result->layoutContent();
        return result;
    }

    TWCollectionView m_strip;
};

} // namespace

TEST_F(QuestionThumbnailCellUiTest, FirstCellSetsTheStripHeightAndLaterOnesFitIntoIt)
{
    // w = 168 - 30 = 138; a 16:9 picture needs 138 * 9 / 16 = 77.625 points.
    const auto first = cell(0, picture(320, 180), false);
    EXPECT_DOUBLE_EQ(m_strip.cellSize().height(), 77.625 + 55 + 15);
    EXPECT_DOUBLE_EQ(m_strip.cellSize().width(), 168);
    // Measured from the cell's bottom edge: 55 up, 15 in, 8 narrower than w.
    EXPECT_EQ(first->mImageView()->geometry(), QRect(15, 200 - 55 - 78, 130, 78));

    const auto taller = cell(1, picture(100, 300), false);
    EXPECT_DOUBLE_EQ(m_strip.cellSize().height(), 77.625 + 55 + 15);
}

TEST_F(QuestionThumbnailCellUiTest, CheckMarkShowsOverTheThumbnailsLowerRightCornerOnlyWhenGraded)
{
    const auto graded = cell(0, picture(320, 180), true);
    EXPECT_FALSE(graded->gradeBadge()->isHidden());
    EXPECT_EQ(graded->gradeBadge()->geometry(), QRect(138 - 19, 200 - 56 - 25, 25, 25));
    EXPECT_EQ(graded->gradeBadge()->textField()->text(), QString(QChar(0x2713)));
    // The badge's bottom right lies just inside the thumbnail's.
    const QRect thumb = graded->mImageView()->geometry();
    EXPECT_LE(graded->gradeBadge()->geometry().right(), thumb.right());
    EXPECT_LE(graded->gradeBadge()->geometry().bottom(), thumb.bottom());

    const auto ungraded = cell(1, picture(320, 180), false);
    EXPECT_TRUE(ungraded->gradeBadge()->isHidden());
}

TEST_F(QuestionThumbnailCellUiTest, WithoutAThumbnailNothingIsLaidOut)
{
    const auto empty = cell(0, QImage(), true);
    EXPECT_EQ(empty->mImageView()->geometry(), QRect(0, 0, 0, 0));
    EXPECT_TRUE(empty->gradeBadge()->isHidden());
    EXPECT_EQ(m_strip.cellSize(), QSizeF(168, 98));
    // The number still sits along the bottom, the cell's full width.
    EXPECT_EQ(empty->mTextView()->geometry(), QRect(0, 160, 168, 40));
}

TEST_F(QuestionThumbnailCellUiTest, SelectedCellRingsItsThumbnailOnTheGreyBackground)
{
    const auto selected = cell(0, picture(320, 180), false);
    selected->setSelected(true);
    const QImage shot = selected->grab().toImage();
    const QRect thumb = selected->mImageView()->geometry();
    // Just outside the thumbnail's left edge: the outer half of the 8-wide ring.
    EXPECT_EQ(
        shot.pixelColor(thumb.left() - 2, thumb.center().y()), TWCollectionCellView::cellSelectionColor());
    EXPECT_EQ(shot.pixelColor(3, 3), TWCollectionCellView::cellBackgroundColor());

    selected->setSelected(false);
    const QImage plain = selected->grab().toImage();
    EXPECT_EQ(
        plain.pixelColor(thumb.left() - 2, thumb.center().y()), TWCollectionCellView::cellBackgroundColor());
}
