#pragma once
// The signals a desktop or a terminal sends to end a program, taken as a request to quit. The first of
// them arrives on the main thread as terminationRequested(), so the program can end its live session on
// the service and close as a quit from the menu would. Ctrl-C or Ctrl-\ again, or SIGTERM again, ends the
// process at once (status 128 + the signal), for the user who does not want to wait; another signal
// following the first, or SIGHUP again (a closed terminal sends it twice), is the same request sent from
// elsewhere and lets the quit go on.

#include <QObject>

#include <span>

class QSocketNotifier;

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    struct Signal {
        int number;
        const char *name;
        // Left ignored when the process was started with it ignored (and logged): nohup asks that a closed
        // terminal not end the program, and a shell that starts it in the background without job control
        // (`kelo &` in a script) that Ctrl-C and Ctrl-\ at the terminal not end it. SIGTERM is not asked to
        // be ignored by anyone: ignored, a log-out would end with SIGKILL and the station's last votes lost,
        // so it is taken all the same (and that is logged).
        bool keepsInheritedIgnore;
    };
    // Every signal taken as a quit: SIGHUP (the terminal closed, the remote connection dropped), SIGINT
    // (Ctrl-C), SIGQUIT (Ctrl-\) and SIGTERM (log-out, kill, a service manager).
    static std::span<const Signal> quitSignals();
    // The name of a signal of the table, or "signal N".
    static QString nameOf(int signalNumber);

    // Takes the signals of the table for the process while it lives, and ignores SIGPIPE: a reader that
    // went (a pipe from a closed terminal) makes a write fail, and is no request to quit. One holder at
    // a time: another one, or one whose handlers could not be set, changes nothing and says so in
    // isInstalled().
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
