/*
 * Holds the conversions, comparison and copying of JSON values, and the lookup and editing of the
 * dictionaries and lists they share. The readers switch on the kind a value holds and fall back to
 * zero, false or nothing, with texts going through the helpers at the top. Dictionary reads and
 * edits pass through find, which scans a small dictionary and uses a hash index for a larger one.
 * That index holds positions in the entry vector, so each edit must either extend it or drop it.
 */
#include "core/JsonValue.h"

#include <QStringList>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Up to 8 entries are scanned; the ninth brings the hash index into use.
constexpr qsizetype kIndexThreshold = 8;

int64_t doubleToInt64(double d)
{
    // Truncate toward zero; clamp where the cast would be undefined.
    if (!(d == d))
        return 0;
    // As a double this literal rounds to 2^63, the first value past the range, so the test needs
    // >=; the next double below it still casts.
    if (d >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(d);
}

QByteArray leadingNumberText(const QString &s)
{
    // Enough of the text for a number; a longer text cannot change the leading number's value much
    // and the cut keeps a hostile text from costing more than this.
    return s.left(64).toLatin1();
}

int64_t textToInt64(const QString &s)
{
    const QByteArray text = leadingNumberText(s);
    // Stops at the first character that cannot continue an integer: "12.9" gives 12, "1e3" gives 1
    // and "abc" gives 0. Figures out of range come back as the nearest limit.
    return std::strtoll(text.constData(), nullptr, 10);
}

double textToDouble(const QString &s)
{
    const QByteArray text = leadingNumberText(s);
    // Fractions and exponents count here, so "1e3" gives 1000 where textToInt64 gives 1.
    return std::strtod(text.constData(), nullptr);
}

bool textToBool(const QString &s)
{
    // Leading blanks are skipped; "Y", "y", "T", "t" or a non-zero digit after signs and zeros is true.
    qsizetype i = 0;
    while (i < s.size() && s[i].isSpace())
        ++i;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    while (i < s.size() && s[i] == u'0')
        ++i;
    if (i >= s.size())
        return false;
    const QChar c = s[i];
    // " -007" has its blank, sign and zeros skipped and is true by its 7; "0.5" stops at the point
    // and is false.
    return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
}

} // namespace

JsonValue::JsonValue(JsonDictPtr d)
{
    // A null pointer leaves the value as Nothing, because deepCopy and operator== dereference a
    // held dictionary without checking it.
    if (d)
        m_value = std::move(d);
}

JsonValue::JsonValue(JsonListPtr l)
{
    if (l)
        m_value = std::move(l);
}

bool JsonValue::isNumber() const
{
    const Kind k = kind();
    return k == Kind::Bool || k == Kind::Integer || k == Kind::Real;
}

int64_t JsonValue::toInt64() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_value) ? 1 : 0;
    case Kind::Integer:
        return std::get<int64_t>(m_value);
    case Kind::Real:
        return doubleToInt64(std::get<double>(m_value));
    case Kind::String:
        return textToInt64(std::get<QString>(m_value));
    default:
        return 0;
    }
}

double JsonValue::toDouble() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Kind::Integer:
        return double(std::get<int64_t>(m_value));
    case Kind::Real:
        return std::get<double>(m_value);
    case Kind::String:
        return textToDouble(std::get<QString>(m_value));
    default:
        return 0.0;
    }
}

bool JsonValue::toBool() const
{
    switch (kind()) {
    case Kind::Bool:
        return std::get<bool>(m_value);
    case Kind::Integer:
        return std::get<int64_t>(m_value) != 0;
    case Kind::Real:
        return std::get<double>(m_value) != 0.0;
    case Kind::String:
        return textToBool(std::get<QString>(m_value));
    default:
        return false;
    }
}

QString JsonValue::toString() const
{
    if (const QString *s = std::get_if<QString>(&m_value))
        return *s;
    return QString();
}

JsonDictPtr JsonValue::toDictionary() const
{
    if (const JsonDictPtr *d = std::get_if<JsonDictPtr>(&m_value))
        return *d;
    return nullptr;
}

JsonListPtr JsonValue::toList() const
{
    if (const JsonListPtr *l = std::get_if<JsonListPtr>(&m_value))
        return *l;
    return nullptr;
}

std::optional<VantryID> JsonValue::toIdentifier() const
{
    if (const VantryID *id = std::get_if<VantryID>(&m_value))
        return *id;
    // Unlike toDate, which accepts only a date node, this also parses text; text that spells no
    // identifier follows identifierFromString's result.
    if (const QString *s = std::get_if<QString>(&m_value))
        return VantryID::identifierFromString(*s);
    return std::nullopt;
}

std::optional<VantryDate> JsonValue::toDate() const
{
    if (const VantryDate *d = std::get_if<VantryDate>(&m_value))
        return *d;
    return std::nullopt;
}

JsonValue JsonValue::deepCopy() const
{
    // Containers are rebuilt level by level, since copying the variant would copy only the shared
    // pointer. The other kinds are plain values, so the final return suffices for them.
    if (const JsonDictPtr *d = std::get_if<JsonDictPtr>(&m_value)) {
        auto copy = JsonDict::create();
        copy->entries().reserve(std::size_t((*d)->size()));
        for (const auto &[key, value] : **d)
            copy->insert(key, value.deepCopy());
        return copy;
    }
    if (const JsonListPtr *l = std::get_if<JsonListPtr>(&m_value)) {
        auto copy = JsonList::create();
        copy->reserve((*l)->size());
        for (const JsonValue &value : **l)
            copy->append(value.deepCopy());
        return copy;
    }
    return *this;
}

bool JsonValue::operator==(const JsonValue &other) const
{
    const Kind a = kind();
    const Kind b = other.kind();
    if (a == Kind::Real && b == Kind::Real)
        return toDouble() == other.toDouble();
    // Kinds are not converted for comparison: integer 1 differs from real 1.0, and from true.
    if (a != b)
        return false;
    switch (a) {
    case Kind::Dictionary: {
        const JsonDict &x = *toDictionary();
        const JsonDict &y = *other.toDictionary();
        // The same object equals itself without a walk, even if it holds a NaN, which would
        // otherwise compare unequal.
        if (&x == &y)
            return true;
        if (x.size() != y.size())
            return false;
        // Entry order does not matter. With equal sizes and unique keys, finding each of x's keys
        // in y is enough, and contains tells an absent key from one holding nothing.
        for (const auto &[key, value] : x) {
            if (!y.contains(key) || !(y.value(key) == value))
                return false;
        }
        return true;
    }
    case Kind::List: {
        const JsonList &x = *toList();
        const JsonList &y = *other.toList();
        if (&x == &y)
            return true;
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (!(x.at(i) == y.at(i)))
                return false;
        }
        return true;
    }
    default:
        // Only non-container kinds get here; the variant's own comparison would compare
        // dictionaries and lists by address.
        return m_value == other.m_value;
    }
}

JsonDictPtr JsonDict::create(std::initializer_list<Entry> entries)
{
    auto dict = create();
    for (const auto &[key, value] : entries)
        dict->insert(key, value);
    return dict;
}

qsizetype JsonDict::find(const QString &key) const
{
    // An empty index on a large dictionary means it is not built yet or was dropped by an edit.
    // Building it here changes the object inside a const call, so even plain lookups must not
    // overlap on different threads.
    if (size() > kIndexThreshold) {
        if (m_index.isEmpty())
            rebuildIndex();
        return m_index.value(key, -1);
    }
    for (qsizetype i = 0; i < size(); ++i) {
        if (m_entries[std::size_t(i)].first == key)
            return i;
    }
    return -1;
}

void JsonDict::rebuildIndex() const
{
    m_index.clear();
    m_index.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        m_index.insert(m_entries[std::size_t(i)].first, i);
}

JsonValue JsonDict::value(const QString &key) const
{
    const qsizetype i = find(key);
    return i < 0 ? JsonValue() : m_entries[std::size_t(i)].second;
}

void JsonDict::insert(const QString &key, const JsonValue &value)
{
    if (value.isNothing()) {
        remove(key);
        return;
    }
    const qsizetype i = find(key);
    if (i >= 0) {
        // Overwriting in place keeps the key's position, so the index stays valid.
        m_entries[std::size_t(i)].second = value;
        return;
    }
    m_entries.emplace_back(key, value);
    // An empty index is left empty: adding just this key would make it look complete, and find
    // would then miss the older keys.
    if (!m_index.isEmpty())
        m_index.insert(key, size() - 1);
}

void JsonDict::appendUnique(QString &&key, JsonValue &&value)
{
    // Must run before the key is moved from; the size before the append is the new entry's
    // position.
    if (!m_index.isEmpty())
        m_index.insert(key, size());
    m_entries.emplace_back(std::move(key), std::move(value));
}

void JsonDict::remove(const QString &key)
{
    const qsizetype i = find(key);
    if (i < 0)
        return;
    m_entries.erase(m_entries.begin() + i);
    // Erasing shifts every later entry down by one, so the stored positions are stale; the next
    // find on a large dictionary rebuilds them.
    m_index.clear();
}

void JsonDict::clear()
{
    m_entries.clear();
    m_index.clear();
}

QStringList JsonDict::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (const auto &entry : m_entries)
        keys.append(entry.first);
    return keys;
}

JsonListPtr JsonList::create(std::initializer_list<JsonValue> values)
{
    auto list = create();
    for (const JsonValue &value : values)
        list->append(value);
    return list;
}

JsonValue JsonList::at(qsizetype i) const
{
    if (i < 0 || i >= size())
        return JsonValue();
    return m_values[std::size_t(i)];
}

void JsonList::insert(qsizetype i, const JsonValue &value)
{
    // Out-of-range positions are clamped: with three values, -2 inserts at the front and 9
    // appends.
    if (i < 0)
        i = 0;
    if (i > size())
        i = size();
    // Inserting a copy by move keeps GCC 12 at -O3 from a false maybe-uninitialized warning
    // about the temporary that insert(const&) makes.
    JsonValue copy = value;
    m_values.insert(m_values.begin() + i, std::move(copy));
}

void JsonList::removeAt(qsizetype i)
{
    // An index out of range is ignored, whereas insert clamps it.
    if (i >= 0 && i < size())
        m_values.erase(m_values.begin() + i);
}
