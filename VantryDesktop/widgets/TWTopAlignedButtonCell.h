#pragma once
// A button for a table cell whose content sits in a 20-point band at the top of the cell whatever the row
// height; the base of the image and check-box cells, which carry their row.

#include <QAbstractButton>
#include <QRectF>

class TWTopAlignedButtonCell : public QAbstractButton {
    Q_OBJECT
public:
    explicit TWTopAlignedButtonCell(QWidget *parent = nullptr);

    qint64 row() const { return m_row; }
    void setRow(qint64 row) { m_row = row; }

    // Where the content is drawn within bounds: the bounds' origin and width, 20 high.
    virtual QRectF drawingRectForBounds(const QRectF &bounds) const;

    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qint64 m_row = 0;
};
