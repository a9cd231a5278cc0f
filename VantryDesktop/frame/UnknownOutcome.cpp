/*
 * Keeps asking the service until it gives a real answer, with a pause drawn from a RetryBackoff
 * between tries. Resend and the session-ended question both wait through pauseThen, which ties a
 * one-shot timer to a context object, so the repeats stop when that object is destroyed. The
 * question loops by having its reply handler schedule the same function again. An error that
 * isUnanswered does not recognise ends that loop.
 */
#include "frame/UnknownOutcome.h"

#include "core/OutcomeUnknown.h"
#include "dispatch/MainQueue.h"
#include "records/KeloSessionInfoV2.h"
#include "records/KeloSessionV2.h"
#include "service/FacilitatorCredentialedRestApi.h"
#include "service/RestChangesInFlight.h"
#include "service/RestRequestService.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcUnknownOutcome, "kelo.session.outcome")

namespace UnknownOutcome {

bool isUnanswered(const VantryError &error)
{
    // A question that could not be sent (the service down) is asked again too, as after silence.
    return OutcomeUnknown::isUnanswered(error) || error.domain() == QLatin1String(kTransportErrorDomain);
}

namespace {

    // Holds the tests' hook; while it is empty, pauseThen waits the time that was drawn.
    Resend::Pause &pauseForTests()
    {
        static Resend::Pause pause;
        return pause;
    }

    void pauseThen(RetryBackoff &backoff, const QString &what, QObject *context, std::function<void()> again)
    {
        const std::chrono::milliseconds drawn = backoff.next();
        const std::chrono::milliseconds pause = pauseForTests() ? pauseForTests()(what, drawn) : drawn;
        // The log gives the drawn pause even when a test's hook has put another in its place.
        qCInfo(lcUnknownOutcome, "%s: again in %lld ms", qUtf8Printable(what),
            static_cast<long long>(drawn.count()));
        // Returns at once; the call comes later from the event loop, and not at all if context is
        // destroyed first.
        QTimer::singleShot(pause, context, std::move(again));
    }

    // One round of the question. The backoff is shared by pointer because the reply handler
    // outlives this call, and passing the same one on lets the pauses continue their sequence
    // instead of starting over each round.
    void askWhetherSessionEnded(QObject *context, const std::shared_ptr<FacilitatorCredentialedRestApi> &api,
        const VantryID &sessionId, const std::function<void(std::optional<bool> ended)> &done,
        const std::shared_ptr<RetryBackoff> &asking)
    {
        // Returns without calling done, so a caller that passes no API or no context hears
        // nothing.
        if (!api || !context)
            return;
        api->sessionInfoWithSessionId(sessionId,
            MainQueue::bound(context,
                [context, api, sessionId, done, asking](
                    const std::shared_ptr<KeloSessionInfoV2> &info, const VantryError &error) {
                    // A refusal gives done an empty value, not false, so the caller can tell an
                    // unknown state from a session still running.
                    if (error && !isUnanswered(error)) {
                        qCWarning(lcUnknownOutcome, "The service refused to say whether session %s ended: %s",
                            qUtf8Printable(sessionId.description()),
                            qUtf8Printable(error.localizedDescription()));
                        done(std::nullopt);
                        return;
                    }
                    // A reply with no error but no session record counts as no answer too, and the
                    // question goes out again.
                    if (error || !info || !info->session()) {
                        qCInfo(lcUnknownOutcome,
                            "The service did not say whether session %s ended (%s); asking again",
                            qUtf8Printable(sessionId.description()),
                            qUtf8Printable(error.localizedDescription()));
                        pauseThen(*asking, QStringLiteral("asking whether the session ended"), context,
                            [context, api, sessionId, done, asking] {
                                askWhetherSessionEnded(context, api, sessionId, done, asking);
                            });
                        return;
                    }
                    // The record reads a missing end date as the epoch: only a real date, or the service's
                    // own flag, says the session ended (else every running session would read as ended).
                    const std::optional<VantryDate> endDate = info->session()->endDate();
                    // With the flag unset, an end date 0 seconds after the epoch gives false and
                    // one at 1700000000 gives true. A set flag is enough without a date.
                    done(info->session()->ended() || (endDate && endDate->timeIntervalSince1970() > 0));
                }));
    }

} // namespace

// Both holds last as long as this object. The timer started by after() keeps only the function it
// is given, so the owner, or that function, must keep the object alive for the change to stay in
// flight through a pause.
Resend::Resend(const QString &what)
    : m_what(what)
    , m_inFlight(RestChangesInFlight::hold(what + QStringLiteral(" (sent again until the service answers)")))
    , m_named(RestChangesInFlight::change(what))
{
}

Resend::~Resend() = default;

void Resend::after(QObject *context, std::function<void()> again)
{
    pauseThen(m_backoff, m_what, context, std::move(again));
}

void Resend::setPauseForTests(Pause pause)
{
    pauseForTests() = std::move(pause);
}

void whetherSessionEnded(QObject *context, const std::shared_ptr<FacilitatorCredentialedRestApi> &api,
    const VantryID &sessionId, const std::function<void(std::optional<bool> ended)> &done)
{
    // Each question starts with its own backoff, so one does not lengthen the pauses of another.
    askWhetherSessionEnded(context, api, sessionId, done, std::make_shared<RetryBackoff>());
}

} // namespace UnknownOutcome
