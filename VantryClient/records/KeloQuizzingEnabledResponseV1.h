/*
 * Carries the service's yes or no about quizzing to its reader, starting at disabled until a reply
 * or the setter says otherwise.
 */
#pragma once
// Whether quizzing is enabled for the instructor.

#include "core/JsonValue.h"

#include <memory>

// Read through keyFromConstant, which drops the prefix and leaves "enabled" as the reply's key.
inline constexpr char kQuizzingEnabledResponseEnabled[] = "quizzingEnabledResponse.enabled";

class KeloQuizzingEnabledResponseV1;
using KeloQuizzingEnabledResponseV1Ptr = std::shared_ptr<KeloQuizzingEnabledResponseV1>;

class KeloQuizzingEnabledResponseV1 {
public:
    static KeloQuizzingEnabledResponseV1Ptr quizzingEnabledResponse();
    static KeloQuizzingEnabledResponseV1Ptr quizzingEnabledResponseFromDictionary(
        const JsonValue &dictionary);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

private:
    bool m_enabled = false;
};
