#pragma once
// The one network thread of the process: its event loop carries the byte streams of every
// WebSocket client and proxy connector, and their clean-up timers.

#include <QObject>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class KWRunLoopThread : public QThread {
public:
    // Made and started on first use, once per process; it runs for the life of the process.
    static KWRunLoopThread *sharedThread();

    // An object that lives on the thread, for queued calls and timers there. Waits until the
    // thread has started.
    QObject *runLoop();

    // Runs work on the network thread: at once when called there, else queued.
    static void perform(std::function<void()> work);
    // Runs work on the network thread after delay milliseconds.
    static void performAfter(int delayMilliseconds, std::function<void()> work);
    static bool isCurrent();
    // For the end of the process: runs what was handed to the thread before this call, and what that work
    // handed on (a closed stream's delete, its socket's), until no stream is left, waiting at most limit.
    // Nothing when the thread was never started or when called on it. False when the time ran out.
    static bool finishPendingWork(std::chrono::milliseconds limit);

protected:
    void run() override;

private:
    KWRunLoopThread();

    std::mutex m_mutex;
    std::condition_variable m_started;
    QObject *m_runLoop = nullptr;
};

// The shared thread's run loop object.
QObject *KW_networkRunLoop();
