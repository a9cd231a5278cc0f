/*
 * Converts between JSON text and JsonValue trees. Reading goes through Jansson: parse loads the
 * bytes into a temporary tree and convert copies that, value by value, into the client's own
 * types, with object keys taken from a cache per thread. Writing does not use Jansson: appendJSON
 * walks a tree and appends to one byte array. A round trip may change a tree, since nulls are
 * dropped on reading, and identifiers and dates come back as plain text. dataWithJSONObject is the
 * strict writer, which refuses what JSON cannot express.
 */
#include "core/VantryJSON.h"

#include "core/JanssonArena.h"

#include <QDebug>

#include <jansson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Service documents repeat a small set of keys in every object; each thread keeps the texts of the
// keys it read last, so a repeated key costs a lookup and a shared reference instead of an
// allocation and a UTF-8 decoding. Direct-mapped: a key that collides replaces the older one.
class KeyCache {
public:
    // Gives the same text whether or not the key is cached: a slot is used only when length and
    // bytes both match, so two keys sharing a slot cost a new decoding, never a wrong text.
    QString text(const char *key, size_t length)
    {
        // Longer keys would not fit a slot's array, so they are decoded anew each time.
        if (length > kLongestKey)
            return QString::fromUtf8(key, qsizetype(length));
        uint32_t hash = 2166136261u; // FNV-1a
        for (size_t i = 0; i < length; ++i)
            hash = (hash ^ uint8_t(key[i])) * 16777619u;
        // The index uses just the low 8 bits (256 slots), so the upper half of the hash is folded
        // in first.
        Slot &slot = m_slots[(hash ^ (hash >> 16)) % kSlots];
        // An unused slot has length 0, which an empty key would match; its null text tells the two
        // apart.
        if (slot.length != length || std::memcmp(slot.key, key, length) != 0 || slot.text.isNull()) {
            std::memcpy(slot.key, key, length);
            slot.length = uint8_t(length);
            slot.text = QString::fromUtf8(key, qsizetype(length));
        }
        return slot.text;
    }

private:
    static constexpr size_t kLongestKey = 23;
    static constexpr size_t kSlots = 256;
    struct Slot {
        char key[kLongestKey];
        uint8_t length = 0;
        QString text;
    };
    Slot m_slots[kSlots];
};

// One cache for each thread, so lookups need no lock.
thread_local KeyCache t_keyCache;

// Jansson's iteration takes a changeable object, though it changes nothing.
JsonValue convert(const json_t *value)
{
    switch (json_typeof(value)) {
    case JSON_OBJECT: {
        auto dict = JsonDict::create();
        dict->entries().reserve(json_object_size(value));
        // Jansson keeps an object's keys unique: no key needs looking up before it is added.
        for (void *iter = json_object_iter(const_cast<json_t *>(value)); iter;
             iter = json_object_iter_next(const_cast<json_t *>(value), iter)) {
            JsonValue converted = convert(json_object_iter_value(iter));
            // A null is left out, so the key reads as absent: {"a":null,"b":1} gives a dictionary
            // with b alone.
            if (!converted.isNothing()) {
                const char *key = json_object_iter_key(iter);
                dict->appendUnique(
                    t_keyCache.text(key, json_object_iter_key_len(iter)), std::move(converted));
            }
        }
        return dict;
    }
    case JSON_ARRAY: {
        auto list = JsonList::create();
        const std::size_t n = json_array_size(value);
        list->reserve(qsizetype(n));
        for (std::size_t i = 0; i < n; ++i) {
            JsonValue converted = convert(json_array_get(value, i));
            // Nulls are dropped here too, and later elements move up: [1,null,2] gives a list of
            // two with 2 at index 1. A position in the list is thus not always the position in the
            // text.
            if (!converted.isNothing())
                list->values().push_back(std::move(converted));
        }
        return list;
    }
    case JSON_STRING:
        return QString::fromUtf8(json_string_value(value), qsizetype(json_string_length(value)));
    case JSON_INTEGER:
        return int64_t(json_integer_value(value));
    case JSON_REAL:
        return json_real_value(value);
    case JSON_TRUE:
        return true;
    case JSON_FALSE:
        return false;
    case JSON_NULL:
    default:
        return JsonValue();
    }
}

// Returns nothing and fills error, when there is one, if the text is refused. On success error is
// left untouched, so a caller must not pass one that already holds an earlier failure and then
// judge by it. Without Jansson's decode-any flag the outermost value must be an object or a list:
// a bare 5 or null is refused.
JsonValue parse(const char *bytes, std::size_t length, VantryError *error)
{
    // The parser's tree lives in the arena only until it is converted.
    const JanssonArenaScope arena;
    json_error_t jsonError;
    // A text may hold U+0000 ("\u0000"): Jansson refuses it unless told, and one such text anywhere would
    // fail the whole reply. Texts are read by their length (convert), so the character arrives intact.
    json_t *root = json_loadb(bytes, length, JSON_ALLOW_NUL, &jsonError);
    if (!root) {
        if (error) {
            const QString message = QStringLiteral("%1 near line %2 column %3")
                                        .arg(QString::fromUtf8(jsonError.text))
                                        .arg(jsonError.line)
                                        .arg(jsonError.column);
            *error = VantryError::vantryErrorWithStatusCode(0, message);
        }
        return JsonValue();
    }
    // The result keeps no pointer into Jansson's tree, as convert copies each text, so it outlives
    // the arena.
    return convert(root);
}

// Works on UTF-8 bytes and copies unescaped stretches whole; run marks the first byte not yet
// written. For a"b the quote flushes a, its escape follows, and the last append writes b.
void appendEscapedText(QByteArray &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char *p = utf8.constData();
    const char *end = p + utf8.size();
    const char *run = p;
    for (; p < end; ++p) {
        // Unsigned, or the bytes of characters beyond ASCII would be negative where char is signed
        // and be taken for control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(run, p - run);
        run = p + 1;
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        default: {
            const char escape[6] = { '\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF] };
            out.append(escape, 6);
        }
        }
    }
    out.append(run, end - run);
    out.append('"');
}

void appendReal(QByteArray &out, double value)
{
    // JSON has no form for infinity or not-a-number, and to_chars would write inf or nan.
    if (!std::isfinite(value)) {
        out.append("null", 4);
        return;
    }
    // The shortest text that reads back as the same value: 1.0 gives 1, 0.5 gives 0.5, and a
    // millisecond date such as 1765177544123.0 comes out in plain digits.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // A whole number beyond 64 bits in plain digits (2^63 is 9223372036854775808) reads back as an integer
    // too big for the reader, which refuses the whole text: such a number is written with an exponent.
    if (std::fabs(value) >= 9223372036854775808.0
        && std::find_if(buffer, result.ptr, [](char c) { return c == '.' || c == 'e'; }) == result.ptr)
        result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    out.append(buffer, result.ptr - buffer);
}

// Whether the whole tree can be written without loss of kind. Nothing, identifiers, dates and
// numbers that are not finite are refused at any depth, though appendJSON would write each of them
// as null or text.
bool isPlainJson(const JsonValue &value)
{
    switch (value.kind()) {
    case JsonValue::Kind::Dictionary:
        for (const auto &entry : *value.toDictionary()) {
            if (!isPlainJson(entry.second))
                return false;
        }
        return true;
    case JsonValue::Kind::List:
        for (const JsonValue &element : *value.toList()) {
            if (!isPlainJson(element))
                return false;
        }
        return true;
    case JsonValue::Kind::Real:
        return std::isfinite(value.toDouble());
    case JsonValue::Kind::Bool:
    case JsonValue::Kind::Integer:
    case JsonValue::Kind::String:
        return true;
    default:
        return false;
    }
}

} // namespace

JsonValue VantryJSON::loadFromJSON(const QByteArray &data, VantryError *error)
{
    return parse(data.constData(), std::size_t(data.size()), error);
}

// Absent data gives nothing without setting error, unlike empty data, which the parser refuses
// with one.
JsonValue VantryJSON::loadFromJSON(const std::optional<QByteArray> &data, VantryError *error)
{
    return data ? loadFromJSON(*data, error) : JsonValue();
}

JsonValue VantryJSON::loadFromJSON(const QString &text, VantryError *error)
{
    if (text.isNull())
        return JsonValue();
    const QByteArray utf8 = text.toUtf8();
    // Reads up to the first U+0000 in the text itself; an escaped one is six ordinary characters
    // here and does not end it.
    return parse(utf8.constData(), std::strlen(utf8.constData()), error);
}

JsonValue VantryJSON::loadFromJSON(const char *text, VantryError *error)
{
    if (!text)
        return JsonValue();
    return parse(text, std::strlen(text), error);
}

// Converts a tree the caller already has and leaves it to the caller to release. Any kind of value
// is accepted as the root, and null gives nothing.
JsonValue VantryJSON::loadFromJSONT(const json_t *value)
{
    return value ? convert(value) : JsonValue();
}

// Appends to what out already holds, so nested values go straight into the same buffer. It never
// fails: kinds that JSON lacks are written as null or as text.
void VantryJSON::appendJSON(QByteArray &out, const JsonValue &value)
{
    switch (value.kind()) {
    case JsonValue::Kind::Nothing:
        out.append("null", 4);
        return;
    case JsonValue::Kind::Bool:
        if (value.toBool())
            out.append("true", 4);
        else
            out.append("false", 5);
        return;
    case JsonValue::Kind::Integer: {
        // The longest 64-bit number, -9223372036854775808, takes 20 characters.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value.toInt64());
        out.append(buffer, result.ptr - buffer);
        return;
    }
    case JsonValue::Kind::Real:
        appendReal(out, value.toDouble());
        return;
    case JsonValue::Kind::String:
        appendEscapedText(out, value.toString());
        return;
    case JsonValue::Kind::Dictionary: {
        out.append('{');
        bool first = true;
        // Keys come out in the dictionary's own iteration order; they are not sorted.
        for (const auto &[key, element] : *value.toDictionary()) {
            if (!first)
                out.append(',');
            first = false;
            appendEscapedText(out, key);
            out.append(':');
            appendJSON(out, element);
        }
        out.append('}');
        return;
    }
    case JsonValue::Kind::List: {
        out.append('[');
        bool first = true;
        for (const JsonValue &element : *value.toList()) {
            if (!first)
                out.append(',');
            first = false;
            appendJSON(out, element);
        }
        out.append(']');
        return;
    }
    case JsonValue::Kind::Identifier:
        appendEscapedText(out, value.toIdentifier()->description());
        return;
    case JsonValue::Kind::Date:
        // Readable text to the second, not the milliseconds the service's records use: those come
        // from RecordConventions::writeDate, as an integer.
        appendEscapedText(out, value.toDate()->description());
        return;
    }
}

QByteArray VantryJSON::toJSONData(const JsonValue &value)
{
    QByteArray out;
    appendJSON(out, value);
    return out;
}

QString VantryJSON::toJSON(const JsonValue &value)
{
    return QString::fromUtf8(toJSONData(value));
}

std::optional<QByteArray> VantryJSON::dataWithJSONObject(const JsonValue &value)
{
    // The whole tree is checked before anything is written, so a refusal leaves no partial output.
    // The root must be a dictionary or a list, which is also what loadFromJSON accepts.
    if ((!value.isDictionary() && !value.isList()) || !isPlainJson(value)) {
        qWarning("Error in json serializing %s", "tree holds a value that is not JSON");
        return std::nullopt;
    }
    return toJSONData(value);
}
