#pragma once
// What a window or session does after a request that went out and got no answer (core/OutcomeUnknown.h):
// the service may have carried it out, so it learns the service's state before it acts as if
// nothing happened.

#include "core/VantryError.h"
#include "core/VantryID.h"
#include "retry/RetryBackoff.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FacilitatorCredentialedRestApi;

namespace UnknownOutcome {

// A change a window sends again (or a question it asks again) until the service answers it. It is in flight
// from its first send until it is settled (RestChangesInFlight): quitting waits for it, and the window says
// it is still sending, across the pauses between its sends too. The pauses back off (retry/RetryBackoff.h):
// every client that lost a service in trouble comes back to it at once otherwise. A refusal settles it: the
// window stops asking then. Made at the first send, settled when released.
class Resend {
public:
    // what: the change as the instructor knows it ("end question"), as its window's line names it.
    explicit Resend(const QString &what);
    ~Resend();
    Resend(const Resend &) = delete;
    Resend &operator=(const Resend &) = delete;

    // Calls again after the next pause (never once context is gone), the change in flight meanwhile.
    void after(QObject *context, std::function<void()> again);

    // Tests: every pause drawn from now on goes through pause, which returns the pause to take instead (the
    // test's own clock); an empty one takes the drawn pauses again.
    using Pause
        = std::function<std::chrono::milliseconds(const QString &what, std::chrono::milliseconds drawn)>;
    static void setPauseForTests(Pause pause);

private:
    const QString m_what;
    std::shared_ptr<void> m_inFlight;
    std::shared_ptr<void> m_named;
    RetryBackoff m_backoff;
};

// Whether error says the service gave no answer (nothing came back, nothing could be sent, or a gateway
// answered 502-504 for it), as opposed to the service's refusal: only then is the question asked again.
bool isUnanswered(const VantryError &error);

// Asks the service whether the session has ended, again and again until it answers (never after context is
// gone), then calls done with its word: ended or still running; nothing when it refused the question (the
// session's state stays unknown: an end must not be sent again and again on that).
void whetherSessionEnded(QObject *context, const std::shared_ptr<FacilitatorCredentialedRestApi> &api,
    const VantryID &sessionId, const std::function<void(std::optional<bool> ended)> &done);

} // namespace UnknownOutcome
