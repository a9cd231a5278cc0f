#pragma once
// The HTTP post of one vote batch.

#include <string>

// Posts body once as "application/json" to path on host and port (443: HTTPS, else HTTP): the
// caller posts again, after a pause of the back-off (VoteHandler::postUntilAnswered). A 307 or
// 308 reply is followed once, with the same request, to its Location; other redirects count as
// replies. Returns the reply body on 200, an empty text after another reply, and "Error: Movira
// response is NULL." (also printed) when no reply came at all (refused, reset, or none within
// the time-out). status gets the reply's HTTP status, 0 when none came (a redirect whose own
// request got no reply included). A non-empty batchId goes with the
// request as its "Kelo-Batch-Id" header. retryAfterMs, when given, gets the wait the reply's
// Retry-After asks for (seconds or an HTTP date), -1 without one.
std::string SendJsonMessage(const std::string &host, unsigned short port, const std::string &path,
    const std::string &body, int *status, const std::string &batchId = {}, long *retryAfterMs = nullptr);

// The milliseconds a Retry-After value asks to wait (delta seconds or an HTTP date as IMF-fixdate; 0 for
// a date past), -1 for an empty or unreadable value.
long retryAfterMilliseconds(const std::string &text);

// How long a post waits for the connection and for each read and write: 30 s, or the
// milliseconds in KELO_GATEWAY_POST_TIMEOUT_MS (read once; tests shorten it).
long postTimeoutMilliseconds();

// At the process's end: every post waiting for its reply ends at once as though no reply came (the
// connection goes, as the process's end would take it), and every later post fails before it connects.
void cutPostsUnderWay();

// Frees what posting keeps per thread (the TLS library's state); a thread that posted
// calls it as its last act, so nothing of it outlives the thread.
void releasePostingThread();

// Sets the TLS library up now. Called while the gateway loads, before it registers its
// own teardown, so that at exit the vote threads end before the TLS library goes away.
void preparePosting();
