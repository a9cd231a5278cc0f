#include "service/OutcomeRules.h"

#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"
#include "service/ServiceLog.h"

#include <QHash>
#include <QNetworkReply>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

using OutcomeUnknown::Rule;
using namespace OutcomeRules;

struct Carried;

// The newest unsettled change of each thing written whole (Scope::writes). Only the main thread carries.
QHash<QString, std::weak_ptr<Carried>> &newestChanges()
{
    static QHash<QString, std::weak_ptr<Carried>> newest;
    return newest;
}

struct Carried : std::enable_shared_from_this<Carried> {
    OutcomeUnknown::Declaration declaration;
    SendOnce send;
    RestCompletionHandler completion;
    ReadBack readBack;
    Scope scope;
    int sends = 0;
    VantryError firstError;
    // Held while the change waits between sends or reads back: quitting waits for it as for one being
    // sent. A send counts itself while it is out.
    std::shared_ptr<void> waiting;
    // A change, from its first send until its completion: what the window where it was made says it is still
    // sending while it takes long.
    std::shared_ptr<void> started;
    // The completions of older changes of the same thing that this one took over.
    std::vector<RestCompletionHandler> overtaken;
    bool superseded = false;
    // A send of it is out; what its answer lets go next (the newer change that took over).
    bool out = false;
    std::function<void(const VantryError &answer)> afterAnswer;
    // Completed: a change carried without a completion is no settled one.
    bool finished = false;
    // The older change whose send is out, which this one waits for before its first send.
    std::weak_ptr<Carried> blockedBy;

    void finish(const RestResult &result, const VantryError &error)
    {
        finished = true;
        waiting.reset();
        // Before the completion, which may hold an alert up: the change is no longer being sent.
        started.reset();
        if (!scope.writes.isEmpty()) {
            const auto newest = newestChanges().constFind(scope.writes);
            if (newest != newestChanges().cend() && newest->lock().get() == this)
                newestChanges().erase(newest);
        }
        const std::vector<RestCompletionHandler> older = std::exchange(overtaken, {});
        const RestCompletionHandler done = std::exchange(completion, nullptr);
        for (const RestCompletionHandler &each : older)
            each(result, error);
        if (done)
            done(result, error);
    }

    // Becomes the newest change of what it writes, and sends: an older one still unsettled sends no more
    // and completes when this one does, with its answer. While the older's send is out this one waits for
    // its answer, so that the service cannot take the two in the other order.
    void start()
    {
        std::shared_ptr<Carried> older;
        if (!scope.writes.isEmpty()) {
            std::weak_ptr<Carried> &newest = newestChanges()[scope.writes];
            older = newest.lock();
            newest = weak_from_this();
        }
        if (!older || older->finished) {
            sendNow();
            return;
        }
        qCInfo(lcVantryService, "%s: a newer change of the same takes over from one not yet settled",
            declaration.name);
        older->superseded = true;
        // The newer one is what its window says is still sending.
        older->started.reset();
        overtaken = std::exchange(older->overtaken, {});
        if (RestCompletionHandler completion = std::exchange(older->completion, nullptr))
            overtaken.push_back(std::move(completion));
        // What the older's sends left open stays open: a refusal of this one's send then (the service
        // restarting) is no answer to it either.
        firstError = older->firstError;
        // The one whose send is out: the older, or the one the older itself was waiting for.
        const std::shared_ptr<Carried> blocker = older->out ? older : older->blockedBy.lock();
        if (!blocker) {
            sendNow();
            older->waiting.reset();
            return;
        }
        // Its send counts as in flight until its answer has run, which sends this one.
        blockedBy = blocker;
        blocker->afterAnswer = [self = shared_from_this()](const VantryError &answer) {
            if (!self->firstError && OutcomeUnknown::isOutcomeUnknown(answer))
                self->firstError = answer;
            self->blockedBy.reset();
            if (self->scope.signerChanged && self->scope.signerChanged()) {
                // Sent now, it would be signed by someone else: left unsettled, as the older one may be.
                qCWarning(lcVantryService,
                    "%s: the instructor it was made for is no longer signed in; not sent",
                    self->declaration.name);
                VantryError open = self->firstError ? self->firstError : answer;
                if (!open)
                    open = VantryError(QString::fromLatin1(kTransportErrorDomain),
                        QNetworkReply::OperationCanceledError,
                        QStringLiteral("Not sent: the instructor signed out"));
                self->finish(RestResult(), OutcomeUnknown::marked(open));
                return;
            }
            self->sendNow();
        };
    }

    void later(void (Carried::*step)())
    {
        if (declaration.rule != Rule::Read && !waiting)
            waiting = RestChangesInFlight::hold(QString::fromLatin1(declaration.name)
                + (step == &Carried::readNow ? QStringLiteral(" (reading back what the service did)")
                                             : QStringLiteral(" (waiting to be sent again)")));
        QTimer::singleShot(kPauseMs, [self = shared_from_this(), step] {
            if (self->superseded)
                return;
            if (self->scope.signerChanged && self->scope.signerChanged()) {
                // Sent again now, it would be signed by someone else, and their answer taken as its own.
                qCWarning(lcVantryService,
                    "%s: the instructor it was sent for is no longer signed in; left unsettled",
                    self->declaration.name);
                self->finish(RestResult(), OutcomeUnknown::marked(self->firstError));
                return;
            }
            ((*self).*step)();
        });
    }

    void sendNow()
    {
        ++sends;
        out = true;
        send([self = shared_from_this()](
                 const RestResult &result, const VantryError &error) { self->answered(result, error); });
        // Released only now that the send counts: in between, quitting would find nothing in flight.
        waiting.reset();
    }

    void answered(const RestResult &result, const VantryError &error)
    {
        out = false;
        // Its newer change's answer is the one its caller hears.
        if (superseded) {
            if (const auto next = std::exchange(afterAnswer, nullptr))
                next(error);
            return;
        }
        // Once a send went unanswered, a later one that never reached the service (refused while it
        // restarts, unreachable) leaves the outcome as open as it was: it is not the service's refusal.
        const bool unanswered = OutcomeUnknown::isOutcomeUnknown(error)
            || (firstError && error && error.domain() == QLatin1String(kTransportErrorDomain));
        if (!unanswered) {
            // A repeat of a delete that finds nothing to delete: the first send did it.
            if (error && sends > 1 && declaration.goneMeansDone && error.code() == 404) {
                finish(RestResult(), VantryError());
                return;
            }
            finish(result, error);
            return;
        }
        if (!firstError)
            firstError = error;
        switch (declaration.rule) {
        case Rule::Read:
            // A read's time-out is its caller's bound on the wait: it is not stretched by sending again.
            if (sends >= kReadSends || error.code() == QNetworkReply::TimeoutError) {
                finish(result, error);
                return;
            }
            later(&Carried::sendNow);
            return;
        case Rule::IdempotentChange:
        case Rule::KeyedChange:
            qCInfo(lcVantryService, "%s: no answer; sending it again", declaration.name);
            later(&Carried::sendNow);
            return;
        case Rule::SingleUse:
            // A repeat would be refused as used, and nothing tells what the send did: the caller hears it so.
            qCWarning(lcVantryService, "%s: no answer, and it cannot be sent again", declaration.name);
            finish(result, OutcomeUnknown::marked(error));
            return;
        case Rule::ReadBack:
            if (!readBack) {
                qCWarning(lcVantryService, "%s: no answer and nothing to read it back by", declaration.name);
                finish(RestResult(), error);
                return;
            }
            qCInfo(lcVantryService, "%s: no answer; reading back what the service did", declaration.name);
            later(&Carried::readNow);
            return;
        }
    }

    void readNow()
    {
        if (superseded)
            return;
        readBack([self = shared_from_this()](Found found, const RestResult &result) {
            switch (found) {
            case Found::Done:
                self->finish(result, VantryError());
                return;
            case Found::NotDone:
                self->finish(RestResult(), OutcomeUnknown::unmarked(self->firstError));
                return;
            case Found::Unknown:
                self->later(&Carried::readNow);
                return;
            case Found::Refused:
                // Asking again would be refused again, for as long as the window waits.
                qCWarning(lcVantryService, "%s: the read back was refused", self->declaration.name);
                self->finish(RestResult(), self->firstError);
                return;
            }
        });
    }
};

SendObserver &sendObserver()
{
    static SendObserver observer;
    return observer;
}

void observe(RestOperation operation, const QString &method, const QString &address)
{
    if (const SendObserver &observer = sendObserver())
        observer({ operation, method, address });
}

// Who signs the requests now; empty when no one is signed in.
QString signerOf(const CredentialsService &credentials)
{
    const VantryCredentialsPtr signedIn = credentials.credentials();
    return signedIn ? signedIn->userID().description() : QString();
}

} // namespace

void OutcomeRules::carry(const OutcomeUnknown::Declaration &declaration, const SendOnce &send,
    const RestCompletionHandler &completion, const ReadBack &readBack, const Scope &scope)
{
    auto carried = std::make_shared<Carried>();
    carried->declaration = declaration;
    carried->send = send;
    carried->completion = completion;
    carried->readBack = readBack;
    if (declaration.rule != Rule::Read)
        carried->started = scope.started ? scope.started
                                         : RestChangesInFlight::change(QString::fromLatin1(declaration.name));
    carried->scope = scope;
    // The mark is the change's own from here: it goes with its completion, or with a newer one's take-over.
    carried->scope.started.reset();
    carried->start();
}

void OutcomeRules::send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion, double timeout,
    const ReadBack &readBack, const std::shared_ptr<void> &started)
{
    Scope scope;
    scope.started = started;
    if (const std::shared_ptr<CredentialsService> credentials = service->credentialsService()) {
        const QString signer = signerOf(*credentials);
        scope.signerChanged = [credentials, signer] { return signerOf(*credentials) != signer; };
        const RestOperations::Supersedes supersedes = RestOperations::supersedes(operation);
        if (supersedes != RestOperations::Supersedes::Nothing) {
            const QString address = service->currentServerString()
                + (supersedes == RestOperations::Supersedes::SamePath ? path.section(u'?', 0, 0) : path);
            scope.writes = method.toUpper() + u' ' + address + u' ' + signer;
        }
    }
    carry(
        RestOperations::declaration(operation),
        [service, operation, path, method, body, contentType, timeout](const RestCompletionHandler &once) {
            observe(operation, method, service->currentServerString() + path);
            service->asyncRequest(path, method, body, contentType, once, timeout,
                OutcomeUnknown::sentOnce(RestOperations::declaration(operation).rule));
        },
        completion, readBack, scope);
}

void OutcomeRules::sendLti(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion)
{
    carry(
        RestOperations::declaration(operation),
        [service, operation, path, method, body, contentType](const RestCompletionHandler &once) {
            observe(operation, method, service->currentLtiServerString() + path);
            service->asyncLtiRequest(path, method, body, contentType, once,
                OutcomeUnknown::sentOnce(RestOperations::declaration(operation).rule));
        },
        completion);
}

void OutcomeRules::sendImage(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &url, const QString &identifier, const RestCompletionHandler &completion)
{
    carry(
        RestOperations::declaration(operation),
        [service, operation, url, identifier](const RestCompletionHandler &once) {
            observe(operation, QStringLiteral("GET"), url);
            service->getAsyncImageRequest(url, identifier, once);
        },
        completion);
}

QPointer<QNetworkReply> OutcomeRules::download(const std::shared_ptr<RestRequestService> &service,
    RestOperation operation, const QUrl &url, const RestCompletionHandler &completion)
{
    observe(operation, QStringLiteral("GET"), url.toString());
    return service->downloadUrl(url, completion);
}

void OutcomeRules::observeSends(const SendObserver &observer)
{
    sendObserver() = observer;
}
