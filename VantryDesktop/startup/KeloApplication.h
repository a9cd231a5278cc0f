#pragma once
// The program's QApplication: an exception that escapes an event handler is logged to telemetry and
// shown, and the application then quits, rather than the process aborting silently: through main's end
// step, as every end of the program does.

#include <QApplication>

#include <atomic>

class KeloApplication : public QApplication {
    Q_OBJECT
public:
    KeloApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
    // True once an exception escaped an event handler: the program ends, with status 1.
    bool hasFailed() const { return m_failed.load(); }

private:
    std::atomic<bool> m_failed = false;
};
