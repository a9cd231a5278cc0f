#pragma once
// A plain window standing for an account window that is not built yet (account creation, password
// recovery): it says which window it stands for and closes with its one button.

#include <QWidget>

#include <functional>

class StandInAccountWindow : public QWidget {
    Q_OBJECT
public:
    StandInAccountWindow(const QString &title, const QString &text, QWidget *parent = nullptr);

    // Called once as the window closes, however it is closed.
    void setOnClose(std::function<void()> onClose) { m_onClose = std::move(onClose); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::function<void()> m_onClose;
};
