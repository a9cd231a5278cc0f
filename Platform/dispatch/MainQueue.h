#pragma once
// The main thread's queue: work posted from any thread runs later on the main thread, in the order
// it was posted, and a handler bound to an object does nothing once that object is gone.

#include <QObject>
#include <QPointer>

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

class MainQueue {
public:
    // Runs work on the main thread after what is already queued there, never inside this call.
    // Without an application object there is no main loop to run it: it is dropped and logged.
    static void async(std::function<void()> work);
    // The same, skipped if context has been deleted by the time the work's turn comes.
    static void async(QObject *context, std::function<void()> work);
    // True on the thread that runs the main queue.
    static bool isCurrent();

    // A completion handed its outcome later: posts handler(args...) like async, with copies of
    // the arguments taken now. An empty handler is not posted.
    template <typename Handler, typename... Args> static void complete(Handler handler, Args &&...args)
    {
        if (!handler)
            return;
        async([handler = std::move(handler),
                  copies = std::make_tuple(std::decay_t<Args>(std::forward<Args>(args))...)] {
            std::apply(handler, copies);
        });
    }

    // A completion that cannot outlive its window: the returned callable runs handler with its
    // arguments only while context lives. The check is made on the main thread when the handler
    // runs; called on another thread, the call is posted to the main queue with copies of its
    // arguments and checked there. A null context never runs the handler.
    template <typename Handler> static auto bound(QObject *context, Handler handler)
    {
        return [guard = QPointer<QObject>(context), handler = std::move(handler)](auto &&...args) {
            if (isCurrent()) {
                if (guard)
                    handler(std::forward<decltype(args)>(args)...);
                return;
            }
            async([guard, handler, copies = std::make_tuple(std::decay_t<decltype(args)>(args)...)] {
                if (guard)
                    std::apply(handler, copies);
            });
        };
    }
};
