#include "widgets/TWAlertPresenter.h"

#include "widgets/TWAlertFocusReturn.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"
#include "widgets/TWImages.h"
#include "widgets/TWWindowPlacement.h"

#include "bundle/BundleInfo.h"

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kIconSide = 56;
constexpr char kAnswerProperty[] = "alertAnswer";

QPixmap iconFor(const Alert &alert)
{
    if (!alert.iconPath.isEmpty()) {
        const QPixmap given = QIcon(alert.iconPath).pixmap(kIconSide, kIconSide);
        if (!given.isNull())
            return given;
    }
    return TWImages::pixmap(QString::fromUtf8(kAlertIconImage), QSize(kIconSide, kIconSide));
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
    TWAlertFocusReturn::trackKeys();
}

int TWAlertPresenter::runModal(const Alert &alert)
{
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    return titles.size() <= 2 ? runInAlertWindow(alert) : runInMessageBox(alert);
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
    if (titles.size() > 1)
        controller->addAlternateButtonWithTitle(titles.at(1), [answered] { answered(1); });
    else
        controller->alternateButton()->hide();
    // The answer that gives the instructor's work up never has the keys.
    if (alert.destructiveButton == 0)
        controller->setDestructiveButton(controller->defaultButton());
    else if (alert.destructiveButton == 1 && titles.size() > 1)
        controller->setDestructiveButton(controller->alternateButton());
    // Escape and the close box: the answer that changes nothing.
    controller->setCancelButton(
        cancelAnswer(alert) == 1 ? controller->alternateButton() : controller->defaultButton());
    if (auto *message = window->findChild<QLabel *>(QStringLiteral("messageLabel")))
        message->setVisible(!alert.informativeText.isEmpty());
    if (auto *icon = window->findChild<QLabel *>(QStringLiteral("iconLabel")))
        icon->setPixmap(iconFor(alert));
    return controller;
}

int TWAlertPresenter::runInAlertWindow(const Alert &alert)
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
    exec(window, alert);
    // Closed without a button (Escape, the close box, the question gone): the answer that changes nothing.
    return chosen >= 0 ? chosen : cancelAnswer(alert);
}

std::unique_ptr<QMessageBox> TWAlertPresenter::messageBoxFor(const Alert &alert)
{
    const QStringList titles = alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
    auto box = std::make_unique<QMessageBox>();
    box->setTextFormat(Qt::PlainText);
    box->setText(alert.messageText);
    box->setInformativeText(alert.informativeText);
    // The message box guesses the format of its second line on its own; an alert's texts carry the
    // service's messages and names, shown as they stand.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setIconPixmap(iconFor(alert));
    // The alert window's title line.
    box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { font-weight: bold; font-size: 14px; }"));
    QList<QPushButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
            : i == 1                                ? QMessageBox::RejectRole
                                                    : QMessageBox::ActionRole;
        buttons.append(box->addButton(titles.at(i), role));
        // The box lays its buttons out in an order of its own: each keeps its answer.
        buttons.last()->setProperty(kAnswerProperty, int(i));
        if (i == alert.destructiveButton)
            buttons.last()->setProperty(kDestructiveButtonProperty, true);
    }
    // Return and the focus on one button, which keeps the instructor's work; every button of a message
    // box is pressed by Return while it has the focus.
    box->setDefaultButton(buttons.at(defaultAnswer(alert)));
    // Escape and the close box answer with the button that changes nothing, whatever role Qt gives it.
    box->setEscapeButton(buttons.at(cancelAnswer(alert)));
    QMessageBox *answered = box.get();
    TWAlertFocusReturn::watch(answered, [answered] { return answered->clickedButton() != nullptr; });
    return box;
}

int TWAlertPresenter::runInMessageBox(const Alert &alert)
{
    const std::unique_ptr<QMessageBox> box = messageBoxFor(alert);
    exec(box.get(), alert);
    const QAbstractButton *clicked = box->clickedButton();
    return clicked != nullptr ? clicked->property(kAnswerProperty).toInt() : cancelAnswer(alert);
}

int TWAlertPresenter::levelAboveShownWindows(const QWidget *alertWindow, int level)
{
    // The alert holds the program until it is answered: it must not open under a window kept on top (a live
    // session's toolbar, its poll window), which would hide its text and leave only its button in sight.
    for (const QWidget *shown : QApplication::topLevelWidgets())
        if (shown != alertWindow && shown->isVisible())
            level = std::max(level, WindowLevels::current().windowLevel(shown));
    return level;
}

void TWAlertPresenter::exec(QDialog *window, const Alert &alert)
{
    const int windowLevel = levelAboveShownWindows(window, alert.windowLevel);
    window->setWindowTitle(windowTitle());
    window->setWindowModality(Qt::ApplicationModal);
    TWWindowPlacement::fitToContents(window);
    const QPointer<QWidget> opener = TWWindowPlacement::openerOf(window);
    TWWindowPlacement::centerOnOpener(window, opener);
    if (windowLevel != kNormalWindowLevel)
        WindowLevels::current().setWindowLevel(window, windowLevel);
    if (m_shownHandler) {
        const ShownHandler handler = m_shownHandler;
        QTimer::singleShot(0, window, [handler, window] { handler(window); });
    }
    if (alert.liveMessageText) {
        // The alert window shows the message as its title line; a message box as its text.
        auto *box = qobject_cast<QMessageBox *>(window);
        QLabel *title = box != nullptr ? nullptr : window->findChild<QLabel *>(QStringLiteral("titleLabel"));
        QObject::connect(
            alert.liveMessageText.data(), &AlertText::changed, window, [box, title](const QString &text) {
                if (box != nullptr)
                    box->setText(text);
                else if (title != nullptr)
                    title->setText(text);
            });
    }
    if (alert.closesWith)
        QObject::connect(alert.closesWith.data(), &QObject::destroyed, window, &QDialog::reject);
    window->exec();
}
