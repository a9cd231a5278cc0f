#pragma once
// What every record reader and writer shares: key constants with dotted prefixes, the two
// date rules, identifiers, and lists read element by element.

#include "core/JsonValue.h"
#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QString>

#include <cstring>
#include <functional>
#include <optional>

namespace RecordConventions {

// "answerUpdate.count" -> "count": only the part after the last dot is the JSON key.
inline QString keyFromConstant(const char *constant)
{
    const char *key = std::strrchr(constant, '.');
    return QString::fromLatin1(key ? key + 1 : constant);
}

// Service dates are integer milliseconds since 1970.
inline VantryDate readWholeSecondsDate(const JsonValue &value)
{
    return VantryDate::fromMillisecondsWholeSeconds(value.toInt64());
}

inline VantryDate readExactSecondsDate(const JsonValue &value)
{
    return VantryDate::fromMillisecondsExactSeconds(value.toInt64());
}

inline JsonValue writeDate(const VantryDate &date)
{
    return JsonValue(date.toMilliseconds());
}

// The dictionary a reader reads from: the value itself when it is a dictionary, else an empty
// one, so that a reader handed any other kind of value reads every key as absent.
inline JsonDictPtr dictionaryOrEmpty(const JsonValue &value)
{
    if (JsonDictPtr dictionary = value.toDictionary())
        return dictionary;
    return JsonDict::create();
}

// A value of any other kind than text counts as malformed.
inline std::optional<VantryID> readIdentifier(const JsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return VantryID::identifierFromString(value.toString());
}

inline JsonValue writeIdentifier(const std::optional<VantryID> &id)
{
    return id ? JsonValue(*id) : JsonValue();
}

// Reads a list element by element into a new list; a value that is not a list gives an empty one.
template <typename T>
std::vector<T> readList(const JsonValue &value, const std::function<T(const JsonValue &)> &reader)
{
    std::vector<T> result;
    if (const JsonListPtr list = value.toList()) {
        result.reserve(std::size_t(list->size()));
        for (const JsonValue &element : *list)
            result.push_back(reader(element));
    }
    return result;
}

// A deep copy of a list of records: a new list with each record's own copy (an absent record stays
// absent), so that changing the copy never reaches the original.
template <typename Ptr> std::vector<Ptr> copyEach(const std::vector<Ptr> &list)
{
    std::vector<Ptr> result;
    result.reserve(list.size());
    for (const Ptr &record : list)
        result.push_back(record ? record->copy() : nullptr);
    return result;
}

// The list a list field takes as received; a value of any other kind gives a new empty list, so
// a list field is never absent.
inline JsonListPtr listOrEmpty(const JsonValue &value)
{
    JsonListPtr list = value.toList();
    return list ? list : JsonList::create();
}

// Writers leave absent fields out: an absent date or a null text gives nothing, and a dictionary
// drops a key whose value is nothing.
inline JsonValue writeDate(const std::optional<VantryDate> &date)
{
    return date ? writeDate(*date) : JsonValue();
}

inline JsonValue writeText(const QString &text)
{
    return text.isNull() ? JsonValue() : JsonValue(text);
}

} // namespace RecordConventions
