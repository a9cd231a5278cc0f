#pragma once
// The outline of a target question's correct region on its picture.

#include <QWidget>

class TWTargetGradedRegionView : public QWidget {
    Q_OBJECT
public:
    TWTargetGradedRegionView(const QRectF &frame, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
