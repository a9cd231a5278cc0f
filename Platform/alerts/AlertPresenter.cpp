/*
 * Picks who answers an alert and turns the alert into a modal message box or an automatic answer.
 * An answer is an index into the alert's button titles, so the presenters and the rules for the
 * cancel and default answers all read the titles through buttonsOf. The message box asks those
 * rules which button Escape and Return stand for, and falls back on the cancel answer when no
 * button was clicked.
 */
#include "AlertPresenter.h"

#include <QApplication>
#include <QLabel>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

Q_LOGGING_CATEGORY(lcAlerts, "kelo.platform.alerts")

namespace {

// Gives at least one title, so index 0 is a valid answer for every alert.
QStringList buttonsOf(const Alert &alert)
{
    return alert.buttons.isEmpty() ? QStringList { QStringLiteral("OK") } : alert.buttons;
}

class MessageBoxPresenter : public AlertPresenter {
public:
    int runModal(const Alert &alert) override
    {
        QMessageBox box;
        box.setWindowModality(Qt::ApplicationModal);
        // An alert's texts carry the service's messages and names: shown as they stand, never as rich text.
        box.setTextFormat(Qt::PlainText);
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        // Qt creates this label only once there is an informative text, so the lookup has to
        // follow setInformativeText; without a text it finds nothing.
        if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            informative->setTextFormat(Qt::PlainText);
        switch (alert.style) {
        case AlertStyle::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case AlertStyle::Informational:
            box.setIcon(QMessageBox::Information);
            break;
        case AlertStyle::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        }
        if (!alert.iconPath.isEmpty()) {
            const QPixmap icon(alert.iconPath);
            // An image that can't be loaded leaves the style's icon in place.
            if (!icon.isNull())
                box.setIconPixmap(icon);
        }
        const QStringList titles = buttonsOf(alert);
        QList<QAbstractButton *> buttons;
        for (int i = 0; i < titles.size(); ++i) {
            // Qt may lay the buttons out by role in another order than the titles; the list keeps
            // title order, so its indexes remain the answers.
            const QMessageBox::ButtonRole role = i == 0 ? QMessageBox::AcceptRole
                : i == 1                                ? QMessageBox::RejectRole
                                                        : QMessageBox::ActionRole;
            buttons.append(box.addButton(titles[i], role));
        }
        const int cancel = cancelAnswer(alert);
        // Escape and the close box: the answer that changes nothing, whatever role Qt gives each button.
        box.setEscapeButton(buttons.at(cancel));
        // Return and the focus on one button: the default answer, which keeps the instructor's work.
        box.setDefaultButton(static_cast<QPushButton *>(buttons.at(defaultAnswer(alert))));
        if (alert.windowLevel != kNormalWindowLevel)
            WindowLevels::current().setWindowLevel(&box, alert.windowLevel);
        // The rejection ends exec() without a clicked button, so the cancel answer is returned.
        if (alert.closesWith)
            QObject::connect(alert.closesWith.data(), &QObject::destroyed, &box, &QMessageBox::reject);
        if (alert.liveMessageText)
            QObject::connect(alert.liveMessageText.data(), &AlertText::changed, &box, &QMessageBox::setText);
        // Answered, the keys go back to the window that had them: the window manager would pick its own.
        const QPointer<QWidget> before = QApplication::activeWindow();
        box.exec();
        if (before && before->isVisible())
            before->activateWindow();
        const qsizetype chosen = buttons.indexOf(box.clickedButton());
        return chosen >= 0 ? int(chosen) : cancel;
    }
};

class AutoAnswerPresenter : public AlertPresenter {
public:
    int runModal(const Alert &alert) override
    {
        qCInfo(lcAlerts).noquote() << "alert:" << alert.messageText << "|" << alert.informativeText << "|"
                                   << buttonsOf(alert).join(QLatin1Char('/')) << "-> answered"
                                   << buttonsOf(alert).first();
        return 0;
    }
};

// Borrowed, not deleted here; null means that the message box is used.
AlertPresenter *g_applicationPresenter = nullptr;

} // namespace

AlertPresenter &AlertPresenter::realInstance()
{
    // Checked at each call and before the application's presenter, so the variable overrides a
    // registered one.
    if (answersUnattended()) {
        static AutoAnswerPresenter presenter;
        return presenter;
    }
    if (g_applicationPresenter != nullptr)
        return *g_applicationPresenter;
    static MessageBoxPresenter presenter;
    return presenter;
}

void AlertPresenter::setApplicationPresenter(AlertPresenter *presenter)
{
    g_applicationPresenter = presenter;
}

AlertPresenter *AlertPresenter::applicationPresenter()
{
    return g_applicationPresenter;
}

// A valid cancelButton wins, then a button titled exactly "Cancel", then the first. If that is the
// destructive one, another is taken: for "Discard" and "Keep" with destructiveButton 0 and no
// cancelButton, 0 becomes 1. A single button stays the answer even when destructive.
int AlertPresenter::cancelAnswer(const Alert &alert)
{
    const QStringList titles = buttonsOf(alert);
    int cancel = 0;
    if (alert.cancelButton >= 0 && alert.cancelButton < titles.size())
        cancel = alert.cancelButton;
    else if (const qsizetype titled = titles.indexOf(QLatin1String("Cancel")); titled >= 0)
        cancel = int(titled);
    // An answer that gives the instructor's work up changes something, whatever it was named.
    if (cancel == alert.destructiveButton && titles.size() > 1)
        cancel = alert.destructiveButton == 0 ? 1 : 0;
    return cancel;
}

// The first button, unless it is destructive and there is another: "Delete" and "Cancel" with
// destructiveButton 0 give 1.
int AlertPresenter::defaultAnswer(const Alert &alert)
{
    return alert.destructiveButton == 0 && buttonsOf(alert).size() > 1 ? cancelAnswer(alert) : 0;
}

bool AlertPresenter::answersUnattended()
{
    // Being set is enough, even to an empty value.
    return qEnvironmentVariableIsSet("KELO_ALERTS_AUTO_ANSWER");
}
