#pragma once
// Carries one operation to a final answer. The operation is sent once; when its outcome is unknown (a
// time-out, a connection closed unanswered, a gateway's 502-504), its declaration decides: a read whose
// connection closed is sent again once; an idempotent or keyed change is sent again, the same request, after
// a pause, until the service answers; any other change is read back from the service and completes with what
// was found. Its completion therefore hears "unknown" from a change only when the instructor it was sent for
// signed out or another signed in before it was settled (then nothing is sent or read for it again): else the
// caller is told done, or refused, or (after a read back that found nothing) the original failure without
// the mark.
//
// A change that writes a thing whole is taken over by a newer change of the same thing: the older sends no
// more and completes with the newer one's answer, so that a repeat of it cannot undo what came after.
//
// While a change waits for its next send or read back it counts as in flight (RestChangesInFlight), as it
// does while it is out (once: the send counts itself).

#include "core/OutcomeUnknown.h"
#include "service/RestOperations.h"
#include "service/RestResult.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class RestRequestService;

namespace OutcomeRules {

// Between two sends of a change (or two read backs), and of a read.
inline constexpr int kPauseMs = 1000;
// Sends of a read in all, when its connection closes unanswered. A read that timed out is not sent again:
// its time-out is its caller's bound on the wait.
inline constexpr int kReadSends = 2;

// What a read back found.
enum class Found {
    Done, // the change was carried out: the operation succeeds with the result
    NotDone, // it was not: the operation fails as it first did
    Unknown, // the read itself was not answered: read again
    Refused, // the service refused the read: the outcome stays open, and the send's failure is handed on
};
using Verdict = std::function<void(Found found, const RestResult &result)>;
// Reads the state back and calls the verdict once.
using ReadBack = std::function<void(const Verdict &verdict)>;
// Sends the operation's request once; every call sends the same body (and the same identifier).
using SendOnce = std::function<void(const RestCompletionHandler &completion)>;

// What a change stays bound to between its sends.
struct Scope {
    // What the change writes whole (its method and address, and who signs it); empty when each send writes
    // a part of its own. A newer change of the same takes over from this one while it is unsettled.
    QString writes;
    // Whether the instructor it was first sent as is no longer the one signed in. Its sends are signed by
    // whoever is signed in when they go: a repeat for someone else would be made in their name.
    std::function<bool()> signerChanged;
    // The change's mark when it was made before its first send (while the state before it was read): the
    // change goes on under it, one change from the click to its completion.
    std::shared_ptr<void> started;
};

// A ReadBack declaration without a read back is a fault of the caller: it then completes as a plain
// failure, logged, never as "done".
void carry(const OutcomeUnknown::Declaration &declaration, const SendOnce &send,
    const RestCompletionHandler &completion, const ReadBack &readBack = {}, const Scope &scope = {});

// One REST operation through the pipeline under its declaration: every send is the same path, method, body
// and content type (signed afresh). A timeout of 0 is the pipeline's default.
void send(const std::shared_ptr<RestRequestService> &service, RestOperation operation, const QString &path,
    const QString &method, const std::optional<QByteArray> &body, const std::optional<QString> &contentType,
    const RestCompletionHandler &completion, double timeout = 0, const ReadBack &readBack = {},
    const std::shared_ptr<void> &started = {});
inline void send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const RestCompletionHandler &completion)
{
    send(service, operation, path, method, std::nullopt, std::nullopt, completion);
}
// The same under the LTI base address, with the LTI server's key.
void sendLti(const std::shared_ptr<RestRequestService> &service, RestOperation operation, const QString &path,
    const QString &method, const std::optional<QByteArray> &body, const std::optional<QString> &contentType,
    const RestCompletionHandler &completion);
// An image of an absolute address (unsigned, kept in the user cache under the identifier) under its
// operation's declaration.
void sendImage(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &url, const QString &identifier, const RestCompletionHandler &completion);

// A raw download of an absolute address under its operation's declaration, a read: sent once by this call
// (the caller holds the reply to cancel it; the network manager itself sends a read again once on a
// kept-alive connection that closed unanswered).
QPointer<QNetworkReply> download(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QUrl &url, const RestCompletionHandler &completion);

// One request of an operation as it goes out: which declaration it is sent under, its method and its whole
// address.
struct Sent {
    RestOperation operation;
    QString method;
    QString address;
};
using SendObserver = std::function<void(const Sent &sent)>;
// Told of every send of the functions above before it goes (an empty observer: none), so that a walk over the
// operations sees which declaration each request obeys. Only the main thread sends.
void observeSends(const SendObserver &observer);

} // namespace OutcomeRules
