/*
 * Keeps a stack of nested blocking runs, each living in the frame of its runModalForWindow call
 * with an event loop of its own. The stop calls mark the top run as ended and quit its loop. The
 * run leaves the stack only once that loop has returned, so a second stop in between meets the
 * same ended run.
 */
#include "ModalSession.h"

#include <QEventLoop>
#include <QObject>
#include <QWidget>

QList<ModalSession::Run *> &ModalSession::runs()
{
    static QList<Run *> stack;
    return stack;
}

void ModalSession::showApplicationModal(QWidget *window)
{
    if (window == nullptr)
        return;
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    window->raise();
    window->activateWindow();
}

int ModalSession::runModalForWindow(QWidget *window)
{
    if (window == nullptr)
        return kModalResponseAbort;
    QEventLoop loop;
    Run run;
    run.loop = &loop;
    run.window = window;
    runs().append(&run);
    // Without this the run would go on with nothing left to end it.
    const QMetaObject::Connection gone
        = QObject::connect(window, &QObject::destroyed, &loop, [&run] { end(&run, kModalResponseAbort); });
    showApplicationModal(window);
    // Showing the window can already run code that ends the run. A quit() before exec() has no
    // effect, so entering the loop then would block with nothing to end it.
    if (!run.ended)
        loop.exec(QEventLoop::DialogExec);
    QObject::disconnect(gone);
    runs().removeOne(&run);
    return run.code;
}

void ModalSession::end(Run *run, int code)
{
    // The first code wins: stopModal followed by abortModal leaves -1000.
    if (run->ended)
        return;
    run->ended = true;
    run->code = code;
    run->loop->quit();
}

void ModalSession::stopModal()
{
    stopModalWithCode(kModalResponseStop);
}

void ModalSession::stopModalWithCode(int code)
{
    // Ending twice from one close path must not end the run around it as well.
    QList<Run *> &stack = runs();
    if (!stack.isEmpty())
        end(stack.last(), code);
}

void ModalSession::abortModal()
{
    stopModalWithCode(kModalResponseAbort);
}

QWidget *ModalSession::modalWindow()
{
    return runs().isEmpty() ? nullptr : runs().last()->window.data();
}

int ModalSession::runDepth()
{
    return int(runs().size());
}
