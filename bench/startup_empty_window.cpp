// The yardstick of the start-up benchmark: a Qt Widgets program that shows one window, says so, and
// waits to be ended.
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(420, 200);
    window.show();
    QTimer::singleShot(0, [] {
        std::fputs("Window shown\n", stderr);
        std::fflush(stderr);
    });
    return application.exec();
}
