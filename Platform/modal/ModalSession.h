#pragma once
// Application-modal windows: one that is shown and returns at once, and the blocking run of a window that
// ends with stopModal or abortModal.

#include <QList>
#include <QPointer>

class QEventLoop;
class QWidget;

// The codes a blocking run ends with when not given one of the caller's own.
inline constexpr int kModalResponseStop = -1000;
inline constexpr int kModalResponseAbort = -1001;

class ModalSession {
public:
    // Makes window application-modal and shows it; returns at once.
    static void showApplicationModal(QWidget *window);

    // Shows window application-modal and runs the event loop until stopModal,
    // stopModalWithCode or abortModal ends this run; returns that code. Runs nest: each ends
    // only the innermost one. A window destroyed while its run is going ends that run with
    // kModalResponseAbort; closing it does not end the run (its close path calls
    // abortModal). A null window returns kModalResponseAbort at once.
    static int runModalForWindow(QWidget *window);

    // End the innermost run. When it was ended already, or none runs, they do nothing, so
    // that ending twice from one close path never ends the run around it.
    static void stopModal();
    static void stopModalWithCode(int code);
    static void abortModal();

    // The window of the innermost run, or null.
    static QWidget *modalWindow();
    static int runDepth();

private:
    struct Run {
        QEventLoop *loop = nullptr;
        QPointer<QWidget> window;
        int code = kModalResponseAbort;
        bool ended = false;
    };
    static QList<Run *> &runs();
    static void end(Run *run, int code);
};
