/*
 * Paints a checkable button as a check box and any other as its icon, both placed by the virtual
 * drawingRectForBounds, so an override moves either.
 */
#include "widgets/TWTopAlignedButtonCell.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {

constexpr qreal kBandHeight = 20.0;

} // namespace

TWTopAlignedButtonCell::TWTopAlignedButtonCell(QWidget *parent)
    : QAbstractButton(parent)
{
}

QRectF TWTopAlignedButtonCell::drawingRectForBounds(const QRectF &bounds) const
{
    // The bounds' height is ignored: 100 by 50 gives a band of 100 by 20.
    return QRectF(bounds.x(), bounds.y(), bounds.width(), kBandHeight);
}

void TWTopAlignedButtonCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = drawingRectForBounds(QRectF(rect())).toAlignedRect();
    if (isCheckable()) {
        // A check box at the band's left edge.
        QStyleOptionButton option;
        // Must come first: initFrom sets the rect to the whole widget and overwrites the state,
        // which the lines below adjust.
        option.initFrom(this);
        option.rect = QRect(area.topLeft(), QSize(int(kBandHeight), int(kBandHeight)));
        option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
        if (isDown())
            option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
        return;
    }
    // Image only, centred in the band; pressed, it darkens.
    const QSize size = iconSize().boundedTo(area.size());
    const QIcon::Mode mode
        = !QWidget::isEnabled() ? QIcon::Disabled : (isDown() ? QIcon::Selected : QIcon::Normal);
    // QRect::center() rounds down: a 16 by 16 icon in a 100 by 20 band at the origin starts at
    // (41, 1).
    icon().paint(&painter, QRect(area.center() - QPoint(size.width() / 2, size.height() / 2), size),
        Qt::AlignCenter, mode);
}
