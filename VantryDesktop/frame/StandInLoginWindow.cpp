/*
 * Shows a plain login window with one label for the sign-in mode, one for the base station and a
 * menu whose items run the callbacks handed to the constructor. The mode is fixed at construction,
 * while the base station's state follows later calls. Closing the window runs the quit callback,
 * unless performClose() started the close.
 */
#include "frame/StandInLoginWindow.h"

#include "frame/FrameLog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QVBoxLayout>

StandInLoginWindow::StandInLoginWindow(LoginWindowMode mode, const MenuActions &actions, QWidget *parent)
    : QMainWindow(parent)
    , m_mode(mode)
    , m_quit(actions.quit)
{
    setObjectName(QStringLiteral("TWLoginWindow"));
    setWindowTitle(QStringLiteral("KELO"));
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(32, 32, 32, 32);
    m_label = new QLabel(modeText(mode), central);
    m_label->setObjectName(QStringLiteral("modeLabel"));
    m_label->setAlignment(Qt::AlignCenter);
    m_baseStation = new QLabel(QStringLiteral("No base station attached"), central);
    m_baseStation->setObjectName(QStringLiteral("baseStationLabel"));
    m_baseStation->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_label);
    layout->addWidget(m_baseStation);
    setCentralWidget(central);
    resize(420, 200);

    QMenu *menu = menuBar()->addMenu(QStringLiteral("KELO"));
    // The connection holds its own copy of the callback, so the caller's MenuActions need not
    // outlive the constructor. An empty callback leaves its item in the menu, doing nothing.
    const auto add
        = [&](const QString &title, const std::function<void()> &action, const QKeySequence &keys) {
              QAction *item = menu->addAction(title);
              item->setShortcut(keys);
              if (action)
                  connect(item, &QAction::triggered, this, action);
          };
    add(QStringLiteral("About KELO"), actions.about, {});
    add(QStringLiteral("Preferences…"), actions.preferences, {});
    add(QStringLiteral("KELO Help"), actions.help, QKeySequence::HelpContents);
    menu->addSeparator();
    add(QStringLiteral("Quit KELO"), actions.quit, QKeySequence::Quit);
}

QString StandInLoginWindow::modeText(LoginWindowMode mode)
{
    switch (mode) {
    case LoginWindowMode::WebLaunchToken:
        return QStringLiteral("Signing in with the web-launch token");
    case LoginWindowMode::AutoSignin:
        return QStringLiteral("Signing in with the remembered account");
    // Form shares the text after the switch; with no default case, compilers can warn when a mode
    // is added but not handled here.
    case LoginWindowMode::Form:
        break;
    }
    return QStringLiteral("Sign in with your e-mail address and password");
}

QString StandInLoginWindow::text() const
{
    return m_label->text();
}

void StandInLoginWindow::attemptInitializeAutoLogin()
{
    show();
    raise();
    activateWindow();
    qCInfo(lcKeloFrame, "Login window shown: %s", qPrintable(modeText(m_mode)));
}

void StandInLoginWindow::isMoviraGatewayConnectedUpdated(bool connected)
{
    // Flag and label change together, so baseStationShown() agrees with what is on screen; both
    // start as not attached.
    m_baseStationShown = connected;
    m_baseStation->setText(
        connected ? QStringLiteral("Base station attached") : QStringLiteral("No base station attached"));
}

bool StandInLoginWindow::handlesApplicationReopen()
{
    show();
    raise();
    activateWindow();
    return true;
}

void StandInLoginWindow::closeEvent(QCloseEvent *event)
{
    // Closing the only window of the application by hand is quitting it.
    event->accept();
    // performClose() sets the flag before it calls close(), so giving way to another login window
    // does not quit the application. The callback is tested first because calling an empty
    // std::function throws.
    if (m_quit && !m_closingForReplacement)
        m_quit();
}
