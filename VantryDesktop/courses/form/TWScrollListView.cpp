/*
 * Shows a column of texts in a table and reports the picked one by notification and to a delegate.
 * Rows live twice: m_data holds what was last set, and the string list model holds what the table
 * shows. reloadTable copies the first into the second, selects the top row and refits the child
 * views, so it has to follow a change of data. Arrow steps and clicks change the table's
 * selection, which selectedRow reads back, and rowWasClicked turns that row number into a text
 * from m_data.
 */
#include "courses/form/TWScrollListView.h"

#include "courses/CoursesLog.h"
#include "widgets/TWColor.h"
#include "widgets/TWScrollListViewController.h"
#include "widgets/TWWindowControllerBase.h"

#include "dispatch/SoftAssert.h"
#include "geometry/FlippedGeometry.h"
#include "notifications/NotificationCenter.h"

#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStringListModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int kBorderWidth = 2;
constexpr qreal kTextSize = 13.0;
constexpr int kMinimumColumnWidth = 40;

} // namespace

TWScrollListView::TWScrollListView(const QRect &frame, QWidget *parent)
    : QWidget(parent)
    , m_rows(new QStringListModel(this))
{
    // The list needs its height first, since the child frames set below count from its bottom
    // edge.
    setGeometry(frame);
    const int width = frame.width();
    const int height = frame.height();

    m_scrollView = new QWidget(this);
    // Frames below count from the list's bottom edge.
    FlippedGeometry::setFrame(m_scrollView, QRect(0, 0, width - kBorderWidth, height - kBorderWidth));
    m_tableView = new QTableView(m_scrollView);
    auto *layout = new QVBoxLayout(m_scrollView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    // Setting a model gives the table a new selection model, so the selectionChanged connection
    // below has to come after this.
    m_tableView->setModel(m_rows);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setShowGrid(false);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setMinimumSectionSize(kMinimumColumnWidth);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A larger minimum from the style could keep rows taller than kRowHeight, and resize relies on
    // that exact height when it multiplies it by the row count.
    m_tableView->verticalHeader()->setMinimumSectionSize(0);
    m_tableView->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_tableView->setTextElideMode(Qt::ElideRight);
    m_tableView->setWordWrap(false);
    // Typing stays in the institution field, which hands the arrow keys and Return to the list.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setFont(TWWindowControllerBase::systemFont(kTextSize));
    QPalette colors = m_tableView->palette();
    colors.setColor(QPalette::Base, Qt::white);
    colors.setColor(QPalette::Text, Qt::black);
    m_tableView->setPalette(colors);
    connect(m_tableView, &QTableView::clicked, this, [this] { rowWasClicked(); });
    // One row stays selected: a click that would leave none selects the row again.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this](const QItemSelection &, const QItemSelection &deselected) {
            // The row check skips rows the model no longer has. Selecting again emits this signal
            // once more, but a row is selected by then, so it goes no further.
            if (selectedRow() < 0 && !deselected.isEmpty()
                && deselected.indexes().first().row() < m_rows->rowCount())
                selectRow(deselected.indexes().first().row());
        });

    // Drawn over the scroll view's edges; clicks go through it to the table.
    m_scrollViewBorder = new QFrame(this);
    m_scrollViewBorder->setObjectName(QStringLiteral("scrollViewBorder"));
    m_scrollViewBorder->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scrollViewBorder->setStyleSheet(
        QStringLiteral("QFrame#scrollViewBorder { border: %1px solid %2; }")
            .arg(kBorderWidth)
            .arg(TWColor::colorwithHexString(QStringLiteral("c2c1c4"), 1.0).name()));
    FlippedGeometry::setFrame(m_scrollViewBorder, QRect(0, 0, width, height));
}

TWScrollListView::~TWScrollListView() = default;

void TWScrollListView::reloadTable()
{
    // Resetting the model drops the old selection, so the first row is selected anew; with no
    // rows, selectedRow gives -1.
    m_rows->setStringList(m_data);
    if (!m_data.isEmpty())
        selectRow(0);
    resize();
}

// Sets y and height of both views and keeps their x and width. In a list 400 high, 4 rows take 88
// pixels and y is 400 - 88 - 3 = 309 from the bottom, which leaves the 3 pixel gap on top; 20 rows
// are capped at 15, or 330 pixels. It reads the current height, so it must run again when that
// changes.
void TWScrollListView::resize()
{
    const int rows = m_rows->rowCount();
    const int visibleHeight = kRowHeight * (rows <= kMaximumVisibleRows ? rows : kMaximumVisibleRows);
    const int y = height() - visibleHeight - kTopGap;
    for (QWidget *view : { m_scrollView, static_cast<QWidget *>(m_scrollViewBorder) }) {
        const QRect frame = FlippedGeometry::frame(view);
        FlippedGeometry::setFrame(view, QRect(frame.x(), y, frame.width(), visibleHeight));
    }
    // The list is as tall as its rows: the empty rest of its frame lets clicks through to what lies beneath.
    setMask(QRegion(0, 0, width(), kTopGap + visibleHeight));
}

int TWScrollListView::selectedRow() const
{
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TWScrollListView::selectRow(int row)
{
    // Clearing and selecting in one call means the selectionChanged handler doesn't see a moment
    // without a selected row.
    m_tableView->selectionModel()->select(
        m_rows->index(row), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // NoUpdate moves the current index along without touching the selection just made.
    m_tableView->selectionModel()->setCurrentIndex(m_rows->index(row), QItemSelectionModel::NoUpdate);
    m_tableView->scrollTo(m_rows->index(row));
}

void TWScrollListView::incrementSelection()
{
    const int count = m_rows->rowCount();
    if (count == 0)
        return;
    const int selected = selectedRow();
    // Stops at the end instead of wrapping: with 5 rows, row 4 gives qMin(5, 4) and stays.
    selectRow(selected < 0 ? 0 : qMin(selected + 1, count - 1));
}

void TWScrollListView::decrementSelection()
{
    if (m_rows->rowCount() == 0)
        return;
    const int selected = selectedRow();
    // Both row 0 and no selection (-1) lead to row 0.
    selectRow(selected >= 1 ? selected - 1 : 0);
}

void TWScrollListView::selectCurrentRow()
{
    rowWasClicked();
}

void TWScrollListView::rowWasClicked()
{
    qCDebug(lcKeloCourses, "_cmd %s", "rowWasClicked");
    const int row = selectedRow();
    if (row < 0)
        return;
    // The rows may have been set again without a reload.
    if (!KELO_SOFT_ASSERT(lcKeloCourses(), row < m_data.size()))
        return;
    // A copy of the text, so the delegate is told the same name even if a receiver of the
    // notification sets new data.
    const QString picked = m_data.at(row);
    NotificationCenter::defaultCenter().post(
        QString::fromLatin1(kCreateCourseScrollListRowClickedNotification), this,
        { { QString::fromLatin1(kScrollListInstitutionNameKey), picked } });
    if (m_delegate != nullptr)
        m_delegate->scrollListViewRowWasClicked(picked);
}
