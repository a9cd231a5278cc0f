/*
 * Shows a pre-rendered picture chosen by grade, sized to the dot's whole-pixel frame and kept
 * until the frame or grade changes. Mouse events pass through to what lies beneath.
 */
#include "results/target/TWTargetAnswerDot.h"

#include "results/ResultsImages.h"

#include <QPainter>

#include <cmath>

TWTargetAnswerDot::TWTargetAnswerDot(const QRectF &frame, Type type, QWidget *parent)
    : QWidget(parent)
    , m_type(type)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(pixelFrame(frame));
    m_picture = picture(type, size());
}

QRect TWTargetAnswerDot::pixelFrame(const QRectF &frame)
{
    // Position and size are rounded separately, so a 15 wide dot at x = 10.5 moves to 11 and stays
    // 15 wide.
    return QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::lround(frame.width())),
        int(std::lround(frame.height())));
}

QPixmap TWTargetAnswerDot::picture(Type type, const QSize &size)
{
    const char *name = type == Correct ? kTargetDotCorrectImage
        : type == Incorrect            ? kTargetDotIncorrectImage
                                       : kTargetDotUngradedImage;
    return ResultsImages::pixmap(QString::fromLatin1(name), size);
}

void TWTargetAnswerDot::setFrame(const QRectF &frame, Type type)
{
    const QRect pixels = pixelFrame(frame);
    if (pixels == geometry() && type == m_type)
        return;
    m_type = type;
    setGeometry(pixels);
    // The picture is made after setGeometry(), because size() must already be the new one.
    m_picture = picture(type, size());
    update();
}

void TWTargetAnswerDot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_picture);
}
