#pragma once
// Errors of requests that went out and got no answer (a time-out, a connection dropped after the send), or
// changes a gateway answered 502-504 for: unlike a refusal or a failure to send, the service may have carried
// them out. The REST pipeline (RestRequestService) and the session socket (VantrySocket) mark such errors,
// and only they; a caller whose request changes the service's state reads the mark before it treats the error
// as "nothing happened": it learns that state from the service, or sends an idempotent request again.

#include "core/VantryError.h"

#include <cstddef>
#include <cstdint>

// The user-information key of the mark (true).
inline constexpr char kOutcomeUnknownKey[] = "outcomeUnknown";
// The user-information key of the wait an answer asked for before the request is sent again (its Retry-After,
// in milliseconds): a gateway that lost the service for a while often says when to come back.
inline constexpr char kRetryAfterKey[] = "retryAfterMilliseconds";

namespace OutcomeUnknown {

// Whether the request that failed with error may have been carried out all the same.
bool isOutcomeUnknown(const VantryError &error);
// A copy of the error with the mark; no error stays none.
VantryError marked(const VantryError &error);
// A copy without the mark: the service was asked and the request is known not to have been carried out.
VantryError unmarked(const VantryError &error);

// 502, 503 and 504: the answer of a proxy or gateway that lost the service, not the service's own. A change
// so answered may have reached the service all the same.
constexpr bool isGatewayFailure(int64_t statusCode)
{
    return statusCode == 502 || statusCode == 503 || statusCode == 504;
}

// Whether the service left the request unanswered: the mark, or a gateway's 502-504 in the service's place (a
// read is not marked for one). A refusal to connect is not among them: nothing went out.
bool isUnanswered(const VantryError &error);

// The milliseconds the answer that failed asked to wait before the next try, or -1 when it asked nothing.
int64_t askedWait(const VantryError &error);

// What an unknown outcome means for one operation of the client's APIs. Every operation declares one, in
// its API's table of operations; the request layer acts on it, so that its callers get a final answer.
enum class Rule {
    // Changes nothing: sent again.
    Read,
    // Carrying it out twice leaves what once does: sent again until the service answers (a bounded number of
    // times, then told as unknown).
    IdempotentChange,
    // Carries an identifier the client chose, by which the service knows a repeat: sent again, with that
    // same identifier and body, until the service answers (bounded likewise).
    KeyedChange,
    // Neither: the state is read back from the service, and the operation completes with what was found.
    ReadBack,
    // Uses up something on the service that a repeat cannot use again (a one-time sign-in token), and leaves
    // nothing the client could read back: sent once, never again by the transport either, and an unknown
    // outcome is handed to the caller marked, to be told as such.
    SingleUse,
};

// Whether the transport must send a request under this rule once, whatever its method: only a read may be
// sent again by it (Qt's network manager repeats a read whose kept-alive connection closed unanswered).
constexpr bool sentOnce(Rule rule)
{
    return rule != Rule::Read;
}

// One operation's declaration: its name (for logs and tests) and its rule. A change that deletes may
// declare that a repeat answered "not found" (404) means the first send did it.
struct Declaration {
    int operation;
    const char *name;
    Rule rule;
    bool goneMeansDone = false;
};

// Whether a table declares its operations 0 .. count-1, each once and in order, each with a name: checked
// at compile time by each API, so that an operation added without a declaration does not build.
template <typename Table> constexpr bool declaresEach(const Table &table)
{
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i].operation != int(i) || table[i].name == nullptr || table[i].name[0] == '\0')
            return false;
    }
    return true;
}

} // namespace OutcomeUnknown
