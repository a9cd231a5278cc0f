#pragma once
// The value tree that the JSON bridge reads into and writes from.
//
// Dictionaries and lists are shared, changeable objects: copying a JsonValue that holds
// one copies the reference, so every holder sees changes made in place (records rely on
// this, for example a question's correct-answer list shared with the results adapters).
// Texts, numbers, identifiers and dates are plain values.

#include "core/VantryDate.h"
#include "core/VantryID.h"

#include <QHash>
#include <QString>

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

class JsonDict;
class JsonList;
using JsonDictPtr = std::shared_ptr<JsonDict>;
using JsonListPtr = std::shared_ptr<JsonList>;

class JsonValue {
public:
    // One kind of real, double precision: the instructor's points and times pass through the tree, and
    // a single-precision value would change 1.1 into 1.100000023841858 on its way back to the service.
    enum class Kind { Nothing, Bool, Integer, Real, String, Dictionary, List, Identifier, Date };

    JsonValue() = default;
    JsonValue(std::nullptr_t) { }
    JsonValue(bool b)
        : m_value(b)
    {
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) JsonValue(T i)
        : m_value(int64_t(i))
    {
    }
    JsonValue(double d)
        : m_value(d)
    {
    }
    JsonValue(const QString &s)
        : m_value(s)
    {
    }
    JsonValue(QString &&s)
        : m_value(std::move(s))
    {
    }
    JsonValue(const char *utf8)
        : m_value(QString::fromUtf8(utf8))
    {
    }
    JsonValue(JsonDictPtr d);
    JsonValue(JsonListPtr l);
    JsonValue(const VantryID &id)
        : m_value(id)
    {
    }
    JsonValue(const VantryDate &date)
        : m_value(date)
    {
    }
    // Guards against a pointer silently becoming a boolean.
    template <typename T> JsonValue(T *) = delete;

    Kind kind() const { return Kind(m_value.index()); }
    bool isNothing() const { return kind() == Kind::Nothing; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isNumber() const;
    bool isString() const { return kind() == Kind::String; }
    bool isDictionary() const { return kind() == Kind::Dictionary; }
    bool isList() const { return kind() == Kind::List; }

    // Lenient readers: they never fail. A value of an unexpected kind reads as 0, false or
    // nothing; a text reads as its leading number, as the service's older clients did.
    int64_t toInt64() const;
    int32_t toInt32() const { return int32_t(toInt64()); }
    uint64_t toUInt64() const { return uint64_t(toInt64()); }
    uint16_t toUInt16() const { return uint16_t(toInt64()); }
    double toDouble() const;
    // True for a true boolean or a non-zero number (and a text that reads so).
    bool toBool() const;
    // The text of a text value; a null QString for any other kind.
    QString toString() const;
    JsonDictPtr toDictionary() const;
    JsonListPtr toList() const;
    // An identifier node, or a text that spells one.
    std::optional<VantryID> toIdentifier() const;
    std::optional<VantryDate> toDate() const;

    // A copy that shares no dictionary or list with this one.
    JsonValue deepCopy() const;

    // Structural equality: same kinds and equal contents.
    bool operator==(const JsonValue &other) const;

private:
    std::variant<std::monostate, bool, int64_t, double, QString, JsonDictPtr, JsonListPtr, VantryID,
        VantryDate>
        m_value;
};

// A changeable dictionary with text keys that keeps the order in which keys were first added.
class JsonDict {
public:
    using Entry = std::pair<QString, JsonValue>;

    static JsonDictPtr create() { return std::make_shared<JsonDict>(); }
    static JsonDictPtr create(std::initializer_list<Entry> entries);

    qsizetype size() const { return qsizetype(m_entries.size()); }
    bool isEmpty() const { return m_entries.empty(); }
    bool contains(const QString &key) const { return find(key) >= 0; }
    // Nothing when the key is absent.
    JsonValue value(const QString &key) const;
    JsonValue operator[](const QString &key) const { return value(key); }
    // Replaces the value in place when the key exists; inserting nothing removes the key,
    // because a dictionary never holds a null.
    void insert(const QString &key, const JsonValue &value);
    // Adds a key known to be absent (a parser's object, whose keys are unique already) without
    // looking for it first; the value must not be nothing.
    void appendUnique(QString &&key, JsonValue &&value);
    void remove(const QString &key);
    void clear();
    QStringList keys() const;

    std::vector<Entry>::const_iterator begin() const { return m_entries.begin(); }
    std::vector<Entry>::const_iterator end() const { return m_entries.end(); }
    // For changing values in place; keys must not be changed through it.
    std::vector<Entry> &entries() { return m_entries; }

    // A new dictionary with the same entries (the values themselves are shared).
    JsonDictPtr copy() const { return std::make_shared<JsonDict>(*this); }

private:
    qsizetype find(const QString &key) const;
    void rebuildIndex() const;

    std::vector<Entry> m_entries;
    // Built only once a dictionary grows beyond a handful of keys; small ones are scanned.
    mutable QHash<QString, qsizetype> m_index;
};

// A changeable, ordered list of values.
class JsonList {
public:
    static JsonListPtr create() { return std::make_shared<JsonList>(); }
    static JsonListPtr create(std::initializer_list<JsonValue> values);

    qsizetype size() const { return qsizetype(m_values.size()); }
    bool isEmpty() const { return m_values.empty(); }
    // Nothing when the index is out of range.
    JsonValue at(qsizetype i) const;
    JsonValue &operator[](qsizetype i) { return m_values[std::size_t(i)]; }
    void append(const JsonValue &value) { m_values.push_back(value); }
    void insert(qsizetype i, const JsonValue &value);
    void removeAt(qsizetype i);
    void clear() { m_values.clear(); }
    void reserve(qsizetype n) { m_values.reserve(std::size_t(n)); }

    std::vector<JsonValue>::const_iterator begin() const { return m_values.begin(); }
    std::vector<JsonValue>::const_iterator end() const { return m_values.end(); }
    std::vector<JsonValue> &values() { return m_values; }

    JsonListPtr copy() const { return std::make_shared<JsonList>(*this); }

private:
    std::vector<JsonValue> m_values;
};
