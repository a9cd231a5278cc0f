#include "widgets/TWAlertPresenter.h"

#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWImages.h"
#include "widgets/TWWindowPlacement.h"

#include "bundle/BundleInfo.h"

#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int kIconSide = 56;
constexpr char kCancelTitle[] = "Cancel";

QPixmap iconFor(const Alert &alert)
{
    if (!alert.iconPath.isEmpty()) {
        const QPixmap given = QIcon(alert.iconPath).pixmap(kIconSide, kIconSide);
        if (!given.isNull())
            return given;
    }
    return TWImages::pixmap(QString::fromUtf8(kAlertIconImage), QSize(kIconSide, kIconSide));
}

// Closed without a button: Cancel where there is one, else the last button, the way out.
int wayOut(const QStringList &titles)
{
    const qsizetype cancel = titles.indexOf(QLatin1String(kCancelTitle));
    return int(cancel >= 0 ? cancel : titles.size() - 1);
}

} // namespace

QString TWAlertPresenter::windowTitle()
{
    return BundleInfo::bundleName();
}

TWAlertPresenter &TWAlertPresenter::shared()
{
    static TWAlertPresenter presenter;
    return presenter;
}

void TWAlertPresenter::install()
{
    AlertPresenter::setApplicationPresenter(&shared());
}

int TWAlertPresenter::runModal(const Alert &alert)
{
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    return titles.size() <= 2 ? runInAlertWindow(alert, titles) : runInMessageBox(alert, titles);
}

std::unique_ptr<TWAlertWindowController> TWAlertPresenter::alertWindowFor(
    const Alert &alert, const std::function<void(int)> &answered)
{
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    auto controller = std::make_unique<TWAlertWindowController>(
        QString::fromUtf8(kAlertWindow), alert.messageText, alert.informativeText);
    QDialog *window = controller->window();
    window->setWindowTitle(windowTitle());
    controller->addDefaultButtonWithTitle(titles.first(), [answered] { answered(0); });
    if (titles.size() > 1) {
        controller->addAlternateButtonWithTitle(titles.at(1), [answered] { answered(1); });
    } else {
        controller->alternateButton()->hide();
        // The one button takes the focus the alternate would have had.
        controller->defaultButton()->setFocus();
    }
    if (auto *message = window->findChild<QLabel *>(QStringLiteral("messageLabel")))
        message->setVisible(!alert.informativeText.isEmpty());
    if (auto *icon = window->findChild<QLabel *>(QStringLiteral("iconLabel")))
        icon->setPixmap(iconFor(alert));
    return controller;
}

int TWAlertPresenter::runInAlertWindow(const Alert &alert, const QStringList &titles)
{
    int chosen = -1;
    QPointer<QDialog> window;
    const std::unique_ptr<TWAlertWindowController> controller
        = alertWindowFor(alert, [&chosen, &window](int index) {
              chosen = index;
              if (window)
                  window->accept();
          });
    window = controller->window();
    exec(window, alert.windowLevel);
    return chosen >= 0 ? chosen : wayOut(titles);
}

int TWAlertPresenter::runInMessageBox(const Alert &alert, const QStringList &titles)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(alert.messageText);
    box.setInformativeText(alert.informativeText);
    // The message box guesses the format of its second line on its own; an alert's texts carry the
    // service's messages and names, shown as they stand.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.setIconPixmap(iconFor(alert));
    // The alert window's title line.
    box.setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; font-size: 14px; }"));
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : i == 1                                ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        buttons.append(box.addButton(titles.at(i), role));
    }
    box.setDefaultButton(static_cast<QPushButton *>(buttons.first()));
    if (const qsizetype cancel = titles.indexOf(QLatin1String(kCancelTitle)); cancel >= 0)
        box.setEscapeButton(buttons.at(cancel));
    exec(&box, alert.windowLevel);
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen >= 0 ? int(chosen) : wayOut(titles);
}

void TWAlertPresenter::exec(QDialog *window, int windowLevel)
{
    window->setWindowTitle(windowTitle());
    window->setWindowModality(Qt::ApplicationModal);
    window->adjustSize();
    TWWindowPlacement::centerOnOpener(window, TWWindowPlacement::openerOf(window));
    if (windowLevel != kNormalWindowLevel)
        WindowLevels::current().setWindowLevel(window, windowLevel);
    if (m_shownHandler) {
        const ShownHandler handler = m_shownHandler;
        QTimer::singleShot(0, window, [handler, window] { handler(window); });
    }
    window->exec();
}
