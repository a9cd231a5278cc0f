#pragma once
// SIGTERM and SIGINT taken as a request to quit. The first of them arrives on the main thread as
// terminationRequested(), so the program can end its live session on the service and close as a
// quit from the menu would; a second one ends the process at once (status 128 + the signal), for
// the user who does not want to wait.

#include <QObject>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    // Takes SIGTERM and SIGINT for the process while it lives. One holder at a time: another one,
    // or one whose handlers could not be set, changes nothing and says so in isInstalled().
    explicit TerminationSignals(QObject *parent = nullptr);
    // Gives the signals back to the handlers they had before.
    ~TerminationSignals() override;

    bool isInstalled() const { return m_installed; }

signals:
    void terminationRequested(int signalNumber);

private:
    void readSignal();

    bool m_installed = false;
    QSocketNotifier *m_notifier = nullptr;
};
