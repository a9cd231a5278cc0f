// The yardsticks of the start-up benchmark: a Qt Widgets program that shows one window, says so, and
// waits to be ended. With the argument "label" the window holds what the login window cannot do
// without, a label and a line edit, so that the first text is laid out and drawn: the floor for any
// program whose first window shows text.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    if (argc > 1 && std::strcmp(argv[1], "label") == 0) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Sign in with your e-mail address and password")));
        layout->addWidget(new QLineEdit);
    }
    window.resize(420, 200);
    window.show();
    QTimer::singleShot(0, [] {
        std::fputs("Window shown\n", stderr);
        std::fflush(stderr);
    });
    return application.exec();
}
