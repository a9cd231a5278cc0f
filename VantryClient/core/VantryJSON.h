#pragma once
// The JSON bridge: JSON text to value trees (on Jansson) and value trees to JSON text.

#include "core/JsonValue.h"
#include "core/VantryError.h"

#include <QByteArray>
#include <QString>

#include <optional>

struct json_t;

class VantryJSON {
public:
    // Only an object or an array is accepted at the top level, with nothing but white space after
    // it. On failure the result is nothing and, when asked for, `error` receives a service error
    // with code 0 and the parser's own message. JSON nulls are never kept.
    static JsonValue loadFromJSON(const QByteArray &data, VantryError *error = nullptr);
    // Absent bytes (a message without a body) are no input: nothing, and no error.
    static JsonValue loadFromJSON(const std::optional<QByteArray> &data, VantryError *error = nullptr);
    // Text is parsed as UTF-8 up to its first zero character.
    static JsonValue loadFromJSON(const QString &text, VantryError *error = nullptr);
    static JsonValue loadFromJSON(const char *text, VantryError *error = nullptr);
    static JsonValue loadFromJSONT(const json_t *value);

    // Compact JSON text: no white space, dictionaries in their own order. The output is always
    // valid JSON: every control character in a text is escaped, a number that is not finite is
    // written as null; identifiers and dates are written as their text.
    static QString toJSON(const JsonValue &value);
    static QByteArray toJSONData(const JsonValue &value);
    static void appendJSON(QByteArray &out, const JsonValue &value);

    // The compact bytes of a tree made only of dictionaries, lists, texts and finite numbers;
    // nothing (and a log line) for any other tree.
    static std::optional<QByteArray> dataWithJSONObject(const JsonValue &value);
};

// A record whose JSON body is a dictionary.
class ConvertableToDictionary {
public:
    virtual ~ConvertableToDictionary() = default;
    virtual JsonDictPtr toDictionary() const = 0;
};
