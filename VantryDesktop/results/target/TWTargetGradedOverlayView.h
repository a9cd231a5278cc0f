#pragma once
// Darkens a target question's picture outside its correct region, so that the region stands out.

#include <QRectF>
#include <QWidget>

class TWTargetGradedOverlayView : public QWidget {
    Q_OBJECT
public:
    explicit TWTargetGradedOverlayView(QWidget *parent = nullptr);

    // The part left clear, in the overlay's own coordinates; an empty rectangle darkens everything.
    QRectF excludedRect() const { return m_excludedRect; }
    void setExcludedRect(const QRectF &rect);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF m_excludedRect;
};
