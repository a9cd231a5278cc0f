#pragma once
// A live session's answer counts taken again from the service after a reconnect, against what the socket
// pushed after that request was asked for: the service's answer may be older than such a push. Each is the
// whole count of the question at one moment, so one of them is shown whole: a mix of the two would count a
// student who changed the answer between them twice.

#include "core/JsonValue.h"

namespace AnswerCountMerge {

// Whether the buckets shown ({key: {"bucketLabel", "countValue"}}, from a push that came while the reload
// ran) stay rather than the reloaded ones: they hold at least as many answers. Answers are changed, never
// taken back, so the count with more of them is the newer one; of two as large, the one shown stays until the
// next push.
bool keepsShown(const JsonDictPtr &shown, const JsonDictPtr &reloaded);

} // namespace AnswerCountMerge
