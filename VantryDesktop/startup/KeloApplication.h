#pragma once
// The program's QApplication: an exception that escapes an event handler is logged to telemetry and
// shown, and the application then quits, rather than the process aborting silently.

#include <QApplication>

class KeloApplication : public QApplication {
    Q_OBJECT
public:
    KeloApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
