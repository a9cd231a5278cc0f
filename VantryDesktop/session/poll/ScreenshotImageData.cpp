#include "session/poll/ScreenshotImageData.h"

#include "session/SessionLog.h"
#include "widgets/TWFocusOnClick.h"

#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace {

constexpr int kJpegQuality = 50;

} // namespace

QByteArray ScreenshotImageData::createScreenshotImageDataForScreen(QScreen *screen)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        qCDebug(lcKeloSession) << "No screenshot on the" << QGuiApplication::platformName() << "platform";
        return {};
    }
    QScreen *target = screen != nullptr ? screen : QGuiApplication::primaryScreen();
    if (target == nullptr)
        return {};

    // The window that had the keys (the poll window, its start button just pressed) gets them back: hidden,
    // it lost them, and shown again without the focus it would leave the keys with no window (Ctrl+Q, Space).
    const QPointer<QWidget> active = QApplication::activeWindow();
    // Unmapped windows leave the screen at once, and the grab that follows on the same connection sees
    // what lies under them.
    QList<QPointer<QWidget>> hidden;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) {
            hidden.append(window);
            window->hide();
        }
    }
    const QPixmap picture = target->grabWindow(0);
    for (const QPointer<QWidget> &window : std::as_const(hidden)) {
        if (!window)
            continue;
        // Back without taking the focus from the application the instructor works in.
        const bool withoutActivating = window->testAttribute(Qt::WA_ShowWithoutActivating);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, withoutActivating);
    }
    if (active != nullptr && active->isVisible()) {
        // Hiding it emptied the application's active window at once, while the platform still has its focus
        // on the window (the window manager gives it back without a change the application hears of): the
        // window is active again as the platform has it, its focus widget (a button the keys pressed) with
        // it.
        if (QApplication::activeWindow() == nullptr && active->windowHandle() != nullptr
            && active->windowHandle() == QGuiApplication::focusWindow())
            QApplication::setActiveWindow(active);
        TWFocusOnClick::takeFocus(active);
    }
    if (picture.isNull())
        return {};

    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kJpegQuality);
    if (!writer.write(picture.toImage())) {
        qCWarning(lcKeloSession) << "The screenshot could not be encoded:" << writer.errorString();
        return {};
    }
    return data;
}
