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
    // {"defaultPointsPerQuestion": real}; nothing for absent settings.
    static JsonDictPtr dictionaryFromQuizSettings(const KeloQuizSettingsV1Ptr &settings);

    double defaultPointsPerQuestion() const { return m_defaultPointsPerQuestion; }
    void setDefaultPointsPerQuestion(double defaultPointsPerQuestion)
    {
        m_defaultPointsPerQuestion = defaultPointsPerQuestion;
    }

private:
    double m_defaultPointsPerQuestion = 1.0;
};
