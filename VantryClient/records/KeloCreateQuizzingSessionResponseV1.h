#pragma once
// The service's reply to the creation of a quizzing session.

#include "core/JsonValue.h"

#include <memory>
#include <optional>

class KeloCreateQuizzingSessionResponseV1;
using KeloCreateQuizzingSessionResponseV1Ptr = std::shared_ptr<KeloCreateQuizzingSessionResponseV1>;

class KeloCreateQuizzingSessionResponseV1 {
public:
    static KeloCreateQuizzingSessionResponseV1Ptr createQuizzingSessionResponse();
    // A missing or malformed "id" leaves the identifier unset.
    static KeloCreateQuizzingSessionResponseV1Ptr createQuizzingSessionResponseFromDictionary(
        const JsonValue &dictionary);

    // The new quizzing session's id.
    const std::optional<VantryID> &identifier() const { return m_identifier; }
    void setIdentifier(const std::optional<VantryID> &identifier) { m_identifier = identifier; }

private:
    std::optional<VantryID> m_identifier;
};
