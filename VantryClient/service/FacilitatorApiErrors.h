#pragma once
// Failures that the instructor's facades, REST and socket alike, report without sending anything.

#include <cstdint>

// In the service's domain with code 0: nothing was sent.
inline constexpr int64_t kFacilitatorRequestNotSentErrorCode = 0;
inline constexpr char kMissingQuestionIdentifierMessage[]
    = "The question has no identifier; nothing was sent.";
inline constexpr char kMissingArgumentMessage[] = "A required argument is missing; nothing was sent.";
