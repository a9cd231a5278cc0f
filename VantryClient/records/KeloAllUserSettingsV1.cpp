/*
 * Converts the settings between JSON and a shared record in both directions. Reader and writer
 * spell the same key separately, so a change to one must be made in the other.
 */
#include "records/KeloAllUserSettingsV1.h"

#include "core/RecordConventions.h"

using namespace Qt::Literals::StringLiterals;

KeloAllUserSettingsV1Ptr KeloAllUserSettingsV1::allUserSettings()
{
    return std::make_shared<KeloAllUserSettingsV1>();
}

KeloAllUserSettingsV1Ptr KeloAllUserSettingsV1::allUserSettingsFromDictionary(const JsonValue &dictionary)
{
    const JsonDictPtr d = RecordConventions::dictionaryOrEmpty(dictionary);
    auto settings = allUserSettings();
    settings->m_resultsWarningMessageHidden = d->value(u"resultsWarningMessageHidden"_s).toBool();
    return settings;
}

JsonDictPtr KeloAllUserSettingsV1::dictionaryWithAllUserSettings(const KeloAllUserSettingsV1Ptr &settings)
{
    // Without this test the member access below would dereference a null pointer.
    if (!settings)
        return nullptr;
    return JsonDict::create(
        { { u"resultsWarningMessageHidden"_s, settings->m_resultsWarningMessageHidden } });
}
