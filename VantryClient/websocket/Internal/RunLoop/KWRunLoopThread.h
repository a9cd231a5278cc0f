#pragma once
// The one network thread of the process: its event loop carries the byte streams of every
// WebSocket client and proxy connector, and their clean-up timers.

#include <QObject>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class KWRunLoopThread : public QThread {
public:
    // Made and started on first use, once per process; it runs until the process stops it (stop()).
    static KWRunLoopThread *sharedThread();

    // An object that lives on the thread, for queued calls and timers there. Waits until the
    // thread has started.
    QObject *runLoop();

    // Runs work on the network thread: at once when called there, else queued. Once the thread is
    // stopping, work from another thread is never run: the thread lets go of it as it ends, or, once it has
    // ended, the caller does.
    static void perform(std::function<void()> work);
    // Queues work on the network thread, also when called there; dropped as perform() drops it.
    static void post(std::function<void()> work);
    // Runs work on the network thread after delay milliseconds; a delay still running when the thread
    // stops drops the work.
    static void performAfter(int delayMilliseconds, std::function<void()> work);
    static bool isCurrent();
    // For the end of the process: what was handed to the thread before this call runs, then every stream
    // still open is aborted (KWStream::abortAll), the delays still running are dropped, and the thread ends
    // and is joined. Work handed to it afterwards is dropped. Nothing when the thread was never started or
    // is stopping already; never called on the thread.
    static void stop();
    // True from the moment stop() began.
    static bool isStopping();

protected:
    void run() override;

private:
    KWRunLoopThread();

    std::mutex m_mutex;
    std::condition_variable m_started;
    QObject *m_runLoop = nullptr;
    bool m_stopped = false; // guarded by m_mutex: the loop ends for good
    std::atomic<long> m_systemId { 0 }; // the system's id of the thread, once it runs
};

// The shared thread's run loop object.
QObject *KW_networkRunLoop();
