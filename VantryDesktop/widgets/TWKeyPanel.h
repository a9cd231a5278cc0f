#pragma once
// A panel (a tool window) that can take keyboard focus whatever its style.

#include <QWidget>

class TWKeyPanel : public QWidget {
    Q_OBJECT
public:
    explicit TWKeyPanel(QWidget *parent = nullptr);
    bool canBecomeKeyWindow() const { return true; }
};
