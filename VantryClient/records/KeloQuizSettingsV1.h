#pragma once
// A course's quizzing settings.

#include "core/JsonValue.h"

#include <memory>

inline constexpr char kQuizSettingsDefaultPointsPerQuestion[] = "quizSettings.defaultPointsPerQuestion";

class KeloQuizSettingsV1;
using KeloQuizSettingsV1Ptr = std::shared_ptr<KeloQuizSettingsV1>;

class KeloQuizSettingsV1 {
public:
    static KeloQuizSettingsV1Ptr quizSettings();
    // The key is untested: a dictionary without it gives 0.0, not the default 1.0.
    static KeloQuizSettingsV1Ptr quizSettingsFromDictionary(const JsonValue &dictionary);
    // {"defaultPointsPerQuestion": 32-bit real}; nothing for absent settings.
    static JsonDictPtr dictionaryFromQuizSettings(const KeloQuizSettingsV1Ptr &settings);

    float defaultPointsPerQuestion() const { return m_defaultPointsPerQuestion; }
    void setDefaultPointsPerQuestion(float defaultPointsPerQuestion)
    {
        m_defaultPointsPerQuestion = defaultPointsPerQuestion;
    }

private:
    float m_defaultPointsPerQuestion = 1.0f;
};
