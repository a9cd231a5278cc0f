/*
 * Picks one of three pictures by the dot's type when the widget is made and paints it unscaled,
 * letting mouse events through to what lies beneath.
 */
#include "results/TWTargetAnswerDot.h"

#include "results/ResultsImages.h"

#include <QPainter>

#include <cmath>

TWTargetAnswerDot::TWTargetAnswerDot(const QRectF &frame, Type type, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())),
        int(std::lround(frame.width())), int(std::lround(frame.height()))));
    const char *name = type == Correct ? kTargetDotCorrectImage
        : type == Incorrect            ? kTargetDotIncorrectImage
                                       : kTargetDotUngradedImage;
    // Fetched after setGeometry, since size() must already be the dot's final size.
    m_picture = ResultsImages::pixmap(QString::fromLatin1(name), size());
}

void TWTargetAnswerDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
