#pragma once
// Table-driven reader checks: each row reads one field from a small fixture and from an empty
// dictionary, and compares the field's text form with what the record's table says.

#include "core/JsonValue.h"
#include "core/VantryJSON.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace RecordFieldTable {

// A text that a getter has already put together; shown as it stands.
struct Text {
    QString text;
};

// Text forms that tell every state of a field apart: "unset" for an absent value, texts in double
// quotes (so the empty text shows as ""), dates as seconds since 1970, numbers in full precision.
inline QString show(const Text &t)
{
    return t.text;
}
inline QString show(const QString &s)
{
    return s.isNull() ? QStringLiteral("unset") : u'"' + s + u'"';
}
template <std::integral T> QString show(T i)
{
    if constexpr (std::same_as<T, bool>)
        return i ? QStringLiteral("true") : QStringLiteral("false");
    else
        return QString::number(i);
}
template <std::floating_point T> QString show(T d)
{
    return QString::number(double(d), 'g', 17);
}
inline QString show(const VantryDate &date)
{
    return show(date.timeIntervalSince1970());
}
inline QString show(const std::optional<VantryDate> &date)
{
    return date ? show(*date) : QStringLiteral("unset");
}
inline QString show(const std::optional<VantryID> &id)
{
    return id ? id->description() : QStringLiteral("unset");
}
inline QString show(const JsonValue &v)
{
    return v.isNothing() ? QStringLiteral("unset") : VantryJSON::toJSON(v);
}
inline QString show(const JsonListPtr &list)
{
    return show(JsonValue(list));
}
inline QString show(const JsonDictPtr &dict)
{
    return show(JsonValue(dict));
}
template <typename T> QString show(const std::vector<T> &list)
{
    return u'[' + QString::number(list.size()) + u']';
}

using Probe = std::function<QString(const JsonValue &)>;

// Reads a record with `reader` and shows what `getter` (a member function or any callable taking
// the record) gives.
template <typename Reader, typename Getter> Probe probe(Reader reader, Getter getter)
{
    return [reader, getter](const JsonValue &tree) {
        const auto record = std::invoke(reader, tree);
        return show(std::invoke(getter, *record));
    };
}

struct Row {
    const char *field;
    const char *fixture;
    Probe read;
    const char *whenPresent;
    // What the field holds when the record is read from {}; nullptr skips that check.
    const char *whenAbsent;
};

inline JsonValue parse(const char *json)
{
    VantryError error;
    JsonValue tree = VantryJSON::loadFromJSON(json, &error);
    EXPECT_FALSE(error) << json << ": " << error.localizedDescription().toStdString();
    return tree;
}

inline void checkRows(const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.field);
        EXPECT_EQ(row.read(parse(row.fixture)).toStdString(), row.whenPresent) << row.fixture;
        if (row.whenAbsent) {
            EXPECT_EQ(row.read(JsonDict::create()).toStdString(), row.whenAbsent) << "read from {}";
        }
    }
}

// The JSON text a writer's dictionary comes out as.
inline std::string written(const JsonDictPtr &dictionary)
{
    return VantryJSON::toJSON(dictionary).toStdString();
}

} // namespace RecordFieldTable
