#pragma once
// The main queue (MainQueue.h) at the end of the process. Its work goes to a receiver of its own, made with
// the application object, and posting holds a lock that the receiver's end takes: a post never meets a
// receiver (or an application object) half destroyed. Once the queue has closed, work posted to it is
// dropped with a log line.

class QThread;

class MainQueueEnd {
public:
    // For the end of the process (ProcessEnd), on the main thread: work posted from now on, and work posted
    // and not yet run, is dropped. The application object's end closes the queue too; a new application
    // object opens it again.
    static void close();
    // The thread that runs the main queue, as the application object recorded it when it was made (nullptr
    // before): safe to ask on any thread, also while that object goes.
    static QThread *mainThread();
    // Tests widen the moment between a post finding the receiver and handing it the work, where a post
    // races the application's end. Zero (the default) waits not at all.
    static void delayPostsForTesting(int microseconds);
    // Called at that moment, on the posting thread, before the delay; nullptr (the default) calls nothing.
    static void callInPostsForTesting(void (*call)());
};
