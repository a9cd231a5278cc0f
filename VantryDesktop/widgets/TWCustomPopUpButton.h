#pragma once
// A pop-up button that can be told to ignore clicks: its menu then stays closed and its choice stays.

#include <QComboBox>

class TWCustomPopUpButton : public QComboBox {
    Q_OBJECT
public:
    explicit TWCustomPopUpButton(QWidget *parent = nullptr);

    bool isIgnoreInput() const { return m_isIgnoreInput; }
    void setIsIgnoreInput(bool flag) { m_isIgnoreInput = flag; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    bool m_isIgnoreInput = false;
};
