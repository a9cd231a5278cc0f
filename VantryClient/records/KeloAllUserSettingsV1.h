/*
 * Carries one warning preference between JSON and the program: read it from a dictionary, change
 * it with the setter, then turn the record back into a dictionary.
 */
#pragma once
// The instructor's settings that the service keeps across courses.

#include "core/JsonValue.h"

#include <memory>

class KeloAllUserSettingsV1;
using KeloAllUserSettingsV1Ptr = std::shared_ptr<KeloAllUserSettingsV1>;

class KeloAllUserSettingsV1 {
public:
    static KeloAllUserSettingsV1Ptr allUserSettings();
    static KeloAllUserSettingsV1Ptr allUserSettingsFromDictionary(const JsonValue &dictionary);
    // {"resultsWarningMessageHidden": boolean}; nothing for absent settings.
    static JsonDictPtr dictionaryWithAllUserSettings(const KeloAllUserSettingsV1Ptr &settings);

    bool resultsWarningMessageHidden() const { return m_resultsWarningMessageHidden; }
    void setResultsWarningMessageHidden(bool resultsWarningMessageHidden)
    {
        m_resultsWarningMessageHidden = resultsWarningMessageHidden;
    }

private:
    // False until read or set, so on a blank record the message is not marked as hidden.
    bool m_resultsWarningMessageHidden = false;
};
