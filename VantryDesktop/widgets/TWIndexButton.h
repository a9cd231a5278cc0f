#pragma once
// A button (or check box) that carries the row of the table it sits in.

#include <QPushButton>

class TWIndexButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    qint64 index() const { return m_index; }
    void setIndex(qint64 index) { m_index = index; }

private:
    qint64 m_index = 0;
};
