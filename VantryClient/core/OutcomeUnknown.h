#pragma once
// Errors of requests that went out and got no answer (a time-out, a connection dropped after the send):
// unlike a refusal or a failure to send, the service may have carried them out. The REST pipeline
// (RestRequestService::transportError) and the session socket (VantrySocket) mark such errors, and only
// they; a caller whose request changes the service's state reads the mark before it treats the error as
// "nothing happened": it learns that state from the service, or sends an idempotent request again.

#include "core/VantryError.h"

// The user-information key of the mark (true).
inline constexpr char kOutcomeUnknownKey[] = "outcomeUnknown";

namespace OutcomeUnknown {

// Whether the request that failed with error may have been carried out all the same.
bool isOutcomeUnknown(const VantryError &error);
// A copy of the error with the mark; no error stays none.
VantryError marked(const VantryError &error);

} // namespace OutcomeUnknown
