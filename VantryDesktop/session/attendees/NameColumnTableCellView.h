#pragma once
// The attendees table's name cell: one label with the row's display name.

#include <QLabel>
#include <QWidget>

// The cell identifiers of the attendees table's columns.
inline constexpr char kNameTableCellViewIdentifier[] = "nameTableCellView";
inline constexpr char kRightColumnTableCellViewIdentifier[] = "rightColumnTableCellView";

class NameColumnTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit NameColumnTableCellView(QWidget *parent = nullptr);
    QLabel *nameLabel() const { return m_nameLabel; }

private:
    QLabel *m_nameLabel;
};
