#pragma once
// What every record reader and writer shares: key constants with dotted prefixes, the two
// date rules, identifiers, and lists read element by element.

#include "records/JsonValue.h"
#include "records/VantryDate.h"
#include "records/VantryID.h"

#include <QString>

#include <functional>
#include <optional>

namespace RecordConventions {

// "answerUpdate.count" -> "count": only the part after the last dot is the JSON key.
inline QString keyFromConstant(const char *constant)
{
    const QString text = QString::fromLatin1(constant);
    return text.mid(text.lastIndexOf(u'.') + 1);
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

inline std::optional<VantryID> readIdentifier(const JsonValue &value)
{
    return VantryID::identifierFromString(value);
}

inline JsonValue writeIdentifier(const std::optional<VantryID> &id)
{
    return id ? JsonValue(*id) : JsonValue();
}

// Reads a list element by element into a new list; a value that is not a list gives an empty one.
template<typename T> std::vector<T> readList(const JsonValue &value, const std::function<T(const JsonValue &)> &reader)
{
    std::vector<T> result;
    if (const JsonListPtr list = value.toList()) {
        result.reserve(std::size_t(list->size()));
        for (const JsonValue &element : *list)
            result.push_back(reader(element));
    }
    return result;
}

} // namespace RecordConventions
