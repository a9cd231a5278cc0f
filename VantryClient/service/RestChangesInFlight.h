#pragma once
// The requests that change something on the service (every method but GET and HEAD, save those whose
// operation is declared a read: a search, a sign-in, the update check), sent through RestRequestService by
// any service of the process, whose completion has not run yet: the program's end waits for them, so that
// what a window sent as it ends reaches the service. A read is never waited for.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// Tells, on the main thread, when a change of the instructor's starts and when it completes, so that a window
// can say it is still being sent. One change is one operation, from its first send to its completion,
// across every send again and read back (RestChangesInFlight::change).
class RestChangesNotifier : public QObject {
    Q_OBJECT
signals:
    // Emitted inside the call that starts the change, so that a listener knows where the instructor was.
    void started(quint64 id, const QString &what);
    void finished(quint64 id);
};

class RestChangesInFlight {
public:
    static int count();
    // What is in flight, one line each ("PUT vantry/v1/...", or an operation waiting to be sent again), for
    // the log of a program that ends without them.
    static QStringList pending();
    // Counts as one change in flight, under that line, until the token is released: a change waiting
    // between two sends, or one whose sending waits for a read (the state before it, or what it did).
    static std::shared_ptr<void> hold(const QString &what);
    // Calls settled once every change in flight now or sent meanwhile has completed: settled(true), at
    // once (never inside this call) when none is; settled(false) after waitMs with some still out. Nothing
    // runs once context is gone.
    static void whenSettled(QObject *context, int waitMs, std::function<void(bool settled)> settled);

    // A change the instructor made, named as the instructor knows it ("block students"), as a window says it
    // is still being sent. It does not add to count(): its sends and pauses are counted as they happen.
    struct Change {
        quint64 id;
        QString what;
    };
    // Marks one change started until the token is released (its completion ran, or it was dropped unrun).
    static std::shared_ptr<void> change(const QString &what);
    // The changes started and not completed, oldest first.
    static QList<Change> changes();
    // Lives as long as the process; made on the main thread by the first change or the first listener.
    static RestChangesNotifier *notifier();
};
