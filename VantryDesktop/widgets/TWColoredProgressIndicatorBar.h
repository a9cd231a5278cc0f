#pragma once
// A flat progress bar in two colours: the quizzing window's share of participants who are done.

#include <QColor>
#include <QRectF>
#include <QWidget>

class TWColoredProgressIndicatorBar : public QWidget {
    Q_OBJECT
public:
    explicit TWColoredProgressIndicatorBar(QWidget *parent = nullptr);

    // The range is stored only, so a caller can set minimum, maximum and value in turn and the bar
    // changes once, with the value.
    void updateMinValue(double value) { m_MinValue = value; }
    void updateMaxValue(double value) { m_MaxValue = value; }
    // Stores the value and redraws.
    void updateValue(double value);

    double minValue() const { return m_MinValue; }
    double maxValue() const { return m_MaxValue; }
    double value() const { return m_Value; }

    // The colours show at the next redraw.
    const QColor &backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const QColor &color) { m_backgroundColor = color; }
    const QColor &barColor() const { return m_barColor; }
    void setBarColor(const QColor &color) { m_barColor = color; }

    // The part of bounds filled with the bar colour: from the left edge, (value - min) / (max - min) of
    // the width, not clamped to the range. An empty range (or a value that is not a number) fills
    // nothing, so a bar being reset to all zeros shows only its background.
    static QRectF barRect(const QRectF &bounds, double minValue, double maxValue, double value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_MinValue = 0;
    double m_MaxValue = 0;
    double m_Value = 0;
    QColor m_backgroundColor;
    QColor m_barColor;
};
