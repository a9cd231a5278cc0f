/*
 * Converts quizzing settings from and to their dictionary form. Both directions use one key
 * constant, so a written value is found again when read.
 */
#include "records/KeloQuizSettingsV1.h"

#include "core/RecordConventions.h"

KeloQuizSettingsV1Ptr KeloQuizSettingsV1::quizSettings()
{
    return std::make_shared<KeloQuizSettingsV1>();
}

KeloQuizSettingsV1Ptr KeloQuizSettingsV1::quizSettingsFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto settings = quizSettings();
    settings->m_defaultPointsPerQuestion
        = d->value(RecordConventions::keyFromConstant(kQuizSettingsDefaultPointsPerQuestion)).toDouble();
    return settings;
}

JsonDictPtr KeloQuizSettingsV1::dictionaryFromQuizSettings(const KeloQuizSettingsV1Ptr &settings)
{
    // Tested before the member is read below, so absent settings give a null dictionary instead of
    // a null dereference.
    if (!settings)
        return nullptr;
    return JsonDict::create({ { RecordConventions::keyFromConstant(kQuizSettingsDefaultPointsPerQuestion),
        settings->m_defaultPointsPerQuestion } });
}
