#pragma once
// A rounded rectangle of one colour with a short text in its middle: the "GRADED" badge and the graded
// check mark.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QWidget>

class TWVerticallyCenteredTextFieldCell;

class TWRoundedCustomTextView : public QWidget {
    Q_OBJECT
public:
    // frame is in the parent; text is shown as the user's translation of it (itself when there is none).
    TWRoundedCustomTextView(const QRect &frame, const QString &text, const QColor &color,
        const QColor &textColor, const QFont &font, double xRadius, double yRadius,
        QWidget *parent = nullptr);

    TWVerticallyCenteredTextFieldCell *textField() const { return m_textField; }
    void setTextField(TWVerticallyCenteredTextFieldCell *textField) { m_textField = textField; }
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    // Only its size counts: the rounded rectangle is drawn from the view's top left corner.
    const QRect &pathFrame() const { return m_pathFrame; }
    void setPathFrame(const QRect &pathFrame) { m_pathFrame = pathFrame; }
    double xRadius() const { return m_XRadius; }
    double yRadius() const { return m_YRadius; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_XRadius = 0;
    double m_YRadius = 0;
    TWVerticallyCenteredTextFieldCell *m_textField = nullptr;
    QColor m_color;
    QRect m_pathFrame;
};
