// The screenshot test's helper, run on an X server of the test's own.
//   screenshot_child other          shows a green 100 x 100 window at (350, 100), says "shown" and stays
//   screenshot_child grab <file>    shows a magenta 200 x 150 window at (100, 100), prints the colour a
//                                   plain grab sees at its centre ("control #rrggbb"), writes the
//                                   screenshot's bytes to file, says whether the window is back and
//                                   whether it has the keys again (active, its button focused)
#include "dispatch/ProcessEnd.h"
#include "session/poll/ScreenshotImageData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <cstdio>

namespace {

// Lets the X server map and draw the window.
void settle()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 500) {
        QApplication::processEvents();
        QThread::msleep(10);
    }
}

// Until the condition holds (true) or 5 s have gone by (false).
template <typename Condition> bool waitFor(const Condition &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 5000)
            return false;
        QApplication::processEvents();
        QThread::msleep(10);
    }
    return true;
}

std::unique_ptr<QWidget> solidWindow(const QColor &color, const QRect &frame)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    QPalette palette;
    palette.setColor(QPalette::Window, color);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
    window->setGeometry(frame);
    window->show();
    settle();
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    // Every way out ends as the application does, while the application object lives.
    const auto end = [](int code) {
        ProcessEnd::run();
        return code;
    };
    const QStringList arguments = application.arguments();
    if (arguments.value(1) == QLatin1String("other")) {
        const auto window = solidWindow(Qt::green, QRect(350, 100, 100, 100));
        std::printf("shown\n");
        std::fflush(stdout);
        return end(application.exec());
    }
    if (arguments.value(1) != QLatin1String("grab") || arguments.size() < 3)
        return end(2);
    const auto window = solidWindow(Qt::magenta, QRect(100, 100, 200, 150));
    // The keys are in the window, on a button of it, as when a key pressed the poll window's start button.
    auto *button = new QPushButton(window.get());
    button->setGeometry(10, 10, 20, 20);
    button->show();
    window->activateWindow();
    button->setFocus(Qt::TabFocusReason);
    const auto hasKeys = [&] { return window->isActiveWindow() && QApplication::focusWidget() == button; };
    if (!waitFor(hasKeys))
        return end(4);
    const QImage control = QApplication::primaryScreen()->grabWindow(0).toImage();
    std::printf("control %s\n", qPrintable(control.pixelColor(200, 175).name()));
    QFile file(arguments.at(2));
    if (!file.open(QIODevice::WriteOnly))
        return end(3);
    file.write(ScreenshotImageData::createScreenshotImageDataForScreen(QApplication::primaryScreen()));
    file.close();
    std::printf("visible %d\n", window->isVisible() ? 1 : 0);
    std::printf("keys %d\n", waitFor(hasKeys) ? 1 : 0);
    return end(0);
}
