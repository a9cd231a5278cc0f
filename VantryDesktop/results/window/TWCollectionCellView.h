#pragma once
// One cell of a results window's question strip: the question's screenshot thumbnail, its number
// below it, and a round green check mark over the thumbnail's lower right corner once the question is
// graded. The first cell sets the strip's cell height to what its thumbnail needs.

#include "widgets/TWCollectionViewCell.h"

#include <QPointer>

class QLabel;
class TWCollectionView;
class TWRoundedCustomTextView;

class TWCollectionCellView : public TWCollectionViewCell {
    Q_OBJECT
public:
    explicit TWCollectionCellView(const QString &reuseIdentifier, QWidget *parent = nullptr);

    // Shows the thumbnail, stretched to the frame the layout gives it.
    QLabel *mImageView() const { return m_imageView; }
    void setThumbnail(const QImage &thumbnail);
    const QImage &thumbnail() const { return m_thumbnail; }
    // The question's number text.
    QLabel *mTextView() const { return m_textView; }
    TWCollectionView *mCollectionView() const { return m_collectionView; }
    void setMCollectionView(TWCollectionView *view) { m_collectionView = view; }
    bool mGraded() const { return m_graded; }
    void setMGraded(bool graded);
    qint64 cellIndex() const { return m_cellIndex; }
    void setCellIndex(qint64 index) { m_cellIndex = index; }
    TWRoundedCustomTextView *gradeBadge() const { return m_gradeBadge; }

    // Lays the thumbnail and badge out for the strip's cell width; what every draw does first.
    void layoutContent();

    static QColor cellSelectionColor();
    static QColor cellBackgroundColor();

protected:
    void viewWillDraw() override;
    void drawRect(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The cell's coordinates run upwards from its bottom edge; Qt's downwards from the top.
    QRect fromBottomLeft(const QRect &frame) const;

    QLabel *m_imageView = nullptr;
    QImage m_thumbnail;
    QLabel *m_textView = nullptr;
    QPointer<TWCollectionView> m_collectionView;
    bool m_graded = false;
    qint64 m_cellIndex = 0;
    TWRoundedCustomTextView *m_gradeBadge = nullptr;
};
