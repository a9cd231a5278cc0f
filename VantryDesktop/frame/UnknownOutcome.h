#pragma once
// What a window or session does after a request that went out and got no answer (core/OutcomeUnknown.h):
// the service may have carried it out, so it learns the service's state before it acts as if
// nothing happened.

#include "core/VantryError.h"
#include "core/VantryID.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class FacilitatorCredentialedRestApi;

namespace UnknownOutcome {

// How long to wait before the service is asked again when it did not answer the question.
inline constexpr std::chrono::milliseconds kAskAgainDelay { 1000 };

// Whether error says the service gave no answer (nothing came back, nothing could be sent, or a gateway
// answered 502-504 for it), as opposed to the service's refusal: only then is the question asked again.
bool isUnanswered(const VantryError &error);

// Asks the service whether the session has ended, again and again until it answers (never after context is
// gone), then calls done with its word: ended or still running; nothing when it refused the question (the
// session's state stays unknown: an end must not be sent again and again on that).
void whetherSessionEnded(QObject *context, const std::shared_ptr<FacilitatorCredentialedRestApi> &api,
    const VantryID &sessionId, const std::function<void(std::optional<bool> ended)> &done);

} // namespace UnknownOutcome
