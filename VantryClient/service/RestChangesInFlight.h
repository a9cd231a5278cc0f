#pragma once
// The requests that change something on the service (every method but GET and HEAD), sent through
// RestRequestService by any service of the process, whose completion has not run yet: the program's end
// waits for them, so that what a window sent as it ends reaches the service.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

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
};
