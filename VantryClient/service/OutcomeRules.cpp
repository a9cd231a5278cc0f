#include "service/OutcomeRules.h"

#include "dispatch/MainQueue.h"
#include "retry/RetryBackoff.h"
#include "service/FacilitatorApiErrors.h"
#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"
#include "service/ServiceLog.h"

#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

using OutcomeUnknown::Rule;
using namespace OutcomeRules;

struct Carried;

// Every unsettled change that writes something, in the order the changes were made; a change taken over stays
// while its send is out. Only the main thread carries.
std::vector<std::shared_ptr<Carried>> &unsettledChanges()
{
    // Never destroyed: a change still unsettled when the program ends would otherwise be let go during the
    // destruction of statics, after the list of changes in flight it takes itself out of.
    static auto *changes = new std::vector<std::shared_ptr<Carried>>();
    return *changes;
}

Pause &pauseHook()
{
    static Pause pause;
    return pause;
}

// Whether two names name the same thing, or one a part of the other ("course/1" and "course/1/record").
bool sameThing(const QString &a, const QString &b)
{
    const QString &shorter = a.size() <= b.size() ? a : b;
    const QString &longer = a.size() <= b.size() ? b : a;
    return longer.startsWith(shorter)
        && (longer.size() == shorter.size() || longer.at(shorter.size()) == u'/');
}

// Whether two lists of names write the same thing.
bool writeSame(const QStringList &mine, const QStringList &theirs)
{
    return std::any_of(mine.cbegin(), mine.cend(), [&theirs](const QString &thing) {
        return std::any_of(theirs.cbegin(), theirs.cend(),
            [&thing](const QString &other) { return sameThing(thing, other); });
    });
}

// Sound only where the newer leaves nothing of the older's undone: the same form, every thing the older wrote
// written whole again, every action it does done again.
bool mayTakeOver(
    const Writes &newer, const QStringList &newerThings, const Writes &older, const QStringList &olderThings)
{
    if (newer.form().isEmpty() || older.form() != newer.form())
        return false;
    const auto within = [](const QStringList &part, const QStringList &all) {
        return std::all_of(
            part.cbegin(), part.cend(), [&all](const QString &each) { return all.contains(each); });
    };
    return within(olderThings, newerThings) && within(older.actions(), newer.actions());
}

void advanceWaiting();

struct Carried : std::enable_shared_from_this<Carried> {
    OutcomeUnknown::Declaration declaration;
    SendOnce send;
    RestCompletionHandler completion;
    ReadBack readBack;
    // Reads the state the change is told apart by, just before its first send.
    ReadBefore readBefore;
    Scope scope;
    // What it writes, each name under its owner's.
    QStringList things;
    // What it is sent after without writing it, likewise.
    QStringList afterThings;
    int sends = 0;
    // Reads back taken, none answered so far.
    int reads = 0;
    VantryError firstError;
    // The wait the last answer asked for before the next try (its Retry-After), -1 for none.
    int64_t askedWait = -1;
    RetryBackoff backoff;
    // Held while the change waits between sends, reads back, or waits for older changes of the same things:
    // quitting waits for it as for one being sent. A send counts itself while it is out.
    std::shared_ptr<void> waiting;
    // A change, from its first send until its completion: what the window where it was made says it is still
    // sending while it takes long.
    std::shared_ptr<void> started;
    // The marks of the older changes this one took over: each window that made one goes on saying it is still
    // sending until this one is settled, since what it sent is not confirmed before.
    std::vector<std::shared_ptr<void>> overtakenMarks;
    // The completions of older changes of the same thing that this one took over.
    std::vector<RestCompletionHandler> overtaken;
    // The newer change that took over from this one; it sends no more.
    // Held, not watched: a newer one taken over in its turn is forgotten as unsettled, and an older send
    // still out must reach the newest to leave its outcome open there.
    std::shared_ptr<Carried> takenOverBy;
    bool superseded = false;
    // A send of it is out.
    bool out = false;
    // Completed: a change carried without a completion is no settled one.
    bool finished = false;
    // Made and not yet sent: it waits for older changes of the same things.
    bool waitingForOlder = false;
    // The older changes it waits for: one it took over until its send that is out is answered (so that the
    // service cannot take the two in the other order), any other until it is settled.
    std::vector<std::pair<std::weak_ptr<Carried>, bool>> olders;

    bool writesSameAs(const Carried &other) const { return writeSame(things, other.things); }

    // Whether it waits for the older change: one way only for what it is sent after.
    bool ordersAfter(const Carried &older) const
    {
        return writesSameAs(older) || writeSame(afterThings, older.things);
    }

    // A change that reads the state before it is never taken over: what it read is its own.
    bool canTakeOver(const Carried &older) const
    {
        return !older.readBefore && mayTakeOver(scope.writes, things, older.scope.writes, older.things);
    }

    bool ready() const
    {
        return std::none_of(olders.cbegin(), olders.cend(), [](const auto &entry) {
            const std::shared_ptr<Carried> older = entry.first.lock();
            return older && (older->out || (entry.second && !older->finished && !older->superseded));
        });
    }

    void forget()
    {
        std::vector<std::shared_ptr<Carried>> &changes = unsettledChanges();
        changes.erase(std::remove(changes.begin(), changes.end(), shared_from_this()), changes.end());
    }

    void finish(const RestResult &result, const VantryError &error)
    {
        finished = true;
        waitingForOlder = false;
        waiting.reset();
        // Before the completion, which may hold an alert up: the change is no longer being sent, and the
        // newer changes of the same things may go.
        started.reset();
        overtakenMarks.clear();
        const std::shared_ptr<Carried> self = shared_from_this();
        forget();
        advanceWaiting();
        const std::vector<RestCompletionHandler> older = std::exchange(overtaken, {});
        const RestCompletionHandler done = std::exchange(completion, nullptr);
        // A refusal answers this one's content, not what an older one sent before it and heard nothing of:
        // that stays open, never told failed.
        const VantryError toOlder = error && !OutcomeUnknown::isOutcomeUnknown(error)
            ? OutcomeUnknown::marked(firstError ? firstError : error)
            : error;
        for (const RestCompletionHandler &each : older)
            each(result, toOlder);
        if (done)
            done(result, error);
    }

    void takeOver(Carried &older)
    {
        qCInfo(lcVantryService, "%s: a newer change of the same takes over from one not yet settled",
            declaration.name);
        older.superseded = true;
        older.takenOverBy = shared_from_this();
        // The older's window goes on saying it is still sending, until this one is settled.
        overtakenMarks.push_back(std::move(older.started));
        older.started.reset();
        for (std::shared_ptr<void> &mark : older.overtakenMarks)
            overtakenMarks.push_back(std::move(mark));
        older.overtakenMarks.clear();
        for (RestCompletionHandler &each : older.overtaken)
            overtaken.push_back(std::move(each));
        older.overtaken.clear();
        if (RestCompletionHandler completion = std::exchange(older.completion, nullptr))
            overtaken.push_back(std::move(completion));
        // What the older's sends left open stays open: a refusal of this one's send then (the service
        // restarting) is no answer to it either.
        if (!firstError)
            firstError = older.firstError;
        older.waiting.reset();
        if (older.out)
            olders.emplace_back(older.weak_from_this(), false);
        else
            older.forget();
    }

    // Takes its place after the older changes of the same things: takes over from those it may, waits for the
    // others, and is sent once none holds it up. What an older one waited for, this one finds too: it writes
    // the same.
    void start()
    {
        if (things.isEmpty() && afterThings.isEmpty()) {
            firstSend();
            return;
        }
        std::vector<std::shared_ptr<Carried>> same;
        for (const std::shared_ptr<Carried> &older : unsettledChanges()) {
            if (!older->finished && ordersAfter(*older))
                same.push_back(older);
        }
        // An older one that a change made after it waits for is not taken over (unless that one is too): that
        // one waits for what the older sends, and would otherwise go before it (a push of the grades before
        // the grade it is sent after). Such a change need not be one this one waits for: a push is sent after
        // the grades, and no grade waits for it.
        const std::vector<std::shared_ptr<Carried>> &all = unsettledChanges();
        std::vector<bool> takes(same.size(), false);
        for (std::size_t i = same.size(); i-- > 0;) {
            const Carried &older = *same[i];
            bool may = !older.superseded && canTakeOver(older);
            for (auto later = std::find(all.cbegin(), all.cend(), same[i]); may && later != all.cend();
                 ++later) {
                const Carried &between = **later;
                if (&between == &older || between.finished || between.superseded
                    || !between.ordersAfter(older))
                    continue;
                const auto taken = std::find(same.cbegin() + std::ptrdiff_t(i) + 1, same.cend(), *later);
                may = taken != same.cend() && takes[std::size_t(taken - same.cbegin())];
            }
            takes[i] = may;
        }
        for (std::size_t i = 0; i < same.size(); ++i) {
            const std::shared_ptr<Carried> &older = same[i];
            if (older->superseded) {
                if (older->out)
                    olders.emplace_back(older, false);
                continue;
            }
            if (takes[i])
                takeOver(*older);
            else
                olders.emplace_back(older, true);
        }
        unsettledChanges().push_back(shared_from_this());
        if (!ready()) {
            qCInfo(
                lcVantryService, "%s: waits for an older change of the same to be settled", declaration.name);
            waitingForOlder = true;
            waiting = RestChangesInFlight::hold(QString::fromLatin1(declaration.name)
                + QStringLiteral(" (waiting for an earlier change of the same)"));
        } else {
            firstSend();
        }
        // An older one that waited for one this one took over may go now.
        advanceWaiting();
    }

    // Its older changes no longer hold it up.
    void goOn()
    {
        waitingForOlder = false;
        if (notForAnother())
            return;
        firstSend();
    }

    // Sent now, it would be signed by someone else: not sent, and left unsettled, as an older one it took
    // over may be.
    bool notForAnother()
    {
        if (!scope.signerChanged || !scope.signerChanged())
            return false;
        qCWarning(lcVantryService, "%s: the instructor it was made for is no longer signed in; not sent",
            declaration.name);
        const VantryError notSent(QString::fromLatin1(kTransportErrorDomain),
            QNetworkReply::OperationCanceledError, QStringLiteral("Not sent: the instructor signed out"));
        const VantryError open = firstError ? firstError : notSent;
        finish(RestResult(), overtaken.empty() && !firstError ? notSent : OutcomeUnknown::marked(open));
        return true;
    }

    // The first send, after the read of the state before it where the change has one: that read is taken only
    // now, once the older changes of the same things are settled, so that what they did is in it.
    void firstSend()
    {
        if (!readBefore) {
            sendNow();
            return;
        }
        waiting = RestChangesInFlight::hold(
            QString::fromLatin1(declaration.name) + QStringLiteral(" (reading the state before sending it)"));
        readBefore([self = shared_from_this()](const ReadBack &found) {
            if (self->finished)
                return;
            self->readBack = found;
            // The read may have waited long for its answer, across a sign-out.
            if (self->notForAnother())
                return;
            self->sendNow();
        });
    }

    void later(void (Carried::*step)())
    {
        if (declaration.rule != Rule::Read && !waiting)
            waiting = RestChangesInFlight::hold(QString::fromLatin1(declaration.name)
                + (step == &Carried::readNow ? QStringLiteral(" (reading back what the service did)")
                                             : QStringLiteral(" (waiting to be sent again)")));
        std::chrono::milliseconds pause = backoff.next();
        // A service, or the gateway before it, that said when to come back is not asked sooner, nor waited
        // for past the cap: the change is let go after its tries, not held for as long as an answer asks.
        if (askedWait >= 0)
            pause = std::max(pause, std::min(std::chrono::milliseconds(askedWait), backoff.cap()));
        askedWait = -1;
        qCInfo(lcVantryService, "%s: next try in %lld ms", declaration.name,
            static_cast<long long>(pause.count()));
        pauseThen(pause, [self = shared_from_this(), step] {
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
        askedWait = OutcomeUnknown::askedWait(error);
        // The newer change that took over answers its caller; what this send left open stays open for it.
        if (superseded) {
            std::shared_ptr<Carried> newer = takenOverBy;
            while (newer && newer->superseded)
                newer = newer->takenOverBy;
            if (newer && !newer->firstError && OutcomeUnknown::isOutcomeUnknown(error))
                newer->firstError = error;
            const std::shared_ptr<Carried> self = shared_from_this();
            forget();
            advanceWaiting();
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
            if (letGo(error))
                return;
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
            if (letGo(error))
                return;
            qCInfo(lcVantryService, "%s: no answer; reading back what the service did", declaration.name);
            later(&Carried::readNow);
            return;
        }
    }

    // Whether it has been tried as often as it may: then it is told as unknown and goes, and what waits on it
    // goes on. Nobody would learn its outcome by waiting longer.
    bool letGo(const VantryError &error)
    {
        if (sends + reads < kChangeTries)
            return false;
        qCWarning(lcVantryService, "%s: no answer after %d tries; told as unknown and let go",
            declaration.name, sends + reads);
        finish(RestResult(),
            OutcomeUnknown::isOutcomeUnknown(error) ? error : OutcomeUnknown::marked(firstError));
        return true;
    }

    void readNow()
    {
        if (superseded)
            return;
        ++reads;
        readBack([self = shared_from_this()](Found found, const RestResult &result) {
            switch (found) {
            case Found::Done:
                self->finish(result, VantryError());
                return;
            case Found::NotDone:
                self->finish(RestResult(), OutcomeUnknown::unmarked(self->firstError));
                return;
            case Found::Unknown:
                if (!self->letGo(self->firstError))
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

// Sends, in the order they were made, the changes no older one holds up any more.
void advanceWaiting()
{
    const std::vector<std::shared_ptr<Carried>> changes = unsettledChanges();
    for (const std::shared_ptr<Carried> &change : changes) {
        if (change->waitingForOlder && !change->superseded && !change->finished && change->ready())
            change->goOn();
    }
}

SendObserver &sendObserver()
{
    static SendObserver observer;
    return observer;
}

void observe(
    RestOperation operation, const QString &method, const QString &address, const Writes &writes = {})
{
    if (const SendObserver &observer = sendObserver())
        observer({ operation, method, address, writes });
}

// Who signs the requests now; empty when no one is signed in.
QString signerOf(const CredentialsService &credentials)
{
    const VantryCredentialsPtr signedIn = credentials.credentials();
    return signedIn ? signedIn->userID().description() : QString();
}

} // namespace

OutcomeRules::Writes::Writes(const QString &form, const QStringList &things, const QStringList &actions)
    : m_declared(true)
    , m_things(things)
    , m_form(form)
    , m_actions(actions)
{
}

OutcomeRules::Writes OutcomeRules::Writes::whole(
    const QString &form, const QStringList &things, const QStringList &actions)
{
    return Writes(form, things, actions);
}

OutcomeRules::Writes OutcomeRules::Writes::part(const QStringList &things)
{
    return Writes(QString(), things, {});
}

OutcomeRules::Writes OutcomeRules::Writes::own()
{
    return Writes(QString(), {}, {});
}

OutcomeRules::Order OutcomeRules::order(const Writes &older, const Writes &newer)
{
    if (!writeSame(older.things(), newer.things()))
        return writeSame(newer.afterThings(), older.things()) ? Order::After : Order::Unordered;
    return mayTakeOver(newer, newer.things(), older, older.things()) ? Order::TakesOver : Order::After;
}

OutcomeRules::Names &OutcomeRules::Names::with(const QString &name, const QStringList &values)
{
    QStringList upper;
    for (const QString &value : values)
        upper << value.toUpper();
    m_values.append({ name, upper });
    return *this;
}

OutcomeRules::Names &OutcomeRules::Names::doing(bool action)
{
    m_action = action;
    return *this;
}

const QStringList *OutcomeRules::Names::values(const QString &name) const
{
    for (const auto &[given, values] : m_values) {
        if (given == name)
            return &values;
    }
    return nullptr;
}

namespace {
// The names a pattern gives with the values of its call, one for each value of each name it uses; false when
// it uses a name the call does not give. Only the pattern is read for names: a value is written as it stands,
// braces and all (done is what is already written, rest what is still to read).
bool expand(const QString &done, QStringView rest, const OutcomeRules::Names &names, QStringList &things)
{
    const qsizetype open = rest.indexOf(u'{');
    if (open < 0) {
        things << QString(done).append(rest);
        return true;
    }
    const qsizetype close = rest.indexOf(u'}', open);
    if (close < 0)
        return false;
    const QStringList *values = names.values(rest.mid(open + 1, close - open - 1).toString());
    if (!values)
        return false;
    for (const QString &value : *values) {
        if (!expand(QString(done).append(rest.left(open)).append(value), rest.mid(close + 1), names, things))
            return false;
    }
    return true;
}
} // namespace

OutcomeRules::Writes OutcomeRules::writesOf(RestOperation operation, const Names &names)
{
    using Kind = RestOperations::Writing::Kind;
    const RestOperations::Writing &writing = RestOperations::writing(operation);
    if (writing.kind == Kind::Nothing)
        return Writes();
    if (writing.kind == Kind::Own)
        return Writes::own();
    QStringList things;
    for (const char *pattern : writing.things) {
        if (pattern && !expand(QString(), QString::fromLatin1(pattern), names, things)) {
            qCWarning(lcVantryService, "%s: its call does not name what it writes (%s)",
                RestOperations::declaration(operation).name, pattern);
            return Writes();
        }
    }
    QStringList after;
    if (writing.after && !expand(QString(), QString::fromLatin1(writing.after), names, after)) {
        qCWarning(lcVantryService, "%s: its call does not name what it is sent after (%s)",
            RestOperations::declaration(operation).name, writing.after);
        return Writes();
    }
    if (writing.kind == Kind::Part)
        return Writes::part(things).after(after);
    QStringList actions;
    if (writing.action && names.action())
        actions << QString::fromLatin1(writing.action);
    return Writes::whole(QString::fromLatin1(writing.form), things, actions).after(after);
}

QStringList OutcomeRules::changesWriting(const QStringList &patterns)
{
    QStringList names;
    for (const RestOperations::Operation &operation : RestOperations::kOperations) {
        QStringList things;
        for (const char *thing : operation.writes.things) {
            if (thing)
                things << QString::fromLatin1(thing);
        }
        const QString name = QString::fromLatin1(operation.declaration.name);
        if (writeSame(things, patterns) && !names.contains(name))
            names << name;
    }
    return names;
}

void OutcomeRules::setPause(const Pause &pause)
{
    pauseHook() = pause;
}

void OutcomeRules::pauseThen(std::chrono::milliseconds pause, const std::function<void()> &step)
{
    if (const Pause &hook = pauseHook()) {
        hook(pause, step);
        return;
    }
    QTimer::singleShot(pause, step);
}

void OutcomeRules::carry(const OutcomeUnknown::Declaration &declaration, const SendOnce &send,
    const RestCompletionHandler &completion, const ReadBack &readBack, const Scope &scope,
    const ReadBefore &readBefore)
{
    if (declaration.rule != Rule::Read && !scope.writes.declared()) {
        // Without it, nothing could keep an older repeat of it from undoing a newer change of the same.
        qCWarning(lcVantryService, "%s: the change does not say what it writes; not sent", declaration.name);
        MainQueue::complete(completion, RestResult(),
            VantryError::vantryErrorWithStatusCode(kFacilitatorRequestNotSentErrorCode,
                QStringLiteral("The change does not say what it writes; nothing was sent.")));
        return;
    }
    auto carried = std::make_shared<Carried>();
    carried->declaration = declaration;
    carried->send = send;
    carried->completion = completion;
    carried->readBack = readBack;
    carried->readBefore = readBefore;
    if (declaration.rule != Rule::Read) {
        // From the call, across the read before it too: it goes with its completion, or with a newer one's
        // take-over.
        carried->started = RestChangesInFlight::change(QString::fromLatin1(declaration.name));
        for (const QString &thing : scope.writes.things())
            carried->things << scope.owner + u' ' + thing;
        for (const QString &thing : scope.writes.afterThings())
            carried->afterThings << scope.owner + u' ' + thing;
    }
    carried->scope = scope;
    carried->start();
}

void OutcomeRules::send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const Names &names, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion, double timeout,
    const ReadBack &readBack, const ReadBefore &readBefore)
{
    const Writes writes = writesOf(operation, names);
    Scope scope;
    scope.writes = writes;
    scope.owner = service->currentServerString();
    if (const std::shared_ptr<CredentialsService> credentials = service->credentialsService()) {
        const QString signer = signerOf(*credentials);
        scope.signerChanged = [credentials, signer] { return signerOf(*credentials) != signer; };
        scope.owner += u' ' + signer;
    }
    carry(
        RestOperations::declaration(operation),
        [service, operation, path, method, body, contentType, timeout, writes](
            const RestCompletionHandler &once) {
            observe(operation, method, service->currentServerString() + path, writes);
            const Rule rule = RestOperations::declaration(operation).rule;
            service->asyncRequest(path, method, body, contentType, once, timeout,
                OutcomeUnknown::sentOnce(rule), rule == Rule::Read,
                RestOperations::answerCarriesBody(operation));
        },
        completion, readBack, scope, readBefore);
}

namespace {
// What the LTI calls write (a launch's one-time token, an account found by the LMS's key) is each call's own.
OutcomeRules::Scope ltiScope()
{
    OutcomeRules::Scope scope;
    scope.writes = OutcomeRules::Writes::own();
    return scope;
}
} // namespace

void OutcomeRules::sendLti(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion)
{
    carry(
        RestOperations::declaration(operation),
        [service, operation, path, method, body, contentType](const RestCompletionHandler &once) {
            observe(operation, method, service->currentLtiServerString() + path, Writes::own());
            const Rule rule = RestOperations::declaration(operation).rule;
            service->asyncLtiRequest(path, method, body, contentType, once, OutcomeUnknown::sentOnce(rule),
                rule == Rule::Read, RestOperations::answerCarriesBody(operation));
        },
        completion, {}, ltiScope());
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
