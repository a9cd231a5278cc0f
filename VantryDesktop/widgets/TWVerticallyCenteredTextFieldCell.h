#pragma once
// A label whose text line sits in the vertical middle of its frame, measured by the font's ascender and
// descender rather than by its line height: the badge's text.

#include <QLabel>
#include <QRectF>

class TWVerticallyCenteredTextFieldCell : public QLabel {
    Q_OBJECT
public:
    explicit TWVerticallyCenteredTextFieldCell(QWidget *parent = nullptr);

    // frame inset by 0 across and by floor((height - (ascender - descender)) / 2) down and up; the
    // descender is negative below the baseline. A frame lower than the text grows instead.
    static QRectF adjustedFrameToVerticallyCenterText(const QRectF &frame, qreal ascender, qreal descender);
    // The same with this label's font.
    QRectF adjustedFrameToVerticallyCenterText(const QRectF &frame) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
