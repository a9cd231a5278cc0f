#pragma once
// A view that shows an image scaled proportionally to fit and centred, and tells where the image lies in
// it: the target-grading views map clicks and regions onto the picture with that.

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

class TWImageView : public QWidget {
    Q_OBJECT
public:
    explicit TWImageView(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }

    // Where the image lies in the view's own coordinates.
    QRectF imageFrame() const;
    // The rectangle an image of imageSize takes when fitted into viewSize and centred; an offset or size
    // that is not a finite number (an empty image or view) is 0.
    static QRectF imageFrame(const QSizeF &imageSize, const QSizeF &viewSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    // The image smooth-scaled to the size it was last drawn at: a repaint (every answer pushed onto a
    // target picture repaints part of it) draws it as it is, and only a new size or image scales again.
    QPixmap m_scaled;
};
