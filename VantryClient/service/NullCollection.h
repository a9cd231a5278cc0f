#pragma once
// Removal of JSON nulls from value trees. A null is a value of kind Nothing; dictionaries never
// hold one (inserting nothing removes the key), but lists can, when code builds them.
//
// Trees parsed by the JSON bridge are already free of nulls, so the pipeline does not need these;
// they serve trees made elsewhere.

#include "core/JsonValue.h"

class NullCollection {
public:
    // A copy of a dictionary or list, nested dictionaries and lists cleaned the same way, with
    // every null element removed; nothing for any other value.
    static JsonValue removeFromCollection(const JsonValue &collection);
    // Whether a null stands anywhere in a tree of dictionaries and lists.
    static bool containsNSNull(const JsonValue &collection);
};
