// Every alert and question the screen gallery registers, in every window it shows them: the button drawn
// with the focus is the one Return presses, and where an answer overwrites or removes what the instructor
// made by hand, Return gives the other, and every button whose title says it gives work up is marked as doing
// so. An alert registered later is walked without being listed here.
#include "GalleryFields.h"

#include "gallery/ScreenGallery.h"
#include "widgets/TWAlertViewModel.h"
#include "widgets/TWAlertWindowController.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool isAlertWindow(const QWidget *widget)
{
    if (qobject_cast<const QMessageBox *>(widget) != nullptr)
        return true;
    if (qobject_cast<const QDialog *>(widget) == nullptr)
        return false;
    const QString name = widget->objectName();
    return name == QLatin1String(kAlertWindow) || name == QLatin1String(kAutologinTokenLoadErrorAlertWindow)
        || name == QLatin1String(kAutoUpdateErrorAlertWindow);
}

struct Pressed {
    QPushButton *focused = nullptr;
    QPushButton *byReturn = nullptr;
};

// Return pressed where the keys are, the buttons' own answers cut off first: the picture's callers must not
// run (a gallery window is signed in nowhere).
Pressed pressReturn(QWidget *alert)
{
    Pressed pressed;
    pressed.focused = qobject_cast<QPushButton *>(alert->focusWidget());
    for (QPushButton *button : alert->findChildren<QPushButton *>()) {
        QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
        QObject::connect(button, &QAbstractButton::clicked, alert, [&pressed, button] {
            if (pressed.byReturn == nullptr)
                pressed.byReturn = button;
        });
    }
    QTest::keyClick(alert->focusWidget() != nullptr ? alert->focusWidget() : alert, Qt::Key_Return);
    return pressed;
}

// Whether a button's title says it gives the instructor's work up (removes, overwrites or drops it): such a
// button is marked, so that Return and the focus are never on it. Read from the title, not from the mark: a
// question that forgets the mark is caught.
bool titleGivesWorkUp(const QString &title)
{
    static const QStringList words = { QStringLiteral("Delete"), QStringLiteral("Discard"),
        QStringLiteral("Overwrite"), QStringLiteral("Remove"), QStringLiteral("Replace"),
        QStringLiteral("Quit Anyway"), QStringLiteral("Don't Save") };
    for (const QString &word : words) {
        if (title.contains(word, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString titleOf(const QPushButton *button)
{
    return button != nullptr ? button->text() : QStringLiteral("(none)");
}

} // namespace

TEST(GalleryAlerts, ReturnPressesTheFocusedButtonAndKeepsTheInstructorsWork)
{
    QStringList faults;
    int alerts = 0;
    int withDestructiveAnswer = 0;
    for (const ScreenGallery::Entry &entry : ScreenGallery::shared().entries()) {
        const std::unique_ptr<QWidget> widget = gallery_fields::shownEntry(entry);
        if (!widget)
            continue;
        QList<QPointer<QWidget>> found;
        for (QWidget *each : QApplication::allWidgets()) {
            if (each->isVisible() && isAlertWindow(each))
                found.append(each);
        }
        for (const QPointer<QWidget> &alert : found) {
            if (!alert)
                continue;
            ++alerts;
            const QString where = ScreenGallery::fileName(entry) + QStringLiteral(": ");
            bool destructive = false;
            for (const QPushButton *button : alert->findChildren<QPushButton *>()) {
                const bool marked = button->property(kDestructiveButtonProperty).toBool();
                destructive = destructive || marked;
                if (!marked && titleGivesWorkUp(button->text()))
                    faults << where
                            + QStringLiteral("\"%1\" gives the instructor's work up and is not marked so")
                                  .arg(button->text());
            }
            withDestructiveAnswer += destructive ? 1 : 0;
            const Pressed pressed = pressReturn(alert);
            if (pressed.focused == nullptr || !pressed.focused->isVisible())
                faults << where + QStringLiteral("no shown button has the focus");
            if (pressed.byReturn != pressed.focused)
                faults << where
                        + QStringLiteral("the focus is drawn on \"%1\", Return presses \"%2\"")
                              .arg(titleOf(pressed.focused), titleOf(pressed.byReturn));
            if (pressed.byReturn != nullptr
                && pressed.byReturn->property(kDestructiveButtonProperty).toBool())
                faults << where
                        + QStringLiteral("Return answers \"%1\", which gives the instructor's work up")
                              .arg(titleOf(pressed.byReturn));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << qPrintable(faults.join(u'\n'));
    // The walk reached the alerts, among them questions where one answer gives the instructor's work up
    // (the scoring settings' overwrite question, deleting a course, a session, a question).
    EXPECT_GE(alerts, 15);
    EXPECT_GE(withDestructiveAnswer, 5);
}
