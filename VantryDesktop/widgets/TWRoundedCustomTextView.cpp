/*
 * The constructor builds a text child as large as the frame and runs its text through the
 * localizer, and paintEvent fills the rounded shape behind it. The child is laid out only once, so
 * a path frame set later changes the painted shape but not the text's place.
 */
#include "widgets/TWRoundedCustomTextView.h"

#include "widgets/TWColor.h"
#include "widgets/TWVerticallyCenteredTextFieldCell.h"

#include "bundle/Localizer.h"

#include <QPainter>
#include <QPainterPath>

TWRoundedCustomTextView::TWRoundedCustomTextView(const QRect &frame, const QString &text, const QColor &color,
    const QColor &textColor, const QFont &font, double xRadius, double yRadius, QWidget *parent)
    : QWidget(parent)
    , m_XRadius(xRadius)
    , m_YRadius(yRadius)
    , m_color(color)
    , m_pathFrame(frame)
{
    setGeometry(frame);
    m_textField = new TWVerticallyCenteredTextFieldCell(this);
    m_textField->setGeometry(0, 0, frame.width(), frame.height());
    m_textField->setText(Localizer::localizedString(text));
    m_textField->setTextInteractionFlags(Qt::NoTextInteraction);
    m_textField->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // These two settings keep the child from drawing a background of its own over the rounded
    // fill.
    m_textField->setAutoFillBackground(false);
    m_textField->setAttribute(Qt::WA_TranslucentBackground);
    m_textField->setFont(font);
    m_textField->setWordWrap(false);
    TWColor::setTextColor(m_textField, textColor);
}

void TWRoundedCustomTextView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(m_pathFrame.size())), m_XRadius, m_YRadius);
    painter.fillPath(path, m_color);
}
