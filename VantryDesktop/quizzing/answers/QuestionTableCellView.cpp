/*
 * Builds one row of the question list from two labels at fixed places and a check mark that starts
 * hidden, and paints a stored background colour behind them. The constructor creates the children
 * and records the type label's grey as its default. From then on resizeEvent keeps the check mark
 * beside the right edge, while paintEvent fills just the area asked for. The two static helpers
 * read and write a label's text colour through its palette, so the table can recolour a row
 * without rebuilding it.
 */
#include "quizzing/answers/QuestionTableCellView.h"

#include "widgets/TWLabel.h"
#include "widgets/TWRoundedCustomTextView.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr QSize kCheckmarkSize(26, 26);
constexpr int kCheckmarkRightMargin = 10;
constexpr int kCheckmarkTop = 15;

} // namespace

QuestionTableCellView::QuestionTableCellView(QWidget *parent)
    : QWidget(parent)
{
    // Hover and clicks belong to the table under the rows.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_questionNumberLabel = new TWLabel(this);
    m_questionNumberLabel->setObjectName(QStringLiteral("questionNumberLabel"));
    QFont numberFont = m_questionNumberLabel->font();
    numberFont.setPointSize(13);
    numberFont.setBold(true);
    m_questionNumberLabel->setFont(numberFont);
    m_questionNumberLabel->setGeometry(14, 8, 180, 22);
    m_questionTypeLabel = new TWLabel(this);
    m_questionTypeLabel->setObjectName(QStringLiteral("questionTypeLabel"));
    m_questionTypeLabel->setGeometry(14, 30, 180, 18);
    setTextColor(m_questionNumberLabel, Qt::black);
    setTextColor(m_questionTypeLabel, QColor(0x80, 0x80, 0x80));

    QFont checkFont = font();
    checkFont.setPointSize(23);
    m_gradedCheckmarkIconView
        = new TWRoundedCustomTextView(QRect(QPoint(0, kCheckmarkTop), kCheckmarkSize), QString(QChar(10003)),
            QColor::fromRgbF(0.412f, 0.667f, 0.0706f, 1.0f), Qt::white, checkFont, 100, 100, this);
    m_gradedCheckmarkIconView->setObjectName(QStringLiteral("gradedCheckmarkIconView"));
    m_gradedCheckmarkIconView->hide();
    // Read back after the grey has been set above: the table restores this colour once the row is
    // no longer the current question.
    m_questionTypeLabelDefaultTextColor = textColor(m_questionTypeLabel);
    // This resize also leads to the check mark's first placement: at width 250 it moves to x = 250
    // - 26 - 10 = 214.
    resize(250, kRowHeight);
}

void QuestionTableCellView::setTextColor(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QColor QuestionTableCellView::textColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

void QuestionTableCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The mark keeps its distance to the row's right edge and its top.
    m_gradedCheckmarkIconView->move(
        width() - kCheckmarkSize.width() - kCheckmarkRightMargin, m_gradedCheckmarkIconView->y());
}

void QuestionTableCellView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), m_BackgroundColor);
}
