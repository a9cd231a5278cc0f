#pragma once
// One answer point on a target question's picture: a 15 x 15 dot, blue while ungraded, green with a
// check mark when the point lies in the correct region, red with a cross when it does not.

#include <QPixmap>
#include <QWidget>

class TWTargetAnswerDot : public QWidget {
    Q_OBJECT
public:
    enum Type { NotGraded = 1, Correct = 2, Incorrect = 3 };

    TWTargetAnswerDot(const QRectF &frame, Type type, QWidget *parent = nullptr);

    Type type() const { return m_type; }
    // Moves the dot and changes its look, redrawing it only when either changed.
    void setFrame(const QRectF &frame, Type type);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static QRect pixelFrame(const QRectF &frame);
    static QPixmap picture(Type type, const QSize &size);

    Type m_type;
    QPixmap m_picture;
};
