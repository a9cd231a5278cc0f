/*
 * Paints the roster's clicker id, conflict and check box columns and handles the mouse in the last
 * two; the other columns go to QStyledItemDelegate. The coloured clicker ids are read straight
 * from the model's participants by row, while icon and check state come through the index's roles.
 * Painting and hit testing share one rectangle for the conflict icon, so what is drawn is what can
 * be pressed. A press on it leaves as a signal with the row, and a check goes back into the model
 * through setData.
 */
#include "courses/roster/TWCourseRosterCellDelegate.h"

#include "courses/CourseImages.h"
#include "courses/roster/TWCourseRosterViewModel.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kIconSide = 16;
constexpr int kTextMargin = 4;

} // namespace

// The model is kept as a plain pointer and read while painting, so it has to outlive the
// delegate's use. The icon is loaded once here rather than for each cell.
TWCourseRosterCellDelegate::TWCourseRosterCellDelegate(TWCourseRosterViewModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_conflictIcon(CourseImages::pixmap(kClickerConflictImage, QSize(kIconSide, kIconSide)))
{
}

// The style decides the indicator's size, the widget's own style if there is one. In a cell 40
// wide and 22 high, a 16 by 16 box starts 12 from the left and 3 from the top.
QRect TWCourseRosterCellDelegate::checkboxRect(const QStyleOptionViewItem &option)
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    return QRect(option.rect.x() + (option.rect.width() - width) / 2,
        option.rect.y() + (option.rect.height() - height) / 2, width, height);
}

// Centres the icon: a cell 34 wide and 22 high puts it 9 from the left and 3 from the top. Both
// paint and editorEvent use this, so a change here moves the target along with the picture.
QRect TWCourseRosterCellDelegate::conflictIconRect(const QRect &cell)
{
    return QRect(cell.x() + (cell.width() - kIconSide) / 2, cell.y() + (cell.height() - kIconSide) / 2,
        kIconSide, kIconSide);
}

void TWCourseRosterCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    switch (index.column()) {
    case TWCourseRosterViewModel::ClickerIdColumn:
        paintClickerIds(painter, option, index.row());
        return;
    case TWCourseRosterViewModel::ClickerConflictColumn:
        if (!index.data(TWCourseRosterViewModel::ConflictIconHiddenRole).toBool())
            painter->drawPixmap(conflictIconRect(option.rect), m_conflictIcon);
        return;
    case TWCourseRosterViewModel::CheckboxColumn: {
        // Centred, under the header's select-all box.
        QStyleOptionViewItem box = option;
        // The option is const, so a copy carries the smaller rectangle and the check state; its
        // other state flags stay as they were.
        box.rect = checkboxRect(option);
        box.state
            |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        const QWidget *widget = option.widget;
        QStyle *style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
        return;
    }
    default:
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
}

// The runs one after the other, in their colours, the last one that does not fit ending in an ellipsis.
void TWCourseRosterCellDelegate::paintClickerIds(
    QPainter *painter, const QStyleOptionViewItem &option, int row) const
{
    // The text is fetched by row from the participants and not through the index, so a row outside
    // the list has to be caught here.
    if (row < 0 || row >= m_model->participants().size())
        return;
    const TWAttributedString &text = m_model->participants().at(row)->remoteIdsString;
    const QFontMetrics metrics(option.font);
    const QRect area = option.rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
    // Centres ascent and descent together. With a height of 22, an ascent of 12 and a descent of
    // 3, the baseline lies (22 + 9) / 2 = 15 below the top, and the text spans 3 to 18.
    const int baseline = area.y() + (area.height() + metrics.ascent() - metrics.descent()) / 2;
    const QColor plainColor = Qt::black;
    painter->save();
    painter->setFont(option.font);
    painter->setClipRect(option.rect);
    int x = area.x();
    qsizetype at = 0;
    const QString &string = text.string();
    // Pieces between run boundaries, by where they start: coloured runs and the plain delimiters between
    // them.
    QList<QPair<qsizetype, QColor>> pieces;
    // For "AAAA, BBBB" with runs at 0 and 6, both of length 4, the pieces start at 0, 4 and 6, the
    // middle one plain. This relies on runs that are ordered by start and do not overlap.
    for (const TWAttributedString::Run &run : text.runs()) {
        if (run.start > at)
            pieces.append({ at, plainColor });
        pieces.append({ run.start, run.foregroundColor.value_or(plainColor) });
        at = run.start + run.length;
    }
    // Plain text after the last run. A string without runs becomes a single plain piece this way.
    if (at < string.size())
        pieces.append({ at, plainColor });
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const qsizetype start = pieces.at(i).first;
        const qsizetype end = i + 1 < pieces.size() ? pieces.at(i + 1).first : string.size();
        // QRect's right() is the last pixel inside, hence the 1.
        const int room = area.right() + 1 - x;
        painter->setPen(pieces.at(i).second);
        // What is left from here on does not fit: it goes out cut short, in this piece's colour.
        const QString rest = string.mid(start);
        if (metrics.horizontalAdvance(rest) > room) {
            painter->drawText(x, baseline, metrics.elidedText(rest, Qt::ElideRight, room));
            break;
        }
        const QString piece = string.mid(start, end - start);
        painter->drawText(x, baseline, piece);
        x += metrics.horizontalAdvance(piece);
    }
    // Gives back the pen, font and clip, so the next cell does not inherit them.
    painter->restore();
}

// Returning true tells the view that the event was dealt with here; false leaves it unhandled.
bool TWCourseRosterCellDelegate::editorEvent(
    QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (index.column() == TWCourseRosterViewModel::ClickerConflictColumn) {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Three conditions have to hold: the left button, an icon that is shown, and a release
        // inside its square. A release elsewhere in the cell does nothing.
        if (mouse->button() == Qt::LeftButton
            && !index.data(TWCourseRosterViewModel::ConflictIconHiddenRole).toBool()
            && conflictIconRect(option.rect).contains(mouse->position().toPoint())) {
            emit clickerConflictPressed(index.row());
            return true;
        }
        return false;
    }
    if (index.column() == TWCourseRosterViewModel::CheckboxColumn) {
        // The whole cell is the check box's target.
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            return true;
        // The toggle happens on release. A double click brings two releases, so it toggles twice
        // and ends where it began.
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        // Passes on the model's answer: if setData refuses the change, the event counts as
        // unhandled.
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
