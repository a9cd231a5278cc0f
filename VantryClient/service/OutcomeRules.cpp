#include "service/OutcomeRules.h"

#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"
#include "service/ServiceLog.h"

#include <QNetworkReply>
#include <QTimer>

#include <memory>

namespace {

using OutcomeUnknown::Rule;
using namespace OutcomeRules;

struct Carried : std::enable_shared_from_this<Carried> {
    OutcomeUnknown::Declaration declaration;
    SendOnce send;
    RestCompletionHandler completion;
    ReadBack readBack;
    int sends = 0;
    VantryError firstError;
    // Held while the change waits between sends: quitting waits for it as for one being sent.
    std::shared_ptr<void> waiting;
    // A change, from its first send until its completion: what the window where it was made says it is still
    // sending while it takes long.
    std::shared_ptr<void> started;

    void finish(const RestResult &result, const VantryError &error)
    {
        waiting.reset();
        // Before the completion, which may hold an alert up: the change is no longer being sent.
        started.reset();
        if (const RestCompletionHandler done = std::exchange(completion, nullptr))
            done(result, error);
    }

    void later(void (Carried::*step)())
    {
        if (declaration.rule != Rule::Read && !waiting)
            waiting = RestChangesInFlight::hold(QString::fromLatin1(declaration.name)
                + (step == &Carried::readNow ? QStringLiteral(" (reading back what the service did)")
                                             : QStringLiteral(" (waiting to be sent again)")));
        QTimer::singleShot(kPauseMs, [self = shared_from_this(), step] { ((*self).*step)(); });
    }

    void sendNow()
    {
        ++sends;
        send([self = shared_from_this()](
                 const RestResult &result, const VantryError &error) { self->answered(result, error); });
    }

    void answered(const RestResult &result, const VantryError &error)
    {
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

} // namespace

void OutcomeRules::carry(const OutcomeUnknown::Declaration &declaration, const SendOnce &send,
    const RestCompletionHandler &completion, const ReadBack &readBack)
{
    auto carried = std::make_shared<Carried>();
    carried->declaration = declaration;
    carried->send = send;
    carried->completion = completion;
    carried->readBack = readBack;
    if (declaration.rule != Rule::Read)
        carried->started = RestChangesInFlight::change(QString::fromLatin1(declaration.name));
    carried->sendNow();
}

void OutcomeRules::send(const std::shared_ptr<RestRequestService> &service, RestOperation operation,
    const QString &path, const QString &method, const std::optional<QByteArray> &body,
    const std::optional<QString> &contentType, const RestCompletionHandler &completion, double timeout,
    const ReadBack &readBack)
{
    carry(
        RestOperations::declaration(operation),
        [service, path, method, body, contentType, timeout](const RestCompletionHandler &once) {
            service->asyncRequest(path, method, body, contentType, once, timeout);
        },
        completion, readBack);
}
