#pragma once
// A grid of equally sized cells inside a scroll area. Only the rows in sight, plus one row above and
// one below, have cell widgets; the others wait in per-identifier reuse queues for the data source.
// Selects by mouse and arrow keys, reports double clicks, marks the hovered cell.

#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

#include <limits>
#include <map>
#include <set>
#include <vector>

class QAbstractScrollArea;
class QKeyEvent;
class TWCollectionViewCell;
class TWCollectionViewDataSource;
class TWCollectionViewDelegate;

class TWCollectionView : public QWidget {
    Q_OBJECT
public:
    using IndexSet = std::set<quint64>;
    struct Range {
        quint64 location = 0;
        quint64 length = 0;
        bool operator==(const Range &) const = default;
    };

    // No such index (points outside the grid, empty places).
    static constexpr quint64 kNotFound = quint64(std::numeric_limits<qint64>::max());
    // A desired column or row count that is not set.
    static constexpr quint64 kUnset = std::numeric_limits<quint64>::max();

    explicit TWCollectionView(QWidget *parent = nullptr);
    ~TWCollectionView() override;

    // Data source and delegate are not owned; their owner clears them before it goes.
    TWCollectionViewDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(TWCollectionViewDataSource *dataSource) { m_dataSource = dataSource; }
    TWCollectionViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(TWCollectionViewDelegate *delegate) { m_delegate = delegate; }

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    bool unselectOnMouseUp() const { return m_unselectOnMouseUp; }
    void setUnselectOnMouseUp(bool unselect) { m_unselectOnMouseUp = unselect; }

    QSizeF cellSize() const { return m_cellSize; }
    void setCellSize(const QSizeF &size);
    quint64 desiredNumberOfColumns() const { return m_desiredNumberOfColumns; }
    void setDesiredNumberOfColumns(quint64 columns);
    quint64 desiredNumberOfRows() const { return m_desiredNumberOfRows; }
    void setDesiredNumberOfRows(quint64 rows);

    quint64 numberOfColumns() const { return m_numberOfColumns; }
    quint64 numberOfRows() const { return m_numberOfRows; }
    quint64 numberOfCells() const { return m_numberOfCells; }
    IndexSet selection() const { return m_selection; }

    // Moves and sizes the view, then lays the grid out again (which may change the size once more).
    void setFrame(const QRect &frame);
    void updateLayout();
    void reloadData();
    // Between these, layouts and reloads wait; the commit runs one reload if any was asked for,
    // else one layout.
    void beginChanges();
    void commitChanges();

    TWCollectionViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);
    TWCollectionViewCell *cellAtIndex(quint64 index) const;
    // How many cell widgets are placed now.
    qsizetype numberOfPlacedCells() const { return qsizetype(m_visibleCells.size()); }

    void selectCellAtIndex(quint64 index);
    void selectCellsAtIndexes(const IndexSet &indexes);
    void deselectCellAtIndex(quint64 index);
    void deselectCellsAtIndexes(const IndexSet &indexes);
    void deselectAllCells();

    QRectF rectForCellAtIndex(quint64 index) const;
    // (column, row) of a cell.
    QPointF positionOfCellAtIndex(quint64 index) const;
    quint64 indexOfCellAtPosition(const QPointF &position) const;
    quint64 indexOfCellAtPoint(const QPointF &point) const;
    IndexSet indexesOfCellsInRect(const QRectF &rect) const;
    // The band of whole rows that have cells: those in sight, one above and one below.
    Range visibleRange() const;
    // The part of the view inside every ancestor's bounds (the scroll area's viewport among them).
    QRect visibleRect() const;

    void hoverOverCellAtIndex(quint64 index);
    void hoverOutOfCellAtIndex(quint64 index);
    void hoverOutOfLastCell();

    void queueCell(TWCollectionViewCell *cell);
    void reorderCellsAnimated(bool animated);
    void removeInvisibleCells();
    void addMissingCells();
    void scrollViewDidScroll();
    // Scrolls the enclosing scroll area so that point (in view coordinates) is at its top left, as
    // far as the scroll range allows.
    void scrollPoint(const QPointF &point);

    // The view's own key handling; windows forward key presses here.
    void keyDown(QKeyEvent *event);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void attachToScrollArea();
    void forwardKeyToDelegate(QKeyEvent *event);
    bool cellSizeIsUsable() const;

    bool m_allowsSelection = true;
    bool m_allowsMultipleSelection = false;
    TWCollectionViewDataSource *m_dataSource = nullptr;
    TWCollectionViewDelegate *m_delegate = nullptr;
    quint64 m_desiredNumberOfColumns = kUnset;
    quint64 m_desiredNumberOfRows = kUnset;
    quint64 m_numberOfColumns = 1;
    quint64 m_numberOfRows = 0;
    quint64 m_numberOfCells = 0;
    QSizeF m_cellSize { 32, 32 };
    quint64 m_lastHoverCellIndex = kUnset;
    std::map<QString, std::vector<TWCollectionViewCell *>> m_reusableCellQueues;
    std::map<quint64, TWCollectionViewCell *> m_visibleCells;
    IndexSet m_selection;
    double m_lastSelection = 0;
    double m_lastDoubleClick = 0;
    bool m_unselectOnMouseUp = false;
    bool m_updatingData = false;
    bool m_calledReloadData = false;
    bool m_applyingLayout = false;
    QPointer<QAbstractScrollArea> m_scrollArea;
};
