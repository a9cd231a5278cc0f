#pragma once
// What a request of the service client hands to its completion: the parsed JSON tree (a
// dictionary or a list, never with a null in it), the raw reply bytes when the reply was not a
// JSON dictionary or list, or nothing (as a rule, after a transport failure).

#include "core/JsonValue.h"
#include "core/VantryError.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <variant>

class RestResult {
public:
    RestResult() = default;
    // A tree that is neither a dictionary nor a list makes nothing.
    static RestResult fromJSON(const JsonValue &tree);
    static RestResult fromData(const QByteArray &data) { return RestResult(data); }

    bool isNothing() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isJSON() const { return std::holds_alternative<JsonValue>(m_value); }
    bool isData() const { return std::holds_alternative<QByteArray>(m_value); }

    // The tree; nothing unless isJSON().
    JsonValue json() const;
    JsonDictPtr dictionary() const { return json().toDictionary(); }
    JsonListPtr list() const { return json().toList(); }
    // The raw bytes; empty unless isData().
    QByteArray data() const;

private:
    explicit RestResult(const QByteArray &data)
        : m_value(data)
    {
    }
    explicit RestResult(const JsonValue &tree)
        : m_value(tree)
    {
    }

    std::variant<std::monostate, JsonValue, QByteArray> m_value;
};

// Every request ends in exactly one call, with (result, error); a null error means success.
using RestCompletionHandler = std::function<void(const RestResult &result, const VantryError &error)>;

// A completion that receives a record or an error.
template <typename Record>
using RecordHandler = std::function<void(const std::shared_ptr<Record> &record, const VantryError &error)>;

// The pipeline's outcome read into a record: (nothing, error) on failure, else the reader's
// record of whatever the reply was (a reply that is no JSON object reads as an empty one).
template <typename Record, typename Reader>
RestCompletionHandler readRecord(Reader reader, const RecordHandler<Record> &handler)
{
    return [reader, handler](const RestResult &result, const VantryError &error) {
        if (!handler)
            return;
        if (error) {
            handler(nullptr, error);
            return;
        }
        handler(reader(result.json()), VantryError());
    };
}
