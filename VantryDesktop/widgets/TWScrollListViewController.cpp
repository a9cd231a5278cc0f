#include "widgets/TWScrollListViewController.h"

#include "widgets/TWColor.h"
#include "widgets/TWLabel.h"
#include "widgets/TWWindowControllerBase.h"
#include "widgets/WidgetsLog.h"

#include "dispatch/SoftAssert.h"
#include "geometry/FlippedGeometry.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The table's own row height in the layout, kept when the model's is 0.
constexpr int kLayoutRowHeight = 17;
constexpr int kLabelMargin = 25;

// A model size, or the current one where it is 0.
QSize sizeOr(qint64 width, qint64 height, const QSize &current)
{
    return QSize(width != 0 ? int(width) : current.width(), height != 0 ? int(height) : current.height());
}

} // namespace

TableCellView::TableCellView(QWidget *parent)
    : QWidget(parent)
    , m_label(new TWLabel(this))
{
    setObjectName(QStringLiteral("cell"));
    // Clicks go through to the table, which selects the row and reports it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 0, 6, 0);
    layout->addWidget(m_label);
}

TWScrollListViewController::TWScrollListViewController(QObject *parent)
    : QObject(parent)
    , m_model(std::make_unique<TWScrollListViewModel>())
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "TWScrollListViewController");
}

TWScrollListViewController::TWScrollListViewController(
    qint64 textSize, qint64 rowHeight, qint64 maxRows, qint64 frameWidth, qint64 frameHeight, QObject *parent)
    : TWScrollListViewController(parent)
{
    m_model->setTextSize(textSize);
    m_model->setRowHeight(rowHeight);
    m_model->setMaxRows(maxRows);
    m_model->setFrameWidth(frameWidth);
    m_model->setFrameHeight(frameHeight);
}

TWScrollListViewController::~TWScrollListViewController()
{
    qCDebug(lcKeloWidgets, "%d %s %s", __LINE__, __FILE__, "~TWScrollListViewController");
    // A view never handed to a host is still ours.
    if (m_view && m_view->parent() == nullptr)
        delete m_view.data();
}

QWidget *TWScrollListViewController::view()
{
    if (!m_view)
        loadView();
    return m_view;
}

void TWScrollListViewController::loadView()
{
    m_view = new QWidget;
    m_view->resize(kLayoutSize);
    m_scrollView = new QWidget(m_view);
    m_scrollView->setGeometry(QRect(QPoint(0, 0), kLayoutSize));
    m_tableView = new QTableWidget(0, 1, m_scrollView);
    auto *layout = new QVBoxLayout(m_scrollView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tableView);
    m_tableView->horizontalHeader()->hide();
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setMinimumSectionSize(0);
    m_tableView->verticalHeader()->setDefaultSectionSize(kLayoutRowHeight + kIntercellSpacing.height());
    m_tableView->setShowGrid(false);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Typing stays in the field the list hangs under.
    m_tableView->setFocusPolicy(Qt::NoFocus);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_tableView, &QTableWidget::clicked, this, [this] { rowWasClicked(); });

    // Drawn over the list's edges, as a border; clicks pass through it.
    m_scrollViewBorderView = new QFrame(m_view);
    m_scrollViewBorderView->setObjectName(QStringLiteral("scrollViewBorderView"));
    m_scrollViewBorderView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_scrollViewBorderView->setStyleSheet(
        QStringLiteral("QFrame#scrollViewBorderView { border: 2px solid %1; }")
            .arg(TWColor::colorwithHexString(QStringLiteral("c2c1c4"), 1.0).name()));
    m_scrollViewBorderView->setGeometry(m_scrollView->geometry());

    const TWScrollListViewModel &model = *m_model;
    m_scrollViewBorderView->resize(sizeOr(model.frameWidth(), model.frameHeight(), m_scrollView->size()));
    if (model.rowHeight() != 0)
        m_tableView->verticalHeader()->setDefaultSectionSize(
            int(model.rowHeight()) + kIntercellSpacing.height());
    m_view->resize(sizeOr(model.frameWidth(), model.frameHeight(), m_view->size()));
    m_scrollView->resize(sizeOr(model.frameWidth(), model.frameHeight(), m_scrollView->size()));
}

int TWScrollListViewController::tableRowHeight() const
{
    return m_tableView->verticalHeader()->defaultSectionSize() - kIntercellSpacing.height();
}

int TWScrollListViewController::selectedRow() const
{
    if (m_tableView == nullptr)
        return -1;
    const QModelIndexList selected = m_tableView->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void TWScrollListViewController::reloadTable()
{
    view();
    const QList<TWScrollListViewTableAdapter> &rows = m_model->rows();
    m_tableView->clearSelection();
    m_tableView->setRowCount(0);
    m_tableView->setRowCount(int(rows.size()));
    const QFont font = TWWindowControllerBase::systemFont(qreal(m_model->textSize()));
    for (int row = 0; row < rows.size(); ++row) {
        auto *cell = new TableCellView;
        cell->label()->setText(rows.at(row).fieldStringValue);
        cell->label()->setFont(font);
        cell->label()->setMaximumWidth(qMax(0, m_view->width() - kLabelMargin));
        m_tableView->setCellWidget(row, 0, cell);
    }
    if (!rows.isEmpty())
        selectRow(0);
    resize();
}

void TWScrollListViewController::resize()
{
    view();
    // No more rows than the list's frame holds: a taller list would run past what it hangs in, its last
    // row and its scroll arrow cut off.
    const int pitch = tableRowHeight() + kIntercellSpacing.height();
    const qint64 fitting = pitch > 0 ? m_view->height() / pitch : 0;
    const int n = int(
        qMin<qint64>(qMin<qint64>(m_tableView->rowCount(), qMax<qint64>(0, m_model->maxRows())), fitting));
    const int height = n * pitch;
    // Against the top edge of the view, whose frames count from its bottom.
    const QRect frame(m_scrollView->x(), m_view->height() - height, m_scrollView->width(), height);
    FlippedGeometry::setFrame(m_scrollView, frame);
    FlippedGeometry::setFrame(m_scrollViewBorderView, frame);
    if (m_delegate != nullptr)
        m_delegate->scrollListViewHeightDidResize(height);
}

void TWScrollListViewController::selectRow(int row)
{
    m_tableView->selectRow(row);
    m_tableView->scrollTo(m_tableView->model()->index(row, 0));
}

void TWScrollListViewController::incrementSelection()
{
    view();
    const int count = m_tableView->rowCount();
    if (count == 0)
        return;
    const int selected = selectedRow();
    selectRow(qMin(selected < 0 ? 0 : selected + 1, count - 1));
}

void TWScrollListViewController::decrementSelection()
{
    view();
    if (m_tableView->rowCount() == 0)
        return;
    const int selected = selectedRow();
    selectRow(selected >= 1 ? selected - 1 : 0);
}

void TWScrollListViewController::selectCurrentRow()
{
    rowWasClicked();
}

void TWScrollListViewController::rowWasClicked()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // The model's rows may have been replaced without a reload yet.
    if (!KELO_SOFT_ASSERT(lcKeloWidgets(), row < m_model->rows().size()))
        return;
    if (m_delegate != nullptr)
        m_delegate->scrollListViewRowWasClicked(m_model->rows().at(row).fieldStringValue);
}

bool TWScrollListViewController::handleFieldKey(const QKeyEvent &event, bool listShown)
{
    switch (event.key()) {
    case Qt::Key_Up:
        decrementSelection();
        return true;
    case Qt::Key_Down:
        incrementSelection();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With the list showing Return picks its row; else it goes on to the form's default button.
        if (listShown) {
            selectCurrentRow();
            return true;
        }
        return false;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // While the list shows, the keyboard stays with the field and the list.
        return listShown;
    default:
        return false;
    }
}
