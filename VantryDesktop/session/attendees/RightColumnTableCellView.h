#pragma once
// The attendees table's right cell: one centred label with the responded mark, the check-in state
// or the quiz progress.

#include <QLabel>
#include <QWidget>

class RightColumnTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit RightColumnTableCellView(QWidget *parent = nullptr);
    QLabel *rightColumnLabel() const { return m_rightColumnLabel; }

private:
    QLabel *m_rightColumnLabel;
};
