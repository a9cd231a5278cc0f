#pragma once
// A plain view that fills what it draws with one colour: the master toolbar's collapsed header.

#include <QColor>
#include <QWidget>

class TWCustomBox : public QWidget {
    Q_OBJECT
public:
    explicit TWCustomBox(QWidget *parent = nullptr);

    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
};
