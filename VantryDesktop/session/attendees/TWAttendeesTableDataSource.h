#pragma once
// The attendees table's rows and columns as Qt's table reads them: each cell's text, alignment and
// colour come from the table's controller, which owns this data source.

#include <QAbstractTableModel>
#include <QString>

class TWAttendeesTableViewController;

class TWAttendeesTableDataSource : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TWAttendeesTableDataSource(TWAttendeesTableViewController *controller);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void setRightColumnTitle(const QString &title);
    // Everything may have changed.
    void reload();
    // Only the column's cells changed; the rows stay as they are.
    void reloadColumn(int column);

private:
    TWAttendeesTableViewController *m_controller;
    QString m_rightColumnTitle;
};
