#include "frame/MainWindow.h"

#include "ui_MainWindow.h"

#include <QCloseEvent>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui::MainWindow>())
{
    m_ui->setupUi(this);
    m_ui->actionQuit->setShortcut(QKeySequence::Quit);
    connect(m_ui->actionQuit, &QAction::triggered, this, &MainWindow::quitRequested);
}

MainWindow::~MainWindow() = default;

QString MainWindow::placeholderText() const
{
    return m_ui->placeholderLabel->text();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The window is the whole application for now: closing it is quitting.
    event->accept();
    emit quitRequested();
}
