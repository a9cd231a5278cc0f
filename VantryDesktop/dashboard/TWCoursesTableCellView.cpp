#include "dashboard/TWCoursesTableCellView.h"

#include "widgets/TWImages.h"
#include "widgets/TWWindowControllerBase.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr int kIndicatorFrames = 3;
constexpr double kIndicatorFrameSeconds = 1.0;
const QSize kIndicatorSize(20, 8);
} // namespace

TWCoursesTableCellView::TWCoursesTableCellView(bool showsIndicator, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(24, 0, 12, 0);
    layout->setSpacing(8);
    m_textField = new QLabel(this);
    m_textField->setFont(TWWindowControllerBase::systemFont(13));
    m_textField->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    m_textField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    layout->addWidget(m_textField, 1);
    if (showsIndicator) {
        m_imageView = new QLabel(this);
        m_imageView->setFixedSize(kIndicatorSize);
        m_imageView->hide();
        layout->addWidget(m_imageView);
    }
}

void TWCoursesTableCellView::setCourseName(const QString &courseName)
{
    m_courseName = courseName;
    setToolTip(courseName);
    showCourseName();
}

void TWCoursesTableCellView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    showCourseName();
}

void TWCoursesTableCellView::showCourseName()
{
    const int width = m_textField->width();
    m_textField->setText(width > 0
            ? m_textField->fontMetrics().elidedText(m_courseName, Qt::ElideRight, width)
            : m_courseName);
}

QColor TWCoursesTableCellView::selectedRowColor()
{
    return QColor::fromRgbF(0.0f, 0.45f, 0.76f, 1.0f);
}

void TWCoursesTableCellView::setIsSelected(bool selected)
{
    if (m_isSelected == selected)
        return;
    m_isSelected = selected;
    update();
}

// Painted here rather than through the palette: the table's style sheet would override a palette.
void TWCoursesTableCellView::paintEvent(QPaintEvent *)
{
    if (m_isSelected)
        QPainter(this).fillRect(rect(), selectedRowColor());
}

void TWCoursesTableCellView::setIsImageHidden(bool hidden)
{
    m_isImageHidden = hidden;
    if (!hidden && m_timer == nullptr && m_imageView != nullptr)
        startTimer();
}

void TWCoursesTableCellView::startTimer()
{
    stopTimer();
    m_imageIndex = 0;
    showImage();
    m_imageView->show();
    m_timer = TimerSource::current().scheduledTimer(kIndicatorFrameSeconds, [this] { animation(); });
}

void TWCoursesTableCellView::animation()
{
    m_imageIndex = (m_imageIndex + 1) % kIndicatorFrames;
    showImage();
    if (m_imageIndex == 0 && m_isImageHidden)
        stopTimer();
}

void TWCoursesTableCellView::stopTimer()
{
    if (m_timer == nullptr)
        return;
    m_timer.reset();
    m_imageView->hide();
}

void TWCoursesTableCellView::showImage()
{
    if (m_imageView != nullptr)
        m_imageView->setPixmap(
            TWImages::pixmap(QStringLiteral("AttendanceIndicator%1").arg(m_imageIndex), kIndicatorSize));
}
