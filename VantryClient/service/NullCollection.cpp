/*
 * Both functions recurse depth first through dictionaries and lists: one builds a new tree without
 * the nulls, the other stops at the first null it meets.
 */
#include "service/NullCollection.h"

JsonValue NullCollection::removeFromCollection(const JsonValue &collection)
{
    if (const JsonDictPtr dictionary = collection.toDictionary()) {
        auto copy = JsonDict::create();
        for (const auto &[key, value] : *dictionary) {
            // Plain values are copied here, not passed down: the recursive call returns nothing
            // for them, so they would be lost.
            const bool nested = value.isDictionary() || value.isList();
            copy->insert(key, nested ? removeFromCollection(value) : value);
        }
        return copy;
    }
    if (const JsonListPtr list = collection.toList()) {
        auto copy = JsonList::create();
        copy->reserve(list->size());
        for (const JsonValue &value : *list) {
            // Later elements move up, and an emptied inner list stays: [null, [null], 1] becomes
            // [[], 1].
            if (value.isNothing())
                continue;
            const bool nested = value.isDictionary() || value.isList();
            copy->append(nested ? removeFromCollection(value) : value);
        }
        return copy;
    }
    return JsonValue();
}

bool NullCollection::containsNSNull(const JsonValue &collection)
{
    if (const JsonDictPtr dictionary = collection.toDictionary()) {
        for (const auto &entry : *dictionary) {
            if (entry.second.isNothing() || containsNSNull(entry.second))
                return true;
        }
        return false;
    }
    if (const JsonListPtr list = collection.toList()) {
        for (const JsonValue &value : *list) {
            if (value.isNothing() || containsNSNull(value))
                return true;
        }
    }
    // A bare null passed in gives false too, since only elements inside a container are tested.
    return false;
}
