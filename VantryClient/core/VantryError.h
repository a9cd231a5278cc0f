#pragma once
// The one error value of the client: a domain, a code, an optional message and user information.
// A default-made VantryError means "no error".

#include "core/JsonValue.h"

#include <QString>

#include <memory>
#include <optional>

// The domain of failed service replies and of the client's own failures.
inline constexpr char kVantryErrorDomain[] = "com.talwerk.vantry";

// User-information keys that the telemetry payloads read.
inline constexpr char kFennicUrlKey[] = "fennicUrl";
inline constexpr char kFennicMethodKey[] = "fennicMethod";
inline constexpr char kFennicResourceKey[] = "fennicResource";

class VantryError {
public:
    VantryError() = default;
    // The user information is copied; an absent message leaves the description out.
    VantryError(const QString &domain, int64_t code, const std::optional<QString> &message,
        const JsonDictPtr &userInfo = nullptr);

    // Error in the service's domain with the code and the message as description.
    static VantryError vantryErrorWithStatusCode(int64_t code, const QString &message);
    static VantryError vantryErrorWithStatusCode(
        int64_t code, const std::optional<QString> &message, const JsonDictPtr &userInfo);

    bool isNull() const { return !m_data; }
    explicit operator bool() const { return bool(m_data); }

    QString domain() const;
    int64_t code() const;
    // The message the error was made with, if any.
    std::optional<QString> message() const;
    // The message, or a generic text naming the domain and code when there is none.
    QString localizedDescription() const;
    // A copy of the user information (never null for an error).
    JsonDictPtr userInfo() const;
    JsonValue userInfoValue(const QString &key) const;

private:
    struct Data {
        QString domain;
        int64_t code = 0;
        std::optional<QString> message;
        JsonDictPtr userInfo;
    };
    std::shared_ptr<const Data> m_data;
};
