#pragma once
// The user behind a web-launch token; sent back as written by `toDictionary` to finish the
// token sign-in.

#include "core/JsonValue.h"
#include "core/VantryJSON.h"

#include <memory>
#include <optional>

class LtiTokenAutoLoginResponse;
using LtiTokenAutoLoginResponsePtr = std::shared_ptr<LtiTokenAutoLoginResponse>;

class LtiTokenAutoLoginResponse : public ConvertableToDictionary {
public:
    // Each identifier is read only when its key is present; no dictionary leaves both unset.
    explicit LtiTokenAutoLoginResponse(const JsonValue &dictionary = JsonValue());

    // {"userId", "impersonatorUserId"}, each only when set.
    JsonDictPtr toDictionary() const override;

    const std::optional<VantryID> &userId() const { return m_userId; }
    void setUserId(const std::optional<VantryID> &userId) { m_userId = userId; }
    const std::optional<VantryID> &impersonatorUserId() const { return m_impersonatorUserId; }
    void setImpersonatorUserId(const std::optional<VantryID> &impersonatorUserId)
    {
        m_impersonatorUserId = impersonatorUserId;
    }

private:
    std::optional<VantryID> m_userId;
    std::optional<VantryID> m_impersonatorUserId;
};
