/*
 * Creates one number field per answer letter and spreads the row around the middle of the view.
 * Both constructors go through commonInit(), which gives the fields provisional places;
 * layoutFields() then sets their x from the current width on each resize and paint. The map keyed
 * by letter is what callers use to reach a field.
 */
#include "results/graph/TWTextFieldsView.h"

#include <QLineEdit>

namespace {
constexpr int kFieldWidth = 54;
constexpr int kFieldHeight = 20;
} // namespace

TWTextFieldsView::TWTextFieldsView(QWidget *parent)
    : QWidget(parent)
{
    commonInit();
}

TWTextFieldsView::TWTextFieldsView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
{
    setGeometry(frame);
    commonInit();
}

QStringList TWTextFieldsView::answerLabels()
{
    return { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
        QStringLiteral("e") };
}

void TWTextFieldsView::commonInit()
{
    m_answerTextFields.clear();
    const QStringList letters = answerLabels();
    for (int i = 0; i < letters.size(); ++i) {
        QLineEdit *field = makeLabel(QPoint(50 + 100 * i, 4));
        field->setObjectName(QStringLiteral("answerScoreField_") + letters[i]);
        m_answerTextFields.insert(letters[i], field);
    }
}

QLineEdit *TWTextFieldsView::makeLabel(const QPoint &origin)
{
    auto *field = new QLineEdit(this);
    field->setGeometry(origin.x(), origin.y(), kFieldWidth, kFieldHeight);
    field->setAlignment(Qt::AlignCenter);
    field->setText(QStringLiteral("0"));
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus comes by click only, so the Tab key passes over these fields.
    field->setFocusPolicy(Qt::ClickFocus);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 1px solid #b8b8b8; }"));
    return field;
}

void TWTextFieldsView::layoutFields()
{
    QLineEdit *first = m_answerTextFields.value(QStringLiteral("a"));
    if (!first)
        return;
    const QStringList letters = answerLabels();
    // The third field, i = 2, sits in the middle and the others lie whole steps to either side. At
    // width 650 the centre is (650 - 54) / 2 = 298 and the step 100, giving x = 98, 198, 298, 398,
    // 498.
    const double centre = (width() - first->width()) * 0.5;
    const double step = (width() - 150.0) / double(letters.size());
    for (int i = 0; i < letters.size(); ++i)
        if (QLineEdit *field = m_answerTextFields.value(letters[i]))
            field->move(qRound(centre + (i - 2) * step), field->y());
}

void TWTextFieldsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutFields();
}

void TWTextFieldsView::paintEvent(QPaintEvent *event)
{
    layoutFields();
    QWidget::paintEvent(event);
}
