#pragma once
// The rows and sizes of the scroll pick list: one text per row, at most maxRows shown before the list
// scrolls. A frame size of 0 keeps the layout's own.

#include <QList>
#include <QString>
#include <QStringList>

// One row of the pick list.
struct TWScrollListViewTableAdapter {
    QString fieldStringValue;
};

class TWScrollListViewModel {
public:
    TWScrollListViewModel();
    ~TWScrollListViewModel();
    TWScrollListViewModel(const TWScrollListViewModel &) = delete;
    TWScrollListViewModel &operator=(const TWScrollListViewModel &) = delete;

    // The rows become one adapter per value, in order.
    void setupWithValuesInArray(const QStringList &values);

    QList<TWScrollListViewTableAdapter> &rows() { return m_rows; }
    const QList<TWScrollListViewTableAdapter> &rows() const { return m_rows; }
    qint64 maxRows() const { return m_maxRows; }
    void setMaxRows(qint64 rows) { m_maxRows = rows; }
    qint64 rowHeight() const { return m_rowHeight; }
    void setRowHeight(qint64 height) { m_rowHeight = height; }
    qint64 textSize() const { return m_textSize; }
    void setTextSize(qint64 size) { m_textSize = size; }
    qint64 frameWidth() const { return m_frameWidth; }
    void setFrameWidth(qint64 width) { m_frameWidth = width; }
    qint64 frameHeight() const { return m_frameHeight; }
    void setFrameHeight(qint64 height) { m_frameHeight = height; }

private:
    QList<TWScrollListViewTableAdapter> m_rows;
    qint64 m_maxRows = 8;
    qint64 m_rowHeight = 45;
    qint64 m_textSize = 18;
    qint64 m_frameWidth = 200;
    qint64 m_frameHeight = 400;
};
