#pragma once
// The application's main window; with no instructor windows built yet, it says there is nothing
// to show and offers the way out.

#include <QMainWindow>

#include <memory>

namespace Ui {
class MainWindow;
}

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    QString placeholderText() const;

signals:
    // The user asked to quit: the Quit action, or closing this window.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const std::unique_ptr<Ui::MainWindow> m_ui;
};
