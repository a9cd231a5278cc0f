#pragma once
// A text field that carries the row of the table it sits in, such as a points column.

#include <QLineEdit>

class TWIndexTextField : public QLineEdit {
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
    qint64 row() const { return m_row; }
    void setRow(qint64 row) { m_row = row; }

private:
    qint64 m_row = 0;
};
