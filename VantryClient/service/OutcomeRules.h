#pragma once
// Carries one operation to a final answer. The operation is sent once; when its outcome is unknown (a
// time-out, a connection closed unanswered, a gateway's 502-504), its declaration decides: a read whose
// connection closed is sent again once; an idempotent or keyed change is sent again, the same request, after
// a pause, until the service answers, at most kChangeTries times in all; any other change is read back from
// the service (as often) and completes with what was found. The pauses back off (RetryBackoff): a service in
// trouble meets every client at once. A refusal is an answer: nothing is sent or read again after one. Its
// completion therefore hears "unknown" from a change only when no try of it was answered, or when the
// instructor it was sent for signed out or another signed in before it was settled (then nothing is sent or
// read for it again): else the caller is told done, or refused, or (after a read back that found nothing) the
// original failure without the mark.
//
// Every change says what it writes (Writes), named by the thing and not by the address it is sent to: its
// operation declares it in the operations' table (RestOperations::kOperations), and its call names the things
// (Names). Changes of one thing reach the service in the order they were made: a newer one waits until every
// older one of the same thing still unsettled is settled, or takes over from it where that is sound (it
// writes everything the older wrote, whole, in the same form, and does everything the older does, and no
// change made between them waits for the older): the older then sends no more and completes with the newer
// one's answer, so that a repeat of it cannot undo what came after. A change that reads the state before its
// send reads it once no older change of its things holds it up, just before its first send.
//
// While a change waits for its next send, its read back or an older change of the same thing, it counts as in
// flight (RestChangesInFlight), as it does while it is out (once: the send counts itself).

#include "core/OutcomeUnknown.h"
#include "service/RestOperations.h"
#include "service/RestResult.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class RestRequestService;

namespace OutcomeRules {

// Sends of a read in all, when its connection closes unanswered. A read that timed out is not sent again:
// its time-out is its caller's bound on the wait.
inline constexpr int kReadSends = 2;

// Tries of a change in all, sends and reads back, while none is answered: then it is told as unknown (marked)
// and let go, and the newer changes of its things go on. The pauses between them back off to their cap by the
// sixth, so eight span at least 45 s of pauses (at most 91 s) besides the tries themselves: longer than a
// service or a gateway in order takes to come back, so that a change met by an outage still lands, while one
// the service keeps failing (a re-score a gateway answers 504 for, each time) neither holds what waits on it
// for as long as the program runs nor keeps its window saying it is still sending.
inline constexpr int kChangeTries = 8;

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

// What one change writes on the service, derived from its arguments (writesOf, for an operation of the
// facades): the things it writes, named by what they are ("course/<id>/student/<id>/blocked",
// "question/<id>/grade"), not by the address the change goes to. Two changes write the same thing when a name
// of one equals a name of the other or contains it as a leading part ("course/<id>" contains
// "course/<id>/record").
class Writes {
public:
    // Not declared: a change carried so is a fault of its caller and is not sent.
    Writes() = default;
    // Writes each thing whole, as every change of this form does, and its answer says for any of them what
    // the answer of an older one of the form would have said: a newer change of the same form that writes
    // all of these things and does every action of this one takes over from it. An action is what the change
    // does beyond the state it writes (re-scoring the points set by hand): one that would be lost in a
    // take-over keeps the older one from being taken over.
    static Writes whole(const QString &form, const QStringList &things, const QStringList &actions = {});
    // Writes a part of each thing (adds to it, deletes it, changes some of it): ordered after every older
    // change of these things and before every newer one, never taken over.
    static Writes part(const QStringList &things);
    // Writes nothing another change writes (a new account, an e-mail sent): ordered with none.
    static Writes own();

    bool declared() const { return m_declared; }
    const QStringList &things() const { return m_things; }
    // Empty for a part or one's own.
    const QString &form() const { return m_form; }
    const QStringList &actions() const { return m_actions; }
    // What the change is sent after without writing it (RestOperations::Writing::after): it waits for every
    // older unsettled change of these things, while no newer one of them waits for it.
    Writes &after(const QStringList &things)
    {
        m_after = things;
        return *this;
    }
    const QStringList &afterThings() const { return m_after; }

private:
    Writes(const QString &form, const QStringList &things, const QStringList &actions);

    bool m_declared = false;
    QStringList m_things;
    QString m_form;
    QStringList m_actions;
    QStringList m_after;
};

// How a newer change stands to an older unsettled one, by what each writes.
enum class Order {
    Unordered, // they write nothing the same
    After, // the newer waits until the older is settled (it writes the same, or is sent after what it writes)
    TakesOver, // the newer may take over from the older
};
Order order(const Writes &older, const Writes &newer);

// The names a call gives for the patterns of its operation's things ("course" for "course/{course}/record"):
// identifiers, compared as the service compares them, without regard to case. A name given as an empty list
// (no student, a new course without its id yet) names nothing by the patterns that use it.
class Names {
public:
    Names &with(const QString &name, const QStringList &values);
    Names &with(const QString &name, const QString &value) { return with(name, QStringList { value }); }
    // Whether the change does its operation's action this time.
    Names &doing(bool action);

    const QStringList *values(const QString &name) const;
    bool action() const { return m_action; }

private:
    QList<std::pair<QString, QStringList>> m_values;
    bool m_action = false;
};
// The declared names of the operations whose table entry writes a thing one of the patterns names (the
// patterns as the table writes them, "session/{session}/state"), each once: the changes, as they are named in
// flight, that may change what those things hold.
QStringList changesWriting(const QStringList &patterns);

// What a call of the operation writes, by its declaration in the operations' table; a pattern that uses a
// name the call does not give is its caller's fault, and the change then says nothing of what it writes (not
// sent).
Writes writesOf(RestOperation operation, const Names &names);

// What a change stays bound to between its sends.
struct Scope {
    // What it writes; a read writes nothing, whatever this says.
    Writes writes;
    // Whether the instructor it was made as is no longer the one signed in. Its sends (and the read before
    // them) are signed by whoever is signed in when they go: a send for someone else would be made in their
    // name.
    std::function<bool()> signerChanged;
    // Whose things they are (the service and the instructor signing): only changes of one such write the
    // same thing.
    QString owner;
};

// Reads the state a change is told apart by, once no older change of its things holds it up and just before
// its first send, then calls ready once with the read back that tells the change's outcome (empty: none, an
// open outcome is handed on as it is). Meanwhile the change counts as in flight.
using ReadBefore = std::function<void(const std::function<void(const ReadBack &readBack)> &ready)>;

// Runs the step after the pause, on the main thread: a timer by default. Tests put a clock of their own here
// (and see the pauses); an empty one restores the timer.
using Pause = std::function<void(std::chrono::milliseconds pause, const std::function<void()> &step)>;
void setPause(const Pause &pause);
void pauseThen(std::chrono::milliseconds pause, const std::function<void()> &step);

// A ReadBack declaration without a read back, and a change without a declaration of what it writes, are
// faults of the caller: the operation then completes as a plain failure, logged, never as "done".
void carry(const OutcomeUnknown::Declaration &declaration, const SendOnce &send,
    const RestCompletionHandler &completion, const ReadBack &readBack = {}, const Scope &scope = {},
    const ReadBefore &readBefore = {});

// One REST operation through the pipeline under its declaration: every send is the same path, method, body
// and content type (signed afresh). A timeout of 0 is the pipeline's default. A change names what it writes.
void send(const std::shared_ptr<RestRequestService> &service, RestOperation operation, const QString &path,
    const QString &method, const Names &names, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion, double timeout = 0,
    const ReadBack &readBack = {}, const ReadBefore &readBefore = {});
inline void send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const Names &names, const RestCompletionHandler &completion)
{
    send(service, operation, path, method, names, std::nullopt, std::nullopt, completion);
}
// A read, which writes nothing.
inline void send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion, double timeout = 0)
{
    send(service, operation, path, method, Names(), body, contentType, completion, timeout);
}
inline void send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const RestCompletionHandler &completion)
{
    send(service, operation, path, method, Names(), std::nullopt, std::nullopt, completion);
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

// One request of an operation as it goes out: which declaration it is sent under, its method, its whole
// address and what it writes (nothing for a read).
struct Sent {
    RestOperation operation;
    QString method;
    QString address;
    Writes writes;
};
using SendObserver = std::function<void(const Sent &sent)>;
// Told of every send of the functions above before it goes (an empty observer: none), so that a walk over the
// operations sees which declaration each request obeys. Only the main thread sends.
void observeSends(const SendObserver &observer);

} // namespace OutcomeRules
