#pragma once
// A live session's answer counts taken again from the service after a reconnect, merged with what the
// socket pushed after that request was asked for: the service's answer may be older than such a push, and
// a count shown never goes back below what a newer push said.

#include "core/JsonValue.h"

namespace AnswerCountMerge {

// The buckets ({key: {"bucketLabel", "countValue"}}) of reloaded, each bucket that shown counts higher (or
// that reloaded lacks) taken from shown. A new dictionary; neither argument is changed.
JsonDictPtr mergedBuckets(const JsonDictPtr &shown, const JsonDictPtr &reloaded);

} // namespace AnswerCountMerge
