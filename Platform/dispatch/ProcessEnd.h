#pragma once
// The end of the process, taken the same way by every program of the project (the application, each test
// program, the benchmarks, the screen gallery): run() once the event loop is done and while the application
// object still lives. Nothing that runs beside the main thread may outlive that object: a thread that posts
// to a dying application calls into freed memory.
//
// Each layer registers what it holds open, so that this layer needs none of the layers above it: the
// client its connections and network thread, the dispatch library its work queues and its main queue.
// A program may carry more than one copy of this library (the client's shared library links one of its
// own); every copy registers with the one end of the process.

#include <chrono>
#include <functional>

class ProcessEnd {
public:
    // In the order they run: what brings work in from outside (connections ended, the network thread
    // joined), then the work queues run out (bounded), then the main queue closes, dropping what is posted
    // to it from then on and what was posted and never ran.
    enum class Phase { Connections, WorkQueues, MainQueue };

    // Adds a step to its phase, after those added before. Added once the end has begun, the step runs at
    // once: what it ends is going.
    static void addStep(Phase phase, std::function<void()> step);
    // Runs the end once; later calls do nothing. On the main thread, while the application object lives.
    static void run();
    // True from the moment run() began.
    static bool hasBegun();
    // The process's threads, other than the caller, that carry a name of their own: Qt names each of its
    // threads, while one started without a name keeps the process's. -1 where the system cannot tell.
    static int namedThreadCount();
    // Waits, up to the bound, until no such thread is left; false when one remains. A thread whose owner was
    // told it ended (Qt's threads are detached) may still be on its way out.
    static bool awaitNamedThreadsGone(std::chrono::milliseconds bound);
    // Waits, up to the bound, until the system thread with that id (gettid) is gone, its thread-local
    // storage let go; false when it remains. Waiting for a detached thread returns before then.
    static bool awaitThreadGone(long systemId, std::chrono::milliseconds bound);
};
